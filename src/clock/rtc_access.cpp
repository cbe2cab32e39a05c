/*
 * Reads and sets the real-time clock through BIOS interrupt 1Ah, turning its BCD registers into
 * the numbers and fixed-width text of ClockState. Time and date come from separate calls, each
 * filling its own part of the text. The setters change only the clock, so the text and todayDate
 * follow at the next read.
 */
#include "clock/rtc_access.h"

#include <cstring>

#include "program.h"
#include "text/cp437.h"

namespace tpx {

namespace {

// Right-aligned in nine characters, indexed by Zeller's weekday (0 Saturday).
constexpr const char* CLOCK_WEEKDAYS[7] = {" SATURDAY", "   SUNDAY", "   MONDAY", "  TUESDAY",
                                           "WEDNESDAY", " THURSDAY", "   FRIDAY"};
// 0-based offsets of the clock text parts.
constexpr int WEEKDAY_AT = 0, DATE_AT = 10, TIME_AT = 24;

void putBcd(std::uint8_t* at, std::uint8_t bcd) {
    at[0] = static_cast<std::uint8_t>('0' + (bcd >> 4));
    at[1] = static_cast<std::uint8_t>('0' + (bcd & 0x0F));
}

}  // namespace

ClockState::ClockState() {
    static constexpr auto INITIAL = " SATURDAY 01 JAN 2000 ■ 00:00:00"_cp;
    static_assert(INITIAL.size() == CLOCK_TEXT_LENGTH);
    std::memcpy(clockText, INITIAL.bytes, sizeof clockText);
}

// The separators stay until the next call, for readRtcTime overwrites only the digits on either
// side of them.
void setClockTimeSeparator(ClockState& c, char separator) {
    c.clockText[TIME_AT + 2] = static_cast<std::uint8_t>(separator);
    c.clockText[TIME_AT + 5] = static_cast<std::uint8_t>(separator);
}

// Zeller's congruence counts January and February as months 13 and 14 of the year before: 1
// January 2000 gives 1 + 36 + 99 + 24 + 4 - 38 = 126, remainder 0, Saturday.
unsigned weekdayOfRtcDate(std::uint8_t centuryBcd, std::uint8_t yearBcd, std::uint8_t monthBcd, std::uint8_t dayBcd) {
    int q = static_cast<int>(fromBcd(dayBcd));
    int m = static_cast<int>(fromBcd(monthBcd));
    int k = static_cast<int>(fromBcd(yearBcd));
    int j = static_cast<int>(fromBcd(centuryBcd));
    if (m < 3) {
        m += 12;
        if (k == 0) {
            k = 99;
            --j;
        } else {
            --k;
        }
    }
    int s = q + (26 * (m + 1)) / 10 + k + k / 4 + j / 4 - 2 * j;
    int w = s % 7;
    // The C++ remainder keeps the sign: 1 March 2000 gives s = -24 and w = -3, raised here to 4,
    // Wednesday.
    if (w < 0) w += 7;
    return static_cast<unsigned>(w);
}

RtcRead readRtcTime(Program& p) {
    Regs r;
    r.setAh(0x02);
    p.m.interrupt(0x1A, r);
    if (r.carry) return RtcRead::Failed;
    ClockState& c = p.clock;
    const std::uint8_t units = static_cast<std::uint8_t>('0' + (r.dh() & 0x0F));
    // The last character of the text doubles as the memory of the previous second, so a repeat
    // leaves reading and text alone.
    if (c.skipUnchangedSeconds && units == c.clockText[CLOCK_TEXT_LENGTH - 1]) return RtcRead::Unchanged;
    c.reading.hour = static_cast<std::uint16_t>(fromBcd(r.ch()));
    c.reading.minute = static_cast<std::uint16_t>(fromBcd(r.cl()));
    c.reading.second = static_cast<std::uint16_t>(fromBcd(r.dh()));
    putBcd(c.clockText + TIME_AT, r.ch());
    putBcd(c.clockText + TIME_AT + 3, r.cl());
    putBcd(c.clockText + TIME_AT + 6, r.dh());
    return RtcRead::Read;
}

RtcRead readRtcDate(Program& p) {
    Regs r;
    r.setAh(0x04);
    p.m.interrupt(0x1A, r);
    if (r.carry) return RtcRead::Failed;
    ClockState& c = p.clock;
    // Only day, month and year are set here; the derived fields stay old until completeDateRecord
    // runs.
    c.todayDate.day = fromBcd(r.dl());
    c.todayDate.month = fromBcd(r.dh());
    c.todayDate.year = fromBcd(r.ch()) * 100 + fromBcd(r.cl());
    std::memcpy(c.clockText + WEEKDAY_AT, CLOCK_WEEKDAYS[weekdayOfRtcDate(r.ch(), r.cl(), r.dh(), r.dl())], 9);
    putBcd(c.clockText + DATE_AT, r.dl());
    unsigned month = fromBcd(r.dh());
    // An impossible month keeps the old abbreviation instead of indexing outside the table.
    if (month >= 1 && month <= 12) std::memcpy(c.clockText + DATE_AT + 3, MONTH_ABBREVIATIONS[month - 1], 3);
    putBcd(c.clockText + DATE_AT + 7, r.ch());
    putBcd(c.clockText + DATE_AT + 9, r.cl());
    return RtcRead::Read;
}

void setRtcTime(Program& p, unsigned hour, unsigned minute, unsigned second) {
    Regs r;
    r.setAh(0x03);
    r.setCh(toBcd(hour));
    r.setCl(toBcd(minute));
    r.setDh(toBcd(second));
    r.setDl(0);  // no daylight saving
    p.m.interrupt(0x1A, r);
}

void setRtcDate(Program& p, unsigned year, unsigned month, unsigned day) {
    Regs r;
    r.setAh(0x05);
    // The year travels as two BCD bytes: 2024 goes as 20h and 24h.
    r.setCh(toBcd(year / 100));
    r.setCl(toBcd(year % 100));
    r.setDh(toBcd(month));
    r.setDl(toBcd(day));
    p.m.interrupt(0x1A, r);
}

}  // namespace tpx
