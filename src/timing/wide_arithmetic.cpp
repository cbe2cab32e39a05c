#include "timing/wide_arithmetic.h"

namespace tpx {

namespace {

__extension__ using U128 = unsigned __int128;

struct SerialResult {
    std::uint64_t quotient;
    std::uint64_t remainder;
};

// Restoring division of the 2w-bit number high:low by a w-bit divisor, one
// bit per step, exactly as the word-serial routine does it. Only used when the
// caller broke the contract (high >= divisor): the native division would trap
// or give a different quotient there.
SerialResult serialDivide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor, unsigned width) noexcept {
    const std::uint64_t mask = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    high &= mask;
    low &= mask;
    divisor &= mask;
    std::uint64_t quotientBit = 0;
    for (unsigned i = 0; i < width; ++i) {
        const std::uint64_t fellOut = high >> (width - 1);
        high = ((high << 1) | (low >> (width - 1))) & mask;
        low = ((low << 1) | quotientBit) & mask;
        if (fellOut != 0 || high >= divisor) {
            high = (high - divisor) & mask;
            quotientBit = 1;
        } else {
            quotientBit = 0;
        }
    }
    low = ((low << 1) | quotientBit) & mask;
    return SerialResult{low, high};
}

}  // namespace

void multiplyWide(WideValue& buffer, std::uint64_t multiplicand) noexcept {
    const U128 product = U128{buffer.low} * multiplicand;
    buffer.low = static_cast<std::uint64_t>(product);
    buffer.high = static_cast<std::uint64_t>(product >> 64);
}

void divideWide(WideValue& buffer, std::uint64_t& divisor) noexcept {
    if (buffer.high < divisor) {
        const U128 dividend = (U128{buffer.high} << 64) | buffer.low;
        buffer.low = static_cast<std::uint64_t>(dividend / divisor);
        buffer.high = static_cast<std::uint64_t>(dividend % divisor);
    } else {
        const SerialResult r = serialDivide(buffer.high, buffer.low, divisor, 64);
        buffer.low = r.quotient;
        buffer.high = r.remainder;
    }
    divisor = buffer.high;
}

Quotient32 divide64By32(std::uint64_t dividend, std::uint32_t divisor) noexcept {
    if ((dividend >> 32) < divisor) {
        return Quotient32{static_cast<std::uint32_t>(dividend / divisor),
                          static_cast<std::uint32_t>(dividend % divisor)};
    }
    const SerialResult r = serialDivide(dividend >> 32, dividend & 0xFFFF'FFFFu, divisor, 32);
    return Quotient32{static_cast<std::uint32_t>(r.quotient), static_cast<std::uint32_t>(r.remainder)};
}

}  // namespace tpx
