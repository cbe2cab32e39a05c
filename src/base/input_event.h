// One event of the input loop, as every waiting screen receives it.
#pragma once

#include <cstdint>

namespace tpx {

// The key word of a mouse event.
inline constexpr std::uint16_t MOUSE_EVENT = 0xFFFF;

// One input event of waitEvent: a BIOS key code, a mouse event (key
// MOUSE_EVENT), or none (0, poll mode only).
struct InputEvent {
    std::uint16_t key = 0;
    std::uint8_t button = 0;  // 'P' pressed or held, 'R' released
    std::uint8_t col = 0, row = 0;
    bool isMouse() const { return key == MOUSE_EVENT; }
    bool pressed() const { return key == MOUSE_EVENT && button == 'P'; }
    bool released() const { return key == MOUSE_EVENT && button == 'R'; }
    std::uint8_t scan() const { return static_cast<std::uint8_t>(key >> 8); }
    std::uint8_t character() const { return static_cast<std::uint8_t>(key); }
};

}  // namespace tpx
