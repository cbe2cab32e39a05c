// The Game/Split item on the simulated PC: the football game timer with its
// quarters, timeouts and two-minute warning, and the split timer with its
// switches, counts and split record.
#include <cmath>
#include <cstdio>

#include "platform/bios/key_codes.h"
#include "program_fixture.h"
#include "timers/records.h"

namespace tpx {
namespace {

using testing::Shot;

constexpr std::uint16_t KEY_S = typedKey('s'), KEY_T = typedKey('t'), KEY_R = typedKey('r'), KEY_C = typedKey('c'),
                        KEY_H = typedKey('h'), KEY_Y = typedKey('y'), KEY_N = typedKey('n'), KEY_I = typedKey('i'),
                        KEY_D = typedKey('d'), KEY_F = typedKey('f'), KEY_X = typedKey('x');
using testing::LOW_TICK;

std::string at(const Shot& s, int row, int col, int len) { return s.at(2 + row, 22 + col, len); }
std::uint8_t attr(const Shot& s, int row, int col) { return s.attrs[2 + row][22 + col]; }
bool pressed(const Shot& s, int stripRow, int col) { return (s.attrs[19 + stripRow][22 + col + 10] & 0x0F) == 0x08; }

std::uint64_t word(const std::string& bytes, std::size_t at, int n) { return testing::littleEndianAt(bytes, at, n); }

struct GameSplit : testing::ScriptedRun<GameSplit> {
    explicit GameSplit(MachineProfile profile = {}) : ScriptedRun(1.45, std::move(profile)) {
        testing::lowAndMediumCalibrated(sim);
    }
    // The game from the main menu: the warning answer, the name, the
    // starting quarter (0 to 3); returns the second the run begins at.
    double game(bool warning, int quarter) {
        key(KEY_DOWN, 5);
        key(KEY_ENTER);
        key(KEY_S);
        key(warning ? KEY_Y : KEY_N);
        key(KEY_ENTER);
        key(KEY_RIGHT, quarter);
        key(KEY_ENTER);
        return runStart();
    }
    // The split timer with its header entry left at once.
    double split() {
        key(KEY_DOWN, 5);
        key(KEY_RIGHT);
        key(KEY_ENTER);
        key(KEY_S);
        key(KEY_ESC);
        return runStart();
    }
};

// Everything under the title line (whose clock goes on).
std::vector<std::string> screenCellsOf(const Shot& s) { return std::vector<std::string>(s.rows + 2, s.rows + 25); }

// Remaining time of the game clock: minutes, seconds and decimals.
std::string remaining(const Shot& s) { return at(s, 16, 22, 2) + ":" + at(s, 16, 29, 5); }

TEST(GameSplitScreen, GameIsChosenOnEntryAndTheIntroductionNamesBoth) {
    GameSplit g;
    g.key(KEY_DOWN, 5);
    const Shot& intro = g.shot();
    g.key(KEY_RIGHT);
    const Shot& split = g.shot();
    g.run();
    EXPECT_EQ(at(intro, 1, 22, 10), "GAME TIMER");
    EXPECT_EQ(at(intro, 10, 21, 11), "SPLIT TIMER");
    EXPECT_EQ(at(intro, 21, 2, 50), "instructions on running the Game and Split Timers.");
    EXPECT_EQ(intro.at(1, 33, 13), "    Game     ");
    EXPECT_EQ(intro.attrs[1][33], 0xF1);
    EXPECT_EQ(intro.at(1, 56, 13), "    Split    ");
    EXPECT_EQ(split.attrs[1][56], 0xF1);
    EXPECT_NE(split.attrs[1][33], 0xF1);
}

TEST(GameTimer, TheWarningStopsTheSecondQuarterAtTwoMinutesOnceAndNeverInTheThird) {
    GameSplit g;
    g.sim.backend.limit = 4000LL * 1'000'000'000;
    const double start = g.game(true, 1);
    const Shot& waiting = g.shotAt(start + 0.3);
    // S between ticks: the clock counts from tick 17 on; 900 - m/32 <= 120
    // first at m = 24,960, the tick at start + 780.5.
    g.keyAt(start + 0.51, KEY_S);
    const Shot& before = g.shotAt(start + 780.45);
    const Shot& warned = g.shotAt(start + 780.6);
    const Shot& stillStopped = g.shotAt(start + 789.0);
    g.keyAt(start + 790.01, KEY_R);
    const Shot& resumed = g.shotAt(start + 791.02);
    const Shot& afterSecond = g.shotAt(start + 912.0);
    g.keyAt(start + 920.01, KEY_S);
    const Shot& third = g.shotAt(start + 920.01 + 790.0);
    g.sim.until(start + 1900.0);
    g.run();
    EXPECT_EQ(at(waiting, 3, 29, 13), " 2nd Quarter ");
    EXPECT_EQ(attr(waiting, 3, 29), 0xF1);
    EXPECT_EQ(remaining(before), "02:00.06");
    EXPECT_EQ(at(before, 15, 37, 17), std::string(17, ' '));
    EXPECT_EQ(remaining(warned), "02:00.00");
    EXPECT_EQ(at(warned, 15, 37, 18), " Two Min. Warning ");
    EXPECT_EQ(remaining(stillStopped), "02:00.00");
    EXPECT_TRUE(pressed(warned, 1, 23));   // Timeout
    EXPECT_FALSE(pressed(warned, 1, 39));  // Restart
    EXPECT_EQ(remaining(resumed), "01:59.00");
    EXPECT_EQ(at(resumed, 15, 37, 19), std::string(19, ' '));
    // The quarter ends when its two minutes have run: 29,105 ticks with the
    // stop, the warning chime and the end chime.
    EXPECT_EQ(at(afterSecond, 6, 42, 11), "00:15:09.53");
    EXPECT_EQ(at(afterSecond, 4, 42, 11).substr(8), ".50");
    EXPECT_EQ(attr(afterSecond, 8, 1), 0xF1);  // the 3rd quarter is next
    EXPECT_EQ(remaining(afterSecond), "15:00.00");
    ASSERT_GE(g.sim.backend.tones.size(), 6u);
    EXPECT_NEAR(g.sim.backend.tones[0].start / 1e9, start + 780.5, 0.1);
    // The 3rd quarter goes through 2:00 without a stop.
    EXPECT_EQ(at(third, 15, 37, 17), std::string(17, ' '));
    EXPECT_NE(remaining(third), "02:00.00");
    EXPECT_EQ(g.sim.backend.tones.size(), 9u);  // warning, end of the 2nd, end of the 3rd
    // The same three are the alarm command's.
    const auto& alarms = g.sim.backend.alarms;
    ASSERT_EQ(alarms.size(), 3u);
    EXPECT_EQ(alarms[0].alarm.kind, AlarmKind::Warning);
    EXPECT_NEAR(alarms[0].t / 1e9, start + 780.5, 0.1);
    EXPECT_EQ(alarms[1].alarm.kind, AlarmKind::Quarter);
    EXPECT_EQ(alarms[2].alarm.kind, AlarmKind::Quarter);
    // At the quarter's end, before its chime (which waits for a system tick).
    EXPECT_NEAR(alarms[1].t / 1e9, g.sim.backend.tones[3].start / 1e9, 0.06);
}

// The game clock always has two decimals, though the run before it (a
// Medium lap run here) left four in force: on the set-up, while it waits,
// runs, stands in a timeout or the warning, between quarters and at the end.
TEST(GameTimer, TheClockShowsTwoDecimalsAtEveryStageAfterAMediumRun) {
    GameSplit g;
    g.sim.backend.limit = 4000LL * 1'000'000'000;
    g.key(KEY_DOWN, 4).key(KEY_RIGHT).key(KEY_ENTER).key(KEY_S).key(KEY_ENTER);
    const double lapStart = g.runStart();
    g.keyAt(lapStart + 0.51, KEY_S);
    g.keyAt(lapStart + 1.01, KEY_S);
    g.keyAt(lapStart + 1.5, KEY_ESC);  // the lap timer's introduction
    g.key(KEY_DOWN).key(KEY_ENTER).key(KEY_S).key(KEY_Y);
    std::vector<std::pair<const char*, const Shot*>> stages;
    stages.push_back({"the name", &g.shot()});
    g.key(KEY_ENTER).key(KEY_RIGHT, 2);
    stages.push_back({"the starting quarter", &g.shot()});
    g.key(KEY_ENTER);
    const double start = g.runStart();
    stages.push_back({"waiting for S", &g.shotAt(start + 0.3)});
    g.keyAt(start + 0.51, KEY_S);
    stages.push_back({"running", &g.shotAt(start + 1.52)});
    g.keyAt(start + 2.01, KEY_T);
    stages.push_back({"a timeout", &g.shotAt(start + 2.5)});
    g.keyAt(start + 3.01, KEY_R);
    stages.push_back({"between quarters", &g.shotAt(start + 905.0)});
    g.keyAt(start + 905.51, KEY_S);
    stages.push_back({"the warning", &g.shotAt(start + 905.51 + 781.0)});
    g.keyAt(start + 905.51 + 782.0, KEY_R);
    stages.push_back({"the end", &g.shotAt(start + 1815.0)});
    g.run();
    const char* expected[] = {"15     00.00    ", "15     00.00    ", "15     00.00    ", "14     59.00    ",
                              "14     58.50    ", "15     00.00    ", "02     00.00    ", "00     00.00    "};
    for (std::size_t i = 0; i < stages.size(); ++i)
        EXPECT_EQ(at(*stages[i].second, 16, 22, 16), expected[i]) << stages[i].first;
    EXPECT_EQ(at(*stages[6].second, 15, 37, 18), " Two Min. Warning ");
    EXPECT_EQ(at(*stages[7].second, 15, 38, 15), "Total Game Time");
}

// A Low calibration that does not divide 120 s: the first tick at or below
// 2:00 leaves 119.979... s, and the warning puts exactly 2:00.00 in its
// place, on screen and in the clock that R starts again.
TEST(GameTimer, TheWarningSetsExactlyTwoMinutesWhereTheTicksDoNotDivideThem) {
    GameSplit g;
    constexpr std::uint64_t TICK = 312'345'678;  // 10^-10 s
    const std::string cal = g.sim.file("TPX16.CAL");
    g.sim.writeFile("TPX16.CAL", cal.substr(0, 8) + testing::littleEndian(TICK, 8) + cal.substr(16));
    g.sim.backend.limit = 2000LL * 1'000'000'000;
    const double start = g.game(true, 1);
    g.keyAt(start + 0.51, KEY_S);  // counting from tick 17
    // 900 s - m ticks <= 120 s first at m = 24,973: tick 24,989, start + 780.906.
    const Shot& before = g.shotAt(start + 780.88);
    const Shot& warned = g.shotAt(start + 781.0);
    g.keyAt(start + 790.01, KEY_R);
    // 32 ticks after R: 120 s - 32 x 0.0312345678 s = 119.0004...
    const Shot& resumed = g.shotAt(start + 791.02);
    g.sim.until(start + 800.0);
    g.run();
    EXPECT_EQ(remaining(before), "02:00.01");  // 24,972 ticks: 1,200,103,728,984
    EXPECT_EQ(remaining(warned), "02:00.00");  // not 01:59.97
    EXPECT_EQ(at(warned, 15, 37, 18), " Two Min. Warning ");
    EXPECT_EQ(remaining(resumed), "01:59.00");  // not 01:58.97
}

TEST(GameTimer, WithoutTheWarningTheQuarterRunsToZeroAndEscapeLeavesTheGame) {
    GameSplit g;
    const double start = g.game(false, 1);
    g.keyAt(start + 0.51, KEY_S);
    const Shot& pastTwoMinutes = g.shotAt(start + 790.52);
    const Shot& ended = g.shotAt(start + 901.0);
    g.keyAt(start + 902.0, KEY_ESC);
    const Shot& back = g.shotAt(start + 902.5);
    g.run();
    EXPECT_EQ(remaining(pastTwoMinutes), "01:50.00");
    EXPECT_EQ(at(pastTwoMinutes, 15, 37, 17), std::string(17, ' '));
    EXPECT_EQ(at(ended, 6, 42, 11), "00:15:00.03");  // 28,801 ticks: the last one borrows
    EXPECT_EQ(at(back, 1, 22, 10), "GAME TIMER");
    EXPECT_EQ(back.at(19, 22, 1), "\xBA");  // the separator is gone
}

TEST(GameTimer, TimeoutsStopTheClockOnceAndCountInTheQuarterTotal) {
    // The warning is enabled, and the 1st quarter never stops for it.
    GameSplit g;
    const double start = g.game(true, 0);
    g.keyAt(start + 0.51, KEY_S);
    g.keyAt(start + 3.01, KEY_R);  // no timeout: nothing
    const Shot& noRestart = g.shotAt(start + 3.2);
    g.keyAt(start + 10.01, KEY_T);
    g.keyAt(start + 11.01, KEY_T);  // already in one
    const Shot& inTimeout = g.shotAt(start + 12.0);
    g.keyAt(start + 15.01, KEY_R);
    const Shot& restarted = g.shotAt(start + 15.2);
    const Shot& later = g.shotAt(start + 20.52);
    const Shot& pastTwoMinutes = g.shotAt(start + 795.52);
    const Shot& ended = g.shotAt(start + 906.0);
    g.run();
    EXPECT_EQ(remaining(pastTwoMinutes), "01:50.00");
    EXPECT_EQ(at(pastTwoMinutes, 15, 37, 18), std::string(18, ' '));
    EXPECT_EQ(g.sim.backend.tones.size(), 3u);  // the end of the quarter alone
    EXPECT_TRUE(pressed(noRestart, 1, 39));
    EXPECT_EQ(at(noRestart, 15, 40, 9), std::string(9, ' '));
    EXPECT_EQ(at(inTimeout, 15, 40, 9), " Timeout ");
    EXPECT_EQ(remaining(inTimeout), "14:50.50");  // 304 ticks counted
    EXPECT_TRUE(pressed(inTimeout, 1, 23));
    EXPECT_EQ(at(restarted, 15, 40, 9), std::string(9, ' '));
    EXPECT_EQ(remaining(later), "14:45.00");
    // 28,801 counted ticks and the 5 seconds of the timeout.
    EXPECT_EQ(at(ended, 6, 14, 11), "00:15:05.03");
    EXPECT_EQ(attr(ended, 3, 29), 0xF1);
    // Beyond the screen: the quarter's time remaining once a second while
    // the clock runs, and nothing new during the timeout.
    const auto figures = testing::runningFigures(g.sim, 0, start + 0.5, start + 10.0);
    testing::expectOnceASecond(figures, -1, 10);
    EXPECT_EQ(figures.front().time, "0:15:00.00");
    EXPECT_EQ(testing::statusString(g.sim.backend.statusReports.back().status.lines[0].label), "1st Quarter");
    EXPECT_TRUE(testing::runningFigures(g.sim, 0, start + 10.1, start + 15.0).empty());
}

TEST(GameTimer, StartingWithTheFourthQuarterLeavesTheOthersEmptyAndTheGameTotalNotAvailable) {
    // On a monochrome display, whose attributes show which title is current.
    MachineProfile mono;
    mono.commandTail = " /B";
    GameSplit g(mono);
    const double start = g.game(false, 3);
    const Shot& waiting = g.shotAt(start + 0.3);
    g.keyAt(start + 0.51, KEY_S);
    const Shot& over = g.shotAt(start + 902.0);
    g.keyAt(start + 903.0, KEY_D);
    const Shot& again = g.shotAt(start + 903.2);
    g.run();
    for (int row : {4, 5, 6, 9, 10, 11}) EXPECT_EQ(at(over, row, 14, 11), std::string(11, ' ')) << row;
    EXPECT_EQ(at(over, 15, 38, 15), "Total Game Time");
    EXPECT_EQ(at(over, 16, 39, 13), "Not Available");
    EXPECT_EQ(remaining(over), "00:00.00");
    EXPECT_EQ(attr(waiting, 8, 29), 0xF0);  // the 4th quarter is current
    EXPECT_EQ(attr(over, 8, 29), 0x07);     // and at the end no quarter is
    EXPECT_EQ(attr(over, 3, 1), 0x0F);
    EXPECT_FALSE(pressed(over, 3, 23));  // Do Again
    EXPECT_EQ(at(again, 7, 18, 22), "Use Two Minute Warning");  // asked again
}

// The quarter whose title is highlighted, 0 to 3, or -1.
int currentQuarter(const Shot& s) {
    const int rows[4] = {3, 3, 8, 8}, cols[4] = {1, 29, 1, 29};
    for (int q = 0; q < 4; ++q)
        if (attr(s, rows[q], cols[q]) == 0xF1) return q;
    return -1;
}

TEST(GameTimer, TheStartingQuarterBarsStepOnAClickAndRepeatWhileHeld) {
    GameSplit g;
    g.key(KEY_DOWN, 5).key(KEY_ENTER).key(KEY_S).key(KEY_N).key(KEY_ENTER);
    // Strip row 3 is screen row 22; the bars' first columns are 25, 39 and 53.
    const double t0 = g.t + 0.5;
    g.sim.click(t0, 43, 22);        // forward: the 2nd
    g.sim.click(t0 + 0.5, 29, 22);  // back: the 1st
    g.sim.click(t0 + 1.0, 29, 22);  // back over the start: the 4th
    const Shot& clicked = g.shotAt(t0 + 1.4);
    g.sim.mouse(t0 + 2.0, 43, 22, true);  // held on forward for three seconds
    std::vector<int> held;
    for (int i = 1; i <= 20; ++i) {
        g.sim.at(t0 + 2.0 + 0.15 * i, [&] { held.push_back(currentQuarter(Shot::of(g.sim))); });
    }
    g.sim.mouse(t0 + 5.0, 43, 22, false);
    const Shot& released = g.shotAt(t0 + 5.3);
    const Shot& later = g.shotAt(t0 + 6.0);
    g.sim.click(t0 + 6.5, 57, 22);  // on: the game waits for S
    const Shot& waiting = g.shotAt(t0 + 7.5);
    g.run();
    EXPECT_EQ(currentQuarter(clicked), 3);
    int steps = 0;
    for (std::size_t i = 1; i < held.size(); ++i) steps += held[i] != held[i - 1];
    EXPECT_GE(steps, 4);  // it went round more than once
    EXPECT_EQ(currentQuarter(released), currentQuarter(later));
    EXPECT_EQ(currentQuarter(waiting), currentQuarter(later));
    EXPECT_EQ(waiting.at(19 + 1, 22 + 39, 10), " Restart  ");
}

TEST(GameTimer, AWholeGameFromTheFirstQuarterHasItsTotalEvenWhenSWasWaitingAtTheStart) {
    // S typed before the run's first second: the 1st quarter starts at
    // total count 0, which must still count as the game's start.
    GameSplit g;
    g.sim.backend.limit = 4000LL * 1'000'000'000;
    const double start = g.game(false, 0);
    g.keyAt(start - 0.3, KEY_S);
    g.keyAt(start + 901.01, KEY_S);
    g.keyAt(start + 1802.01, KEY_S);
    g.keyAt(start + 2703.01, KEY_S);
    const Shot& over = g.shotAt(start + 3605.0);
    g.run();
    EXPECT_EQ(at(over, 6, 14, 11), "00:15:00.03");
    EXPECT_EQ(at(over, 11, 42, 11), "00:15:00.03");
    EXPECT_EQ(at(over, 15, 38, 15), "Total Game Time");
    // 115,297 ticks from the first; the last two characters of the grouped hours.
    EXPECT_EQ(at(over, 16, 40, 11), " 1:00:03.03");
}

// ---- split timer ------------------------------------------------------------

// The count box of the current event 2 segment and the switches left.
std::string countBox(const Shot& s) { return at(s, 12, 49, 3); }
std::string switchesLeft(const Shot& s) { return at(s, 12, 19, 5); }
std::string eventTotal(const Shot& s, int event) { return at(s, 15, event == 1 ? 1 : 29, 23); }

TEST(SplitTimer, SwitchesCountsAndTheHalt) {
    GameSplit g;
    const double start = g.split();
    const Shot& armed = g.shotAt(start + 0.3);
    g.keyAt(start + 0.51, KEY_S);  // start: moment 0 at 16 ticks
    g.keyAt(start + 1.01, KEY_C);  // event 1: no count
    const Shot& noCount = g.shotAt(start + 1.2);
    g.keyAt(start + 2.01, KEY_S);  // event 2 from 64 ticks, counted 1
    const Shot& second = g.shotAt(start + 2.2);
    g.keyAt(start + 3.01, KEY_C);
    g.keyAt(start + 4.01, KEY_C);
    const Shot& counted = g.shotAt(start + 4.2);
    g.keyAt(start + 5.01, KEY_S);  // back to event 1 at 160 ticks: 3 stored
    const Shot& back = g.shotAt(start + 5.2);
    g.keyAt(start + 6.01, KEY_H);  // halt at 192 ticks
    const Shot& halted = g.shotAt(start + 6.5);
    g.keyAt(start + 7.0, KEY_F);
    g.keyAt(start + 7.5, KEY_R);
    g.run();
    // The report: the first line with the event 2 segment's count on the
    // right, then the total count.
    const std::string& out = g.sim.backend.printed;
    const std::size_t first = out.find("\n  00:00:03.50");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.substr(first + 1 + 75, 3), "  3");
    const std::size_t total = out.find("Total Count Equals:");
    ASSERT_NE(total, std::string::npos);
    EXPECT_EQ(out.substr(total + 19, 9), "  " + std::string("      3"));
    EXPECT_EQ(at(armed, 1, 23, 11), "Split Timer");
    EXPECT_EQ(switchesLeft(armed), "1,024");
    EXPECT_FALSE(pressed(armed, 1, 7));  // Start
    EXPECT_TRUE(pressed(armed, 1, 23));  // Switch
    EXPECT_EQ(countBox(noCount), "   ");
    EXPECT_EQ(countBox(second), "  1");
    EXPECT_EQ(switchesLeft(second), "1,023");
    EXPECT_EQ(eventTotal(second, 1), "     0     00     01.50");
    EXPECT_FALSE(pressed(second, 1, 7));  // Count is usable in event 2
    EXPECT_EQ(countBox(counted), "  3");
    // Both boxes red on grey (74h) over their whole width, with the figures
    // written in them: at the start and after switches and counts.
    for (const Shot* shot : {&armed, &counted, &back}) {
        for (int col = 17; col < 26; ++col) EXPECT_EQ(attr(*shot, 12, col), 0x74) << "switches box, column " << col;
        for (int col = 47; col < 54; ++col) EXPECT_EQ(attr(*shot, 12, col), 0x74) << "count box, column " << col;
    }
    EXPECT_EQ(countBox(back), "   ");
    EXPECT_TRUE(pressed(back, 1, 7));
    EXPECT_EQ(eventTotal(back, 2), "     0     00     03.00");
    EXPECT_EQ(switchesLeft(halted), "1,021");
    EXPECT_EQ(at(halted, 3, 14, 11), "01 JAN 2000");
    EXPECT_EQ(at(halted, 4, 14, 11), "00:00:03.50");
    EXPECT_EQ(at(halted, 6, 14, 11), "00:00:09.00");
    EXPECT_EQ(at(halted, 7, 14, 12), "00:00:05.50 ");  // shown from its first character
    EXPECT_EQ(eventTotal(halted, 1), "     0     00     02.50");
    EXPECT_FALSE(pressed(halted, 1, 7));   // Report
    EXPECT_FALSE(pressed(halted, 3, 23));  // Do Again
    // Beyond the screen: the running event's total once a second, then
    // both events' totals at the halt.
    testing::expectOnceASecond(testing::runningFigures(g.sim, 1, start + 2.0, start + 5.0), 1, 3);
    const StatusText& last = g.sim.backend.statusReports.back().status;
    EXPECT_FALSE(last.run);
    ASSERT_EQ(last.count, 2);
    EXPECT_EQ(testing::statusString(last.lines[0].label), "Event No. 1");
    EXPECT_EQ(testing::statusString(last.lines[0].time), "0:00:02.50");
    EXPECT_EQ(testing::statusString(last.lines[1].time), "0:00:03.00");

    const std::string swh = g.sim.file("TPX16.SWH");
    ASSERT_EQ(swh.size(), 8937u);
    EXPECT_EQ(word(swh, 0, 4), 4u);  // the start and three moments
    EXPECT_EQ(word(swh, 95, 8), 16 * LOW_TICK);
    EXPECT_EQ(word(swh, 103, 8), 64 * LOW_TICK);
    EXPECT_EQ(word(swh, 111, 8), 160 * LOW_TICK);
    EXPECT_EQ(word(swh, 119, 8), 192 * LOW_TICK);
    EXPECT_EQ(word(swh, 127, 8), 0u);
    EXPECT_EQ(word(swh, 79, 8), 80 * LOW_TICK);  // event 1: 48 + 32 ticks
    EXPECT_EQ(word(swh, 87, 8), 96 * LOW_TICK);
    EXPECT_EQ(static_cast<std::uint8_t>(swh[8295]), 3u);  // the first event 2 segment
    EXPECT_EQ(static_cast<std::uint8_t>(swh[8296]), 0u);  // the halt in event 1 stores none
    EXPECT_EQ(word(swh, 8807, 4), 3u);
    EXPECT_EQ(swh.substr(4, 11), "01 JAN 2000");
    EXPECT_EQ(swh.substr(15, 11), "00:00:03.50");
    EXPECT_EQ(swh.substr(37, 11), "00:00:09.00");
    EXPECT_EQ(swh.substr(48, 15), "00:00:05.50    ");
    EXPECT_EQ(word(swh, 63, 4), 0u);   // RunStart 00:00:03 of 1 January 2000
    EXPECT_EQ(word(swh, 71, 4), 3u);
    EXPECT_EQ(word(swh, 75, 4), 2451545u);
}

// The running total follows 16 times a second, not at every tick.
TEST(SplitTimer, TheRunningTotalFollowsSixteenTimesASecond) {
    GameSplit g;
    const double start = g.split();
    g.keyAt(start + 0.51, KEY_S);
    const auto redraws = g.redrawsBetween(start + 1.0, start + 3.0);
    g.shotAt(start + 3.5);
    g.run();
    testing::expectRunningPace(*redraws, 2);
}

TEST(SplitTimer, AHaltInEvent2StoresItsCountAndAboveTwoHundredFiftyFiveTheByteKeeps255) {
    GameSplit g;
    const double start = g.split();
    g.keyAt(start + 0.51, KEY_S);
    g.keyAt(start + 1.01, KEY_S);
    double t = start + 1.5;
    for (int i = 0; i < 300; ++i, t += 0.02) g.keyAt(t, KEY_C);
    const Shot& counted = g.shotAt(t + 0.1);
    g.keyAt(t + 0.2, KEY_H);
    const Shot& halted = g.shotAt(t + 0.4);
    g.keyAt(t + 0.6, KEY_F);
    g.run();
    EXPECT_EQ(countBox(counted), "301");
    EXPECT_EQ(countBox(halted), "   ");  // stored: the box is empty again
    const std::string swh = g.sim.file("TPX16.SWH");
    ASSERT_EQ(swh.size(), 8937u);
    EXPECT_EQ(word(swh, 0, 4), 3u);
    EXPECT_EQ(static_cast<std::uint8_t>(swh[8295]), 255u);
    EXPECT_EQ(word(swh, 8807, 4), 301u);  // the total keeps the full count
}

TEST(SplitTimer, TheThousandAndTwentyFourthSwitchEndsTheRun) {
    GameSplit g;
    const double start = g.split();
    g.keyAt(start + 0.51, KEY_S);
    double t = start + 1.01;
    for (int i = 0; i < 1024; ++i, t += 0.02) g.keyAt(t, KEY_S);
    const Shot& ended = g.shotAt(t + 0.2);
    g.keyAt(t + 0.3, KEY_S);
    const Shot& after = g.shotAt(t + 0.5);
    g.keyAt(t + 0.6, KEY_F);
    g.run();
    EXPECT_EQ(switchesLeft(ended), "    0");
    EXPECT_FALSE(pressed(ended, 1, 7));  // Report: the run is over
    EXPECT_EQ(screenCellsOf(ended), screenCellsOf(after));
    const std::string swh = g.sim.file("TPX16.SWH");
    ASSERT_EQ(swh.size(), 8937u);
    EXPECT_EQ(word(swh, 0, 4), 1025u);
    EXPECT_EQ(word(swh, 8807, 4), 512u);
    // The last switch stops the counting at its moment.
    EXPECT_EQ(word(swh, 79, 8) + word(swh, 87, 8), word(swh, 95 + 8 * 1024, 8) - word(swh, 95, 8));
    for (int j = 1; j <= 512; ++j) EXPECT_EQ(static_cast<std::uint8_t>(swh[8294 + j]), 1u) << j;
}

TEST(SplitTimer, SThenHIsOneEventOneSegmentWithoutACount) {
    GameSplit g;
    const double start = g.split();
    g.keyAt(start + 0.51, KEY_S);
    g.keyAt(start + 1.01, KEY_H);
    const Shot& halted = g.shotAt(start + 1.2);
    g.keyAt(start + 1.5, KEY_F);
    g.run();
    EXPECT_EQ(switchesLeft(halted), "1,023");
    EXPECT_EQ(countBox(halted), "   ");
    EXPECT_EQ(at(halted, 7, 14, 11), "00:00:00.50");
    const std::string swh = g.sim.file("TPX16.SWH");
    ASSERT_EQ(swh.size(), 8937u);
    EXPECT_EQ(word(swh, 0, 4), 2u);
    EXPECT_EQ(word(swh, 8807, 4), 0u);
    EXPECT_EQ(static_cast<std::uint8_t>(swh[8295]), 0u);
}

TEST(SplitTimer, InfoEditsTheHeaderWithoutTheTimesAndDoAgainBlanksIt) {
    GameSplit g;
    g.key(KEY_DOWN, 5).key(KEY_RIGHT).key(KEY_ENTER).key(KEY_S);
    g.key(KEY_X).key(KEY_ENTER).key(KEY_X).key(KEY_ESC);  // Source and Call Letters
    const double start = g.runStart();
    g.keyAt(start + 0.51, KEY_S);
    g.keyAt(start + 1.01, KEY_H);
    const Shot& halted = g.shotAt(start + 1.2);
    g.keyAt(start + 1.5, KEY_I);
    g.keyAt(start + 1.7, KEY_ENTER);
    g.keyAt(start + 1.9, KEY_ENTER);
    g.keyAt(start + 2.1, KEY_X);  // Frequency
    g.keyAt(start + 2.3, KEY_ESC);
    const Shot& edited = g.shotAt(start + 2.5);
    g.keyAt(start + 2.7, KEY_F);
    g.keyAt(start + 3.0, KEY_D);
    const Shot& again = g.shotAt(start + 3.2);
    g.run();
    EXPECT_EQ(at(halted, 3, 44, 2), "x ");
    EXPECT_EQ(at(halted, 4, 44, 2), "x ");
    for (int row = 3; row <= 7; ++row) EXPECT_EQ(at(edited, row, 14, 11), at(halted, row, 14, 11)) << row;
    EXPECT_EQ(at(edited, 5, 44, 2), "x ");
    EXPECT_FALSE(pressed(edited, 1, 7));  // the bars are back
    const std::string swh = g.sim.file("TPX16.SWH");
    ASSERT_EQ(swh.size(), 8937u);
    EXPECT_EQ(swh.substr(8839, 14), std::string("\x01\x00x          \x00", 14));  // Frequency
    for (int row = 3; row <= 7; ++row) {
        EXPECT_EQ(at(again, row, 14, 11), std::string(11, ' ')) << row;
        EXPECT_EQ(at(again, row, 44, 11), std::string(11, ' ')) << row;
    }
    EXPECT_EQ(switchesLeft(again), "1,024");
}

}  // namespace
}  // namespace tpx
