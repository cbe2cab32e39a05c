// Calibration arithmetic: elapsed seconds with their borrows, the figures of
// a level, and the runs no figures may come from.
#include <gtest/gtest.h>

#include "calibration/calibration_math.h"
#include "clock/calendar.h"

namespace tpx {
namespace {

std::uint32_t dayNumber(unsigned d, unsigned m, unsigned y) {
    DateRecord r{};
    r.day = d;
    r.month = m;
    r.year = y;
    dateToDayNumber(r);
    return r.dayNumber;
}

TEST(CalibrationMath, ElapsedSecondsWithBorrowsAndDayNumbers) {
    struct Case {
        CalibrationInstants in;
        std::uint32_t seconds;
    } cases[] = {
        // 10:00:05 to 12:00:03: an hour borrowed, the minute becomes 59.
        {{dayNumber(1, 5, 2024), 10, 0, 5, dayNumber(1, 5, 2024), 12, 0, 3}, 7198},
        // across midnight and a year end
        {{dayNumber(31, 12, 2024), 23, 59, 30, dayNumber(1, 1, 2025), 0, 0, 10}, 40},
        // exactly a day
        {{dayNumber(28, 2, 2024), 8, 0, 0, dayNumber(29, 2, 2024), 8, 0, 0}, 86400},
        {{dayNumber(1, 3, 2024), 8, 30, 45, dayNumber(1, 3, 2024), 9, 10, 15}, 2370},
    };
    for (const Case& c : cases) EXPECT_EQ(elapsedCalibrationSeconds(c.in), c.seconds);
}

TEST(CalibrationMath, FiguresOfTheThreeLevels) {
    struct Case {
        PrecisionLevel level;
        std::uint64_t count;
        std::uint32_t seconds;
        std::uint64_t ticksPerSecond, secondsPerTick;
    } cases[] = {
        {LOW, 2'764'800, 86'400, 320'000, 312'500'000},
        {MEDIUM, 353'894'400, 86'400, 40'960'000, 2'441'406},  // truncated from ...140625
        {HIGH, 1'000'000ull * 86'400, 86'400, 10'000'000'000, 100'000'000},
        {LOW, 3, 1, 30'000, 3'333'333'333},
    };
    for (const Case& c : cases) {
        CalibrationFigures f = computeCalibration(c.level, c.count, c.seconds);
        EXPECT_EQ(f.ticksPerSecond, c.ticksPerSecond);
        EXPECT_EQ(f.secondsPerTick, c.secondsPerTick);
    }
}

TEST(CalibrationMath, RunsThatGiveNoFigures) {
    const std::uint32_t d = dayNumber(1, 5, 2024);
    EXPECT_EQ(checkCalibrationRun({d, 10, 0, 0, d, 10, 0, 0}, 1000), CalibrationRefusal::StopNotAfterStart);
    EXPECT_EQ(checkCalibrationRun({d, 10, 0, 0, d, 9, 59, 59}, 1000), CalibrationRefusal::StopNotAfterStart);
    EXPECT_EQ(checkCalibrationRun({d, 10, 0, 0, d - 1, 23, 0, 0}, 1000), CalibrationRefusal::StopNotAfterStart);
    // 100 days with no tick, and with too few for 10^-4 a second.
    EXPECT_EQ(checkCalibrationRun({d, 0, 0, 0, d + 100, 0, 0, 0}, 0), CalibrationRefusal::CountTooSmall);
    EXPECT_EQ(checkCalibrationRun({d, 0, 0, 0, d + 1, 0, 0, 0}, 8), CalibrationRefusal::CountTooSmall);
    EXPECT_EQ(checkCalibrationRun({d, 0, 0, 0, d + 1, 0, 0, 0}, 9), CalibrationRefusal::None);
    EXPECT_EQ(checkCalibrationRun({d, 10, 0, 0, d + 1, 10, 0, 0}, 2'764'800), CalibrationRefusal::None);
}

}  // namespace
}  // namespace tpx
