// A field record of the field editor, on its own so that the state of the
// screens that own fields can hold them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tpx {

inline constexpr int MAX_FIELD_WIDTH = 77;

// A caller's field record: a 16-bit character count (little-endian) followed
// by Width characters, space padded. Byte-exact, so it can sit anywhere in a
// file record.
template <std::size_t Width>
struct EditField {
    static_assert(Width >= 1 && Width <= MAX_FIELD_WIDTH, "a field holds 1 to 77 characters");
    static constexpr std::size_t WIDTH = Width;
    std::uint8_t bytes[2 + Width]{};

    std::uint16_t length() const { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }
    void setLength(std::uint16_t n) {
        bytes[0] = static_cast<std::uint8_t>(n);
        bytes[1] = static_cast<std::uint8_t>(n >> 8);
    }
    std::uint8_t* text() { return bytes + 2; }
    const std::uint8_t* text() const { return bytes + 2; }
    // Length 0 and all spaces.
    void clear() {
        setLength(0);
        for (std::size_t i = 0; i < Width; ++i) bytes[2 + i] = ' ';
    }
};

}  // namespace tpx
