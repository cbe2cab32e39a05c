// The mouse driver's state (INT 33h), reporting on IRQ 12.
#pragma once

#include <cstdint>

#include "platform/handler.h"

namespace tpx {

struct MouseDriver {
    bool present = false;
    int hideCounter = -1;  // shown when 0
    int x = 320, y = 100;  // pixels; text cell = pixel / 8
    std::uint16_t buttons = 0;  // bit 0 left, bit 1 right
    std::uint16_t pressCount[2]{}, releaseCount[2]{};
    int pressX[2]{}, pressY[2]{}, releaseX[2]{}, releaseY[2]{};
    std::uint16_t screenMask = 0x77FF, cursorMask = 0x7700;
    std::uint16_t eventMask = 0;
    Handler eventRoutine;

    bool shown() const { return present && hideCounter >= 0; }
    void reset() {
        hideCounter = -1;
        x = 320;
        y = 100;
        buttons = 0;
        for (int b = 0; b < 2; ++b) pressCount[b] = releaseCount[b] = 0;
        screenMask = 0x77FF;
        cursorMask = 0x7700;
        eventMask = 0;
        eventRoutine = Handler{};
    }
};

// What the pointer shows: only a change of this redraws the screen.
struct PointerLook {
    bool shown = false;
    int row = 0, col = 0;  // 0 to 8,191 (pixel positions of 16 bits)
    std::uint16_t screenMask = 0, cursorMask = 0;
    static PointerLook of(const MouseDriver& d) {
        if (!d.shown()) return {};
        return {true, d.y / 8, d.x / 8, d.screenMask, d.cursorMask};
    }
    bool operator==(const PointerLook&) const = default;
    // In one word (VideoDevice::pointerLook), which the driver publishes at
    // every change and the renderer reads whole without the interrupt lock.
    std::uint64_t packed() const {
        return static_cast<std::uint64_t>(screenMask) << 48 | static_cast<std::uint64_t>(cursorMask) << 32 |
               static_cast<std::uint64_t>(col & 0x7FFF) << 16 | static_cast<std::uint64_t>(row & 0x7FFF) << 1 |
               (shown ? 1u : 0u);
    }
    static PointerLook unpacked(std::uint64_t w) {
        return {(w & 1) != 0, static_cast<int>(w >> 1 & 0x7FFF), static_cast<int>(w >> 16 & 0x7FFF),
                static_cast<std::uint16_t>(w >> 48), static_cast<std::uint16_t>(w >> 32)};
    }
};

// One report of the terminal's mouse: the pointer's cell and which buttons
// are down after it.
struct MouseReport {
    int col = 0, row = 0;
    std::uint16_t buttons = 0;
};

}  // namespace tpx
