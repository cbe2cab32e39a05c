// A record kept as its bytes, the same in memory and in its file: fields are
// little-endian numbers and texts at fixed offsets, whatever the host's
// struct layout.
#pragma once

#include <cstdint>
#include <cstring>

namespace tpx {

template <int N>
struct ByteRecord {
    static constexpr int SIZE = N;
    std::uint8_t bytes[N]{};

    // The n-byte little-endian number at offset `at`.
    std::uint64_t get(int at, int n) const {
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | bytes[at + i];
        return v;
    }
    void put(int at, int n, std::uint64_t v) {
        for (int i = 0; i < n; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void putText(int at, const char* text, int n) { std::memcpy(bytes + at, text, static_cast<std::size_t>(n)); }
};

}  // namespace tpx
