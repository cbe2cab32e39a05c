// The Down Timer on the simulated PC: the setting box, runs of one and two
// timers to zero with the chime, and the game clock with its timeouts.
#include "program_fixture.h"
#include "timers/down_timer.h"
#include "platform/host/host_status.h"

#include <algorithm>
#include <cmath>

namespace tpx {
namespace {

using testing::Shot;

constexpr std::uint16_t KEY_1 = typedKey('1'), KEY_2 = typedKey('2'), KEY_B = typedKey('b'), KEY_S = typedKey('s'),
                        KEY_T = typedKey('t'), KEY_R = typedKey('r'), KEY_D = typedKey('d'), KEY_N = typedKey('n'),
                        KEY_Y = typedKey('y'), KEY_Q = typedKey('q');

std::string le(std::uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// Low exactly 32 Hz and Medium exactly 4,096 Hz (as calibrated).
std::string calibrationFile() {
    return le(320000, 8) + le(312500000, 8) + le(2451545, 4) + le(40960000, 8) + le(2441406, 8) + le(2451545, 4) +
           std::string(24, '\0');
}

// Screen cells of a work-area position, and of a command-strip bar's shadow
// (its colour tells the look: black normal, dark grey pressed).
constexpr int wr(int row) { return row + 2; }
constexpr int wc(int col) { return col + 22; }
bool shows(const Shot& s, const std::string& text) {
    for (const std::string& row : s.rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}
bool pressed(const Shot& s, int stripRow, int col) { return (s.attrs[19 + stripRow][22 + col + 10] & 0x0F) == 0x08; }

struct DownRun : testing::ScriptedRun<DownRun> {
    explicit DownRun(bool calibrated = true) : ScriptedRun(1.5) {
        sim.writeFile("TPX16.CAL", calibrated ? calibrationFile() : std::string(64, '\0'));
    }
    // The Down Timer item, Enter on the level, Skip on the synchronisation;
    // at Low the game question is answered.
    DownRun& open(int level, std::uint16_t answer = KEY_N) {
        key(KEY_DOWN, 3);
        if (level == 1) key(KEY_RIGHT);
        key(KEY_ENTER).key(KEY_S);
        if (level == 0) key(answer);
        return *this;
    }
    // Esc ends the event names; the setting box follows.
    DownRun& names() { return key(KEY_ESC); }
    // Steps from the first field to each value (Down once for the largest
    // hours), then Enter.
    DownRun& settings(std::initializer_list<std::uint32_t> values, bool enter = true) {
        for (std::uint32_t v : values) {
            if (v == MAX_COUNTDOWN_HOURS) key(KEY_DOWN);
            else key(KEY_UP, static_cast<int>(v));
            key(KEY_RIGHT);
        }
        for (std::size_t i = values.size(); i < 6; ++i) key(KEY_RIGHT);
        if (enter) key(KEY_ENTER);
        return *this;
    }
    // The run begins at the clock's next second: wait past it.
    DownRun& begin() {
        t += 1.1;
        return *this;
    }
    DownRun& wait(double s) {
        t += s;
        return *this;
    }
};

TEST(DownTimerSetting, WrapsAndTheHoursLayout) {
    DownRun r;
    r.open(1).names();
    const Shot& start = r.shot();
    r.key(KEY_DOWN);  // hours 0 -> 512,408
    const Shot& largest = r.shot();
    r.key(KEY_UP);  // 512,408 -> 0
    const Shot& zero = r.shot();
    r.key(KEY_RIGHT).key(KEY_DOWN);  // minutes 0 -> 59
    r.key(KEY_RIGHT).key(KEY_DOWN).key(KEY_UP);  // seconds 0 -> 59 -> 0
    const Shot& minutes = r.shot();
    r.key(KEY_LEFT).key(KEY_UP);  // minutes 59 -> 0
    const Shot& back = r.shot();
    r.key(KEY_RIGHT, 2).key(KEY_UP, 5);  // timer 2 hours
    const Shot& five = r.shot();
    r.key(KEY_LEFT, 4).key(KEY_UP);  // back to timer 1 hours, then over the wrap to timer 2 seconds
    const Shot& wrapped = r.shot();
    r.run();
    // Box rows 4 and 8 are screen rows 11 and 15; hours at box columns 11-17.
    EXPECT_EQ(start.at(8, 40, 22), "Enter Count Down Times");
    EXPECT_EQ(start.at(11, 44, 13), "     00:00:00");
    EXPECT_EQ(start.attrs[11][44], 0x1F);  // the current field
    EXPECT_EQ(start.attrs[11][52], 0x1E);
    EXPECT_EQ(largest.at(11, 44, 13), "512,408:00:00");
    EXPECT_EQ(zero.at(11, 44, 7), "     00");
    EXPECT_EQ(minutes.at(11, 44, 13), "     00:59:00");
    EXPECT_EQ(back.at(11, 44, 13), "     00:00:00");
    EXPECT_EQ(five.at(15, 44, 13), "      5:00:00");
    EXPECT_EQ(wrapped.at(15, 44, 13), "      5:00:01");
    // The pad in paging mode: PgUp and PgDn drawn but inactive.
    EXPECT_EQ(start.at(22, 53, 10), "   PgUp   ");
    EXPECT_TRUE(pressed(start, 3, 31));
    EXPECT_FALSE(pressed(start, 1, 3));
}

// The pad's bars by mouse: a click on the up arrows steps the field, one on
// the right arrows moves to the next one, Enter starts the run screen.
TEST(DownTimerSetting, ThePadsBarsWorkWithTheMouse) {
    DownRun r;
    r.open(1).names();
    r.sim.click(r.t, 27, 22);  // ↑↑↑↑
    r.sim.click(r.t + 0.2, 41, 20);  // ──►►
    r.sim.click(r.t + 0.4, 27, 22);
    r.t += 0.6;
    const Shot& set = r.shot();
    r.sim.click(r.t, 55, 20);  // ◄──┘
    r.t += 0.3;
    const Shot& run = r.shot();
    r.run();
    EXPECT_EQ(set.at(11, 44, 13), "      1:01:00");
    EXPECT_EQ(run.at(wr(6), wc(30), 25), "      1     01    00.0000");
}

TEST(DownTimerSetting, EnterWithBothSettingsZeroDoesNothingAndQLeaves) {
    DownRun r;
    r.open(1).names().key(KEY_ENTER);
    const Shot& after = r.shot();
    r.key(KEY_Q);
    const Shot& left = r.shot();
    r.run();
    EXPECT_EQ(after.at(8, 40, 22), "Enter Count Down Times");
    // The running level between its markers, Low and Medium only.
    EXPECT_EQ(after.at(1, 45, 12), "\x10  Medium  \x11");
    EXPECT_EQ(after.attrs[1][45], 0xF4);
    EXPECT_EQ(after.attrs[1][48], 0xF1);
    EXPECT_EQ(after.at(1, 27, 12), "    Low     ");
    EXPECT_EQ(after.attrs[1][30], 0x1F);
    EXPECT_EQ(after.at(1, 63, 12), std::string(12, ' '));
    EXPECT_EQ(left.at(1, 45, 12), "   Medium   ");
    EXPECT_EQ(left.attrs[1][45], 0xF1);
    EXPECT_EQ(left.at(wr(1), wc(24), 10), "DOWN TIMER");
    EXPECT_EQ(left.at(19, 22, 1), "\xBA");  // the separator line is gone
}

TEST(DownTimerRun, AZeroSettingsStartBarIsInactiveAndItsKeyIgnored) {
    DownRun r;
    r.open(0).names().settings({0, 0, 0, 0, 0, 2}).begin();
    const Shot& waiting = r.shot();
    r.key(KEY_1).key(KEY_B);
    const Shot& ignored = r.shot();
    r.key(KEY_2);
    const Shot& started = r.shot();
    r.wait(3);
    const Shot& ended = r.shot();
    r.run();
    EXPECT_TRUE(pressed(waiting, 1, 7));
    EXPECT_FALSE(pressed(waiting, 1, 23));
    EXPECT_TRUE(pressed(waiting, 1, 39));  // Both needs both timers
    EXPECT_EQ(waiting.at(wr(6), wc(30), 22), std::string(22, ' '));  // timer 1's setting is not shown
    EXPECT_EQ(waiting.at(wr(15), wc(30), 24), "      0     00     02.00");
    EXPECT_EQ(ignored.at(wr(3), wc(16), 11), std::string(11, ' '));
    EXPECT_EQ(ignored.at(wr(12), wc(16), 11), std::string(11, ' '));
    EXPECT_EQ(started.at(wr(12), wc(16), 11), "01 JAN 2000");
    EXPECT_EQ(started.at(wr(3), wc(16), 11), std::string(11, ' '));
    EXPECT_EQ(ended.at(wr(16), wc(30), 24), "      0     00     00.00");
    EXPECT_FALSE(pressed(ended, 3, 7));  // Info usable after the run
}

TEST(DownTimerRun, TheLargestSettingCountsDownFromItsFullValue) {
    DownRun r;
    r.open(1).names().settings({MAX_COUNTDOWN_HOURS, 59, 59}).begin();
    const Shot& waiting = r.shot();
    r.key(KEY_1).wait(1.5);
    const Shot& running = r.shot();
    r.key(KEY_ESC);
    const Shot& abandoned = r.shot();
    r.run();
    EXPECT_EQ(waiting.at(wr(6), wc(30), 25), "512,408     59    59.0000");
    EXPECT_EQ(running.at(wr(7), wc(30), 19), "512,408     59    5");
    EXPECT_EQ(running.at(wr(7), wc(48), 2), "57");
    // Esc while running: back on the introduction screen, no post-run bars.
    EXPECT_EQ(abandoned.at(wr(1), wc(24), 10), "DOWN TIMER");
    EXPECT_EQ(abandoned.at(wr(20), wc(2), 38), "instructions on using the Down Timers.");
}

TEST(DownTimerRun, AnHoursOnlySettingCountsDown) {
    DownRun r;
    r.open(0).names().settings({1}).begin().key(KEY_1).wait(2.05);
    const Shot& running = r.shot();
    r.key(KEY_ESC).run();
    EXPECT_EQ(running.at(wr(6), wc(30), 24), "      1     00     00.00");
    EXPECT_EQ(running.at(wr(7), wc(30), 21), "      0     59     57");
}

// The run begins at the clock's next second after Enter; until then its
// start keys would find no handler (a game clock's S would start it late),
// so the start bars are not shown usable, and a key typed then does not act
// later (D on the post-run screen; S, which would start the game clock at
// the run's start).
TEST(DownTimerRun, TheStartBarsBecomeUsableWhenTheRunBegins) {
    for (const bool game : {false, true}) {
        SCOPED_TRACE(game);
        DownRun r;
        r.open(0, game ? KEY_Y : KEY_N);
        if (game) r.key(KEY_ENTER);  // the one name
        else r.names();
        if (game) r.settings({0, 0, 1});
        else r.settings({0, 0, 1, 0, 0, 2});
        const double start = r.runStart();
        const Shot& before = r.shotAt(start - 0.05);
        r.keyAt(start - 0.03, game ? KEY_S : KEY_D);
        const Shot& armed = r.shotAt(start + 0.1);
        r.keyAt(start + 0.5, game ? KEY_S : KEY_1);
        const Shot& ended = r.shotAt(start + 2.0);
        r.run();
        EXPECT_TRUE(pressed(before, 1, 7));
        EXPECT_FALSE(pressed(armed, 1, 7));
        if (!game) {
            EXPECT_TRUE(pressed(before, 1, 23));
            EXPECT_FALSE(pressed(armed, 1, 23));
        }
        // Started by the second key: "01 JAN 2000" and half a second past
        // the run's start.
        EXPECT_EQ(armed.at(wr(3), wc(16), 11), std::string(11, ' '));
        EXPECT_EQ(ended.at(wr(4), wc(24), 3), ".50");
        EXPECT_EQ(ended.at(wr(7), wc(30), 24), "      0     00     00.00");
        EXPECT_FALSE(pressed(ended, 3, 23));  // the post-run bars wait for a key
    }
}

TEST(DownTimerRun, EscWhileWaitingForAStartReturnsWithoutThePostRunBars) {
    DownRun r;
    r.open(0).names().settings({0, 0, 5}).begin().key(KEY_ESC);
    const Shot& back = r.shot();
    r.key(KEY_ENTER);  // the screen works again: a new run starts with the synchronisation
    const Shot& again = r.shot();
    r.run();
    EXPECT_EQ(back.at(wr(1), wc(24), 10), "DOWN TIMER");
    EXPECT_EQ(back.at(19, 22, 1), "\xBA");
    EXPECT_TRUE(shows(again, "Synchronize Real Time Clock"));
    EXPECT_TRUE(r.sim.backend.tones.empty());
}

// Timer 1 of 1 s and timer 2 of 5 s; only timer 1 is started, 1 is pressed
// again after its zero: the run ends at timer 1's zero with the chime.
TEST(DownTimerRun, OnlyTimer1StartedEndsTheRunAtItsZeroAndSoundsTheChime) {
    DownRun r;
    r.open(0).names().settings({0, 0, 1, 0, 0, 5}).begin();
    const Shot& waiting = r.shot();
    r.key(KEY_1).wait(0.5);
    const Shot& running = r.shot();
    r.wait(1.0);
    const Shot& ended = r.shot();
    r.key(KEY_1);
    const Shot& again = r.shot();
    r.run();
    EXPECT_FALSE(pressed(waiting, 1, 23));
    EXPECT_FALSE(pressed(waiting, 1, 39));
    EXPECT_TRUE(pressed(running, 1, 7));
    EXPECT_TRUE(pressed(running, 1, 39));
    EXPECT_FALSE(pressed(running, 1, 23));
    EXPECT_EQ(ended.at(wr(7), wc(30), 24), "      0     00     00.00");
    EXPECT_TRUE(pressed(ended, 1, 23));  // 2 Start is no longer usable
    EXPECT_FALSE(pressed(ended, 3, 7));
    EXPECT_FALSE(pressed(ended, 3, 23));
    EXPECT_EQ(ended.at(wr(16), wc(30), 24), std::string(24, ' '));
    EXPECT_EQ(again.at(wr(4), wc(16), 11), ended.at(wr(4), wc(16), 11));
    ASSERT_EQ(r.sim.backend.tones.size(), 3u);
    EXPECT_EQ(r.sim.backend.tones[0].hz, 1193182u / (1193182u / 1175));
    EXPECT_EQ(r.sim.backend.tones[1].hz, 1193182u / (1193182u / 1397));
    EXPECT_EQ(r.sim.backend.tones[2].hz, r.sim.backend.tones[0].hz);
    for (const Tone& tone : r.sim.backend.tones) EXPECT_NEAR(tone.length / 1e6, 54.9, 0.5);
}

// The zero is an alarm of the status service with the event name as typed,
// shell metacharacters and all (the host passes it on in the environment).
TEST(DownTimerRun, TheZeroRaisesAnAlarmWithTheEventNameAsTyped) {
    DownRun r;
    r.open(0);
    const std::string name = "Eggs $(x) `y`;|'";
    for (char c : name) r.key(typedKey(c));
    r.names().settings({0, 0, 2}).begin();
    const double started = r.t;
    r.key(KEY_1).wait(3.0).key(KEY_ESC).run();
    ASSERT_EQ(r.sim.backend.alarms.size(), 1u);
    const Alarm& a = r.sim.backend.alarms[0].alarm;
    EXPECT_EQ(a.kind, AlarmKind::Zero);
    EXPECT_EQ(a.timer, 1);
    EXPECT_EQ(testing::statusString(a.event), name);
    const double at = r.sim.backend.alarms[0].t / 1e9 - started;
    EXPECT_GT(at, 2.0);
    EXPECT_LT(at, 2.1);
    // The figures end at zero, under the event name.
    // The time remaining once a second while it counts, then the zero.
    const auto figures = testing::runningFigures(r.sim, 0, started, started + 3.0);
    testing::expectOnceASecond(figures, -1, 3);
    EXPECT_EQ(figures.front().time, "0:00:02.00");
    const StatusText& last = r.sim.backend.statusReports.back().status;
    EXPECT_EQ(testing::statusString(last.lines[0].label), name);
    EXPECT_EQ(testing::statusString(last.lines[0].time), "0:00:00.00");
}

// Seconds of a status time, "0:00:05.03" (hours:minutes:seconds[.fraction]).
double statusSeconds(const std::string& time) {
    double whole = 0, part = 0, fraction = 0, scale = 0;
    for (char c : time) {
        if (c == ':') {
            whole = whole * 60 + part;
            part = 0;
        } else if (c == '.') {
            scale = 0.1;
        } else if (c >= '0' && c <= '9' && scale > 0) {
            fraction += (c - '0') * scale;
            scale /= 10;
        } else if (c >= '0' && c <= '9') {
            part = part * 10 + (c - '0');
        }
    }
    return whole * 60 + part + fraction;
}

// Timers of 2 s and 7 s started together. The title shows a count-down's
// second rounded up (0:00:00 only at zero), and every report, so every
// write of the live file, carries both timers as they stand: after timer
// 1's zero the file holds timer 2's figure of that moment, not the one of
// its last whole second.
TEST(DownTimerRun, TheTitleRoundsUpAndEveryReportCarriesBothTimersAsTheyStand) {
    DownRun r;
    r.open(0).names().settings({0, 0, 2, 0, 0, 7}).begin();
    const double from = r.t;
    r.key(KEY_B).wait(8.0).key(KEY_ESC).run();
    const SimBackend::TimedStatus* zero = nullptr;
    double startedAt = -1;
    int titles = 0;
    for (const SimBackend::TimedStatus& rep : r.sim.backend.statusReports) {
        const StatusText& s = rep.status;
        const double t = rep.t / 1e9;
        if (t < from || !s.run || s.count < 2) continue;
        if (startedAt < 0) startedAt = t;
        for (int i = 0; i < 2; ++i) {
            const StatusLine& l = s.lines[i];
            const std::string time = testing::statusString(l.time), title = testing::statusString(l.titleTime);
            // The title's figure: the whole seconds, rounded up.
            const double left = statusSeconds(time);
            EXPECT_EQ(statusSeconds(title), std::ceil(left - 1e-9)) << time << " titled " << title;
            EXPECT_EQ(title == "0:00:00", time == "0:00:00.00") << time;
            // Each timer as it stands at the report, within one tick.
            const double expected = std::max(0.0, (i == 0 ? 2.0 : 7.0) - (t - startedAt));
            EXPECT_NEAR(left, expected, 1.0 / 32 + 0.011) << "timer " << i + 1 << " at " << t - startedAt;
            ++titles;
        }
        if (!s.lines[0].running && !zero && testing::statusString(s.lines[0].time) == "0:00:00.00") zero = &rep;
    }
    EXPECT_GT(titles, 10);
    ASSERT_NE(zero, nullptr);
    // The last report of the zero's instant is what the live file gets.
    const SimBackend::TimedStatus* last = zero;
    for (const SimBackend::TimedStatus* q = zero; q != r.sim.backend.statusReports.data() + r.sim.backend.statusReports.size(); ++q)
        if (q->t == zero->t) last = q;
    EXPECT_EQ(liveFileText(last->status), "Down Timer 1: 0:00:00.00\nDown Timer 2: 0:00:05.00\n");
    EXPECT_EQ(statusTitle(last->status, "Temporix"), "0:00:05 – Temporix");
}

// The display follows 16 times a second at Low as at Medium, and a zero still
// comes at the tick that borrows: the alarm within a millisecond of it.
TEST(DownTimerRun, TheDisplayFollowsSixteenTimesASecondAndTheZeroComesAtItsTick) {
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        DownRun r;
        r.open(level).names().settings({0, 0, 4}).begin();
        const double started = r.t;
        r.key(KEY_1);
        const auto redraws = r.redrawsBetween(started + 1.0, started + 3.0);
        r.wait(3.0).key(KEY_ESC).run();
        testing::expectRunningPace(*redraws, 2);
        // 4 s is 128 Low ticks exactly (the 129th borrows) and 16,384
        // Medium ticks and a remainder (the 16,385th borrows).
        const double tick = level == 0 ? 1.0 / 32 : 1.0 / 4096;
        ASSERT_EQ(r.sim.backend.alarms.size(), 1u);
        const double at = r.sim.backend.alarms[0].t / 1e9 - started;
        EXPECT_GT(at, 4.0);
        EXPECT_LT(at, 4.0 + tick + 0.001);
    }
}

// Both timers run; timer 1 reaches zero first, 1 pressed again changes
// nothing while timer 2 goes on; its zero ends the run.
TEST(DownTimerRun, ASecondStartKeyAfterZeroChangesNothingWhileTheOtherRuns) {
    DownRun r;
    r.open(1).names().settings({0, 0, 1, 0, 0, 3}).begin();
    r.key(KEY_B).wait(1.5);
    const Shot& first = r.shot();
    r.key(KEY_1);
    const Shot& again = r.shot();
    r.wait(2);
    const Shot& ended = r.shot();
    r.run();
    EXPECT_EQ(first.at(wr(7), wc(30), 25), "      0     00    00.0000");
    EXPECT_EQ(first.at(wr(4), wc(16), 13), first.at(wr(13), wc(16), 13));  // B: one start moment
    EXPECT_EQ(again.at(wr(7), wc(30), 25), first.at(wr(7), wc(30), 25));
    EXPECT_EQ(again.at(wr(4), wc(16), 13), first.at(wr(4), wc(16), 13));
    EXPECT_NE(again.at(wr(16), wc(30), 25), "      0     00    00.0000");
    EXPECT_EQ(ended.at(wr(16), wc(30), 25), "      0     00    00.0000");
    EXPECT_FALSE(pressed(ended, 3, 23));
    EXPECT_EQ(r.sim.backend.tones.size(), 6u);
}

// 1 and 2 typed 10 ms apart while the foreground is busy: both are seen in
// one batch, each with its own moment.
TEST(DownTimerRun, TwoStartKeysInOneBatchKeepTheirOwnMoments) {
    DownRun r;
    r.open(1).names().settings({0, 0, 5, 0, 0, 5}).begin();
    const double t = r.t;
    r.sim.stall(t - 0.05, 0.2);
    r.sim.key(t, KEY_1);
    r.sim.key(t + 0.01, KEY_2);
    r.t += 0.5;
    const Shot& started = r.shot();
    r.key(KEY_ESC).run();
    const std::string m1 = started.at(wr(4), wc(16), 13), m2 = started.at(wr(13), wc(16), 13);
    ASSERT_EQ(m1.size(), 13u);
    const double s1 = std::stod(m1.substr(6)), s2 = std::stod(m2.substr(6));
    EXPECT_NEAR(s2 - s1, 0.01, 0.0005);
    EXPECT_TRUE(pressed(started, 1, 7));
    EXPECT_TRUE(pressed(started, 1, 23));
}

TEST(DownTimerRun, NoCalibrationDataIsRefusedWithItsProgramError) {
    DownRun r(false);
    r.key(KEY_DOWN, 3).key(KEY_RIGHT).key(KEY_ENTER);
    const Shot& report = r.shot();
    r.run();
    EXPECT_TRUE(shows(report, "No Calibration Data for Medium Precision Timer"));
}

// Game mode: 3 s on the clock; T after 1 s, T again, a wait of 2 s, R;
// R before the timeout changes nothing. The zero comes 2 s late.
TEST(DownTimerGame, TimeoutsStopTheClockAndDoAgainKeepsTheMode) {
    DownRun r;
    r.open(0, KEY_Y).key(typedKey('a')).key(KEY_ENTER);  // the name "a"; Enter ends the entry in game mode
    r.settings({0, 0, 3}).begin();
    const Shot& waiting = r.shot();
    r.key(KEY_S);
    const double start = r.t;
    r.key(KEY_R).wait(0.9);
    const Shot& counting = r.shot();
    r.key(KEY_T);
    const Shot& timeout = r.shot();
    r.key(KEY_T).wait(2);
    const Shot& still = r.shot();
    r.key(KEY_R).wait(1.0);
    const Shot& resumed = r.shot();
    r.wait(2);
    const Shot& ended = r.shot();
    r.key(KEY_D);
    const Shot& again = r.shot();
    r.key(KEY_ENTER);
    const Shot& box = r.shot();
    r.key(KEY_RIGHT, 3);  // three fields only: back on the hours
    const Shot& wrapped = r.shot();
    r.run();
    EXPECT_EQ(waiting.at(20, 29, 10), "   Start  ");
    EXPECT_FALSE(pressed(waiting, 1, 7));
    EXPECT_TRUE(pressed(waiting, 1, 23));
    EXPECT_TRUE(pressed(waiting, 1, 39));
    EXPECT_EQ(waiting.at(wr(2), wc(16), 1), "a");
    EXPECT_TRUE(pressed(counting, 1, 7));
    EXPECT_FALSE(pressed(counting, 1, 23));
    EXPECT_TRUE(pressed(counting, 1, 39));  // R outside a timeout changed nothing
    EXPECT_EQ(counting.at(wr(7), wc(30), 20), "      0     00     0");
    EXPECT_EQ(timeout.at(wr(7), wc(19), 9), " Timeout ");
    EXPECT_TRUE(pressed(timeout, 1, 23));
    EXPECT_FALSE(pressed(timeout, 1, 39));
    const std::string frozen = timeout.at(wr(7), wc(49), 5);
    EXPECT_EQ(still.at(wr(7), wc(49), 5), frozen);
    EXPECT_EQ(still.at(wr(7), wc(19), 9), " Timeout ");
    EXPECT_EQ(resumed.at(wr(7), wc(19), 11), std::string(11, ' '));
    EXPECT_EQ(ended.at(wr(7), wc(36), 1), "0");
    EXPECT_EQ(ended.at(wr(7), wc(49), 5), "00.00");
    EXPECT_FALSE(pressed(ended, 3, 23));
    ASSERT_EQ(r.sim.backend.tones.size(), 3u);
    // 3 s of counting plus the 2.2 s the clock stood still.
    const double zeroAt = r.sim.backend.tones[0].start / 1e9 - start;
    EXPECT_GT(zeroAt, 5.1);
    EXPECT_LT(zeroAt, 5.5);
    // Do Again: no question, straight to the names; in game mode Enter ends them.
    EXPECT_EQ(again.at(wr(1), wc(23), 12), "Down Timer 1");
    EXPECT_EQ(box.at(8, 40, 22), "Enter Count Down Times");
    EXPECT_EQ(wrapped.attrs[11][44], 0x1F);
}

// The tick handlers directly: a count of exactly one second at 32 Hz runs
// 32 ticks to zero and expires on the 33rd, which borrows; gameTick does not
// count in a timeout and clears the pause bit.
TEST(DownTimerTicks, ExpiryComesOnTheTickThatBorrows) {
    testing::DirectProgram d;
    Program& p = d.p;
    p.shell.savedMasterMask = d.sim.machine->pic.masterMask;
    p.shell.savedSlaveMask = d.sim.machine->pic.slaveMask;
    p.calibration.setSecondsPerTick(LOW, 312500000);
    p.timing.selectedPrecision = LOW;
    p.timing.timer1Count = remainingFromSetting(CountDownSetting{0, 0, 1});
    p.timing.timer1Running.store(ON);
    startTickInterrupt(p, TickHandler::CountDown);
    d.sim.until(10);
    int ticks = 0;
    std::uint64_t seen = 0;
    while (p.timing.timer1Expired.load() != ON && ticks < 40) {
        d.sim.machine->idle();
        const std::uint64_t now = p.timing.totalCount / 312500000;
        if (now != seen) {
            seen = now;
            ticks = static_cast<int>(now);
            if (ticks == 32) {
                EXPECT_EQ(p.timing.timer1Count, 0u);
            }
        }
    }
    stopTickInterrupt(p);
    EXPECT_EQ(ticks, 33);
    EXPECT_EQ(p.timing.timer1Running.load(), 0);

    // The game clock in a timeout: the total goes on, the clock stands.
    p.timing.totalCount = 0;
    p.timing.timer1Count = 10'000'000'000;
    p.timing.timeoutFlag.store(ON);
    d.sim.machine->bda[0x18] |= 0x08;
    startTickInterrupt(p, TickHandler::Game);
    for (int i = 0; i < 20; ++i) d.sim.machine->idle();
    EXPECT_GT(p.timing.totalCount, 0u);
    EXPECT_EQ(p.timing.timer1Count, 10'000'000'000u);
    EXPECT_EQ(d.sim.machine->bda[0x18] & 0x08, 0);
    // The two-minute warning test, enabled (the football timer), 2nd quarter.
    p.timing.timeoutFlag.store(0);
    p.timing.warningEnabled = ON;
    p.timing.gameQuarter = 1;
    p.timing.timer1Count = 1'200'000'000'000 + 312500000;
    for (int i = 0; i < 3; ++i) d.sim.machine->idle();
    stopTickInterrupt(p);
    EXPECT_EQ(p.timing.warningDue.load(), ON);
}

TEST(DownTimerSetting, RemainingTimeOfTheLargestSettingFitsAChronoCount) {
    EXPECT_EQ(remainingFromSetting(CountDownSetting{MAX_COUNTDOWN_HOURS, 59, 59}), 18'446'723'990'000'000'000ull);
    CountDownSetting s;
    stepSetting(s, 0, -1);
    EXPECT_EQ(s.hours, MAX_COUNTDOWN_HOURS);
    stepSetting(s, 0, 1);
    EXPECT_EQ(s.hours, 0u);
}

}  // namespace
}  // namespace tpx
