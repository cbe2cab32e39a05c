/*
 * Draws text, frames, shadows and bars by writing cells straight into video memory, and uses the
 * BIOS for clearing and for the cursor. Public drawing calls hide the mouse pointer, resolve
 * positions and attributes for the window and the display type, then write absolute cells through
 * putCell and emitText. The cursor cell kept in p.ui is set here by setCursor alone, and CURRENT
 * positions refer to it, so writing text does not move it. For bars, trackPress and trackRelease
 * share a BarTracker that remembers which bar looks pressed.
 */
#include "ui/screen.h"

#include "program.h"

namespace tpx {
namespace {

constexpr std::uint8_t MONO_PLAIN = 0x07;

// Hides the pointer for the lifetime of one drawing call, so a moving
// pointer never leaves stale cells behind.
class PointerHidden {
public:
    // The mouse driver counts hides, so these objects may nest as long as each hide gets one show.
    explicit PointerHidden(Program& p) : p_(p) { hideMouse(p_); }
    ~PointerHidden() { showMouse(p_); }
    // A copy would show the pointer a second time for one hide.
    PointerHidden(const PointerHidden&) = delete;
    PointerHidden& operator=(const PointerHidden&) = delete;

private:
    Program& p_;
};

// Two bytes a cell: row 21, column 65 lies (21 * 80 + 65) * 2 = 3490 bytes after regenStart.
std::uint16_t cellOffset(const Program& p, int row, int col) {
    // Linear: a write past column 79 lands at the start of the next row.
    return static_cast<std::uint16_t>(p.config.regenStart + (row * 80 + col) * 2);
}

void putCell(Program& p, std::uint16_t offset, std::uint8_t ch, std::uint8_t attr) {
    // Character in the low byte, attribute in the high byte: 41h in 17h is stored as 1741h.
    p.m.video.writeWord(p.config.videoSegment, offset, static_cast<std::uint16_t>(ch | (attr << 8)));
}

void putCell(Program& p, int row, int col, std::uint8_t ch, std::uint8_t attr) {
    putCell(p, cellOffset(p, row, col), ch, attr);
}

std::uint16_t readCell(const Program& p, std::uint16_t offset) {
    return p.m.video.readWord(p.config.videoSegment, offset);
}

// Absolute cell of a text position: FFh is the current cursor cell, with no
// window offset.
int absoluteRow(const Program& p, const TextWindow* w, std::uint8_t row) {
    if (row == CURRENT) return p.ui.cursorRow;
    return row + (w ? w->top : 0);
}

int absoluteCol(const Program& p, const TextWindow* w, std::uint8_t col) {
    if (col == CURRENT) return p.ui.cursorCol;
    return col + (w ? w->left : 0);
}

std::uint8_t textAttribute(const Program& p, const TextWindow* w, std::uint8_t colourAttr, std::uint8_t monoAttr) {
    // Monochrome overrides the colour argument. CURRENT stands for the window's text attribute,
    // but with no window the value FFh is used as it is.
    if (!p.config.colour()) return monoAttr;
    if (colourAttr == CURRENT && w) return w->textAttr;
    return colourAttr;
}

// Writes AttrText at an absolute cell; returns the number of cells written.
int emitText(Program& p, AttrText text, int row, int col, std::uint8_t attr) {
    const bool colour = p.config.colour();
    std::uint16_t offset = cellOffset(p, row, col);
    int cells = 0;
    const std::uint8_t* s = text;
    for (;;) {
        std::uint8_t b = *s++;
        if (b == 0) break;
        if (b == 0xFF) {
            // The attribute byte is consumed in monochrome too, or it would appear as text. 4Eh
            // FFh 1Fh 6Fh 00h writes two cells, the second in 1Fh, and returns 2.
            std::uint8_t a = *s++;
            if (colour) attr = a;
            // The byte after an escape is a character whatever its value.
            b = *s++;
            if (b == 0) break;  // malformed text: do not run past its end
        }
        putCell(p, offset, b, attr);
        offset = static_cast<std::uint16_t>(offset + 2);
        ++cells;
    }
    return cells;
}

std::uint8_t frameAttribute(const Program& p, const TextWindow& w) {
    return p.config.colour() ? w.frameAttr : MONO_PLAIN;
}

void copyRectangle(Program& p, const TextWindow& w, bool withShadow, bool toBuffer) {
    if (!w.saveBuffer) return;
    const int height = w.bottom - w.top + 1 + (withShadow ? 1 : 0);
    int width = w.right - w.left + 1 + (withShadow ? 2 : 0);
    // Rounded up to an even count: a 21-cell window takes 22 words a row, or 24 with the shadow.
    // The buffer must hold height * width words by this count.
    width = (width + 1) & ~1;
    std::uint16_t* buf = w.saveBuffer;
    for (int r = 0; r < height; ++r) {
        std::uint16_t offset = cellOffset(p, w.top + r, w.left);
        for (int c = 0; c < width; ++c, ++buf) {
            if (toBuffer) *buf = readCell(p, offset);
            else p.m.video.writeWord(p.config.videoSegment, offset, *buf);
            offset = static_cast<std::uint16_t>(offset + 2);
        }
    }
}

void emitCommandBar(Program& p, AttrText label, const TextWindow& w, std::uint8_t row, std::uint8_t column,
                    std::uint8_t colourAttr, std::uint8_t shadowColour, std::uint8_t monoAttr) {
    const int r = absoluteRow(p, &w, row);
    const int c = absoluteCol(p, &w, column);
    if (!p.config.colour()) {
        emitText(p, label, r, c, monoAttr);
        return;
    }
    const int cells = emitText(p, label, r, c, textAttribute(p, &w, colourAttr, monoAttr));
    // The half blocks keep the window's background: 71h with shadow colour 0 gives 70h.
    const auto shadowAttr = static_cast<std::uint8_t>((w.textAttr & 0xF0) | shadowColour);
    putCell(p, r, c + cells, 0xDC, shadowAttr);  // ▄
    // One row down and one cell to the right: a 10-cell label at column 67 has its edge at 77 and
    // this row at 68 to 77.
    for (int i = 0; i < cells; ++i) putCell(p, r + 1, c + 1 + i, 0xDF, shadowAttr);  // ▀
}

}  // namespace

void hideMouse(Program& p) {
    if (!p.config.mouse()) return;
    Regs r;
    r.ax = 0x0002;
    p.m.interrupt(0x33, r);
}

void showMouse(Program& p) {
    if (!p.config.mouse()) return;
    Regs r;
    r.ax = 0x0001;
    p.m.interrupt(0x33, r);
}

void writeText(Program& p, AttrText text, const TextWindow* window, std::uint8_t row, std::uint8_t column,
               std::uint8_t colourAttr, std::uint8_t monoAttr) {
    PointerHidden h(p);
    emitText(p, text, absoluteRow(p, window, row), absoluteCol(p, window, column),
             textAttribute(p, window, colourAttr, monoAttr));
}

void writeTextLines(Program& p, AttrText text, const TextWindow& window, int count, std::uint8_t row,
                    std::uint8_t column, std::uint8_t colourAttr, std::uint8_t monoAttr) {
    PointerHidden h(p);
    // Passed by value for each line, so a colour change inside one line ends with it.
    const std::uint8_t attr = textAttribute(p, &window, colourAttr, monoAttr);
    const int r = absoluteRow(p, &window, row);
    const int c = absoluteCol(p, &window, column);
    const std::uint8_t* line = text;
    for (int i = 0; i < count; ++i) {
        emitText(p, line, r + i, c, attr);
        // Step over the line, escape pairs included, to the next one.
        while (*line) {
            if (*line == 0xFF) {
                // Lands on the escaped character, which the step below passes, so an FFh there is
                // not taken for a new escape. This walk has to match emitText, or the next line
                // starts in the wrong place.
                line += 2;
                if (*line == 0) break;
            }
            ++line;
        }
        ++line;
    }
}

void putChar(Program& p, std::uint8_t ch, const TextWindow& window, std::uint8_t row, std::uint8_t column,
             std::uint8_t colourAttr, std::uint8_t monoAttr) {
    PointerHidden h(p);
    putCell(p, absoluteRow(p, &window, row), absoluteCol(p, &window, column), ch,
            textAttribute(p, &window, colourAttr, monoAttr));
}

void drawCommandBar(Program& p, AttrText label, const TextWindow& window, std::uint8_t row, std::uint8_t column,
                    std::uint8_t colourAttr, std::uint8_t shadowColour, std::uint8_t monoAttr) {
    PointerHidden h(p);
    emitCommandBar(p, label, window, row, column, colourAttr, shadowColour, monoAttr);
}

void openWindow(Program& p, const TextWindow& window, bool withShadow, std::uint8_t shadowColour) {
    // Saved first, because clearing and shading overwrite these cells. The same withShadow has to
    // go to restoreUnder, as it sets the row length in the buffer.
    saveUnder(p, window, withShadow);
    scrollInterior(p, window, 0x0600);
    drawFrame(p, window, withShadow, shadowColour);
}

void scrollInterior(Program& p, const TextWindow& window, std::uint16_t function) {
    PointerHidden h(p);
    Regs r;
    // AX as INT 10h expects it: 0600h is function 06h with line count 0, which blanks the whole
    // rectangle in the attribute of BH.
    r.ax = function;
    r.setBh(p.config.colour() ? window.textAttr : MONO_PLAIN);
    r.setCh(static_cast<std::uint8_t>(window.top + 1));
    r.setCl(static_cast<std::uint8_t>(window.left + 1));
    r.setDh(static_cast<std::uint8_t>(window.bottom - 1));
    r.setDl(static_cast<std::uint8_t>(window.right - 1));
    p.m.interrupt(0x10, r);
}

void drawFrame(Program& p, const TextWindow& w, bool withShadow, std::uint8_t shadowColour) {
    PointerHidden h(p);
    const std::uint8_t attr = frameAttribute(p, w);
    // Order of the characters: corners clockwise from the top left in 0 to 3, then the vertical in
    // 4 and the horizontal in 5.
    const auto& f = w.frameChars;
    putCell(p, w.top, w.left, f[0], attr);
    putCell(p, w.bottom, w.left, f[3], attr);
    for (int c = w.left + 1; c < w.right; ++c) {
        putCell(p, w.top, c, f[5], attr);
        putCell(p, w.bottom, c, f[5], attr);
    }
    putCell(p, w.top, w.right, f[1], attr);
    putCell(p, w.bottom, w.right, f[2], attr);
    for (int r = w.top + 1; r < w.bottom; ++r) {
        putCell(p, r, w.left, f[4], attr);
        putCell(p, r, w.right, f[4], attr);
    }
    if (!withShadow || !p.config.colour()) return;
    // Translucent: each cell keeps its character in a darker colour.
    auto shade = [&](int row, int col) {
        const std::uint16_t offset = cellOffset(p, row, col);
        const std::uint16_t cell = readCell(p, offset);
        const auto fg = static_cast<std::uint8_t>((cell >> 8) & 0x0F);
        // The old background is dropped: a cell in 17h keeps its character and a darkened 7, now
        // on shadowColour.
        putCell(p, offset, static_cast<std::uint8_t>(cell), static_cast<std::uint8_t>((shadowColour << 4) | darken(fg)));
    };
    // Two columns wide, starting one row below the top and including the corner. The bottom row
    // therefore ends at w.right, so no cell is darkened twice.
    for (int r = w.top + 1; r <= w.bottom + 1; ++r) {
        shade(r, w.right + 1);
        shade(r, w.right + 2);
    }
    for (int c = w.left + 2; c <= w.right; ++c) shade(w.bottom + 1, c);
}

void saveUnder(Program& p, const TextWindow& window, bool withShadow) {
    PointerHidden h(p);
    copyRectangle(p, window, withShadow, true);
}

void restoreUnder(Program& p, const TextWindow& window, bool withShadow) {
    PointerHidden h(p);
    copyRectangle(p, window, withShadow, false);
}

// charSet holds the left end, the middle and the right end. A length of at least 2 is needed for
// both ends to have their own cell. Positions are relative to the window, and CURRENT has no
// special meaning.
void drawLine(Program& p, const std::uint8_t* charSet, const TextWindow& window, std::uint8_t row,
              std::uint8_t column, std::uint8_t length) {
    PointerHidden h(p);
    const std::uint8_t attr = frameAttribute(p, window);
    const int r = window.top + row;
    const int c = window.left + column;
    putCell(p, r, c, charSet[0], attr);
    for (int i = 1; i + 1 < length; ++i) putCell(p, r, c + i, charSet[1], attr);
    putCell(p, r, c + length - 1, charSet[2], attr);
}

void setCursor(Program& p, std::uint8_t page, std::uint8_t row, std::uint8_t column, const TextWindow* window) {
    std::uint8_t r, c;
    // With a window, CURRENT is not recognised; its FFh would be added like any other number.
    if (window) {
        r = static_cast<std::uint8_t>(row + window->top);
        c = static_cast<std::uint8_t>(column + window->left);
    } else {
        r = row == CURRENT ? p.ui.cursorRow : row;
        c = column == CURRENT ? p.ui.cursorCol : column;
    }
    Regs regs;
    regs.setAh(0x02);
    regs.setBh(page);
    regs.setDh(r);
    regs.setDl(c);
    p.m.interrupt(0x10, regs);
    p.ui.cursorRow = r;
    p.ui.cursorCol = c;
}

// ---- command bars -------------------------------------------------------------

void drawBar(Program& p, const TextWindow& window, const CommandBar& bar, Look look) {
    const bool pressed = look == Look::Pressed;
    drawCommandBar(p, bar.label, window, bar.row, bar.column, bar.colourAttr,
                   pressed ? SHADOW_PRESSED : SHADOW_NORMAL, pressed ? MONO_PRESSED : MONO_NORMAL);
}

int barUnder(const TextWindow& window, const CommandBar* bars, int count, int col, int row) {
    const int r = row - window.top;
    const int c = col - window.left;
    // The first match wins and the shadow does not count. A bar at column 14 with hit width 7, in
    // a window starting at 33, takes screen columns 47 to 53.
    for (int i = 0; i < count; ++i)
        if (r == bars[i].row && c >= bars[i].column && c < bars[i].column + bars[i].hitWidth) return i;
    return -1;
}

void trackPress(Program& p, BarTracker& t, const TextWindow& window, const CommandBar* bars, int count, int col,
                int row) {
    const int hit = barUnder(window, bars, count, col, row);
    if (hit < 0) {
        if (t.pressed) {
            drawBar(p, window, bars[t.tracked], Look::Normal);
            t.pressed = false;
        }
        return;
    }
    if (hit == t.tracked && t.pressed) return;
    // The last tracked bar is put back before the new one is pressed, so sliding from bar 0 to bar
    // 2 leaves one bar down. tracked keeps its value after a release and must stay a valid index
    // into bars.
    drawBar(p, window, bars[t.tracked], Look::Normal);
    t.tracked = hit;
    drawBar(p, window, bars[hit], Look::Pressed);
    t.pressed = true;
}

int trackRelease(Program& p, BarTracker& t, const TextWindow& window, const CommandBar* bars, int count, int col,
                 int row) {
    if (t.pressed) {
        drawBar(p, window, bars[t.tracked], Look::Normal);
        t.pressed = false;
    }
    // Decided by the release cell, -1 when it is off the bars; the tracker is not consulted.
    return barUnder(window, bars, count, col, row);
}

}  // namespace tpx
