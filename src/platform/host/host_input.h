// Terminal input to PC keyboard and mouse events: a pure decoder over the raw
// bytes of a terminal in raw mode. The caller feeds bytes as they arrive and
// calls flush() once the escape delay has passed with a sequence still open
// (a lone Esc, or Esc and a letter typed slowly).
//
// Key codes are what INT 16h function 00h of a PC BIOS returns: scan code in
// the high byte, character in the low byte. Keys the terminal cannot send
// plainly take the forms terminals send when they can, plus a substitute:
//   Ctrl-Backspace (0E7Fh): CSI 27;5;127~, CSI 127;5u, or Alt-Backspace
//   Print Screen:           CSI 57361u, or F12 (which function 00h never
//                           returns, so the substitute takes no key away)
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bios/mouse.h"

namespace tpx {

struct HostInput {
    enum Kind : std::uint8_t { Key, Mouse, PrintScreen } kind = Key;
    std::uint16_t code = 0;     // BIOS key code
    std::uint8_t scancode = 0;  // make code on port 60h
    MouseReport mouse{};

    static HostInput key(std::uint16_t code, std::uint8_t scan) { return HostInput{Key, code, scan, {}}; }
    bool operator==(const HostInput& o) const {
        return kind == o.kind && code == o.code && scancode == o.scancode && mouse.col == o.mouse.col &&
               mouse.row == o.mouse.row && mouse.buttons == o.mouse.buttons;
    }
};

// Decoded input waiting for the machine to take it. Bounded, as a PC's
// keyboard buffer is: what a paste or a flood of reports brings beyond it is
// refused (the caller drops it with a beep), so no burst grows it without
// end, and the terminal is read as fast as it sends.
class PendingInput {
public:
    // A few hundred: plenty for any typist.
    static constexpr std::size_t CAPACITY = 256;
    // False, and nothing kept, when full.
    bool push(const HostInput& in) {
        if (count_ == CAPACITY) return false;
        items_[(head_ + count_++) % CAPACITY] = in;
        return true;
    }
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    const HostInput& front() const { return items_[head_]; }
    void pop() {
        head_ = (head_ + 1) % CAPACITY;
        --count_;
    }

private:
    HostInput items_[CAPACITY];
    std::size_t head_ = 0, count_ = 0;
};

// Code page 437 byte of a Unicode code point (0 when it has none).
std::uint8_t cp437FromUnicode(char32_t cp);

class InputDecoder {
public:
    static constexpr std::size_t MAX_SEQUENCE = 48;

    using Emit = void (*)(void* ctx, const HostInput& in);

    // Decodes what the bytes complete, handing each input to emit.
    void feed(const std::uint8_t* data, std::size_t n, Emit emit, void* ctx);
    // The escape delay passed: decode the open sequence as it stands.
    void flush(Emit emit, void* ctx);
    template <typename F>
    void feed(const std::uint8_t* data, std::size_t n, F& f) {
        feed(data, n, [](void* c, const HostInput& in) { (*static_cast<F*>(c))(in); }, &f);
    }
    template <typename F>
    void flush(F& f) {
        flush([](void* c, const HostInput& in) { (*static_cast<F*>(c))(in); }, &f);
    }
    bool pending() const { return len_ > 0; }
    // Mouse buttons the decoder believes held (bit 0 left, bit 1 right).
    std::uint16_t mouseButtons() const { return buttons_; }

private:
    // Each parser returns the bytes it consumed, or 0 when the sequence is
    // still open.
    std::size_t parseOne(bool final);
    std::size_t parseCsi(bool final);
    std::size_t parseSs3(bool final);
    std::size_t parseUtf8(bool final);
    void mouse(int code, int col, int row, bool release);
    void drain(bool final);
    void emitKey(std::uint16_t code, std::uint8_t scan);
    void emitCodepoint(std::uint32_t cp, int mods);

    Emit emit_ = nullptr;
    void* ctx_ = nullptr;

    std::uint8_t buf_[MAX_SEQUENCE]{};
    std::size_t len_ = 0;
    std::uint16_t buttons_ = 0;
};

}  // namespace tpx
