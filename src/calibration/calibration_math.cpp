/*
 * Turns a calibration run, given as two instants and a tick count, into the two figures of a
 * level. checkCalibrationRun belongs first: it refuses a run of no length, which would make the
 * divisor in computeCalibration zero, and a quotient outside 64 bits. The seconds from
 * elapsedCalibrationSeconds are that divisor.
 */
#include "calibration/calibration_math.h"

#include "timing/wide_arithmetic.h"

namespace tpx {

std::uint32_t elapsedCalibrationSeconds(CalibrationInstants in) {
    std::uint32_t stopHour = in.stopHour + 24u * (in.stopDay - in.startDay);
    std::uint32_t stopMinute = in.stopMinute, stopSecond = in.stopSecond;
    if (stopSecond < in.startSecond) {
        stopSecond += 60;
        // A borrow from minute 0 has to reach the hour: 10:59:50 to 11:00:05 becomes 65 seconds,
        // minute 59, hour 10, and so 15 seconds.
        if (stopMinute == 0) {
            stopMinute = 59;
            stopHour -= 1;
        } else {
            stopMinute -= 1;
        }
    }
    if (stopMinute < in.startMinute) {
        stopMinute += 60;
        stopHour -= 1;
    }
    return (stopSecond - in.startSecond) + 60u * (stopMinute - in.startMinute) + 3600u * (stopHour - in.startHour);
}

CalibrationRefusal checkCalibrationRun(const CalibrationInstants& in, std::uint64_t count) {
    // Compared as whole instants, so a stop before the start never wraps
    // into a huge positive length.
    const auto at = [](std::int64_t day, std::int64_t h, std::int64_t m, std::int64_t s) {
        return ((day * 24 + h) * 60 + m) * 60 + s;
    };
    const std::int64_t start = at(in.startDay, in.startHour, in.startMinute, in.startSecond);
    const std::int64_t stop = at(in.stopDay, in.stopHour, in.stopMinute, in.stopSecond);
    if (stop <= start || stop - start > 0xFFFFFFFFll) return CalibrationRefusal::StopNotAfterStart;
    const std::uint32_t e = elapsedCalibrationSeconds(in);
    WideValue product{count, 0};
    multiplyWide(product, 10000);
    // Ticks per second must be at least 1 (in 10^-4) and the quotient must fit.
    if (product.high == 0 && product.low < e) return CalibrationRefusal::CountTooSmall;
    if (product.high >= e) return CalibrationRefusal::CountTooSmall;
    return CalibrationRefusal::None;
}

CalibrationFigures computeCalibration(PrecisionLevel level, std::uint64_t count, std::uint32_t elapsedSeconds) {
    CalibrationFigures f{};
    WideValue buffer{count, 0};
    multiplyWide(buffer, 10000);
    std::uint64_t divisor = elapsedSeconds;
    divideWide(buffer, divisor);
    f.ticksPerSecond = buffer.low;
    // The figure is the next divisor; at zero both figures stay 0.
    if (f.ticksPerSecond == 0) return f;
    // The dividend carries the 10^4 of ticksPerSecond: at Low, 1000 ticks in 10 s give 1,000,000,
    // and 10^14 / 1,000,000 is 10^8 units, or 0.01 s.
    WideValue scale{level == HIGH ? 1'000'000'000'000'000'000ull : 100'000'000'000'000ull, 0};
    std::uint64_t tps = f.ticksPerSecond;
    divideWide(scale, tps);
    f.secondsPerTick = scale.low;
    return f;
}

}  // namespace tpx
