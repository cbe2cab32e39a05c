// The Up Timer on the simulated PC: the level screen, the event timers at
// Low and Medium, the race timer and the High precision timer, driven by
// keys at known virtual instants.
#include <cmath>
#include <cstdio>

#include "platform/bios/key_codes.h"
#include "program_fixture.h"

namespace tpx {
namespace {

using testing::runProgram;
using testing::Shot;

constexpr std::uint64_t HIGH_SECONDS_PER_PASS = 99'999'998;  // 10^-14 s

std::string le(std::uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// Low exactly 32 Hz, Medium exactly 4,096 Hz, High at the figure above.
void calibrated(Simulation& sim) {
    sim.writeFile("TPX16.CAL", le(320000, 8) + le(312500000, 8) + le(2451545, 4) + le(40960000, 8) +
                                   le(2441406, 8) + le(2451545, 4) + le(100'000'002'000, 8) +
                                   le(HIGH_SECONDS_PER_PASS, 8) + le(2451545, 4) + le(0, 4));
}

constexpr std::uint64_t LOW_TICK = 312'500'000, MEDIUM_TICK = 2'441'406;

// The moment text `units` (10^-10 s) after a run that began at the whole
// virtual second `start` (the clock starts at 00:00:00 on 1 January 2000).
std::string moment(double start, std::uint64_t units, int decimals) {
    const std::uint64_t s = static_cast<std::uint64_t>(start) + units / 10'000'000'000ull;
    char digits[11];
    std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(units % 10'000'000'000ull));
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu.%.*s", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60), decimals,
                  digits);
    return text;
}

// Work-area text and attribute.
std::string at(const Shot& s, int row, int col, int len) { return s.at(2 + row, 22 + col, len); }
std::uint8_t attr(const Shot& s, int row, int col) { return s.attrs[2 + row][22 + col]; }
// A command bar of the strip is drawn pressed when its shadow is dark grey.
bool pressed(const Shot& s, int stripRow, int col) { return (s.attrs[19 + stripRow][22 + col + 10] & 0x0F) == 0x08; }

struct UpTimer : testing::ScriptedRun<UpTimer> {
    // Keys at x.x5 seconds, so that no key of the set-up falls on a second.
    explicit UpTimer(MachineProfile profile = {}) : ScriptedRun(1.45, std::move(profile)) { calibrated(sim); }
    // Down to the Up Timer, the level, Enter; S skips the synchronisation.
    UpTimer& open(int level) {
        key(KEY_DOWN, 2);
        key(KEY_RIGHT, level);
        key(KEY_ENTER);
        return *this;
    }
    // From the Up Timer screen to a running clock: the run starts on the
    // second boundary after the names; returns that instant.
    double eventTimers(int level) {
        open(level);
        key(typedKey('s'));
        if (level == 1) key(typedKey('n'));
        key(KEY_ENTER, 2);
        return runStart();
    }
    // The High timer without an event name at ten million passes a second,
    // S at s1 and again `stopAfter` nanoseconds later with no access cost
    // in between, so that 18 passes plus one per 100 ns are counted;
    // returns s1.
    double highRun(std::int64_t stopAfter) {
        sim.backend.passDuration = 100;
        open(2);
        key(KEY_ENTER);
        const double s1 = t + 0.5;
        sim.at(s1 - 0.1, [this] { sim.backend.accessCost = 0; });
        sim.machine->postKeystroke(Simulation::seconds(s1), ScanCode{0x1F}, typedKey('s'));
        sim.machine->postKeystroke(Simulation::seconds(s1) + stopAfter, ScanCode{0x1F}, typedKey('s'));
        sim.at(s1 + static_cast<double>(stopAfter) / 1e9 + 0.1, [this] { sim.backend.accessCost = 2'000; });
        return s1;
    }
    double race() {
        open(1);
        key(typedKey('s')).key(typedKey('y')).key(KEY_ENTER);
        return runStart();
    }
};

TEST(UpTimer, TheLevelScreenNamesTheSerialLineAndLeavesOnUpAndEscape) {
    UpTimer u;
    u.key(KEY_DOWN, 2);
    const Shot& screen = u.shot();
    u.key(KEY_LEFT);
    const Shot& wrapped = u.shot();
    u.key(KEY_UP);
    const Shot& calibrate = u.shot();
    u.run();
    EXPECT_EQ(at(screen, 1, 25, 8), "UP TIMER");
    EXPECT_EQ(at(screen, 15, 2, 53), "The High Precision Timer's Hardware INT Hook is IRQ4.");
    EXPECT_EQ(attr(screen, 15, 2), 0x1E);
    EXPECT_EQ(at(screen, 21, 2, 35), "instructions on using the Up Timers");
    EXPECT_EQ(screen.at(1, 27, 12), "    Low     ");
    EXPECT_EQ(screen.attrs[1][27], 0x71);
    EXPECT_EQ(wrapped.attrs[1][63], 0x71);  // Left from Low: High
    EXPECT_EQ(at(calibrate, 1, 2, 9), "Calibrate");
}

TEST(UpTimer, BothStartTogetherAndEachStopShowsItsOwnElapsedTime) {
    UpTimer u;
    const double start = u.eventTimers(0);
    const Shot& armed = u.shotAt(start + 0.5);
    u.keyAt(start + 1.0, typedKey('b'));
    u.keyAt(start + 3.0, typedKey('1'));
    u.keyAt(start + 4.5, typedKey('2'));
    const Shot& done = u.shotAt(start + 5.0);
    u.run();
    EXPECT_EQ(at(armed, 1, 22, 13), "Event Timer 1");
    EXPECT_FALSE(pressed(armed, 1, 3));
    EXPECT_TRUE(pressed(armed, 3, 3));
    EXPECT_EQ(at(done, 3, 16, 11), "01 JAN 2000");
    EXPECT_EQ(at(done, 4, 16, 11), moment(start, 32 * LOW_TICK, 2));
    EXPECT_EQ(at(done, 12, 16, 11), "01 JAN 2000");
    EXPECT_EQ(at(done, 13, 16, 11), moment(start, 32 * LOW_TICK, 2));
    EXPECT_EQ(at(done, 5, 16, 11), "01 JAN 2000");
    EXPECT_EQ(at(done, 6, 16, 11), moment(start, 96 * LOW_TICK, 2));
    EXPECT_EQ(at(done, 15, 16, 11), moment(start, 144 * LOW_TICK, 2));
    // 1/32-second ticks: the elapsed time is the interval to the tick.
    EXPECT_EQ(at(done, 7, 30, 24), "      0     00     02.00");
    EXPECT_EQ(at(done, 16, 30, 24), "      0     00     03.50");
    EXPECT_EQ(attr(done, 7, 49), 0x1E);
    // Both stopped: the run is over, Info and Do Again are active.
    EXPECT_FALSE(pressed(done, 3, 31));
    EXPECT_FALSE(pressed(done, 3, 45));
    EXPECT_TRUE(pressed(done, 1, 31));
}

// What the status service hears of a run (the window title and the live
// file): the running time once a second, not at every tick, then the final
// figure, and outside runs the screen's function.
TEST(UpTimer, TheStatusServiceHearsTheRunningTimeOnceASecondAndTheStopFigure) {
    const auto str = [](const auto& a) { return testing::statusString(a); };
    UpTimer u;
    const double start = u.eventTimers(0);
    u.keyAt(start + 1.0, typedKey('1'));
    u.keyAt(start + 4.5, typedKey('1'));
    u.shotAt(start + 5.0);
    u.run();
    const auto& reports = u.sim.backend.statusReports;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(str(reports.front().status.screen), "Time");
    std::vector<std::string> running;
    const StatusText* last = nullptr;
    for (const auto& r : reports) {
        const StatusText& s = r.status;
        if (s.count == 0) continue;
        EXPECT_EQ(str(s.screen), "Up Timer");
        EXPECT_EQ(str(s.lines[0].label), "Event Timer 1");
        if (s.run && s.lines[0].running) running.push_back(str(s.lines[0].time));
        last = &s;
    }
    ASSERT_EQ(running.size(), 4u);
    EXPECT_EQ(running[0], "0:00:00.00");
    for (int i = 1; i < 4; ++i) EXPECT_EQ(running[i].substr(0, 7), "0:00:0" + std::to_string(i)) << running[i];
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->run);
    EXPECT_FALSE(last->lines[0].running);
    EXPECT_EQ(str(last->lines[0].time), "0:00:03.50");
    EXPECT_EQ(last->lines[0].wholeLength, 7);
}

TEST(UpTimer, MediumShowsTheIntervalToTheTickWithFourDecimals) {
    UpTimer u;
    const double start = u.eventTimers(1);
    const double tick = 1.0 / 4096;
    // Started half a tick after tick 2048, stopped 1,000 ticks and a quarter later.
    u.keyAt(start + 0.5 + tick / 2, typedKey('1'));
    u.keyAt(start + 0.5 + 1000.75 * tick, typedKey('1'));
    const Shot& done = u.shotAt(start + 1.0);
    u.run();
    // Ticks 2049 to 3048 counted: 1,000 x 2,441,406 x 10^-10 s.
    EXPECT_EQ(at(done, 7, 30, 25), "      0     00    00.2441");
    EXPECT_EQ(at(done, 4, 16, 13), moment(start, 2048 * MEDIUM_TICK, 4));
}

TEST(UpTimer, TimerTwoAloneEndsTheRunAndTimerOneCanNoLongerStart) {
    UpTimer u;
    const double start = u.eventTimers(0);
    u.keyAt(start + 1.0, typedKey('2'));
    u.keyAt(start + 2.0, typedKey('2'));
    const Shot& ended = u.shotAt(start + 2.5);
    u.keyAt(start + 3.0, typedKey('1'));
    const Shot& after = u.shotAt(start + 3.5);
    u.run();
    EXPECT_EQ(at(ended, 16, 30, 24), "      0     00     01.00");
    EXPECT_TRUE(pressed(ended, 1, 3));   // 1 Start inactive
    EXPECT_TRUE(pressed(ended, 1, 17));  // 2 Start inactive
    EXPECT_FALSE(pressed(ended, 3, 31)); // Info active
    EXPECT_EQ(at(after, 3, 16, 11), std::string(11, ' '));
    EXPECT_EQ(at(after, 7, 30, 24), std::string(24, ' '));
}

TEST(UpTimer, ASecondOneAfterTimerOneStoppedChangesNothing) {
    UpTimer u;
    const double start = u.eventTimers(0);
    u.keyAt(start + 1.0, typedKey('b'));
    u.keyAt(start + 2.0, typedKey('1'));
    const Shot& before = u.shotAt(start + 2.5);
    u.keyAt(start + 3.0, typedKey('1'));
    const Shot& after = u.shotAt(start + 3.52);
    u.run();
    for (int row = 1; row <= 7; ++row) EXPECT_EQ(at(before, row, 0, 56), at(after, row, 0, 56)) << row;
    EXPECT_EQ(at(after, 16, 30, 24), "      0     00     02.50");  // timer 2 still runs
}

TEST(UpTimer, OneAndTwoInOneBatchAndACommandWithItsReleaseAreNotLost) {
    // 1 and 2 a few ticks apart reach the handlers in one dispatch batch,
    // each with its release, before the screen looks.
    UpTimer u;
    const double start = u.eventTimers(1);
    u.keyAt(start + 1.0, typedKey('1'));
    u.keyAt(start + 1.001, typedKey('2'));
    u.sim.stall(start + 0.999, 0.1);
    u.keyAt(start + 2.0, typedKey('2'));
    u.keyAt(start + 2.5, typedKey('1'));
    const Shot& done = u.shotAt(start + 3.0);
    u.run();
    EXPECT_EQ(at(done, 4, 16, 13), moment(start, 4096 * MEDIUM_TICK, 4));
    EXPECT_EQ(at(done, 13, 16, 13), moment(start, 4100 * MEDIUM_TICK, 4));  // its own snapshot
    EXPECT_EQ(at(done, 6, 16, 13), moment(start, 10240 * MEDIUM_TICK, 4));
    EXPECT_EQ(at(done, 15, 16, 13), moment(start, 8192 * MEDIUM_TICK, 4));
    EXPECT_EQ(at(done, 7, 30, 25), "      0     00    01.4999");  // 6,144 ticks
}

TEST(UpTimer, EscapeAbandonsTheRunAndKeepsTheDisplays) {
    UpTimer u;
    const double start = u.eventTimers(0);
    u.keyAt(start + 1.0, typedKey('1'));
    u.keyAt(start + 2.0, KEY_ESC);
    const Shot& back = u.shotAt(start + 2.5);
    std::uint8_t idleMask = 0, afterMask = 0;
    u.sim.at(start - 0.5, [&] { idleMask = u.sim.machine->pic.masterMask; });
    u.sim.at(start + 2.5, [&] { afterMask = u.sim.machine->pic.masterMask; });
    u.run();
    EXPECT_EQ(at(back, 1, 25, 8), "UP TIMER");
    EXPECT_EQ(afterMask, idleMask);  // everything given back
    EXPECT_FALSE(u.sim.machine->rtc.periodicEnabled());
}

TEST(UpTimer, InfoEditsTheNamesAndDoAgainArmsANewRunWithoutSynchronisation) {
    UpTimer u;
    const double start = u.eventTimers(0);
    u.keyAt(start + 1.0, typedKey('1'));
    u.keyAt(start + 2.0, typedKey('1'));
    u.keyAt(start + 2.5, typedKey('i'));
    u.keyAt(start + 2.7, typedKey('x'));
    u.keyAt(start + 2.9, KEY_DOWN);
    u.keyAt(start + 3.1, typedKey('x'));
    u.keyAt(start + 3.3, KEY_ENTER);
    const Shot& named = u.shotAt(start + 3.5);
    u.sim.click(start + 4.0, 22 + 45 + 2, 19 + 3);  // a click on Do Again
    u.keyAt(start + 4.2, KEY_ENTER);
    u.keyAt(start + 4.4, KEY_ENTER);
    const Shot& again = u.shotAt(start + 5.5);
    u.keyAt(start + 6.0, typedKey('1'));
    const Shot& running = u.shotAt(start + 6.5);
    u.run();
    EXPECT_EQ(at(named, 2, 16, 2), "x ");
    EXPECT_EQ(at(named, 11, 16, 2), "x ");
    EXPECT_FALSE(pressed(named, 3, 31));  // the bars are back after the names
    EXPECT_EQ(at(again, 2, 16, 2), "  ");
    EXPECT_EQ(at(again, 4, 16, 11), std::string(11, ' '));
    EXPECT_FALSE(pressed(again, 1, 3));
    EXPECT_EQ(at(running, 4, 16, 11), moment(start + 5, 32 * LOW_TICK, 2));  // the second run's own start
}

TEST(UpTimer, QuitOnTheSynchronisationAbandonsMediumWithoutTheRaceQuestion) {
    UpTimer u;
    u.open(1);
    const Shot& sync = u.shot();
    u.key(typedKey('q'));
    const Shot& back = u.shot();
    u.run();
    // The chosen level stands between the markers while its run goes.
    EXPECT_EQ(sync.at(1, 45, 12), "\x10  Medium  \x11");
    EXPECT_EQ(back.at(1, 45, 12), "   Medium   ");
    EXPECT_EQ(at(back, 1, 25, 8), "UP TIMER");
    for (int row = 0; row < 25; ++row) EXPECT_EQ(back.rows[row].find("Use Race Timer?"), std::string::npos);
}

TEST(UpTimer, ALevelWithoutCalibrationIsRefused) {
    UpTimer u;
    u.sim.writeFile("TPX16.CAL", std::string(64, '\0'));
    u.open(0);
    const Shot& refusal = u.shot();
    u.run();
    bool shown = false;
    for (int row = 0; row < 25; ++row)
        shown |= refusal.rows[row].find("No Calibration Data for Low Precision Timer") != std::string::npos;
    EXPECT_TRUE(shown);
}

// ---- race ---------------------------------------------------------------

TEST(RaceTimer, EightFinishTimesFillTheRowsAndStopTheRace) {
    UpTimer u;
    const double start = u.race();
    u.keyAt(start + 1.0, typedKey('t'));  // before the start: nothing
    u.keyAt(start + 2.0, typedKey('s'));
    for (int i = 1; i <= 8; ++i) u.keyAt(start + 2.0 + i * 0.5, typedKey('t'));
    u.keyAt(start + 8.0, typedKey('t'));  // after the race: nothing
    const Shot& done = u.shotAt(start + 8.5);
    u.run();
    EXPECT_EQ(at(done, 1, 24, 10), "Race Timer");
    EXPECT_EQ(at(done, 4, 14, 11), "01 JAN 2000");
    EXPECT_EQ(at(done, 5, 14, 13), moment(start, 8192 * MEDIUM_TICK, 4));
    EXPECT_EQ(at(done, 9, 7, 18), "     00:00:00.4999");
    EXPECT_EQ(at(done, 16, 7, 18), "     00:00:03.9999");
    EXPECT_EQ(attr(done, 16, 12), 0x1E);
    EXPECT_EQ(at(done, 17, 7, 18), std::string(18, ' '));
    EXPECT_EQ(at(done, 6, 30, 25), "      0     00    03.9999");
    EXPECT_TRUE(pressed(done, 1, 23));   // Time inactive
    EXPECT_FALSE(pressed(done, 3, 7));   // Info active
    // Beyond the screen: the race's elapsed time once a second while it runs.
    const auto figures = testing::runningFigures(u.sim, 0, start + 2.0, start + 6.0);
    testing::expectOnceASecond(figures, 1, 4);
    EXPECT_EQ(figures[0].time, "0:00:00.0000");
}

TEST(RaceTimer, TwoFinishersInOneBatchGetTheirOwnTimes) {
    UpTimer u;
    const double start = u.race();
    u.keyAt(start + 1.0, typedKey('s'));
    const double tick = 1.0 / 4096;
    u.keyAt(start + 2.0 + tick / 2, typedKey('t'));
    u.keyAt(start + 2.0 + 3 * tick / 2, typedKey('t'));
    u.sim.stall(start + 2.0, 0.01);
    u.keyAt(start + 3.0, typedKey('s'));
    const Shot& done = u.shotAt(start + 3.5);
    u.run();
    EXPECT_EQ(at(done, 9, 7, 18), "     00:00:00.9999");
    EXPECT_EQ(at(done, 10, 7, 18), "     00:00:01.0002");  // one tick later
    EXPECT_EQ(at(done, 6, 30, 25), "      0     00    01.0002");
}

TEST(RaceTimer, StopWithoutFinishersKeepsTheLastElapsedValue) {
    UpTimer u;
    const double start = u.race();
    u.keyAt(start + 1.0, typedKey('s'));
    const Shot& running = u.shotAt(start + 1.75);
    u.keyAt(start + 2.0, typedKey('s'));
    const Shot& done = u.shotAt(start + 2.5);
    u.run();
    EXPECT_EQ(at(running, 6, 30, 25).substr(0, 20), "      0     00    00");
    EXPECT_EQ(at(done, 9, 7, 18), std::string(18, ' '));
    EXPECT_FALSE(pressed(done, 3, 23));  // Do Again active
}

// A running line follows 16 times a second at Low as at Medium, not at every
// Low tick nor as often as Medium ticks could allow.
TEST(UpTimer, TheRunningLineFollowsSixteenTimesASecondAtEitherLevel) {
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        UpTimer u;
        const double start = u.eventTimers(level);
        u.keyAt(start + 0.5, typedKey('1'));
        const auto redraws = u.redrawsBetween(start + 1.0, start + 3.0);
        u.shotAt(start + 3.5);
        u.run();
        testing::expectRunningPace(*redraws, 2);
    }
}

// The running line is redrawn a few dozen times a second, but what stays on
// it after S is the race's time at the key, to the tick, not the last redraw
// before it.
TEST(RaceTimer, StopWithoutFinishersShowsTheTimeAtTheStopKey) {
    for (const double stopAfter : {1.0, 2.5, 61.25}) {
        SCOPED_TRACE(stopAfter);
        UpTimer u;
        const double start = u.race();
        u.keyAt(start + 1.0, typedKey('s'));
        u.keyAt(start + 1.0 + stopAfter, typedKey('s'));
        const Shot& done = u.shotAt(start + stopAfter + 2.0);
        u.run();
        // Ticks of 2,441,406 x 10^-10 s from one key to the other.
        const auto ticks = static_cast<std::uint64_t>(std::llround(stopAfter * 4096));
        const std::uint64_t units = ticks * MEDIUM_TICK;
        const std::uint64_t seconds = units / 10'000'000'000ull;
        char expected[64];
        std::snprintf(expected, sizeof expected, "      0     %02llu    %02llu.%04llu",
                      static_cast<unsigned long long>(seconds / 60), static_cast<unsigned long long>(seconds % 60),
                      static_cast<unsigned long long>(units % 10'000'000'000ull / 1'000'000));
        EXPECT_EQ(at(done, 6, 30, 25), expected);
    }
}

TEST(RaceTimer, AnSAfterTheStopInTheSameBatchDoesNotCountOn) {
    // The screen is held up while the stop and another S arrive: the race
    // ends at the first, and the second finds no race to start again.
    UpTimer u;
    const double start = u.race();
    u.keyAt(start + 1.0, typedKey('s'));
    u.sim.stall(start + 1.9, 0.6);
    u.keyAt(start + 2.0, typedKey('s'));
    u.keyAt(start + 2.1, typedKey('s'));
    const Shot& done = u.shotAt(start + 3.0);
    u.run();
    EXPECT_EQ(at(done, 6, 30, 25), "      0     00    00.9999");  // 4,096 ticks
    EXPECT_FALSE(pressed(done, 3, 7));  // Info: the race is over
}

TEST(RaceTimer, NamesStayOnTheFirstAndLastAndDoAgainClearsTheRace) {
    UpTimer u;
    const double start = u.race();
    u.keyAt(start + 1.0, typedKey('s'));
    u.keyAt(start + 1.5, typedKey('t'));
    u.keyAt(start + 2.0, typedKey('s'));
    double t = start + 2.5;
    auto next = [&](std::uint16_t k) { u.keyAt(t += 0.1, k); };
    next(typedKey('i'));
    next(KEY_ENTER);  // the event name
    next(KEY_UP);     // stays on the first name
    next(typedKey('x'));
    for (int i = 0; i < 7; ++i) next(KEY_DOWN);
    next(KEY_DOWN);  // stays on the eighth
    next(typedKey('x'));
    next(KEY_ESC);
    const Shot& named = u.shotAt(t + 0.5);
    u.keyAt(t + 1.0, typedKey('d'));
    const Shot& again = u.shotAt(t + 1.5);
    u.run();
    EXPECT_EQ(at(named, 9, 30, 2), "x ");
    EXPECT_EQ(at(named, 10, 30, 2), "  ");
    EXPECT_EQ(at(named, 16, 30, 2), "x ");
    EXPECT_EQ(at(again, 9, 7, 18), std::string(18, ' '));
    EXPECT_EQ(at(again, 9, 30, 2), "  ");
    EXPECT_EQ(at(again, 1, 24, 10), "Race Timer");
}

// ---- High ----------------------------------------------------------------

TEST(HighPrecisionTimer, TenMillionPassesShowTheirArithmetic) {
    UpTimer u;
    // With no access cost the loop starts at the start key's instant; 18
    // plus 9,999,982 passes make 10,000,000.
    const double s1 = u.highRun(999'998'200);
    u.sim.until(s1 + 1.2);
    const Shot& counting = u.shotAt(s1 + 0.5);
    const Shot& done = u.shotAt(s1 + 1.5);
    u.run();
    EXPECT_EQ(counting.at(3 + 16, 24 + 9, 1), " ");
    EXPECT_EQ(counting.at(3 + 16, 24 + 29, 1), "\xFB");  // the check mark beside Stop
    // The timer window's corner is at screen row 3, column 24.
    EXPECT_EQ(done.at(3 + 4, 24 + 13, 26), "                10,000,000");
    EXPECT_EQ(done.at(3 + 8, 24 + 18, 16), "0.00000099999998");
    EXPECT_EQ(done.at(3 + 12, 24 + 14, 24), "            9.9999998000");
    EXPECT_EQ(done.at(3 + 15, 24 + 5, 44), "      0              00        09.9999998000");
}

// Under one second, with a product that does not divide: 100,017 passes x
// 99,999,998 / 10^4 = 1,000,169,979.9966 units, shown cut (...979, never
// ...980) and with the lone "0" before the point.
TEST(HighPrecisionTimer, TheTotalIsCutNotRoundedAndUnderOneSecondHasItsZero) {
    UpTimer u;
    const double s1 = u.highRun(9'999'900);  // 18 plus 99,999 passes
    const Shot& done = u.shotAt(s1 + 1.0);
    u.run();
    EXPECT_EQ(done.at(3 + 4, 24 + 13, 26), "                   100,017");
    EXPECT_EQ(done.at(3 + 12, 24 + 14, 24), "            0.1000169979");
    EXPECT_EQ(done.at(3 + 15, 24 + 5, 44), "      0              00        00.1000169979");
}

TEST(HighPrecisionTimer, OnAMonochromeDisplayALineOfHalfBlocksStandsForEachBoxShadow) {
    MachineProfile mono;
    mono.commandTail = " /B";
    UpTimer u(mono);
    u.open(2);
    const Shot& window = u.shot();
    u.run();
    EXPECT_EQ(window.at(3 + 5, 24 + 12, 30), std::string(30, '\xDF'));
    EXPECT_EQ(window.at(3 + 9, 24 + 17, 20), std::string(20, '\xDF'));
    EXPECT_EQ(window.at(3 + 13, 24 + 13, 28), std::string(28, '\xDF'));
}

TEST(HighPrecisionTimer, TheSerialLineStopsTheTimer) {
    UpTimer u;
    u.sim.backend.passDuration = 1000;
    u.open(2);
    u.key(KEY_ENTER);
    const double s1 = u.t + 0.5;
    u.keyAt(s1, typedKey('s'));
    u.sim.at(s1 + 1.0, [&u] { u.sim.machine->postSerial(u.sim.backend.now(), 0x10); });
    const Shot& done = u.shotAt(s1 + 1.5);
    u.keyAt(s1 + 2.0, KEY_ESC);
    const Shot& back = u.shotAt(s1 + 2.5);
    u.run();
    // A million passes and the start value, less the few the screen work
    // between the start key and the loop takes.
    EXPECT_EQ(done.at(3 + 4, 24 + 30, 7), "1,000,0");
    EXPECT_EQ(at(back, 1, 25, 8), "UP TIMER");
}

}  // namespace
}  // namespace tpx
