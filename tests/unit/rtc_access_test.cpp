// The clock line's text and the weekday of the clock's date.
#include <gtest/gtest.h>

#include "platform/sim/sim_backend.h"
#include "program.h"

namespace tpx {
namespace {

// Copies exactly 32 bytes by length, so no terminating zero is needed: weekday right-aligned in
// 0-8, date in 10-20, the separator byte at 22 and the time in 24-31.
std::string clockText(const Program& p) { return std::string(reinterpret_cast<const char*>(p.clock.clockText), 32); }

// Zeller's sum can fall below zero, and % in C++ keeps the sign: for 1 March 2000 it is 1 + 10 + 5
// - 40 = -24, and -24 % 7 is -3, which must become 4, Wednesday, before it can pick a name.
TEST(RtcAccess, ZellerWeekdaysIncludingNegativeSums) {
    struct Case {
        int y, m, d;
        const char* name;
    } cases[] = {
        {2000, 3, 18, " SATURDAY"},  // sum -7
        {2000, 1, 1, " SATURDAY"},   // month 13 of 1999
        {2000, 3, 1, "WEDNESDAY"},   // sum -24
        {2025, 12, 21, "   SUNDAY"},
        {2100, 2, 28, "   SUNDAY"},  // year byte 00 goes back to 99 of the century before
        {1999, 12, 31, "   FRIDAY"},
    };
    for (const Case& c : cases) {
        // Every case sets the same time of day, so each gets its own simulation and Program; a
        // reading kept from the case before could turn Read into Unchanged.
        Simulation sim;
        sim.setClock(c.y, c.m, c.d, 13, 45, 7);
        Program p(*sim.machine, TPX16_EDITION);
        setClockTimeSeparator(p.clock, ':');
        ASSERT_EQ(readRtcDate(p), RtcRead::Read);
        ASSERT_EQ(readRtcTime(p), RtcRead::Read);
        std::string t = clockText(p);
        EXPECT_EQ(t.substr(0, 9), c.name) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(t.substr(22, 1), "\xFE");
        EXPECT_EQ(t.substr(24), "13:45:07");
        EXPECT_EQ(p.clock.todayDate.year, static_cast<unsigned>(c.y));
        EXPECT_EQ(p.clock.todayDate.month, static_cast<unsigned>(c.m));
        EXPECT_EQ(p.clock.todayDate.day, static_cast<unsigned>(c.d));
    }
}

TEST(RtcAccess, DateTextAndSeparatorAndUnchangedSeconds) {
    Simulation sim;
    sim.setClock(2024, 12, 25, 23, 59, 58);
    Program p(*sim.machine, TPX16_EDITION);
    setClockTimeSeparator(p.clock, '.');
    readRtcDate(p);
    EXPECT_EQ(readRtcTime(p), RtcRead::Read);
    EXPECT_EQ(clockText(p), "WEDNESDAY 25 DEC 2024 \xFE 23.59.58");
    EXPECT_EQ(readRtcTime(p), RtcRead::Unchanged);  // same second
    // With the skip off, the same second counts as Read again.
    p.clock.skipUnchangedSeconds = 0;
    EXPECT_EQ(readRtcTime(p), RtcRead::Read);
    EXPECT_EQ(p.clock.reading.hour, 23);
    EXPECT_EQ(p.clock.reading.minute, 59);
    EXPECT_EQ(p.clock.reading.second, 58);
}

TEST(RtcAccess, SetTimeAndDateInBcdAndFailureKeepsTheText) {
    Simulation sim;
    Program p(*sim.machine, TPX16_EDITION);
    setClockTimeSeparator(p.clock, ':');
    // 3267 needs the century stored as well as the two-digit year; Zeller's sum here is 91, a
    // multiple of 7, hence Saturday.
    setRtcDate(p, 3267, 12, 31);
    setRtcTime(p, 7, 8, 9);
    EXPECT_EQ(readRtcDate(p), RtcRead::Read);
    EXPECT_EQ(readRtcTime(p), RtcRead::Read);
    EXPECT_EQ(clockText(p), " SATURDAY 31 DEC 3267 \xFE 07:08:09");
    // The failure comes after a good reading, so there is text that a failed read could spoil.
    sim.machine->profile.rtcFails = true;
    EXPECT_EQ(readRtcTime(p), RtcRead::Failed);
    EXPECT_EQ(readRtcDate(p), RtcRead::Failed);
    EXPECT_EQ(clockText(p), " SATURDAY 31 DEC 3267 \xFE 07:08:09");
}

}  // namespace
}  // namespace tpx
