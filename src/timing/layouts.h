// Decimal digit strings and the fixed text layouts of counts, seconds, tick
// rates, elapsed times and clock moments. Everything is written into fixed
// buffers: the shared scratch of LayoutState or a buffer of the caller.
// Results in the scratch are only valid until the next conversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "clock/calendar.h"
#include "timing/wide_arithmetic.h"

namespace tpx {

inline constexpr std::size_t DIGIT_PLACES = 20;
inline constexpr std::size_t FORMATTED_NUMBER_WIDTH = 26;

// Digit values 0..9 (not characters), most significant first. A conversion of
// N digits fills the last N places, so the last 10 places of a 20-digit
// expansion read as a 10-digit number.
using DecimalDigits = std::array<std::uint8_t, DIGIT_PLACES>;
// 26 characters and a terminating zero. Each layout also puts a zero right
// after its own width, so every result is a C string.
using FormattedNumber = std::array<char, FORMATTED_NUMBER_WIDTH + 1>;

struct NumberScratch {
    DecimalDigits digits{};
    FormattedNumber text{};
};

// Taken from the DOS country information at start-up.
struct CountrySeparators {
    char thousands = ',';
    char decimal = '.';
    char time = ':';
};

// countryInfo: the first 32 bytes of the DOS country information
// (thousands separator at byte 7, decimal at byte 9, time at byte 13).
CountrySeparators countrySeparatorsFrom(const std::uint8_t* countryInfo) noexcept;

// The real-time-clock second at which the current run began.
struct RunStart {
    JulianDayNumber dayNumber = 0;
    std::uint32_t hour = 0;    // 0..23
    std::uint32_t minute = 0;  // 0..59
    std::uint32_t second = 0;  // 0..59
};

// Layout widths and the positions callers show suffixes from.
inline constexpr std::size_t G10_WIDTH = 13;
inline constexpr std::size_t G20_WIDTH = 26;
inline constexpr std::size_t T4_WIDTH = 26;
inline constexpr std::size_t S10_WIDTH = 26;
inline constexpr std::size_t F14_WIDTH = 16;
inline constexpr std::size_t G10_HOURS_FROM = 6;     // up to six digits and one separator
inline constexpr std::size_t G10_TWO_DIGITS_FROM = 11;
inline constexpr std::size_t T4_SHOWN_FROM = 7;      // 11 integer digits and 4 decimals
inline constexpr std::size_t T4_DECIMAL_AT = 21;
inline constexpr std::size_t S10_WHOLE_FROM = 2;     // the whole value, 24 characters
inline constexpr std::size_t S10_DECIMAL_AT = 15;    // decimal separator and 10 decimals
inline constexpr std::size_t S10_FRACTION_FROM = 16; // the bare fraction digits

inline constexpr std::size_t MAX_DECIMALS = 10;
inline constexpr std::size_t MOMENT_DATE_LENGTH = 11;  // "DD MON YYYY"
inline constexpr std::size_t MOMENT_TIME_POINT_AT = 8;
inline constexpr std::size_t MOMENT_TIME_MAX_LENGTH = MOMENT_TIME_POINT_AT + 1 + MAX_DECIMALS;

// Texts that carry a country separator at fixed places; it is written into
// them once at start-up (applyCountrySeparators).
struct TimeTemplates {
    char momentTime[MOMENT_TIME_MAX_LENGTH + 1] = "00:00:00.0000000000";  // the point stays a full stop
    char fraction[MAX_DECIMALS + 2] = ".0000000000";  // decimal separator, then the digits
    // The short time (formatShortTime): the time separator at 2 and 5, the
    // decimal separator at 8.
    char shortTime[14] = "00 00 00 0000";
};

// One per program: the conversion scratch, the country separators and the
// run's start moment and precision, shared by every screen that shows times.
struct LayoutState {
    NumberScratch scratch{};
    CountrySeparators separators{};
    TimeTemplates templates{};
    RunStart runStart{};
    // Fraction digits shown in running displays: 2 at the Low rate, 4 at the
    // Medium rate, 10 otherwise. Values above 10 are treated as 10.
    std::uint16_t displayDecimals = 10;
};

// Stores the separators and writes them into the time templates.
void applyCountrySeparators(LayoutState& state, const CountrySeparators& separators) noexcept;

// value modulo 10^places into the last places (at most 10); the last 10 places
// are cleared first.
void valueToDigits(NumberScratch& scratch, std::uint32_t value, unsigned places) noexcept;
// value modulo 10^places into the last places (at most 20); all 20 are cleared.
void countToDigits(NumberScratch& scratch, std::uint64_t value, unsigned places) noexcept;
// The last 10 places as a number (wraps modulo 2^32 above 4,294,967,295).
std::uint32_t digitsToValue(const NumberScratch& scratch) noexcept;

// Number layouts from the digits in state.scratch into state.scratch.text;
// each returns state.scratch.text.data().
// G10: 13 characters from the last 10 places, thousands separators at 1, 5, 9.
const char* formatGrouped10(LayoutState& state) noexcept;
// G20: 26 characters from all 20 places, thousands separators every 4th.
const char* formatGrouped20(LayoutState& state) noexcept;
// T4: 16 integer digits and 4 decimals (decimal separator at 21); the blanking
// of leading zeros stops at the decimal separator.
const char* formatTicksPerSecond(LayoutState& state) noexcept;
// S10: 10 whole digits from position 2 and 10 decimals (separator at 15).
const char* formatSeconds(LayoutState& state) noexcept;
// F14: "0", the decimal separator and the 14 last digits (16 characters).
const char* formatFineFraction(LayoutState& state) noexcept;

// The value modulo 100 as two characters with a leading zero (no terminator).
void formatTwoDigits(std::uint32_t value, char out[2]) noexcept;

struct ElapsedParts {
    std::uint32_t hours = 0;
    std::uint32_t minutes = 0;  // 0..59
    std::uint32_t seconds = 0;  // 0..59
    std::array<std::uint8_t, 10> fractionDigits{};  // digit values, tenths first
};

ElapsedParts splitElapsed(ChronoCount count) noexcept;

// The fields of an elapsed time as the timer screens show them, each a
// C string that the caller places on screen.
struct ElapsedText {
    char hours[8];     // G10 positions 6-12 ("234,567"), or six blanks and "0"
    char minutes[3];
    char seconds[3];
    char fraction[MAX_DECIMALS + 2];  // decimal separator and displayDecimals digits, cut off
};

// Leaves state.scratch untouched.
void formatElapsed(const LayoutState& state, ChronoCount count, ElapsedText& out) noexcept;

// Two digits of hours (the last two of the grouped hours: "00", " 5", "34"
// of 1,234), minutes, seconds and 2 or 4 decimals, with the country's
// separators: "00:01:02.50" (11 characters) or "00:01:02.5000" (13), then a
// zero. The lap timer's box and the game timer's quarter totals.
void formatShortTime(const LayoutState& state, ChronoCount count, int decimals, char out[14]) noexcept;

// The date and clock time that lie count after state.runStart.
struct MomentText {
    char date[MOMENT_DATE_LENGTH + 1];  // "01 JAN 2000"
    // hh:mm:ss with the country time separator, ".", displayDecimals digits;
    // the bytes after the text are zero.
    char time[MOMENT_TIME_MAX_LENGTH + 1];
};

void formatMoment(const LayoutState& state, ChronoCount count, MomentText& out) noexcept;

}  // namespace tpx
