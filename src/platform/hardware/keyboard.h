// Keyboard controller (port 60h, IRQ 1) and the BIOS keyboard buffer.
#pragma once

#include <cstdint>

namespace tpx {

// A make (or break, bit 7 set) code on port 60h. A type of its own, so that a
// scan code and a BIOS key code cannot change places in a call unnoticed.
enum class ScanCode : std::uint8_t {};

struct KeyboardController {
    std::uint8_t data = 0;          // port 60h
    std::uint16_t pendingCode = 0;  // the BIOS key code the make code stands for
    std::uint8_t port61 = 0;
};

// The BIOS type-ahead buffer: 15 keys, as in the BIOS data area.
struct KeyBuffer {
    static constexpr int SLOTS = 16;
    std::uint16_t codes[SLOTS]{};
    int head = 0, tail = 0;
    bool empty() const { return head == tail; }
    bool full() const { return (tail + 1) % SLOTS == head; }
    bool push(std::uint16_t c) {
        if (full()) return false;
        codes[tail] = c;
        tail = (tail + 1) % SLOTS;
        return true;
    }
    std::uint16_t peek() const { return codes[head]; }
    std::uint16_t pop() {
        std::uint16_t c = codes[head];
        head = (head + 1) % SLOTS;
        return c;
    }
};

}  // namespace tpx
