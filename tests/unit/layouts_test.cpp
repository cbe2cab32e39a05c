/*
 * Checks how the timer turns counts into text: wrapping 64-bit counts in units of 10^-10 second,
 * 128-bit multiplication and division, and fixed-width layouts. A plain number takes two steps: it
 * is spread into decimal digits in a scratch area, then a format function turns those digits into
 * text in the same area, which the next format call overwrites. Elapsed times and moments take the
 * count directly and write to a buffer of the caller. The global allocation functions are replaced
 * and count calls while a flag is set, so that one test can watch formatting for heap use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "clock/calendar.h"
#include "timing/layouts.h"
#include "timing/wide_arithmetic.h"

// Counts heap allocations while countAllocations is set, so a test can show
// that formatting never allocates.
namespace {
// Atomic because any thread of the program may allocate, and constant-initialized, so operator new
// can use both even before main.
std::atomic<bool> countAllocations{false};
std::atomic<int> allocationCount{0};
}  // namespace

// Replaces operator new for the whole program, not just for this file. malloc(0) may return null,
// which would look like exhausted memory, so a request for 0 bytes asks for 1.
void* operator new(std::size_t size) {
    if (countAllocations.load(std::memory_order_relaxed)) allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Goes through the scalar form, so an array allocation is counted once.
void* operator new[](std::size_t size) { return ::operator new(size); }
// What the replaced new allocates with malloc is released with free (the
// compiler cannot see that new is replaced, so it would warn of a mismatch).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace tpx {
namespace {

constexpr JulianDayNumber DAY_31_DEC_1999 = 2451544;

// The scratch holds digit values 0 to 9, most significant first, so each needs '0' added to be
// readable; from skips leading places.
std::string digitsOf(const NumberScratch& s, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < DIGIT_PLACES; ++i) out += static_cast<char>('0' + s.digits[i]);
    return out;
}

// Counts are unsigned and wrap modulo 2^64: 3 - 10 is 2^64 - 7, which is MAX_CHRONO_COUNT - 6. The
// borrow flag is what tells such a result from a genuinely large difference.
TEST(CountArithmetic, AddWrapsAndSubtractReportsBorrow) {
    EXPECT_EQ(addCount(1, MAX_CHRONO_COUNT), 0u);
    EXPECT_EQ(addCount(MAX_CHRONO_COUNT, MAX_CHRONO_COUNT), MAX_CHRONO_COUNT - 1);
    EXPECT_EQ(addCount(312'500'000, 5'000'000'000), 5'312'500'000u);

    struct Case {
        ChronoCount a, b, value;
        bool borrow;
    };
    const Case cases[] = {
        {10, 3, 7, false},
        {5, 5, 0, false},
        {3, 10, MAX_CHRONO_COUNT - 6, true},
        {0, MAX_CHRONO_COUNT, 1, true},
        {MAX_CHRONO_COUNT, 0, MAX_CHRONO_COUNT, false},
    };
    for (const Case& c : cases) {
        const CountDifference d = subtractCount(c.a, c.b);
        EXPECT_EQ(d.value, c.value) << c.a << " - " << c.b;
        EXPECT_EQ(d.borrow, c.borrow) << c.a << " - " << c.b;
    }
}

// A WideValue lists its low half first. The largest product, (2^64 - 1)^2 = 2^128 - 2^65 + 1,
// therefore has low half 1 and high half 2^64 - 2.
TEST(WideArithmetic, MultiplyThenDivideAs128Bits) {
    struct Case {
        std::uint64_t multiplier, multiplicand;
        WideValue product;
        std::uint64_t divisor, quotient, remainder;
    };
    const Case cases[] = {
        // A 24-hour Low calibration: ticks per second and seconds per tick.
        {2'764'800, 10'000, {27'648'000'000, 0}, 86'400, 320'000, 0},
        {100'000'000'000'000, 1, {100'000'000'000'000, 0}, 320'000, 312'500'000, 0},
        // Medium seconds per tick is truncated from 0.000244140625 s.
        {100'000'000'000'000, 1, {100'000'000'000'000, 0}, 40'960'000, 2'441'406, 10'240'000},
        // A full 128-bit product divided back by one factor.
        {MAX_CHRONO_COUNT, MAX_CHRONO_COUNT, {1, 0xFFFF'FFFF'FFFF'FFFEull}, MAX_CHRONO_COUNT, MAX_CHRONO_COUNT, 0},
        // High total seconds: loop count x 10^-14 s per pass / 10^4, truncated.
        {12'345'678'901'234'567'890ull, 10'000, {0x9B1F'10A0'6C96'AB20ull, 0x1A24}, 1'000'000'000'000'000'000ull,
         123'456, 789'012'345'678'900'000ull},
    };
    for (const Case& c : cases) {
        WideValue buffer{c.multiplier, 0xDEAD};  // a stale high half is cleared
        multiplyWide(buffer, c.multiplicand);
        EXPECT_EQ(buffer.low, c.product.low) << c.multiplier << " x " << c.multiplicand;
        EXPECT_EQ(buffer.high, c.product.high) << c.multiplier << " x " << c.multiplicand;

        // divideWide writes over its divisor, so it gets a copy. In the buffer the quotient
        // replaces the low half and the remainder the high half.
        std::uint64_t divisor = c.divisor;
        divideWide(buffer, divisor);
        EXPECT_EQ(buffer.low, c.quotient) << "/ " << c.divisor;
        EXPECT_EQ(buffer.high, c.remainder) << "/ " << c.divisor;
        EXPECT_EQ(divisor, c.remainder) << "remainder is written over the divisor";
    }
}

// The quotient fits in 64 bits because the high half, 123456789, is smaller than the divisor.
TEST(WideArithmetic, DivideUsesTheHighHalfAsPartialRemainder) {
    // (123456789 * 2^64 + 987654321) / 10^18
    WideValue buffer{987'654'321, 123'456'789};
    std::uint64_t divisor = 1'000'000'000'000'000'000ull;
    divideWide(buffer, divisor);
    EXPECT_EQ(buffer.low, 2'277'375'790u);
    EXPECT_EQ(buffer.high, 844'960'562'128'775'345u);
}

TEST(WideArithmetic, ZeroDivisorDoesNotTrap) {
    // The bit-serial division subtracts nothing each step: all quotient bits
    // become 1 and the low half is left as remainder.
    WideValue buffer{12'345, 0};
    std::uint64_t divisor = 0;
    divideWide(buffer, divisor);
    EXPECT_EQ(buffer.low, MAX_CHRONO_COUNT);
    EXPECT_EQ(buffer.high, 12'345u);

    // The 32-bit division treats zero the same way, with the low 32 bits of the dividend left as
    // remainder.
    const Quotient32 q = divide64By32(0x0000'0000'1234'5678ull, 0);
    EXPECT_EQ(q.quotient, 0xFFFF'FFFFu);
    EXPECT_EQ(q.remainder, 0x1234'5678u);
}

TEST(WideArithmetic, ThirtyTwoBitMultiplyAndDivide) {
    EXPECT_EQ(multiply32(0xFFFF'FFFFu, 0xFFFF'FFFFu), 0xFFFF'FFFE'0000'0001ull);
    EXPECT_EQ(multiply32(86'400, 60'000), 5'184'000'000ull);

    struct Case {
        std::uint64_t dividend;
        std::uint32_t divisor, quotient, remainder;
    };
    // The first two rows are the steps that split the longest count: 1,844,674,407 s is 30,744,573
    // min 27 s, and that is 512,409 h 33 min. The third has a high half one below the divisor, the
    // largest for which the quotient still fits in 32 bits.
    const Case cases[] = {
        {1'844'674'407, 60, 30'744'573, 27},
        {30'744'573, 60, 512'409, 33},
        {0xFFFF'FFFE'1234'5678ull, 0xFFFF'FFFFu, 0xFFFF'FFFFu, 0x1234'5677u},
    };
    for (const Case& c : cases) {
        const Quotient32 q = divide64By32(c.dividend, c.divisor);
        EXPECT_EQ(q.quotient, c.quotient) << c.dividend << " / " << c.divisor;
        EXPECT_EQ(q.remainder, c.remainder) << c.dividend << " / " << c.divisor;
    }
}

// The third argument is the number of low decimal places kept; the places above become 0 instead
// of holding digits of an earlier conversion. With 6 places, 1,234,567 becomes 234,567.
TEST(DecimalDigits, ConversionsDropDigitsBeyondTheirWidth) {
    NumberScratch s;
    countToDigits(s, MAX_CHRONO_COUNT, 20);
    EXPECT_EQ(digitsOf(s), "18446744073709551615");
    // Read back as the last 10 places only.
    EXPECT_EQ(digitsToValue(s), 3'709'551'615u);

    countToDigits(s, MAX_CHRONO_COUNT, 12);
    EXPECT_EQ(digitsOf(s), "00000000073709551615");

    valueToDigits(s, 1'234'567, 6);
    EXPECT_EQ(digitsOf(s, 10), "0000234567");
    EXPECT_EQ(digitsToValue(s), 234'567u);

    valueToDigits(s, 4'294'967'295u, 10);
    EXPECT_EQ(digitsToValue(s), 4'294'967'295u);
}

// googletest builds a new fixture object for each test, so separators, decimals or digits set by
// one test do not reach the next.
class LayoutTest : public ::testing::Test {
protected:
    LayoutState state;

    // Returns the formatted text from offset from on, which must not lie beyond its end. The
    // result is a copy, because the text itself sits in the scratch buffer and is lost at the next
    // format call.
    std::string layout(const char* (*format)(LayoutState&), std::uint64_t value, unsigned places,
                       std::size_t from = 0) {
        countToDigits(state.scratch, value, places);
        const char* text = format(state);
        EXPECT_EQ(text, state.scratch.text.data());
        return std::string(text + from);
    }
};

TEST_F(LayoutTest, NumberLayouts) {
    using Format = const char* (*)(LayoutState&);
    struct Case {
        const char* name;
        Format format;
        std::uint64_t value;
        unsigned places;
        std::size_t from;
        std::string expected;
    };
    // The layouts set the decimal point at different places in the same digits: T4 four from the
    // right, so 320,000 reads 32.0000; S10 ten, so 312,500,000 reads .0312500000; F14 fourteen,
    // and digits above those are lost. A zero leaves G10 blank, while T4 still shows its four
    // decimals with no 0 before the point.
    const Case cases[] = {
        {"G10 zero", formatGrouped10, 0, 10, 0, std::string(13, ' ')},
        {"G10 1000", formatGrouped10, 1000, 10, 0, "        1,000"},
        {"G10 999", formatGrouped10, 999, 10, 0, "          999"},
        {"G10 widest", formatGrouped10, 4'294'967'295u, 10, 0, "4,294,967,295"},
        {"G10 six-digit hours", formatGrouped10, 1'234'567, 6, G10_HOURS_FROM, "234,567"},
        {"G20 10^18", formatGrouped20, 1'000'000'000'000'000'000ull, 20, 0, " 1,000,000,000,000,000,000"},
        {"G20 widest", formatGrouped20, MAX_CHRONO_COUNT, 20, 0, "18,446,744,073,709,551,615"},
        {"G20 small", formatGrouped20, 18, 20, 0, std::string(24, ' ') + "18"},
        {"T4 32 Hz", formatTicksPerSecond, 320'000, 20, T4_SHOWN_FROM, std::string(12, ' ') + "32.0000"},
        {"T4 below one", formatTicksPerSecond, 500, 20, T4_SHOWN_FROM, std::string(14, ' ') + ".0500"},
        {"T4 zero", formatTicksPerSecond, 0, 20, 0, std::string(21, ' ') + ".0000"},
        {"T4 4096 Hz", formatTicksPerSecond, 40'960'123, 20, T4_SHOWN_FROM, std::string(9, ' ') + "4,096.0123"},
        {"S10 half second", formatSeconds, 5'000'000'000, 20, 0, std::string(15, ' ') + ".5000000000"},
        {"S10 Low seconds per tick", formatSeconds, 312'500'000, 12, S10_DECIMAL_AT, ".0312500000"},
        {"S10 bare fraction", formatSeconds, 312'500'000, 20, S10_FRACTION_FROM, "0312500000"},
        {"S10 widest", formatSeconds, MAX_CHRONO_COUNT, 20, S10_WHOLE_FROM, "1,844,674,407.3709551615"},
        {"S10 thousands", formatSeconds, 12'345'000'000'001, 20, S10_WHOLE_FROM,
         "        1,234.5000000001"},
        {"F14", formatFineFraction, 1'234'567'890, 20, 0, "0.00001234567890"},
        {"F14 drops the top digits", formatFineFraction, 100'000'000'000'005ull, 20, 0, "0.00000000000005"},
    };
    for (const Case& c : cases) EXPECT_EQ(layout(c.format, c.value, c.places, c.from), c.expected) << c.name;
}

// G20 fills 26 characters and G10 follows with 13 in the same buffer, so the size is wrong if a
// layout does not end its own text and the tail of the one before shows through.
TEST_F(LayoutTest, EachLayoutEndsAtItsWidth) {
    countToDigits(state.scratch, MAX_CHRONO_COUNT, 20);
    EXPECT_EQ(std::string(formatGrouped20(state)).size(), G20_WIDTH);
    EXPECT_EQ(std::string(formatGrouped10(state)).size(), G10_WIDTH);
    EXPECT_EQ(std::string(formatFineFraction(state)).size(), F14_WIDTH);
    EXPECT_EQ(std::string(formatTicksPerSecond(state)).size(), T4_WIDTH);
    EXPECT_EQ(std::string(formatSeconds(state)).size(), S10_WIDTH);
}

TEST(TwoDigits, KeepsLeadingZeroAndLastTwoDigits) {
    struct Case {
        std::uint32_t value;
        const char* expected;
    };
    for (const Case& c : {Case{0, "00"}, Case{7, "07"}, Case{59, "59"}, Case{123, "23"}}) {
        // There is no room for a terminator, hence the explicit length when the string is built.
        char out[2];
        formatTwoDigits(c.value, out);
        EXPECT_EQ(std::string(out, 2), c.expected) << c.value;
    }
}

// The fraction is the count modulo 10^10 as ten digits, and the rest is whole seconds.
// 35,995,000,000,000 is 3599.5 s, so 59 min 59 s and a first fraction digit of 5, while
// 36,000,000,000,000 is exactly an hour.
TEST(SplitElapsed, HoursMinutesSecondsAndFractionDigits) {
    struct Case {
        ChronoCount count;
        std::uint32_t hours, minutes, seconds;
        std::array<std::uint8_t, 10> fraction;
    };
    const Case cases[] = {
        {MAX_CHRONO_COUNT, 512'409, 33, 27, {3, 7, 0, 9, 5, 5, 1, 6, 1, 5}},
        {0, 0, 0, 0, {}},
        {35'995'000'000'000, 0, 59, 59, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {36'000'000'000'000, 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const ElapsedParts p = splitElapsed(c.count);
        EXPECT_EQ(p.hours, c.hours) << c.count;
        EXPECT_EQ(p.minutes, c.minutes) << c.count;
        EXPECT_EQ(p.seconds, c.seconds) << c.count;
        EXPECT_EQ(p.fractionDigits, c.fraction) << c.count;
    }
}

// A 32nd of a second is .03125, which is cut to .03 or .0312. Rounding 9,999,999,999 to two
// decimals would give 1.00 and need a carry into the seconds; cutting never does.
TEST_F(LayoutTest, ElapsedFieldsCutTheFractionWithoutRounding) {
    struct Case {
        ChronoCount count;
        std::uint16_t decimals;
        const char *hours, *minutes, *seconds, *fraction;
    };
    const Case cases[] = {
        {312'500'000, 2, "      0", "00", "00", ".03"},
        {312'500'000, 4, "      0", "00", "00", ".0312"},
        {312'500'000, 10, "      0", "00", "00", ".0312500000"},
        {9'999'999'999, 2, "      0", "00", "00", ".99"},
        {MAX_CHRONO_COUNT, 4, "512,409", "33", "27", ".3709"},
        {(12ull * 3600 + 5 * 60 + 9) * UNITS_PER_SECOND, 2, "     12", "05", "09", ".00"},
    };
    for (const Case& c : cases) {
        state.displayDecimals = c.decimals;
        ElapsedText t;
        formatElapsed(state, c.count, t);
        EXPECT_STREQ(t.hours, c.hours) << c.count;
        EXPECT_STREQ(t.minutes, c.minutes) << c.count;
        EXPECT_STREQ(t.seconds, c.seconds) << c.count;
        EXPECT_STREQ(t.fraction, c.fraction) << c.count << " at " << c.decimals;
    }
}

// A number waiting in the scratch must survive an elapsed time being formatted. Only the digits
// are compared, not the text beside them.
TEST_F(LayoutTest, ElapsedFieldsLeaveTheScratchAlone) {
    countToDigits(state.scratch, 42, 20);
    const DecimalDigits before = state.scratch.digits;
    ElapsedText t;
    formatElapsed(state, MAX_CHRONO_COUNT, t);
    EXPECT_EQ(state.scratch.digits, before);
}

// The moment is the start of the run plus the count. From 23:59:30, 3599.5 s gives 24:59:29.5,
// which becomes 00:59:29.5 a day later; here that also turns the month and the year.
TEST_F(LayoutTest, MomentCarriesSecondsMinutesHoursAndDays) {
    struct Case {
        RunStart start;
        ChronoCount count;
        std::uint16_t decimals;
        const char *date, *time;
    };
    const RunStart lastSecondsOf1999{DAY_31_DEC_1999, 23, 59, 30};
    const ChronoCount almostAnHour = 35'995'000'000'000;  // 3,599.5 s
    // The last row adds the largest count, 512,409 h 33 min 27 s, to 1 January 2000: 21,350 days
    // and 9 hours on is 15 June 2058 at 09:33:27.
    const Case cases[] = {
        {lastSecondsOf1999, almostAnHour, 2, "01 JAN 2000", "00:59:29.50"},
        {lastSecondsOf1999, almostAnHour, 4, "01 JAN 2000", "00:59:29.5000"},
        {lastSecondsOf1999, almostAnHour, 10, "01 JAN 2000", "00:59:29.5000000000"},
        {lastSecondsOf1999, 312'500'000, 4, "31 DEC 1999", "23:59:30.0312"},
        // Seconds, then minutes, that reach exactly 60 carry.
        {lastSecondsOf1999, 300'000'000'000, 2, "01 JAN 2000", "00:00:00.00"},
        {{DAY_31_DEC_1999, 22, 59, 0}, 600'000'000'000, 2, "31 DEC 1999", "23:00:00.00"},
        {{FIRST_DAY_NUMBER, 0, 0, 0}, 0, 2, "01 JAN 1600", "00:00:00.00"},
        {{DAY_31_DEC_1999 + 1, 0, 0, 0}, MAX_CHRONO_COUNT, 2, "15 JUN 2058", "09:33:27.37"},
    };
    for (const Case& c : cases) {
        // formatMoment takes the start and the decimals from the state, so both have to be set
        // before the call.
        state.runStart = c.start;
        state.displayDecimals = c.decimals;
        MomentText m;
        formatMoment(state, c.count, m);
        EXPECT_STREQ(m.date, c.date) << c.count;
        EXPECT_STREQ(m.time, c.time) << c.count;
        // Record files copy the whole buffer: nothing stale after the text.
        for (std::size_t i = std::string(c.time).size(); i < sizeof m.time; ++i) EXPECT_EQ(m.time[i], '\0');
    }
}

TEST_F(LayoutTest, CountrySeparatorsReachEveryLayout) {
    std::uint8_t countryInfo[32] = {};
    countryInfo[7] = '.';   // thousands
    countryInfo[9] = ',';   // decimal
    countryInfo[13] = '.';  // time
    // The separators stay in the state and shape the texts formatted after this call. Thousands
    // and decimal marks trade places here, so a layout with a fixed comma or full stop would fail.
    applyCountrySeparators(state, countrySeparatorsFrom(countryInfo));

    EXPECT_EQ(layout(formatGrouped10, 1000, 10), "        1.000");
    EXPECT_EQ(layout(formatGrouped20, 1'000'000'000'000'000'000ull, 20), " 1.000.000.000.000.000.000");
    EXPECT_EQ(layout(formatTicksPerSecond, 40'960'000, 20, T4_SHOWN_FROM), std::string(9, ' ') + "4.096,0000");
    EXPECT_EQ(layout(formatSeconds, 12'345'000'000'001, 20, S10_WHOLE_FROM), "        1.234,5000000001");
    EXPECT_EQ(layout(formatFineFraction, 1'234'567'890, 20), "0,00001234567890");

    state.displayDecimals = 4;
    ElapsedText t;
    formatElapsed(state, MAX_CHRONO_COUNT, t);
    EXPECT_STREQ(t.hours, "512.409");
    EXPECT_STREQ(t.fraction, ",3709");

    // The moment keeps its full stop before the decimals.
    state.runStart = RunStart{DAY_31_DEC_1999, 23, 59, 30};
    MomentText m;
    formatMoment(state, 35'995'000'000'000, m);
    EXPECT_STREQ(m.time, "00.59.29.5000");
}

TEST_F(LayoutTest, FormattingNeverAllocates) {
    state.runStart = RunStart{DAY_31_DEC_1999, 23, 59, 30};
    state.displayDecimals = 10;
    ElapsedText elapsed;
    MomentText moment;
    char two[2];

    // The counter is reset before the flag goes up. Until the flag is cleared, results go into
    // plain buffers and no expectation or std::string is used, since those could allocate and be
    // counted as formatting.
    allocationCount = 0;
    countAllocations = true;
    applyCountrySeparators(state, CountrySeparators{});
    valueToDigits(state.scratch, 1'234'567, 6);
    formatGrouped10(state);
    countToDigits(state.scratch, MAX_CHRONO_COUNT, 20);
    formatGrouped20(state);
    formatTicksPerSecond(state);
    formatSeconds(state);
    formatFineFraction(state);
    digitsToValue(state.scratch);
    formatTwoDigits(7, two);
    splitElapsed(MAX_CHRONO_COUNT);
    formatElapsed(state, MAX_CHRONO_COUNT, elapsed);
    formatMoment(state, MAX_CHRONO_COUNT, moment);
    WideValue buffer{MAX_CHRONO_COUNT, 0};
    multiplyWide(buffer, MAX_CHRONO_COUNT);
    std::uint64_t divisor = MAX_CHRONO_COUNT;
    divideWide(buffer, divisor);
    divide64By32(1'844'674'407, 60);
    countAllocations = false;

    EXPECT_EQ(allocationCount.load(), 0);
}

}  // namespace
}  // namespace tpx
