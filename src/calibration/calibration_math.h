// The arithmetic of a calibration run: elapsed seconds between the start and
// stop instants, and the two figures of a level.
#pragma once

#include <cstdint>

#include "timing/precision.h"

namespace tpx {

// The start instant as beginRun took it and the stop instant as entered.
struct CalibrationInstants {
    std::uint32_t startDay, startHour, startMinute, startSecond;
    std::uint32_t stopDay, stopHour;
    std::uint16_t stopMinute, stopSecond;
};

// Whole seconds from start to stop, with the borrows of the stop fields,
// kept to 32 bits.
std::uint32_t elapsedCalibrationSeconds(CalibrationInstants in);

struct CalibrationFigures {
    std::uint64_t ticksPerSecond;  // 10^-4 tick (or pass) per second
    std::uint64_t secondsPerTick;  // 10^-10 s (Low, Medium) or 10^-14 s (High)
};

// Why a run's figures cannot be computed from it.
enum class CalibrationRefusal { None, StopNotAfterStart, CountTooSmall };

// The stop must lie after the start (elapsed seconds that would wrap are
// refused too), and the count must give at least 10^-4 tick a second.
CalibrationRefusal checkCalibrationRun(const CalibrationInstants& in, std::uint64_t count);
CalibrationFigures computeCalibration(PrecisionLevel level, std::uint64_t count, std::uint32_t elapsedSeconds);

}  // namespace tpx
