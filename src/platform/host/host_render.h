// How a cell of video memory looks on a terminal: its glyph as UTF-8 (or an
// ASCII look-alike), its colours through the attribute palette and the DAC,
// and the mouse driver's software text cursor over it. Pure functions, so
// the renderer only has to write the results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/hardware/video.h"

namespace tpx {

// What the terminal can show of the colours.
enum class ColourMode : std::uint8_t {
    Mono,       // no colours: monochrome attributes
    Base8,      // 8 colours: bright foregrounds in bold, 8 backgrounds
    Base16,     // the 16 base colours, the palette ignored
    Approx256,  // the nearest of the 256 xterm colours to each DAC value
    Exact,      // the terminal's 16 colours redefined from the DAC
};

// The UTF-8 bytes of a code page 437 glyph; returns their number (1-3).
std::size_t glyphUtf8(std::uint8_t ch, char out[4]);
// An ASCII character that looks like the glyph, for terminals without UTF-8.
char glyphAscii(std::uint8_t ch);

// A 6-bit DAC component on the 0-255 scale.
inline int dacTo8(int v) { return (v * 255 + 31) / 63; }
// Index of the xterm 256-colour palette (16-255) nearest to an RGB colour.
int nearest256(int r, int g, int b);
// Terminal colour number of a colour nibble in the base colours (the PC
// orders blue, green, red; terminals red, green, blue).
int ansiColour(int nibble);

// The 16 colours the nibbles show now, and the terminal colours for them.
struct Palette {
    std::uint8_t rgb[16][3]{};  // 6-bit components through palette register and DAC
    int colour[16]{};           // terminal colour number per nibble
    // Reads the palette registers and the DAC; true when anything changed.
    bool update(const VideoDevice& v, ColourMode mode);
};

struct CellLook {
    int fg = 7, bg = 0;  // colour nibbles (Base8: 0-7)
    bool bold = false, blink = false, reverse = false, underline = false, invisible = false;
};
// The look of an attribute byte; blinkEnabled false makes bit 7 a bright
// background.
CellLook lookOf(std::uint8_t attr, ColourMode mode, bool blinkEnabled);

// The mouse driver's software text cursor: the cell under the pointer.
inline std::uint16_t withPointer(std::uint16_t cell, std::uint16_t screenMask, std::uint16_t cursorMask) {
    return static_cast<std::uint16_t>((cell & screenMask) ^ cursorMask);
}

}  // namespace tpx
