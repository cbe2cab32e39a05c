// Screen primitives: attribute-coded text, framed windows with translucent
// shadows, saving the area under a window, command bars and the text cursor.
// Everything is written straight into video memory (only scrolling and the
// cursor go through the BIOS), with the mouse pointer hidden for the call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/cp437.h"

namespace tpx {

struct Program;

// NUL-terminated code page 437 text; the pair FFh, a switches to attribute a
// (colour) or is skipped (monochrome).
using AttrText = const std::uint8_t*;

// Text the program formats itself (numbers, separators, typed names): ASCII,
// so the same bytes are AttrText without an escape.
inline AttrText ascii(const char* s) { return reinterpret_cast<AttrText>(s); }

// A colour attribute and the monochrome attribute that stands for it.
struct AttrPair {
    std::uint8_t colour, mono;
};

// The pairs several screens use (background, then foreground, in the name).
inline constexpr AttrPair RED_ON_GREY{0x74, 0x0F};     // titles and marks in the grey boxes
inline constexpr AttrPair BLACK_ON_GREY{0x70, 0x07};
inline constexpr AttrPair BLUE_ON_GREY{0x71, 0x07};
inline constexpr AttrPair BLUE_ON_YELLOW{0xE1, 0x07};  // the text of the error reports
inline constexpr AttrPair RED_ON_YELLOW{0xE4, 0x0F};
inline constexpr AttrPair BLUE_ON_WHITE{0xF1, 0x0F};
inline constexpr AttrPair YELLOW_ON_BLUE{0x1E, 0x07};  // figures in the work area

// Row or column FFh: the current cursor cell. Colour attribute FFh: the
// window's textAttr.
inline constexpr std::uint8_t CURRENT = 0xFF;
inline constexpr std::uint8_t HIDDEN_ROW = 25;

// Command-bar looks: shadow colour and monochrome attribute.
inline constexpr std::uint8_t SHADOW_NORMAL = 0x00;   // black
inline constexpr std::uint8_t SHADOW_PRESSED = 0x08;  // dark grey
inline constexpr std::uint8_t MONO_NORMAL = 0xF0;
inline constexpr std::uint8_t MONO_PRESSED = 0x0F;

using FrameChars = std::array<std::uint8_t, 6>;

// Six frame characters from a six-character text: top-left, top-right,
// bottom-right, bottom-left, vertical, horizontal.
template <std::size_t N>
constexpr FrameChars frameSet(const Cp437Text<N>& t) {
    static_assert(N == 6, "a frame set has six characters");
    return {t.bytes[0], t.bytes[1], t.bytes[2], t.bytes[3], t.bytes[4], t.bytes[5]};
}

inline constexpr FrameChars SINGLE_FRAME = frameSet("┌┐┘└│─"_cp);
inline constexpr FrameChars DOUBLE_FRAME = frameSet("╔╗╝╚║═"_cp);
inline constexpr FrameChars BLANK_FRAME = frameSet("      "_cp);

// A window record; positions given to the text operations are relative to
// its top-left frame corner.
struct TextWindow {
    std::uint16_t* saveBuffer;  // receives the cells under the window; null if never saved
    std::uint8_t top, left, bottom, right;
    std::uint8_t frameAttr, textAttr;
    FrameChars frameChars;
};

// Words a save buffer needs for a window rectangle (odd widths round up).
constexpr std::size_t saveBufferWords(int top, int left, int bottom, int right, bool withShadow) {
    std::size_t height = static_cast<std::size_t>(bottom - top + 1 + (withShadow ? 1 : 0));
    std::size_t width = static_cast<std::size_t>(right - left + 1 + (withShadow ? 2 : 0));
    return height * ((width + 1) & ~std::size_t{1});
}

void hideMouse(Program& p);
void showMouse(Program& p);

// Writes text on one row; window-relative when a window is given.
void writeText(Program& p, AttrText text, const TextWindow* window, std::uint8_t row, std::uint8_t column,
               std::uint8_t colourAttr, std::uint8_t monoAttr);
// Writes `count` consecutive NUL-terminated lines, one per row downwards.
void writeTextLines(Program& p, AttrText text, const TextWindow& window, int count, std::uint8_t row,
                    std::uint8_t column, std::uint8_t colourAttr, std::uint8_t monoAttr);
void putChar(Program& p, std::uint8_t ch, const TextWindow& window, std::uint8_t row, std::uint8_t column,
             std::uint8_t colourAttr, std::uint8_t monoAttr);
inline void writeText(Program& p, AttrText text, const TextWindow* window, std::uint8_t row, std::uint8_t column,
                      AttrPair attr) {
    writeText(p, text, window, row, column, attr.colour, attr.mono);
}
inline void putChar(Program& p, std::uint8_t ch, const TextWindow& window, std::uint8_t row, std::uint8_t column,
                    AttrPair attr) {
    putChar(p, ch, window, row, column, attr.colour, attr.mono);
}
// A command bar: the label, then in colour a half-block shadow one column to
// the right and half a row below, in shadowColour on the window background.
void drawCommandBar(Program& p, AttrText label, const TextWindow& window, std::uint8_t row, std::uint8_t column,
                    std::uint8_t colourAttr, std::uint8_t shadowColour, std::uint8_t monoAttr);

void openWindow(Program& p, const TextWindow& window, bool withShadow, std::uint8_t shadowColour = 0);
// BIOS scroll of the interior: 0600h clears it, 0701h moves it down a line.
void scrollInterior(Program& p, const TextWindow& window, std::uint16_t function);
void drawFrame(Program& p, const TextWindow& window, bool withShadow, std::uint8_t shadowColour = 0);
// Nothing is copied for a window without a save buffer.
void saveUnder(Program& p, const TextWindow& window, bool withShadow);
void restoreUnder(Program& p, const TextWindow& window, bool withShadow);
// First character, length-2 of the second, the third; in the frame colour.
void drawLine(Program& p, const std::uint8_t* charSet, const TextWindow& window, std::uint8_t row,
              std::uint8_t column, std::uint8_t length);
// Without a window, FFh keeps the current row or column; row 25 hides.
void setCursor(Program& p, std::uint8_t page, std::uint8_t row, std::uint8_t column,
               const TextWindow* window = nullptr);

// Shadow darkening of a 4-bit foreground: its highest set bit is cleared.
constexpr std::uint8_t darken(std::uint8_t fg) {
    for (int bit = 3; bit >= 0; --bit)
        if (fg & (1u << bit)) return static_cast<std::uint8_t>(fg & ~(1u << bit));
    return 0;
}

// ---- command bars and their mouse tracking ----------------------------------

enum class Look : std::uint8_t { Normal, Pressed };

// A bar of a screen's constant data: label, window-relative place, colour of
// its first cell, and how many columns from `column` answer the mouse.
struct CommandBar {
    AttrText label;
    std::uint8_t row, column;
    std::uint8_t colourAttr;
    std::uint8_t hitWidth;
};

void drawBar(Program& p, const TextWindow& window, const CommandBar& bar, Look look);

// Which bar lies under the pointer (absolute cell), or -1.
int barUnder(const TextWindow& window, const CommandBar* bars, int count, int col, int row);

// The tracked bar and whether it is shown pressed; one per screen.
struct BarTracker {
    int tracked = 0;
    bool pressed = false;
};

// A press or hold: the bar under the pointer shows pressed, or the pressed
// look goes when the pointer left the bars.
void trackPress(Program& p, BarTracker& t, const TextWindow& window, const CommandBar* bars, int count, int col,
                int row);
// A release: the pressed look goes; returns the bar to activate, or -1.
int trackRelease(Program& p, BarTracker& t, const TextWindow& window, const CommandBar* bars, int count, int col,
                 int row);

}  // namespace tpx
