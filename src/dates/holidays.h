// The holidays of a year for the month calendar: the days the grid colours
// and the lines of the holiday list.
#pragma once

#include <cstdint>

#include "base/flags.h"
#include "clock/calendar.h"

namespace tpx {

// Eighteen lines of 40 characters, drawn from row 1 of the holiday window:
// the title, an empty line, then sixteen holidays. Columns of a holiday line:
// name 0-24, day 25-26, month 28-31, weekday 35-38, "*" in 39 when federal.
struct HolidayTable {
    static constexpr int LINES = 18, WIDTH = 40;
    std::uint8_t lines[LINES][WIDTH + 1];

    // Line n (1..18) as the list numbers them.
    const std::uint8_t* line(int n) const { return lines[n - 1]; }
    bool federal(int n) const { return lines[n - 1][WIDTH - 1] == '*'; }
};

// The calendar's state: the month shown and the holidays of its year.
struct CalendarState {
    DateRecord shown{};              // the calendar's own copy; day stays 1
    std::uint16_t holidayFlag = ON;  // the holidays are due again
    // Holiday days of the shown year that are not fixed dates (days of month).
    std::uint8_t washingtonsBirthday = 0, memorialDay = 0, laborDay = 0, columbusDay = 0, thanksgivingDay = 0,
                 armedForcesDay = 0, sadieHawkinsDay = 0;
    HolidayTable holidayTable{};
};

// Day of month of the n-th (1..4, or 6 for the last) weekday (0 Sunday ..
// 6 Saturday) of a month.
std::uint32_t nthWeekdayOfMonth(std::uint32_t month, std::uint32_t year, std::uint32_t n, std::uint32_t weekday);

// Days in a month of the Gregorian calendar.
std::uint32_t daysInMonth(std::uint32_t month, bool leapYear);

// Fills the holiday days and the holiday table for a year and clears the
// holiday flag.
void computeHolidays(CalendarState& c, std::uint32_t year);

}  // namespace tpx
