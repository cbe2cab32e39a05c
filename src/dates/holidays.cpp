/*
 * Works out the holidays of one year and writes them into a 40-column list. computeHolidays copies
 * a template, then fills the gaps: fixed dates get their weekday, movable ones get a day from
 * nthWeekdayOfMonth, which counts on from the weekday of the first of the month. The movable days
 * that CalendarState has fields for are stored there as well. Weekdays count from Sunday
 * throughout, while the date records count from Monday.
 */
#include "dates/holidays.h"

#include "text/cp437.h"

namespace tpx {

namespace {

// Fixed dates carry their day and month here and get their weekday; the
// others carry their weekday and get their day.
constexpr Cp437Text<HolidayTable::WIDTH> HOLIDAY_TEMPLATE[HolidayTable::LINES] = {
    "    HOLIDAYS ETC. FOR THE YEAR XXXX     "_cp,
    "                                        "_cp,
    "New Year's Day            1 Jan.       *"_cp,
    "St. Valentine's Day      14 Feb.        "_cp,
    "Washington's Birthday       Feb.   Mon.*"_cp,
    "St. Patrick's Day        17 Mar.        "_cp,
    "Mother's Day                May    Sun. "_cp,
    "Armed Forces Day            May    Sat. "_cp,
    "Memorial Day                May    Mon.*"_cp,
    "Father's Day                Jun.   Sun. "_cp,
    "Independence Day          4 Jul.       *"_cp,
    "Labor Day                   Sep.   Mon.*"_cp,
    "Grandparent's Day           Sep.   Sun. "_cp,
    "Columbus Day                Oct.   Mon.*"_cp,
    "Veterans' Day            11 Nov.       *"_cp,
    "Sadie Hawkins Day           Nov.   Sat. "_cp,
    "Thanksgiving Day            Nov.   Thu.*"_cp,
    "Christmas                25 Dec.       *"_cp,
};

// Lines of the list.
enum : int {
    TITLE = 1,
    NEW_YEAR = 3,
    VALENTINE,
    WASHINGTON,
    PATRICK,
    MOTHER,
    ARMED_FORCES,
    MEMORIAL,
    FATHER,
    INDEPENDENCE,
    LABOR,
    GRANDPARENT,
    COLUMBUS,
    VETERANS,
    SADIE_HAWKINS,
    THANKSGIVING,
    CHRISTMAS,
};

// Columns count from 0, unlike the lines; 31 is the first X of the title.
constexpr int YEAR_COLUMN = 31, DAY_COLUMN = 25, WEEKDAY_COLUMN = 35;

// Indexed 0 = Sunday.
constexpr Cp437Text<4> WEEKDAY_ABBREVIATIONS[7] = {"Sun."_cp, "Mon."_cp, "Tue."_cp, "Wed."_cp,
                                                   "Thu."_cp, "Fri."_cp, "Sat."_cp};

constexpr std::uint32_t SUNDAY = 0, MONDAY = 1, THURSDAY = 4, SATURDAY = 6;
// Not 5, because nthWeekdayOfMonth uses 5 for a real fifth weekday when it looks for the last one.
constexpr std::uint32_t LAST = 6;

// Weekday of a date counted from Sunday.
std::uint32_t sundayWeekday(std::uint32_t day, std::uint32_t month, std::uint32_t year) {
    DateRecord d{};
    d.day = day;
    d.month = month;
    d.year = year;
    // Has to come first, as the weekday is computed from the day number.
    dateToDayNumber(d);
    computeWeekday(d);
    // The record has Monday as 0 and Sunday as 6; adding one and wrapping turns Sunday into 0 and
    // Monday into 1.
    return (d.weekday + 1) % 7;
}

std::uint8_t* at(HolidayTable& t, int line, int column) { return &t.lines[line - 1][column]; }

void writeDay(HolidayTable& t, int line, std::uint32_t day) {
    std::uint8_t* p = at(t, line, DAY_COLUMN);
    p[0] = day >= 10 ? static_cast<std::uint8_t>('0' + day / 10) : ' ';
    p[1] = static_cast<std::uint8_t>('0' + day % 10);
}

void writeWeekday(HolidayTable& t, int line, std::uint32_t sundayBased) {
    const std::uint8_t* abbreviation = WEEKDAY_ABBREVIATIONS[sundayBased];
    std::uint8_t* p = at(t, line, WEEKDAY_COLUMN);
    // Copies the four letters without their terminator, which would otherwise cut off the federal
    // mark in column 39.
    for (int i = 0; i < 4; ++i) p[i] = abbreviation[i];
}

}  // namespace

// The month must be 1 to 12, since it indexes the table directly.
std::uint32_t daysInMonth(std::uint32_t month, bool leapYear) {
    static constexpr std::uint8_t LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && leapYear) return 29;
    return LENGTHS[month - 1];
}

std::uint32_t nthWeekdayOfMonth(std::uint32_t month, std::uint32_t year, std::uint32_t n, std::uint32_t weekday) {
    if (n == LAST) {
        DateRecord d{};
        d.year = year;
        computeLeapFlag(d);
        // The fifth may lie beyond the end of the month, and then the fourth is the last. In May
        // 2024, which began on a Wednesday, the fifth Monday comes out as 34, so the result is 27.
        const std::uint32_t fifth = nthWeekdayOfMonth(month, year, 5, weekday);
        if (fifth <= daysInMonth(month, d.leapYear != 0)) return fifth;
        return nthWeekdayOfMonth(month, year, 4, weekday);
    }
    // If the first of the month is not past the wanted weekday, the first match falls in days 1 to
    // 7 by the first formula; otherwise it is a week further on. September 2024 began on a Sunday,
    // so its first Monday is 7 - 6 + 1 - 0 = 2. November 2024 began on a Friday, so its fourth
    // Thursday is 28 + 1 + 4 - 5 = 28. With n of at least 1 neither goes below 1.
    const std::uint32_t s = sundayWeekday(1, month, year);
    if (s <= weekday) return 7 * n - 6 + weekday - s;
    return 7 * n + 1 + weekday - s;
}

void computeHolidays(CalendarState& c, std::uint32_t year) {
    HolidayTable& t = c.holidayTable;
    // Copies the terminators too and wipes what an earlier year left, so it must precede all other
    // writes to the table.
    for (int i = 0; i < HolidayTable::LINES; ++i)
        for (int k = 0; k <= HolidayTable::WIDTH; ++k) t.lines[i][k] = HOLIDAY_TEMPLATE[i].bytes[k];

    std::uint8_t* digits = at(t, TITLE, YEAR_COLUMN);
    // Fills four places from the right; a longer year would lose its leading digits.
    for (int i = 3, y = static_cast<int>(year); i >= 0; --i, y /= 10) digits[i] = static_cast<std::uint8_t>('0' + y % 10);

    struct Fixed {
        int line;
        std::uint32_t day, month;
    };
    static constexpr Fixed FIXED[] = {{NEW_YEAR, 1, 1},      {VALENTINE, 14, 2}, {PATRICK, 17, 3},
                                      {INDEPENDENCE, 4, 7}, {VETERANS, 11, 11}, {CHRISTMAS, 25, 12}};
    // Only the weekday is written; day and month stand in the template and must agree with FIXED.
    for (const Fixed& f : FIXED) writeWeekday(t, f.line, sundayWeekday(f.day, f.month, year));

    // The first Saturday after 11 November.
    const std::uint32_t w = sundayWeekday(11, 11, year);
    // Saturday is 6, so it comes 6 - w days after the 11th, which is 17 - w. If the 11th is itself
    // a Saturday, the next one, the 18th, is taken. In 2024 the 11th was a Monday, giving 16.
    c.sadieHawkinsDay = static_cast<std::uint8_t>(w <= 5 ? 17 - w : 18);

    auto nth = [&](std::uint32_t month, std::uint32_t n, std::uint32_t weekday) {
        return static_cast<std::uint8_t>(nthWeekdayOfMonth(month, year, n, weekday));
    };
    c.washingtonsBirthday = nth(2, 3, MONDAY);
    // This day and Father's Day stay local, as CalendarState has no field for them; they appear in
    // the list alone.
    const std::uint8_t mothersDay = nth(5, 2, SUNDAY);
    const std::uint8_t fathersDay = nth(6, 3, SUNDAY);
    c.laborDay = nth(9, 1, MONDAY);
    c.columbusDay = nth(10, 2, MONDAY);
    c.armedForcesDay = nth(5, 3, SATURDAY);
    c.thanksgivingDay = nth(11, 4, THURSDAY);
    c.memorialDay = nth(5, LAST, MONDAY);

    writeDay(t, WASHINGTON, c.washingtonsBirthday);
    writeDay(t, MOTHER, mothersDay);
    writeDay(t, ARMED_FORCES, c.armedForcesDay);
    writeDay(t, MEMORIAL, c.memorialDay);
    writeDay(t, FATHER, fathersDay);
    writeDay(t, LABOR, c.laborDay);
    // The Sunday after Labor Day, six days on from a Monday: 2 September gives 8 September. At
    // most it is the 13th, so it stays within the month.
    writeDay(t, GRANDPARENT, c.laborDay + 6u);
    writeDay(t, COLUMBUS, c.columbusDay);
    writeDay(t, SADIE_HAWKINS, c.sadieHawkinsDay);
    writeDay(t, THANKSGIVING, c.thanksgivingDay);

    // Cleared last, when both the days and the list belong to the given year.
    c.holidayFlag = 0;
}

}  // namespace tpx
