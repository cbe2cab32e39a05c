// Multi-word unsigned arithmetic on elapsed-time counts and calibration figures.
// Every division truncates; overflow wraps. Only addCount and subtractCount are
// called from the tick interrupt, so they are inline and touch nothing else.
#pragma once

#include <cstdint>

namespace tpx {

// Elapsed time in units of 10^-10 second (about 58.49 years at most).
using ChronoCount = std::uint64_t;

inline constexpr ChronoCount MAX_CHRONO_COUNT = ~ChronoCount{0};
inline constexpr ChronoCount UNITS_PER_SECOND = 10'000'000'000ull;

// a + b modulo 2^64: the carry out of the top word is lost.
constexpr ChronoCount addCount(ChronoCount a, ChronoCount b) noexcept { return a + b; }

struct CountDifference {
    ChronoCount value;  // a - b modulo 2^64
    bool borrow;        // b was larger than a
};

constexpr CountDifference subtractCount(ChronoCount a, ChronoCount b) noexcept {
    return CountDifference{a - b, b > a};
}

// The 16-byte product/dividend buffer: low half first, as in memory.
struct WideValue {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

// The calibration steps clear both work buffers before each use.
struct WideWorkBuffers {
    std::uint64_t operand = 0;
    WideValue product{};
    void clear() noexcept { *this = WideWorkBuffers{}; }
};

// 64 x 64 -> 128: buffer.low holds the multiplier on entry (buffer.high is
// ignored and cleared); the full product is left in the buffer.
void multiplyWide(WideValue& buffer, std::uint64_t multiplicand) noexcept;

// 128 / 64: buffer.high is the initial partial remainder (it is not cleared, so
// a product of multiplyWide is divided as one 128-bit number). The quotient is
// left in buffer.low, the remainder in buffer.high and over divisor.
// Callers keep buffer.high below divisor so that the quotient fits 64 bits;
// outside that contract (a zero divisor included) the result is what the
// bit-serial restoring division leaves, and nothing traps.
void divideWide(WideValue& buffer, std::uint64_t& divisor) noexcept;

constexpr std::uint64_t multiply32(std::uint32_t a, std::uint32_t b) noexcept {
    return std::uint64_t{a} * b;
}

struct Quotient32 {
    std::uint32_t quotient;
    std::uint32_t remainder;
};

// The upper 32 bits of dividend must be below divisor; otherwise (as with
// divideWide) the bit-serial result is returned instead of trapping.
Quotient32 divide64By32(std::uint64_t dividend, std::uint32_t divisor) noexcept;

}  // namespace tpx
