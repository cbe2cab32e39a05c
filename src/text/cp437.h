// Code page 437 texts, written readably as UTF-8 in the source and turned into
// the bytes the screen and the files hold at compile time.
//
//   "Temporix ◄► 16"_cp   -> 54h 65h ... 11h 10h 20h 31h 36h 00h
//   "N`1Fo   "_cp         -> 4Eh FFh 1Fh 6Fh ...   (` + two hex digits is an
//                            AttrText attribute escape: FFh, attribute)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/hardware/cp437_glyphs.h"

namespace tpx {

namespace cp437detail {

template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
};

consteval int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw "bad hex digit in attribute escape";
}

consteval std::uint8_t fromUnicode(char32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
    for (int i = 1; i < 256; ++i)
        if (CP437_TO_UNICODE[i] == cp) return static_cast<std::uint8_t>(i);
    throw "character has no code page 437 glyph";
}

// Walks the literal; calls out(byte) for each code page 437 byte.
template <std::size_t N, typename Out>
consteval void convert(const Utf8Literal<N>& s, Out out) {
    std::size_t i = 0;
    const std::size_t n = N - 1;  // without the terminating zero
    while (i < n) {
        auto c = static_cast<unsigned char>(s.bytes[i]);
        if (c == '`') {
            if (i + 2 >= n) throw "attribute escape needs two hex digits";
            out(0xFF);
            out(static_cast<std::uint8_t>(hexValue(s.bytes[i + 1]) * 16 + hexValue(s.bytes[i + 2])));
            i += 3;
            continue;
        }
        char32_t cp = 0;
        std::size_t len = 1;
        if (c < 0x80) cp = c;
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else { cp = c & 0x07; len = 4; }
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s.bytes[i + k]) & 0x3F);
        i += len;
        // A raw ASCII control byte stays itself (the glyph tables use them).
        out(cp < 0x20 ? static_cast<std::uint8_t>(cp) : fromUnicode(cp));
    }
}

template <std::size_t N>
consteval std::size_t convertedLength(const Utf8Literal<N>& s) {
    std::size_t count = 0;
    convert(s, [&](std::uint8_t) { ++count; });
    return count;
}

}  // namespace cp437detail

// A NUL-terminated code page 437 string of fixed length.
template <std::size_t Len>
struct Cp437Text {
    std::uint8_t bytes[Len + 1]{};
    constexpr const std::uint8_t* data() const { return bytes; }
    constexpr operator const std::uint8_t*() const { return bytes; }
    static constexpr std::size_t size() { return Len; }
    constexpr std::string_view view() const { return {reinterpret_cast<const char*>(bytes), Len}; }
};

template <cp437detail::Utf8Literal S>
consteval auto operator""_cp() {
    constexpr std::size_t len = cp437detail::convertedLength(S);
    Cp437Text<len> t{};
    std::size_t k = 0;
    cp437detail::convert(S, [&](std::uint8_t b) { t.bytes[k++] = b; });
    t.bytes[len] = 0;
    return t;
}

// Length of a NUL-terminated byte string.
constexpr std::size_t textLength(const std::uint8_t* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace tpx
