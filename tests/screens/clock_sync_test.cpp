// The clock synchronisation screen before a run: skip, set and confirm, do
// again, quit, and the refusal of an impossible date.
#include "calibration/calibration_table.h"
#include "calibration/clock_sync.h"
#include "program_fixture.h"

namespace tpx {
namespace {

// A program state on the simulated PC, for calling synchronizeClock directly.
struct Direct : testing::DirectProgram {
    Direct() { sim.setClock(2024, 5, 1, 10, 20, 30); }
    CivilTime rtc() { return sim.machine->rtc.civil(sim.backend.now()); }
};

TEST(ClockSync, SkipLeavesTheClockAsItStands) {
    Direct d;
    d.sim.key(0.5, 0x1F73);
    EXPECT_EQ(synchronizeClock(d.p), SyncResult::Skip);
    const CivilTime c = d.rtc();
    EXPECT_EQ(c.year, 2024);
    EXPECT_EQ(c.hour, 10);
    EXPECT_EQ(c.minute, 20);
    EXPECT_GE(c.second, 30);
}

TEST(ClockSync, FirstEnterSetsTheClockSecondConfirms) {
    Direct d;
    std::string title, shown;
    d.sim.at(0.3, [&] { title = d.sim.text(8, 37, 27); });
    // Date: 01 MAY 2024 offered; hours field up to 12 (3 rights, 12 ups).
    double t = 0.5;
    for (int i = 0; i < 3; ++i) d.sim.key(t += 0.05, KEY_RIGHT);
    for (int i = 0; i < 12; ++i) d.sim.key(t += 0.05, KEY_UP);
    d.sim.key(t += 0.05, KEY_ENTER);
    const double setAt = t;
    d.sim.at(setAt + 2.5, [&] { shown = d.sim.text(15, 47, 8); });
    d.sim.key(setAt + 3.0, KEY_ENTER);
    EXPECT_EQ(synchronizeClock(d.p), SyncResult::Enter);
    EXPECT_EQ(title, "Synchronize Real Time Clock");
    // The clock ran on from 12:00:00 when the first Enter was taken.
    EXPECT_EQ(shown.substr(0, 7), "12:00:0");
    const CivilTime c = d.rtc();
    EXPECT_EQ(c.year, 2024);
    EXPECT_EQ(c.month, 5);
    EXPECT_EQ(c.day, 1);
    EXPECT_EQ(c.hour, 12);
    EXPECT_EQ(c.minute, 0);
    EXPECT_LE(c.second, 4);
}

TEST(ClockSync, TwoQuickEntersSetTheClockAndGoOnWithItsDate) {
    Direct d;
    d.sim.key(0.5, KEY_DOWN);  // day 01 wraps to 31
    // The second Enter is typed before the checking phase begins.
    d.sim.key(0.6, KEY_ENTER);
    d.sim.key(0.6, KEY_ENTER);
    EXPECT_EQ(synchronizeClock(d.p), SyncResult::Enter);
    const CivilTime c = d.rtc();
    EXPECT_EQ(c.day, 31);
    EXPECT_EQ(c.hour, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.p.clock.clockText), 21), "   FRIDAY 31 MAY 2024");
    EXPECT_EQ(d.p.clock.todayDate.day, 31u);
    EXPECT_EQ(d.p.clock.todayDate.weekday, 4u);  // Friday
}

TEST(ClockSync, AnImpossibleDateIsRefusedAndTheClockNotSet) {
    Direct d;
    d.sim.setClock(2024, 4, 30, 8, 0, 0);
    std::string message;
    d.sim.key(0.5, KEY_UP);     // day 31: 31 April
    d.sim.key(0.6, KEY_ENTER);
    d.sim.at(1.0, [&] { message = d.sim.text(9, 45, 12); });
    d.sim.key(1.2, KEY_ENTER);  // Ok
    d.sim.key(1.5, KEY_ESC);
    EXPECT_EQ(synchronizeClock(d.p), SyncResult::Escape);
    EXPECT_EQ(message, "Date Invalid");
    const CivilTime c = d.rtc();
    EXPECT_EQ(c.day, 30);
    EXPECT_EQ(c.hour, 8);
}

TEST(ClockSync, DoAgainStartsFromTheSetDateAndMidnight) {
    Direct d;
    d.sim.key(0.5, KEY_DOWN);   // day 01 wraps to 31
    d.sim.key(0.6, KEY_ENTER);  // clock := 31 MAY 2024 00:00:00
    std::string again;
    d.sim.key(1.5, 0x2064);     // d: Do Again
    d.sim.at(2.0, [&] {
        again = d.sim.text(11, 44, 2) + " " + d.sim.text(11, 48, 3) + " " + d.sim.text(11, 53, 4) + "|" +
                d.sim.text(15, 47, 8);
    });
    d.sim.key(2.5, 0x1071);     // q
    EXPECT_EQ(synchronizeClock(d.p), SyncResult::Quit);
    EXPECT_EQ(again, "31 MAY 2024|00:00:00");
}

TEST(ClockSync, QuitOnThePadIsEscape) {
    Direct d;
    d.p.config.mouseStatus = ON;
    // The pad's Quit bar: upper row, fourth bar.
    std::string label;
    d.sim.at(0.3, [&] {
        for (int col = 23; col < 79; ++col) label += static_cast<char>(d.sim.charAt(20, col));
    });
    d.sim.at(0.35, [&] {
        const auto at = label.find("Quit");
        ASSERT_NE(at, std::string::npos);
        d.sim.click(0.4, static_cast<int>(23 + at), 20);
    });
    d.sim.until(1.0);
    EXPECT_EQ(synchronizeClock(d.p), SyncResult::Escape);
}

}  // namespace
}  // namespace tpx
