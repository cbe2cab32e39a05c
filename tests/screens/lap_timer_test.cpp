// The Lap Timer on the simulated PC: the introduction screen, laps at their
// keys' own instants, the lap list and the box, the 1,024th lap, a burst of
// keys the screen sees late, the lap record and the after-run bars.
#include <cmath>
#include <cstdio>

#include "platform/bios/key_codes.h"
#include "printing_fixture.h"
#include "program_fixture.h"
#include "timers/records.h"

namespace tpx {
namespace {

using testing::Shot;

constexpr std::uint16_t KEY_S = typedKey('s'), KEY_L = typedKey('l'), KEY_R = typedKey('r'), KEY_F = typedKey('f'),
                        KEY_P = typedKey('p'), KEY_D = typedKey('d');
using testing::LOW_TICK;
using testing::littleEndianAt;

std::uint64_t word(const std::string& bytes, std::size_t at, int n) { return littleEndianAt(bytes, at, n); }
std::uint64_t lapEntry(const std::string& lap, int k) { return word(lap, 12 + 8 * static_cast<std::size_t>(k), 8); }

std::string at(const Shot& s, int row, int col, int len) { return s.at(2 + row, 22 + col, len); }
bool pressed(const Shot& s, int stripRow, int col) { return (s.attrs[19 + stripRow][22 + col + 10] & 0x0F) == 0x08; }

struct Lap : testing::ScriptedRun<Lap> {
    Lap() : ScriptedRun(1.45) { testing::lowAndMediumCalibrated(sim); }
    // Down to the Lap Timer, the level, Enter, S past the synchronisation,
    // Enter past the name; returns the second at which the run begins.
    double open(int level) {
        key(KEY_DOWN, 4);
        key(KEY_RIGHT, level);
        key(KEY_ENTER);
        key(KEY_S);
        key(KEY_ENTER);
        return runStart();
    }
};

TEST(LapTimer, TheIntroductionOffersLowAndMedium) {
    Lap l;
    l.key(KEY_DOWN, 4);
    const Shot& intro = l.shot();
    l.run();
    EXPECT_EQ(at(intro, 1, 24, 9), "LAP TIMER");
    EXPECT_EQ(at(intro, 3, 2, 50), "The Lap Timer operates in Low and Medium precision");
    EXPECT_EQ(at(intro, 19, 2, 36), "instructions on using the Lap Timer.");
    EXPECT_EQ(intro.at(1, 27, 12), "    Low     ");
    EXPECT_EQ(intro.at(1, 45, 12), "   Medium   ");
    EXPECT_EQ(intro.at(1, 63, 12), std::string(12, ' '));
}

TEST(LapTimer, ThreeLapsAtTheirKeysAndTheStop) {
    Lap l;
    const double start = l.open(0);
    const Shot& armed = l.shotAt(start + 0.5);
    l.keyAt(start + 1.0, KEY_S);
    l.keyAt(start + 2.0, KEY_L);
    l.keyAt(start + 2.5, KEY_L);
    l.keyAt(start + 4.0, KEY_L);
    const Shot& running = l.shotAt(start + 4.5);
    l.keyAt(start + 5.0, KEY_S);
    const Shot& stopped = l.shotAt(start + 5.5);
    l.run();
    EXPECT_EQ(at(armed, 1, 25, 9), "Lap Timer");
    EXPECT_FALSE(pressed(armed, 1, 7));
    EXPECT_TRUE(pressed(armed, 1, 23));
    EXPECT_EQ(at(running, 3, 16, 11), "01 JAN 2000");
    // Newest on top: lap 3 (1.5 s), lap 2 (0.5 s), lap 1 (1 s).
    EXPECT_EQ(at(running, 9, 24, 30), "    3       0     00     01.50");
    EXPECT_EQ(at(running, 10, 24, 30), "    2       0     00     00.50");
    EXPECT_EQ(at(running, 11, 24, 30), "    1       0     00     01.00");
    EXPECT_EQ(at(running, 12, 24, 30), std::string(30, ' '));
    // Box: the current lap, the average 3.00 / 3.
    EXPECT_EQ(at(stopped, 14, 5, 11), "00:00:01.00");
    EXPECT_EQ(at(stopped, 11, 5, 11), "00:00:00.00");
    EXPECT_EQ(at(stopped, 5, 30, 24), "      0     00     03.00");
    EXPECT_FALSE(pressed(stopped, 1, 7));   // Report
    EXPECT_FALSE(pressed(stopped, 3, 23));  // Do Again
    // Beyond the screen: the elapsed time once a second while the run goes,
    // then the elapsed time at the last lap, and that lap.
    testing::expectOnceASecond(testing::runningFigures(l.sim, 0, start + 1.0, start + 5.0), 1, 4);
    const StatusText& last = l.sim.backend.statusReports.back().status;
    EXPECT_FALSE(last.run);
    ASSERT_EQ(last.count, 2);
    EXPECT_EQ(testing::statusString(last.lines[0].label), "Lap Timer");
    EXPECT_EQ(testing::statusString(last.lines[0].time), "0:00:03.00");
    EXPECT_EQ(testing::statusString(last.lines[1].label), "Lap 3");
    EXPECT_EQ(testing::statusString(last.lines[1].time), "0:00:01.50");
}

// The running display follows 16 times a second at Low as at Medium.
TEST(LapTimer, TheRunningDisplayFollowsSixteenTimesASecondAtEitherLevel) {
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        Lap l;
        const double start = l.open(level);
        l.keyAt(start + 0.5, KEY_S);
        const auto redraws = l.redrawsBetween(start + 1.0, start + 3.0);
        l.shotAt(start + 3.5);
        l.run();
        testing::expectRunningPace(*redraws, 2);
    }
}

TEST(LapTimer, SThenSIsARunWithoutLapsThatFileStillAppends) {
    Lap l;
    const double start = l.open(0);
    l.keyAt(start + 0.51, KEY_S);
    l.keyAt(start + 1.01, KEY_S);
    const Shot& stopped = l.shotAt(start + 1.2);
    l.keyAt(start + 1.5, KEY_F);
    l.keyAt(start + 1.8, KEY_R);
    l.run();
    EXPECT_EQ(l.sim.backend.printed, "");  // Report: nothing to print
    EXPECT_EQ(at(stopped, 9, 24, 30), std::string(30, ' '));
    EXPECT_FALSE(pressed(stopped, 1, 23));  // File
    const std::string lap = l.sim.file("TPX16.LAP");
    ASSERT_EQ(lap.size(), 8327u);
    EXPECT_EQ(word(lap, 0, 8), 0u);
    EXPECT_EQ(word(lap, 8, 4), 1u);
    EXPECT_EQ(word(lap, 8212, 2), 2u);
    EXPECT_EQ(word(lap, 8214, 2), 0u);
    EXPECT_EQ(lap.substr(8216, 78), std::string(78, ' '));
    EXPECT_EQ(lap[8294], '\0');
    EXPECT_EQ(lap.substr(8295, 12), std::string("01 JAN 2000\0", 12));
    EXPECT_EQ(lap.substr(8307, 20), std::string("00:00:03.50", 11) + std::string(9, '\0'));
}

TEST(LapTimer, AfterNineLapsTheFirstHasScrolledOffAndTheElapsedTimeIsTheLastLaps) {
    Lap l;
    const double start = l.open(1);
    l.keyAt(start + 0.51, KEY_S);
    for (int k = 1; k <= 9; ++k) l.keyAt(start + 0.51 + 0.25 * k, KEY_L);
    const Shot& nine = l.shotAt(start + 3.0);
    l.keyAt(start + 4.01, KEY_S);
    const Shot& stopped = l.shotAt(start + 4.2);
    l.keyAt(start + 4.5, KEY_F);
    l.run();
    EXPECT_EQ(at(nine, 9, 24, 5), "    9");
    for (int row = 10; row <= 16; ++row) EXPECT_EQ(at(nine, row, 24, 5), "    " + std::to_string(18 - row)) << row;
    for (int row = 9; row <= 16; ++row) EXPECT_NE(at(nine, row, 24, 5), "    1");
    EXPECT_EQ(at(nine, 17, 24, 5), "\xCD\xCD\xCD\xCD\xCD");  // the separator, not a ninth line
    EXPECT_EQ(at(nine, 9, 30, 25), "      0     00    00.2499");
    // Medium: four decimals in the box, from its column 2.
    EXPECT_EQ(at(nine, 14, 4, 13), "00:00:00.2499");  // 1,024 ticks of 2,441,406
    // Stopped 1.25 s after the last lap: the run's time is that of the last lap.
    EXPECT_EQ(at(stopped, 5, 30, 25), "      0     00    02.2499");
    EXPECT_EQ(at(stopped, 11, 4, 13), "00:00:00.0000");
    const std::string lap = l.sim.file("TPX16.LAP");
    ASSERT_EQ(lap.size(), 8327u);
    EXPECT_EQ(word(lap, 8, 4), 10u);
    EXPECT_EQ(word(lap, 8212, 2), 4u);
    std::uint64_t sum = 0;
    for (int k = 1; k <= 9; ++k) sum += lapEntry(lap, k) - lapEntry(lap, k - 1);
    EXPECT_EQ(sum, word(lap, 0, 8));
    EXPECT_EQ(word(lap, 0, 8), lapEntry(lap, 9));
    EXPECT_EQ(lapEntry(lap, 10), 0u);
}

TEST(LapTimer, TwentyLapKeysTheScreenSeesInOneBatchAreAllRecordedInOrder) {
    // The screen is held up for a second while twenty L presses and their
    // releases arrive, one a tick, and then the S that stops the run.
    Lap l;
    const double start = l.open(0);
    l.keyAt(start + 0.51, KEY_S);
    l.sim.stall(start + 0.99, 1.2);
    for (int k = 0; k < 20; ++k) l.keyAt(start + 1.01 + k / 32.0, KEY_L);
    l.keyAt(start + 1.01 + 21 / 32.0, KEY_S);
    const Shot& after = l.shotAt(start + 2.5);
    l.keyAt(start + 3.5, KEY_F);
    l.run();
    EXPECT_EQ(at(after, 9, 24, 5), "   20");
    EXPECT_EQ(at(after, 16, 24, 5), "   13");
    EXPECT_FALSE(pressed(after, 1, 7));  // Report: the S was taken after the laps
    const std::string lap = l.sim.file("TPX16.LAP");
    ASSERT_EQ(lap.size(), 8327u);
    EXPECT_EQ(word(lap, 8, 4), 21u);
    // Counting from tick 17, the k-th key comes after tick 31 + k: lap k is
    // at 15 + k ticks.
    for (int k = 1; k <= 20; ++k) EXPECT_EQ(lapEntry(lap, k), (15u + static_cast<unsigned>(k)) * LOW_TICK) << k;
}

TEST(LapTimer, AThousandAndTwentyFourLapKeysInOneBatchAreAllRecordedInOrder) {
    // Medium: the screen is held up while all 1,024 laps arrive, two ticks
    // apart, and the L and S after them.
    Lap l;
    const double start = l.open(1);
    l.keyAt(start + 0.51, KEY_S);
    l.sim.stall(start + 0.99, 1.0);
    const double tick = 1.0 / 4096;
    double t = start + 1.0 + tick / 2;
    for (int k = 0; k < 1024; ++k, t += 2 * tick) l.keyAt(t, KEY_L);
    l.keyAt(t, KEY_L);
    l.keyAt(t + tick, KEY_S);
    const Shot& ended = l.shotAt(start + 2.5);
    l.keyAt(start + 3.0, KEY_F);
    l.run();
    EXPECT_EQ(at(ended, 9, 24, 5), "1,024");
    EXPECT_EQ(at(ended, 16, 24, 5), "1,017");
    EXPECT_FALSE(pressed(ended, 1, 7));  // Report: the run is over
    const std::string lap = l.sim.file("TPX16.LAP");
    ASSERT_EQ(lap.size(), 8327u);
    EXPECT_EQ(word(lap, 8, 4), 1025u);
    EXPECT_EQ(word(lap, 0, 8), lapEntry(lap, 1024));
    int inStep = 0;
    for (int k = 2; k <= 1024; ++k) inStep += lapEntry(lap, k) - lapEntry(lap, k - 1) == 2 * testing::MEDIUM_TICK;
    EXPECT_EQ(inStep, 1023);
}

TEST(LapTimer, TheThousandAndTwentyFourthLapStopsTheRun) {
    Lap l;
    const double start = l.open(0);
    l.keyAt(start + 0.51, KEY_S);
    double t = start + 1.01;
    for (int k = 0; k < 1024; ++k, t += 1.0 / 32) l.keyAt(t, KEY_L);
    const Shot& ended = l.shotAt(t + 0.2);
    l.keyAt(t + 0.3, KEY_L);
    const Shot& after = l.shotAt(t + 0.5);
    l.keyAt(t + 0.7, KEY_F);
    l.run();
    EXPECT_EQ(at(ended, 9, 24, 5), "1,024");
    EXPECT_FALSE(pressed(ended, 1, 7));  // Report: the run is over
    for (int row = 2; row < 25; ++row) EXPECT_EQ(after.rows[row], ended.rows[row]) << row;
    const std::string lap = l.sim.file("TPX16.LAP");
    ASSERT_EQ(lap.size(), 8327u);
    EXPECT_EQ(word(lap, 8, 4), 1025u);
    EXPECT_EQ(word(lap, 0, 8), lapEntry(lap, 1024));
    EXPECT_EQ(lapEntry(lap, 1024), (15u + 1024u) * LOW_TICK);
}

// The start of a report line with lap n in the left column, up to its time
// (the first line of a page follows the titles' CR LF LF).
std::string leftLap(int n) {
    char number[8];
    std::snprintf(number, sizeof number, "%5d", n);
    return "\n        " + std::string(number) + "     ";
}

TEST(LapTimer, NinetyLapsPrintOnOnePageAndNinetyOneOnTwo) {
    Lap l;
    const double start = l.open(0);
    std::string afterNinety, afterNinetyOne;
    double t = start + 0.51;
    l.keyAt(t, KEY_S);
    t += 0.5;
    for (int k = 0; k < 90; ++k, t += 1.0 / 32) l.keyAt(t, KEY_L);
    l.keyAt(t += 0.2, KEY_S);
    l.keyAt(t += 0.2, KEY_R);
    l.sim.at(t += 1.0, [&] { afterNinety = l.sim.backend.printed; });
    l.keyAt(t += 0.1, KEY_D);
    l.keyAt(t += 0.2, KEY_ENTER);  // the event name
    t = std::floor(t) + 1.51;      // the next run's second, then its start
    l.keyAt(t, KEY_S);
    t += 0.5;
    for (int k = 0; k < 91; ++k, t += 1.0 / 32) l.keyAt(t, KEY_L);
    l.keyAt(t += 0.2, KEY_S);
    l.sim.at(t + 0.1, [&] { l.sim.backend.printed.clear(); });
    l.keyAt(t += 0.2, KEY_R);
    l.sim.at(t += 1.0, [&] { afterNinetyOne = l.sim.backend.printed; });
    l.run();
    EXPECT_EQ(testing::countOf(afterNinety, "Lap  Timer"), 1);
    EXPECT_NE(afterNinety.find("Page  1 of  1"), std::string::npos);
    EXPECT_NE(afterNinety.find(leftLap(45)), std::string::npos);
    EXPECT_EQ(afterNinety.find(leftLap(46)), std::string::npos);  // lap 46 stands on the right
    EXPECT_NE(afterNinetyOne.find("Page  2 of  2"), std::string::npos);
    const std::size_t second = afterNinetyOne.find("Page  2 of  2");
    ASSERT_NE(second, std::string::npos);
    // The second page: one line, lap 91 on the left and nothing on the right.
    const std::size_t line = afterNinetyOne.find(leftLap(91), second);
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(afterNinetyOne.substr(line + 1 + 34, 42), std::string(40, ' ') + "\r\n");
    EXPECT_EQ(afterNinetyOne.back(), '\f');
}

TEST(LapTimer, PrtFileWithoutAFileReportsItAndTheRunsRecordStillPrints) {
    Lap l;
    const double start = l.open(0);
    l.keyAt(start + 0.51, KEY_S);
    l.keyAt(start + 1.01, KEY_L);
    l.keyAt(start + 1.51, KEY_L);
    l.keyAt(start + 2.01, KEY_S);
    l.keyAt(start + 2.5, KEY_P);
    const Shot& report = l.shotAt(start + 3.0);
    l.keyAt(start + 3.5, KEY_ENTER);
    l.keyAt(start + 4.0, KEY_R);
    l.run();
    EXPECT_EQ(report.at(10, 25, 15), "3DH - Open File");
    EXPECT_EQ(report.at(11, 25, 9), "TPX16.LAP");
    EXPECT_EQ(report.at(14, 25, 14), "File Not Found");
    const std::string& out = l.sim.backend.printed;
    EXPECT_NE(out.find(leftLap(1) + "     00:00:00.50"), std::string::npos);
    EXPECT_NE(out.find(leftLap(2) + "     00:00:00.50"), std::string::npos);
    EXPECT_EQ(out.find(leftLap(3)), std::string::npos);
}

}  // namespace
}  // namespace tpx
