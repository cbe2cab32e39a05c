// Reading and setting the real-time clock through the BIOS, and the clock
// line's text.
#pragma once

#include <cstdint>

#include "base/flags.h"
#include "clock/calendar.h"

namespace tpx {

struct Program;

struct ClockReading {
    std::uint16_t hour = 0, minute = 0, second = 0;
};

// Weekday, date and time of the clock line: exactly 32 characters.
inline constexpr int CLOCK_TEXT_LENGTH = 32;

struct ClockState {
    std::uint8_t clockText[CLOCK_TEXT_LENGTH + 1];
    ClockReading reading;
    std::uint16_t skipUnchangedSeconds = ON;
    DateRecord todayDate{};
    ClockState();
};

enum class RtcRead { Failed, Unchanged, Read };

RtcRead readRtcTime(Program& p);
RtcRead readRtcDate(Program& p);
void setRtcTime(Program& p, unsigned hour, unsigned minute, unsigned second);
void setRtcDate(Program& p, unsigned year, unsigned month, unsigned day);
// Zeller's congruence on the clock's BCD date: 0 Saturday .. 6 Friday.
unsigned weekdayOfRtcDate(std::uint8_t centuryBcd, std::uint8_t yearBcd, std::uint8_t monthBcd, std::uint8_t dayBcd);
// Start-up: the country time separator goes into the clock text once.
void setClockTimeSeparator(ClockState& c, char separator);

}  // namespace tpx
