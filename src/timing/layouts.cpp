/*
 * Turns counts and plain numbers into fixed-width text. For plain numbers, valueToDigits or
 * countToDigits first puts decimal digits into the scratch, then a format function has layOut
 * place them as a LayoutShape prescribes, so the conversion must come first. Elapsed times and
 * moments instead split a count into whole seconds and a fraction and write into the caller's
 * buffer, starting from templates that applyCountrySeparators prepares. Grouped hours in those
 * texts use a local scratch, so digits waiting in the shared one survive.
 */
#include "timing/layouts.h"

namespace tpx {

namespace {

// Lies beyond the widest layout (26), so it cannot clash with a real position.
constexpr std::uint8_t NO_POSITION = 0xFF;

// Where a layout puts its digits and separators.
struct LayoutShape {
    std::uint8_t width;
    std::uint8_t digitCount;  // taken from the last digitCount places
    std::uint8_t digitPositions[DIGIT_PLACES];
    std::uint8_t separatorCount;
    std::uint8_t separatorPositions[6];
    std::uint8_t decimalAt;  // NO_POSITION: none
    // A separator written early is not a '0' and so stops the blanking; one written late replaces
    // whatever the blanking left in its slot.
    bool decimalBeforeBlanking;
    // Leading-zero blanking never reaches this position (0: no blanking).
    std::uint8_t blankingLimit;
};

// 1234567 becomes four blanks and "1,234,567". The limit equals the width, so zero comes out as
// thirteen blanks and a caller that wants "0" must write it.
constexpr LayoutShape G10{13, 10, {0, 2, 3, 4, 6, 7, 8, 10, 11, 12}, 3, {1, 5, 9}, NO_POSITION, false, 13};

constexpr LayoutShape G20{26,
                          20,
                          {0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16, 17, 19, 20, 21, 23, 24, 25},
                          6,
                          {2, 6, 10, 14, 18, 22},
                          NO_POSITION,
                          false,
                          26};

// Blanking stops at the decimal separator, so a rate below one keeps its
// fraction digits.
constexpr LayoutShape T4{26,
                         20,
                         {0, 2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 15, 16, 18, 19, 20, 22, 23, 24, 25},
                         5,
                         {1, 5, 9, 13, 17},
                         21,
                         false,
                         21};

// The separator is written before blanking, which therefore ends at it.
constexpr LayoutShape S10{26,
                          20,
                          {2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
                          3,
                          {3, 7, 11},
                          15,
                          true,
                          26};

// Position 0 keeps its "0": a value below one second always reads 0.xxx.
constexpr LayoutShape F14{16, 14, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 0, {}, 1, false, 0};

// The returned pointer leads into scratch, so scratch must outlive its use and the next layout
// overwrites the text.
const char* layOut(NumberScratch& scratch, const CountrySeparators& separators, const LayoutShape& shape) noexcept {
    char* text = scratch.text.data();
    // Separator slots start as '0' too, so the run of leading zeros passes through them during
    // blanking instead of stopping at the first slot.
    for (std::size_t i = 0; i < shape.width; ++i) text[i] = '0';
    // Skips the unused high places: with 10 digits the copy starts at place 10 of 20.
    const std::size_t firstPlace = DIGIT_PLACES - shape.digitCount;
    for (std::size_t i = 0; i < shape.digitCount; ++i)
        text[shape.digitPositions[i]] = static_cast<char>('0' + scratch.digits[firstPlace + i]);
    if (shape.decimalAt != NO_POSITION && shape.decimalBeforeBlanking) text[shape.decimalAt] = separators.decimal;
    for (std::size_t i = 0; i < shape.blankingLimit && text[i] == '0'; ++i) text[i] = ' ';
    // A separator slot still blank has no significant digit to its left.
    for (std::size_t i = 0; i < shape.separatorCount; ++i) {
        char& slot = text[shape.separatorPositions[i]];
        if (slot != ' ') slot = separators.thousands;
    }
    // Comes after the blanking so that the separator shows even where the run of zeros went past
    // its slot.
    if (shape.decimalAt != NO_POSITION && !shape.decimalBeforeBlanking) text[shape.decimalAt] = separators.decimal;
    text[shape.width] = '\0';
    return text;
}

// The cap keeps the callers' loops inside the ten fraction digits and their text buffers.
constexpr std::uint16_t shownDecimals(std::uint16_t displayDecimals) noexcept {
    return displayDecimals > MAX_DECIMALS ? static_cast<std::uint16_t>(MAX_DECIMALS) : displayDecimals;
}

// Whole seconds and fraction of a count; the whole seconds fit 32 bits.
struct SecondsAndFraction {
    std::uint32_t seconds;
    std::uint64_t fraction;
};

constexpr SecondsAndFraction splitSeconds(ChronoCount count) noexcept {
    return SecondsAndFraction{static_cast<std::uint32_t>(count / UNITS_PER_SECOND), count % UNITS_PER_SECOND};
}

// Peels digits off the right end, so leading zeros are kept: 50 gives eight zeros, then 5 and 0.
void fractionDigitsOf(std::uint64_t fraction, std::array<std::uint8_t, 10>& digits) noexcept {
    for (std::size_t i = digits.size(); i-- > 0;) {
        digits[i] = static_cast<std::uint8_t>(fraction % 10);
        fraction /= 10;
    }
}

}  // namespace

// Reads as far as byte 13, so countryInfo must point to at least 14 bytes.
CountrySeparators countrySeparatorsFrom(const std::uint8_t* countryInfo) noexcept {
    return CountrySeparators{static_cast<char>(countryInfo[7]), static_cast<char>(countryInfo[9]),
                             static_cast<char>(countryInfo[13])};
}

// The separators are kept twice: layOut reads state.separators, while the time texts copy the
// templates. Both must change together or grouped numbers and times would disagree.
void applyCountrySeparators(LayoutState& state, const CountrySeparators& separators) noexcept {
    state.separators = separators;
    state.templates.momentTime[2] = separators.time;
    state.templates.momentTime[5] = separators.time;
    state.templates.fraction[0] = separators.decimal;
    state.templates.shortTime[2] = state.templates.shortTime[5] = separators.time;
    state.templates.shortTime[8] = separators.decimal;
}

// The first ten places keep what an earlier conversion left, and layouts of more than ten digits
// would show it; use countToDigits for those. Digits beyond places are dropped: 1234567 with 6
// places leaves 234567.
void valueToDigits(NumberScratch& scratch, std::uint32_t value, unsigned places) noexcept {
    if (places > 10) places = 10;
    for (std::size_t i = DIGIT_PLACES - 10; i < DIGIT_PLACES; ++i) scratch.digits[i] = 0;
    for (std::size_t i = 0; i < places; ++i) {
        scratch.digits[DIGIT_PLACES - 1 - i] = static_cast<std::uint8_t>(value % 10);
        value /= 10;
    }
}

// Twenty places hold any 64-bit value, so nothing is cut off unless places is smaller.
void countToDigits(NumberScratch& scratch, std::uint64_t value, unsigned places) noexcept {
    if (places > DIGIT_PLACES) places = DIGIT_PLACES;
    scratch.digits.fill(0);
    for (std::size_t i = 0; i < places; ++i) {
        scratch.digits[DIGIT_PLACES - 1 - i] = static_cast<std::uint8_t>(value % 10);
        value /= 10;
    }
}

// Reads the ten places valueToDigits fills, so a value stored there with 10 places comes back
// unchanged.
std::uint32_t digitsToValue(const NumberScratch& scratch) noexcept {
    std::uint32_t value = 0;
    for (std::size_t i = DIGIT_PLACES - 10; i < DIGIT_PLACES; ++i) value = value * 10 + scratch.digits[i];
    return value;
}

// These five lay out whatever digits the last conversion left and share one text buffer, so use or
// copy a result before asking for the next.
const char* formatGrouped10(LayoutState& state) noexcept { return layOut(state.scratch, state.separators, G10); }
const char* formatGrouped20(LayoutState& state) noexcept { return layOut(state.scratch, state.separators, G20); }
const char* formatTicksPerSecond(LayoutState& state) noexcept { return layOut(state.scratch, state.separators, T4); }
const char* formatSeconds(LayoutState& state) noexcept { return layOut(state.scratch, state.separators, S10); }
const char* formatFineFraction(LayoutState& state) noexcept { return layOut(state.scratch, state.separators, F14); }

// The hundreds and above fall away: 2005 gives "05".
void formatTwoDigits(std::uint32_t value, char out[2]) noexcept {
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
}

// Hours are not reduced to days: 3725 seconds give 1 hour, 2 minutes and 5 seconds, and 90000
// seconds give 25 hours.
ElapsedParts splitElapsed(ChronoCount count) noexcept {
    const SecondsAndFraction split = splitSeconds(count);
    ElapsedParts parts;
    parts.seconds = split.seconds % 60;
    parts.minutes = split.seconds / 60 % 60;
    parts.hours = split.seconds / 3600;
    fractionDigitsOf(split.fraction, parts.fractionDigits);
    return parts;
}

void formatElapsed(const LayoutState& state, ChronoCount count, ElapsedText& out) noexcept {
    const ElapsedParts parts = splitElapsed(count);

    // Six digits only: the hours field has room for 999,999.
    NumberScratch scratch;
    valueToDigits(scratch, parts.hours, 6);
    const char* grouped = layOut(scratch, state.separators, G10);
    // Takes the last seven characters of the layout: 1234 hours give two blanks and "1,234".
    for (std::size_t i = 0; i < 7; ++i) out.hours[i] = grouped[G10_HOURS_FROM + i];
    // G10 blanks a zero completely, so the last digit is put back.
    if (parts.hours == 0) out.hours[6] = '0';
    out.hours[7] = '\0';

    formatTwoDigits(parts.minutes, out.minutes);
    out.minutes[2] = '\0';
    formatTwoDigits(parts.seconds, out.seconds);
    out.seconds[2] = '\0';

    const std::size_t decimals = shownDecimals(state.displayDecimals);
    // The template supplies the decimal separator at index 0; the digits then overwrite its zeros,
    // and the terminator cuts off the rest. Two decimals end the text at index 3.
    for (std::size_t i = 0; i < sizeof out.fraction; ++i) out.fraction[i] = state.templates.fraction[i];
    for (std::size_t i = 0; i < decimals; ++i) out.fraction[1 + i] = static_cast<char>('0' + parts.fractionDigits[i]);
    out.fraction[1 + decimals] = '\0';
}

void formatShortTime(const LayoutState& state, ChronoCount count, int decimals, char out[14]) noexcept {
    for (std::size_t i = 0; i < sizeof state.templates.shortTime; ++i) out[i] = state.templates.shortTime[i];
    const ElapsedParts parts = splitElapsed(count);
    // For zero hours the template's "00" stays, as G10 would give two blanks here.
    if (parts.hours != 0) {
        NumberScratch scratch;
        valueToDigits(scratch, parts.hours, 6);
        const char* grouped = layOut(scratch, state.separators, G10);
        out[0] = grouped[G10_WIDTH - 2];
        out[1] = grouped[G10_WIDTH - 1];
    }
    formatTwoDigits(parts.minutes, out + 3);
    formatTwoDigits(parts.seconds, out + 6);
    // Any request other than 4 gives two decimals, so the text always fits in 14 bytes with its
    // zero.
    const int shown = decimals == 4 ? 4 : 2;
    for (int i = 0; i < shown; ++i) out[9 + i] = static_cast<char>('0' + parts.fractionDigits[static_cast<std::size_t>(i)]);
    out[9 + shown] = '\0';
}

// Adds the count to the run's start field by field, carrying upwards. Start 23:59:50 plus 15
// seconds: 65 seconds become 5 and carry 1, 60 minutes become 0 and carry 1, and 24 hours become
// hour 0 of the next day.
void formatMoment(const LayoutState& state, ChronoCount count, MomentText& out) noexcept {
    const SecondsAndFraction split = splitSeconds(count);
    const RunStart& start = state.runStart;

    std::uint32_t carried = split.seconds / 60;
    std::uint32_t second = split.seconds % 60 + start.second;
    // One subtraction is enough because both addends are below 60; this relies on the ranges given
    // for RunStart. The minutes below work the same way.
    if (second >= 60) {
        second -= 60;
        ++carried;
    }
    std::uint32_t minute = carried % 60 + start.minute;
    carried /= 60;
    if (minute >= 60) {
        minute -= 60;
        ++carried;
    }
    const std::uint32_t hours = carried + start.hour;
    const std::uint32_t hour = hours % 24;

    DateRecord date{};
    // Only the day number is set here; dayNumberToDate derives day, month and year from it.
    date.dayNumber = start.dayNumber + hours / 24;
    dayNumberToDate(date);

    formatTwoDigits(date.day, &out.date[0]);
    out.date[2] = ' ';
    static constexpr std::uint8_t NO_MONTH[3] = {'?', '?', '?'};
    // The range check keeps the index inside the month table.
    const std::uint8_t* month = date.month >= 1 && date.month <= 12 ? MONTH_ABBREVIATIONS[date.month - 1] : NO_MONTH;
    for (std::size_t i = 0; i < 3; ++i) out.date[3 + i] = static_cast<char>(month[i]);
    out.date[6] = ' ';
    // The year goes out in two halves, 2000 as "20" and "00".
    formatTwoDigits(date.year / 100, &out.date[7]);
    formatTwoDigits(date.year, &out.date[9]);
    out.date[MOMENT_DATE_LENGTH] = '\0';

    for (std::size_t i = 0; i < sizeof out.time; ++i) out.time[i] = state.templates.momentTime[i];
    formatTwoDigits(hour, &out.time[0]);
    formatTwoDigits(minute, &out.time[3]);
    formatTwoDigits(second, &out.time[6]);
    std::array<std::uint8_t, 10> fraction;
    fractionDigitsOf(split.fraction, fraction);
    const std::size_t decimals = shownDecimals(state.displayDecimals);
    for (std::size_t i = 0; i < decimals; ++i)
        out.time[MOMENT_TIME_POINT_AT + 1 + i] = static_cast<char>('0' + fraction[i]);
    // Clears the template's unused zeros up to the end of the buffer. With two decimals the text
    // ends at index 11.
    for (std::size_t i = MOMENT_TIME_POINT_AT + 1 + decimals; i < sizeof out.time; ++i) out.time[i] = '\0';
}

}  // namespace tpx
