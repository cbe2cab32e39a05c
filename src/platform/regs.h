// Processor registers as the program's interrupt calls see them.
#pragma once

#include <cstdint>

namespace tpx {

// Carries register values into an interrupt call and its results back out, with the two flags and
// host pointers alongside. The byte accessors are views of the 16-bit words, so setAh keeps AL,
// while a later write to ax replaces both halves. Everything starts at zero, false or null, so
// assigning Regs{} clears what the last call left.
struct Regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;
    bool carry = false;
    bool zero = false;
    // Buffers passed in DS:DX / ES:DI / DS:SI live in the program's own memory;
    // the call carries them as host pointers.
    void* buffer = nullptr;
    const void* input = nullptr;

    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
    std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
    std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
    std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
    std::uint8_t cl() const { return static_cast<std::uint8_t>(cx); }
    std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
    std::uint8_t dl() const { return static_cast<std::uint8_t>(dx); }
    // With ax at 0x3D92, setAh(0x40) gives 0x4092: the mask keeps the low byte.
    void setAh(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
    void setAl(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
    void setBh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
    void setBl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
    void setCh(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0x00FF) | (v << 8)); }
    void setCl(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0xFF00) | v); }
    void setDh(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0x00FF) | (v << 8)); }
    void setDl(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0xFF00) | v); }
};

// 59 becomes 0x59. The % 10 on the tens drops hundreds, so 123 gives 0x23.
inline std::uint8_t toBcd(unsigned v) { return static_cast<std::uint8_t>(((v / 10) % 10) * 16 + v % 10); }
// Inverse of toBcd for 0 to 99: 0x59 gives 5 * 10 + 9 = 59.
inline unsigned fromBcd(std::uint8_t b) { return (b >> 4) * 10u + (b & 0x0Fu); }

}  // namespace tpx
