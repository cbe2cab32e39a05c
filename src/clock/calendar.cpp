// Gregorian dates as Julian day numbers, and everything derived from them.
//
// All arithmetic is unsigned 32-bit and every division truncates; for dates
// from 1600 to 3267 no intermediate value leaves 32 bits.
#include "clock/calendar.h"

#include "text/cp437.h"

namespace tpx {

namespace {

constexpr auto MONDAY = "MONDAY   "_cp;
constexpr auto TUESDAY = "TUESDAY  "_cp;
constexpr auto WEDNESDAY = "WEDNESDAY"_cp;
constexpr auto THURSDAY = "THURSDAY "_cp;
constexpr auto FRIDAY = "FRIDAY   "_cp;
constexpr auto SATURDAY = "SATURDAY "_cp;
constexpr auto SUNDAY = "SUNDAY   "_cp;
static_assert(MONDAY.size() == 9 && TUESDAY.size() == 9 && WEDNESDAY.size() == 9 && THURSDAY.size() == 9 &&
              FRIDAY.size() == 9 && SATURDAY.size() == 9 && SUNDAY.size() == 9);

constexpr auto JAN = "JAN"_cp;
constexpr auto FEB = "FEB"_cp;
constexpr auto MAR = "MAR"_cp;
constexpr auto APR = "APR"_cp;
constexpr auto MAY = "MAY"_cp;
constexpr auto JUN = "JUN"_cp;
constexpr auto JUL = "JUL"_cp;
constexpr auto AUG = "AUG"_cp;
constexpr auto SEP = "SEP"_cp;
constexpr auto OCT = "OCT"_cp;
constexpr auto NOV = "NOV"_cp;
constexpr auto DEC = "DEC"_cp;

// Years counted from March, so the leap day is the last day of its year and
// the month lengths follow the 153-days-per-5-months pattern.
std::uint32_t dayNumberOf(std::uint32_t day, std::uint32_t month, std::uint32_t year) {
    std::uint32_t m;
    std::uint32_t y;
    if (month > 2) {
        m = month - 3;
        y = year;
    } else {
        m = month + 9;
        y = year - 1;
    }
    const std::uint32_t c = y / 100;
    const std::uint32_t r = y % 100;
    return (146097u * c) / 4 + (1461u * r) / 4 + (153u * m + 2) / 5 + day + 1721119u;
}

std::uint32_t cycleYear(std::uint32_t julianPeriodYear, std::uint32_t length) {
    const std::uint32_t r = julianPeriodYear % length;
    return r == 0 ? length : r;
}

}  // namespace

const std::uint8_t* const WEEKDAY_NAMES[7] = {MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY, SUNDAY};
const std::uint8_t* const MONTH_ABBREVIATIONS[12] = {JAN, FEB, MAR, APR, MAY, JUN, JUL, AUG, SEP, OCT, NOV, DEC};

void dateToDayNumber(DateRecord& d) { d.dayNumber = dayNumberOf(d.day, d.month, d.year); }

void dayNumberToDate(DateRecord& d) {
    const std::uint32_t x = 4 * d.dayNumber - 6884477u;  // 4 * (dayNumber - 1,721,119) - 1
    const std::uint32_t c = x / 146097u;
    const std::uint32_t r = x % 146097u;
    const std::uint32_t t = 4 * (r / 4) + 3;
    const std::uint32_t y = t / 1461u;
    const std::uint32_t r2 = t % 1461u;
    const std::uint32_t dayOfMarchYear = r2 / 4 + 1;
    const std::uint32_t u = 5 * dayOfMarchYear - 3;
    const std::uint32_t m = u / 153;
    const std::uint32_t r3 = u % 153;
    const std::uint32_t k = m + 1;
    d.month = k < 11 ? k + 2 : k - 10;
    d.day = r3 / 5 + 1;
    // January and February close the March-based year, so they belong to
    // the next calendar year.
    d.year = 100 * c + y + (k >= 11 ? 1 : 0);
}

void computeCycles(DateRecord& d) {
    d.julianPeriodYear = d.year + 4713;
    d.indictionYear = cycleYear(d.julianPeriodYear, 15);
    d.solarYear = cycleYear(d.julianPeriodYear, 28);
    d.lunarYear = cycleYear(d.julianPeriodYear, 19);
}

std::uint32_t cycleNumber(std::uint32_t julianPeriodYear, std::uint32_t length) {
    return julianPeriodYear / length + (julianPeriodYear % length == 0 ? 0 : 1);
}

void computeWeekday(DateRecord& d) { d.weekday = d.dayNumber % 7; }

void computeDayOfYear(DateRecord& d) { d.dayOfYear = d.dayNumber - dayNumberOf(31, 12, d.year - 1); }

void computeDayOfCentury(DateRecord& d) {
    // The reference date lives only here: the date screens may be holding a
    // half-entered date in another record, which must not change.
    const std::uint32_t referenceYear = d.year - d.year % 100 - 1;
    d.dayOfCentury = d.dayNumber - dayNumberOf(31, 12, referenceYear);
}

void computeLeapFlag(DateRecord& d) {
    const std::uint32_t r = d.year % 100;
    const bool leap = r != 0 ? r % 4 == 0 : (d.year / 100) % 4 == 0;
    d.leapYear = leap ? 0xFFFFFFFFu : 0;
}

void completeDateRecord(DateRecord& d) {
    dateToDayNumber(d);
    computeCycles(d);
    computeWeekday(d);
    computeDayOfYear(d);
    computeDayOfCentury(d);
    computeLeapFlag(d);
}

bool isValidDate(std::uint32_t day, std::uint32_t month, std::uint32_t year) {
    // An impossible day rolls over into the following month on the way back
    // (31 April comes back as 1 May), so agreement of day and month is enough.
    DateRecord entered{};
    entered.day = day;
    entered.month = month;
    entered.year = year;
    dateToDayNumber(entered);
    DateRecord back{};
    back.dayNumber = entered.dayNumber;
    dayNumberToDate(back);
    return back.day == day && back.month == month;
}

}  // namespace tpx
