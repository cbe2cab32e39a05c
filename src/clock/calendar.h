// Gregorian dates as Julian day numbers, and everything derived from them.
#pragma once

#include <cstdint>

namespace tpx {

using JulianDayNumber = std::uint32_t;

inline constexpr std::uint32_t FIRST_YEAR = 1600;
inline constexpr std::uint32_t LAST_YEAR = 3267;
inline constexpr JulianDayNumber FIRST_DAY_NUMBER = 2305448;  // 1 January 1600
inline constexpr JulianDayNumber LAST_DAY_NUMBER = 2914672;   // 31 December 3267

// Twelve 32-bit fields in this fixed order: the date screens copy whole
// records and compare day and month of two records as one unit.
struct DateRecord {
    std::uint32_t dayNumber;
    std::uint32_t julianPeriodYear;
    std::uint32_t lunarYear;
    std::uint32_t solarYear;
    std::uint32_t indictionYear;
    std::uint32_t dayOfCentury;
    std::uint32_t dayOfYear;
    std::uint32_t weekday;  // 0 Monday .. 6 Sunday
    std::uint32_t day;
    std::uint32_t month;
    std::uint32_t year;
    std::uint32_t leapYear;  // FFFFFFFFh for a leap year, 0 otherwise
};
static_assert(sizeof(DateRecord) == 48);

// Code page 437 texts like every other screen text. Padded to nine
// characters each, indexed by DateRecord::weekday.
extern const std::uint8_t* const WEEKDAY_NAMES[7];
// "JAN" .. "DEC", indexed by month - 1.
extern const std::uint8_t* const MONTH_ABBREVIATIONS[12];

void dateToDayNumber(DateRecord& d);
void dayNumberToDate(DateRecord& d);
void computeCycles(DateRecord& d);
void computeWeekday(DateRecord& d);
void computeDayOfYear(DateRecord& d);
void computeDayOfCentury(DateRecord& d);
void computeLeapFlag(DateRecord& d);
void completeDateRecord(DateRecord& d);
bool isValidDate(std::uint32_t day, std::uint32_t month, std::uint32_t year);
std::uint32_t cycleNumber(std::uint32_t julianPeriodYear, std::uint32_t length);

}  // namespace tpx
