// Calendar arithmetic: checked against a day-by-day count of the Gregorian
// calendar kept here, independent of the closed formulas in the code.
#include "clock/calendar.h"
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tpx {
namespace {

// Views a table string as characters so that it compares with a literal. Nothing is copied, so the
// array behind s must outlive the view.
std::string_view text(const std::uint8_t* s) {
    return {reinterpret_cast<const char*>(s), textLength(s)};
}

bool gregorianLeap(std::uint32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m counts from 1 and must be 1 to 12, since LENGTHS is read at m - 1 without a check. February is
// the one month that needs the year.
std::uint32_t monthLength(std::uint32_t m, std::uint32_t y) {
    static constexpr std::uint32_t LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && gregorianLeap(y) ? 29 : LENGTHS[m - 1];
}

// Zeroes the other fields, so a derived value that was not written shows up as 0 rather than as an
// indeterminate value.
DateRecord dateOf(std::uint32_t day, std::uint32_t month, std::uint32_t year) {
    DateRecord r{};
    r.day = day;
    r.month = month;
    r.year = year;
    return r;
}

// Walks every supported day from 1 January 1600 (a Saturday, 2,305,448),
// keeping its own count of day of year, day of century and weekday.
TEST(Calendar, EverySupportedDayAgreesWithAnIndependentCount) {
    std::uint32_t n = 2305448;
    // Weekdays run from Monday as 0 to Sunday as 6, so the Saturday on which the walk starts is 5.
    std::uint32_t weekday = 5;
    std::uint32_t dayOfYear = 0;
    std::uint32_t dayOfCentury = 0;
    std::uint32_t days = 0;
    std::uint32_t failures = 0;
    for (std::uint32_t y = 1600; y <= 3267; ++y) {
        dayOfYear = 0;
        // The day of the century restarts on 1 January of a year divisible by 100: 1 January 2000
        // is day 1 and 31 December 2099 is day 36525.
        if (y % 100 == 0) dayOfCentury = 0;
        for (std::uint32_t m = 1; m <= 12; ++m) {
            // The day number, the total and the weekday advance together in the loop header, after
            // the body has used them. The two ordinal counts go up at the top of the body instead,
            // because they start at 0 and count from 1.
            for (std::uint32_t d = 1; d <= monthLength(m, y); ++d, ++n, ++days, weekday = (weekday + 1) % 7) {
                ++dayOfYear;
                ++dayOfCentury;
                DateRecord r = dateOf(d, m, y);
                completeDateRecord(r);
                // The way back starts from a fresh record holding nothing but the day number, so
                // the date it yields cannot be left over from r.
                DateRecord back{};
                back.dayNumber = n;
                dayNumberToDate(back);
                const bool ok = r.dayNumber == n && r.weekday == weekday && r.dayOfYear == dayOfYear &&
                                r.dayOfCentury == dayOfCentury &&
                                r.leapYear == (gregorianLeap(y) ? 0xFFFFFFFFu : 0u) && back.day == d &&
                                back.month == m && back.year == y;
                // The && raises failures only for a bad day, and every bad day is counted while
                // just the first five are printed. A systematic error could otherwise print
                // hundreds of thousands of lines.
                if (!ok && ++failures <= 5) {
                    ADD_FAILURE() << d << "." << m << "." << y << ": dayNumber " << r.dayNumber << " (want " << n
                                  << "), weekday " << r.weekday << " (want " << weekday << "), dayOfYear "
                                  << r.dayOfYear << " (want " << dayOfYear << "), dayOfCentury " << r.dayOfCentury
                                  << " (want " << dayOfCentury << "), leap " << r.leapYear << ", back "
                                  << back.day << "." << back.month << "." << back.year;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0u);
    EXPECT_EQ(days, 609225u);
    // The loop leaves n one past the last day. Both ends count as days, so 609225 days span a
    // difference of 609224: 2305448 + 609224 = 2914672, which is 31 December 3267.
    EXPECT_EQ(n - 1, LAST_DAY_NUMBER);
    EXPECT_EQ(LAST_DAY_NUMBER - FIRST_DAY_NUMBER, 609224u);
}

// Every day 1..31 of every month of every supported year: valid exactly when
// the month has that many days.
TEST(Calendar, ValidityMatchesMonthLengthsEverywhere) {
    std::uint32_t failures = 0;
    for (std::uint32_t y = FIRST_YEAR; y <= LAST_YEAR; ++y)
        for (std::uint32_t m = 1; m <= 12; ++m)
            for (std::uint32_t d = 1; d <= 31; ++d)
                if (isValidDate(d, m, y) != (d <= monthLength(m, y)) && ++failures <= 5)
                    ADD_FAILURE() << d << "." << m << "." << y;
    EXPECT_EQ(failures, 0u);
}

// dateToDayNumber does not refuse a day beyond the end of the month but counts on: 31 February
// 2001 is three days past the 28th and comes back as 3 March. Code that must reject such a date
// has to ask isValidDate itself.
TEST(Calendar, InvalidDatesRollIntoTheNextMonth) {
    struct Case {
        std::uint32_t d, m, y;
        bool valid;
        std::uint32_t backDay, backMonth, backYear;
    };
    for (const Case& c : {Case{29, 2, 1900, false, 1, 3, 1900}, Case{31, 2, 2001, false, 3, 3, 2001},
                          Case{31, 4, 2023, false, 1, 5, 2023}, Case{29, 2, 2000, true, 29, 2, 2000},
                          Case{29, 2, 1600, true, 29, 2, 1600}, Case{29, 2, 2100, false, 1, 3, 2100}}) {
        SCOPED_TRACE(std::to_string(c.d) + "." + std::to_string(c.m) + "." + std::to_string(c.y));
        EXPECT_EQ(isValidDate(c.d, c.m, c.y), c.valid);
        DateRecord r = dateOf(c.d, c.m, c.y);
        dateToDayNumber(r);
        dayNumberToDate(r);
        EXPECT_EQ(r.day, c.backDay);
        EXPECT_EQ(r.month, c.backMonth);
        EXPECT_EQ(r.year, c.backYear);
    }
}

// The cycle figures follow from the Julian period year, which is the year plus 4713. For 1600 that
// is 6313 = 225 * 28 + 13, so year 13 of solar cycle 226; 19 and 15 give the lunar and indiction
// figures likewise. An exact multiple is the last year of its cycle, not year 0 of the next: 3267
// gives 7980 = 285 * 28, hence year 28 of cycle 285.
TEST(Calendar, KnownDatesCompleteWithAllDerivedValues) {
    struct Case {
        std::uint32_t d, m, y;
        std::uint32_t dayNumber;
        const char* weekdayName;
        const char* monthName;
        std::uint32_t julianPeriodYear;
        std::uint32_t solar, solarCycle, lunar, lunarCycle, indiction, indictionCycle;
        std::uint32_t dayOfYear, dayOfCentury;
        bool leap;
    };
    const Case cases[] = {
        {1, 1, 1600, 2305448, "SATURDAY ", "JAN", 6313, 13, 226, 5, 333, 13, 421, 1, 1, true},
        {31, 12, 3267, 2914672, "SATURDAY ", "DEC", 7980, 28, 285, 19, 420, 15, 532, 365, 24837, false},
        {1, 1, 2000, 2451545, "SATURDAY ", "JAN", 6713, 21, 240, 6, 354, 8, 448, 1, 1, true},
        {4, 7, 1776, 2369916, "THURSDAY ", "JUL", 6489, 21, 232, 10, 342, 9, 433, 186, 27944, true},
        {25, 12, 2024, 2460670, "WEDNESDAY", "DEC", 6737, 17, 241, 11, 355, 2, 450, 360, 9126, true},
        {29, 2, 2000, 2451604, "TUESDAY  ", "FEB", 6713, 21, 240, 6, 354, 8, 448, 60, 60, true},
        {31, 12, 2099, 2488069, "THURSDAY ", "DEC", 6812, 8, 244, 10, 359, 2, 455, 365, 36525, false},
        {1, 1, 1900, 2415021, "MONDAY   ", "JAN", 6613, 5, 237, 1, 349, 13, 441, 1, 1, false},
        {1, 1, 2100, 2488070, "FRIDAY   ", "JAN", 6813, 9, 244, 11, 359, 3, 455, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d) + "." + std::to_string(c.m) + "." + std::to_string(c.y));
        DateRecord r = dateOf(c.d, c.m, c.y);
        completeDateRecord(r);
        EXPECT_EQ(r.dayNumber, c.dayNumber);
        // Names are compared with their padding to nine characters. The weekday indexes its table
        // directly, while the month counts from 1 and needs the - 1 below.
        EXPECT_EQ(text(WEEKDAY_NAMES[r.weekday]), c.weekdayName);
        EXPECT_EQ(text(MONTH_ABBREVIATIONS[r.month - 1]), c.monthName);
        EXPECT_EQ(r.julianPeriodYear, c.julianPeriodYear);
        EXPECT_EQ(r.solarYear, c.solar);
        EXPECT_EQ(cycleNumber(r.julianPeriodYear, 28), c.solarCycle);
        EXPECT_EQ(r.lunarYear, c.lunar);
        EXPECT_EQ(cycleNumber(r.julianPeriodYear, 19), c.lunarCycle);
        EXPECT_EQ(r.indictionYear, c.indiction);
        EXPECT_EQ(cycleNumber(r.julianPeriodYear, 15), c.indictionCycle);
        EXPECT_EQ(r.dayOfYear, c.dayOfYear);
        EXPECT_EQ(r.dayOfCentury, c.dayOfCentury);
        EXPECT_EQ(r.leapYear, c.leap ? 0xFFFFFFFFu : 0u);
        EXPECT_EQ(r.day, c.d);
        EXPECT_EQ(r.month, c.m);
        EXPECT_EQ(r.year, c.y);
    }
}

TEST(Calendar, SundayIsTheLastWeekdayName) {
    DateRecord r = dateOf(2, 1, 2000);
    completeDateRecord(r);
    EXPECT_EQ(r.weekday, 6u);
    EXPECT_EQ(text(WEEKDAY_NAMES[6]), "SUNDAY   ");
}

// Each operation writes only its own fields: screens keep derived values of
// a record while other steps run on it.
TEST(Calendar, OperationsWriteOnlyTheirOwnFields) {
    using Field = std::uint32_t DateRecord::*;
    // A field missing from this list is neither filled nor checked, so a field added to DateRecord
    // has to be added here too.
    const Field ALL[] = {&DateRecord::dayNumber, &DateRecord::julianPeriodYear, &DateRecord::lunarYear,
                         &DateRecord::solarYear, &DateRecord::indictionYear,    &DateRecord::dayOfCentury,
                         &DateRecord::dayOfYear, &DateRecord::weekday,          &DateRecord::day,
                         &DateRecord::month,     &DateRecord::year,             &DateRecord::leapYear};
    struct Case {
        const char* name;
        void (*op)(DateRecord&);
        std::initializer_list<Field> writes;
    };
    const Case cases[] = {
        {"dateToDayNumber", dateToDayNumber, {&DateRecord::dayNumber}},
        {"dayNumberToDate", dayNumberToDate, {&DateRecord::day, &DateRecord::month, &DateRecord::year}},
        {"computeCycles",
         computeCycles,
         {&DateRecord::julianPeriodYear, &DateRecord::lunarYear, &DateRecord::solarYear, &DateRecord::indictionYear}},
        {"computeWeekday", computeWeekday, {&DateRecord::weekday}},
        {"computeDayOfYear", computeDayOfYear, {&DateRecord::dayOfYear}},
        {"computeDayOfCentury", computeDayOfCentury, {&DateRecord::dayOfCentury}},
        {"computeLeapFlag", computeLeapFlag, {&DateRecord::leapYear}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DateRecord r;
        // The filler is a value that no operation would plausibly write, so a stray write, even of
        // 0, shows up.
        for (Field f : ALL) r.*f = 0xA5A5A5A5u;
        // 25 December 2024, consistent in the input fields of every operation.
        r.dayNumber = 2460670;
        r.day = 25;
        r.month = 12;
        r.year = 2024;
        // The copy is taken after the inputs are set, so the check also catches an operation that
        // alters an input it should only read.
        const DateRecord before = r;
        c.op(r);
        for (std::size_t i = 0; i < std::size(ALL); ++i) {
            bool written = false;
            for (Field w : c.writes) written = written || w == ALL[i];
            if (!written) {
                EXPECT_EQ(r.*ALL[i], before.*ALL[i]) << "field " << i << " changed";
            }
        }
    }
    // Day and month are not inputs of the day of century: garbage there must
    // not matter.
    DateRecord dc;
    for (Field f : ALL) dc.*f = 0xA5A5A5A5u;
    dc.dayNumber = 2460670;
    dc.year = 2024;
    computeDayOfCentury(dc);
    // 1 January 2000 is day number 2451545, and 2460670 - 2451545 + 1 = 9126.
    EXPECT_EQ(dc.dayOfCentury, 9126u);
    EXPECT_EQ(dc.day, 0xA5A5A5A5u);
    EXPECT_EQ(dc.month, 0xA5A5A5A5u);
}

}  // namespace
}  // namespace tpx
