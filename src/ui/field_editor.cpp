/*
 * Edits one line of text in place: editField loads a length-prefixed record into the shared
 * UiState buffer, handles events until Enter, Esc, Up, Down or a click on the escape bar, and
 * writes the buffer back. Other keys except Ins go through applyKey, which changes the buffer,
 * length and cursor and leaves drawing to the loop. Because that state lives in Program, only one
 * field can be edited at a time. The escape bar is not drawn on entry, so its position and first
 * drawing must come beforehand.
 */
#include "ui/field_editor.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "core/input.h"
#include "platform/bios/key_codes.h"
#include "program.h"

namespace tpx {
namespace {

constexpr auto INSERT_LABEL = "  Insert  "_cp;
constexpr auto OVERLAY_LABEL = "  Overlay "_cp;
// Fields on blue carry the bar in red and blue on light grey; all others in
// yellow and white on blue.
constexpr auto ESCAPE_BAR_GREY = "  Esc`71ape to Quit Data Entry  "_cp;
constexpr auto ESCAPE_BAR_BLUE = "  Esc`1Fape to Quit Data Entry  "_cp;
constexpr std::uint8_t ESCAPE_BAR_WIDTH = 29;

constexpr std::uint8_t BLUE = 1;
constexpr std::uint8_t INDICATOR_ATTR = 0x74, INDICATOR_MONO = 0xF0;
constexpr std::uint8_t FIELD_MONO = 0x07;
constexpr std::uint8_t INDICATOR_BAR_ROW = 20, INDICATOR_BAR_COL = 67;
constexpr std::uint8_t INDICATOR_TEXT_ROW = 21, INDICATOR_TEXT_COL = 65;

// The whole screen, over the field's background: the escape bar and the
// mode indicator stand on that colour, so their shadows take it.
TextWindow screenOver(std::uint8_t background) {
    // Background in the high nibble, black foreground: 1 gives 10h, 7 gives 70h. With the corner
    // at 0,0, window-relative positions equal screen positions.
    const auto attr = static_cast<std::uint8_t>(background << 4);
    return TextWindow{nullptr, 0, 0, 24, 79, attr, attr, BLANK_FRAME};
}

void drawModeIndicator(Program& p, std::uint8_t background) {
    AttrText label = p.ui.editInsert ? INSERT_LABEL.data() : OVERLAY_LABEL.data();
    if (background == BLUE) {
        drawCommandBar(p, label, screenOver(background), INDICATOR_BAR_ROW, INDICATOR_BAR_COL, INDICATOR_ATTR,
                       SHADOW_NORMAL, MONO_NORMAL);
    } else {
        writeText(p, label, nullptr, INDICATOR_TEXT_ROW, INDICATOR_TEXT_COL, INDICATOR_ATTR, INDICATOR_MONO);
    }
}

// Where the field is and how it looks, for one call.
struct FieldPlace {
    const TextWindow& window;
    std::uint8_t row, column, page, width, attr;
};

void drawCells(Program& p, const FieldPlace& f, int count) {
    for (int i = 0; i < count; ++i)
        putChar(p, p.ui.editText[i], f.window, f.row, static_cast<std::uint8_t>(f.column + i), f.attr, FIELD_MONO);
}

void placeCursor(Program& p, const FieldPlace& f) {
    setCursor(p, f.page, f.row, static_cast<std::uint8_t>(f.column + p.ui.editCursor), &f.window);
}

bool onEscapeBar(const Program& p, const InputEvent& e) {
    return e.row == p.ui.escapeBarRow && e.col >= p.ui.escapeBarLeft && e.col <= p.ui.escapeBarRight;
}

// One key that is not an exit key. Returns true when the text changed.
bool applyKey(Program& p, const InputEvent& e, std::uint8_t width) {
    // Keeps 0 <= cur <= len <= width; the shifts below rely on it, and a cell given up at the end
    // is blanked.
    UiState& ui = p.ui;
    std::uint8_t* t = ui.editText;
    const std::uint8_t ch = e.character();
    const std::uint8_t scan = e.scan();
    std::uint16_t& len = ui.editLength;
    std::uint8_t& cur = ui.editCursor;
    const bool insert = ui.editInsert != 0;

    if (ch == 0) {
        switch (scan) {
            case SCAN_RIGHT:
                if (cur < len) ++cur;
                return false;
            case SCAN_LEFT:
                if (cur > 0) --cur;
                return false;
            case SCAN_HOME: cur = 0; return false;
            case SCAN_END: cur = static_cast<std::uint8_t>(len); return false;
            case SCAN_DEL:
                if (cur >= len) return false;
                // Closes the gap: ABCD with the cursor on B becomes ACD and a blank, length 3; the
                // cursor stays.
                for (int i = cur; i + 1 < len; ++i) t[i] = t[i + 1];
                t[len - 1] = ' ';
                --len;
                return true;
            default: return false;
        }
    }
    if (ch == 0x7F) {  // Ctrl-Backspace empties the field
        if (len == 0) return false;
        for (int i = 0; i < width; ++i) t[i] = ' ';
        len = 0;
        cur = 0;
        return true;
    }
    // Both codes must match, since Ctrl-H also yields character 08h but with another scan code.
    if (scan == SCAN_BACKSPACE && ch == 0x08) {
        if (len == 0 || cur == 0) return false;
        // At the end of the text both modes drop the last character. Inside it they differ: with
        // ABCD and cursor 2, insert closes up to ACD, while overlay leaves A CD with the length
        // still 4; the cursor goes to 1 either way.
        if (cur == len) {
            t[len - 1] = ' ';
            --len;
        } else if (insert) {
            for (int i = cur - 1; i + 1 < len; ++i) t[i] = t[i + 1];
            t[len - 1] = ' ';
            --len;
        } else {
            t[cur - 1] = ' ';
        }
        --cur;
        return true;
    }
    // FFh is the attribute escape of the display texts and can never be shown.
    if (ch == 0xFF) return false;
    if (insert) {
        // A full field refuses insertion even with the cursor inside the text, because the shift
        // would push the last character past width.
        if (len == width) return false;
        for (int i = len; i > cur; --i) t[i] = t[i - 1];
        t[cur] = ch;
        ++len;
        ++cur;
    } else {
        if (cur == width) return false;
        t[cur] = ch;
        if (cur == len) ++len;
        ++cur;
    }
    return true;
}

}  // namespace

void setEscapeBarPosition(Program& p, std::uint8_t row, std::uint8_t firstColumn) {
    p.ui.escapeBarRow = row;
    p.ui.escapeBarLeft = firstColumn;
    p.ui.escapeBarRight = static_cast<std::uint8_t>(firstColumn + ESCAPE_BAR_WIDTH - 1);
}

void resetEscapeBarPosition(Program& p) { setEscapeBarPosition(p, 22, 36); }

void drawEscapeBar(Program& p, std::uint8_t background, Look look) {
    const bool onBlue = background == BLUE;
    const bool pressed = look == Look::Pressed;
    // The colour passed here paints the label up to its embedded code: on blue, 74h gives a red
    // Esc, then 71h turns the rest blue.
    drawCommandBar(p, onBlue ? ESCAPE_BAR_GREY.data() : ESCAPE_BAR_BLUE.data(), screenOver(background),
                   p.ui.escapeBarRow, p.ui.escapeBarLeft, onBlue ? 0x74 : 0x1E,
                   pressed ? SHADOW_PRESSED : SHADOW_NORMAL, pressed ? MONO_PRESSED : MONO_NORMAL);
}

EditResult editField(Program& p, std::uint8_t foreground, std::uint8_t background, const TextWindow& window,
                     std::uint8_t column, std::uint8_t row, std::uint8_t page, std::uint8_t width,
                     std::uint8_t* record) {
    UiState& ui = p.ui;
    if (width < 1) width = 1;
    if (width > MAX_FIELD_WIDTH) width = MAX_FIELD_WIDTH;
    // The parameters come as column, row but the struct takes row first. Foreground 14 on
    // background 1 gives attribute 1Eh.
    const FieldPlace f{window, row, column, page, width,
                       static_cast<std::uint8_t>(background * 16 + foreground)};

    // The mode follows the BIOS insert state, so it carries from field to field.
    {
        Regs r;
        // Function 02h returns the keyboard shift flags in AL; bit 7 is the Insert state.
        r.setAh(0x02);
        p.m.interrupt(0x16, r);
        ui.editInsert = (r.al() & 0x80) ? ON : OFF;
    }
    drawModeIndicator(p, background);

    // Blanks the whole buffer, not just width cells, since the first drawing reads one cell beyond
    // the field.
    for (std::uint8_t& c : ui.editText) c = ' ';
    ui.editLength = static_cast<std::uint16_t>(record[0] | (record[1] << 8));
    if (ui.editLength > width) ui.editLength = width;  // a damaged record must not overrun the buffer
    for (int i = 0; i < width; ++i) ui.editText[i] = record[2 + i];

    // The first drawing also clears the cell after the field.
    drawCells(p, f, width + 1);
    ui.editCursor = static_cast<std::uint8_t>(ui.editLength);
    placeCursor(p, f);
    ui.escapeBarPressed = OFF;

    std::uint16_t key = 0;
    for (;;) {
        const InputEvent e = waitEvent(p);
        if (e.isMouse()) {
            const bool onBar = onEscapeBar(p, e);
            if (e.released()) {
                // The release alone decides, wherever the button went down.
                if (onBar) {
                    key = KEY_ESC;
                    break;
                }
                continue;
            }
            if (onBar) {
                // A held button keeps reporting presses, so the bar is redrawn only when its look
                // changes.
                if (!ui.escapeBarPressed) {
                    drawEscapeBar(p, background, Look::Pressed);
                    ui.escapeBarPressed = ON;
                }
            } else if (ui.escapeBarPressed) {
                drawEscapeBar(p, background, Look::Normal);
                ui.escapeBarPressed = OFF;
            }
            continue;
        }
        if (e.scan() == SCAN_ENTER || e.scan() == SCAN_ESC) {
            key = e.key;
            break;
        }
        // The character must be 0: with Num Lock on, the keypad digits 8 and 2 share these scan
        // codes and have to reach the text.
        if (e.character() == 0 && (e.scan() == SCAN_UP || e.scan() == SCAN_DOWN)) {
            key = e.key;
            break;
        }
        if (e.character() == 0 && e.scan() == SCAN_INS) {
            ui.editInsert = ui.editInsert ? OFF : ON;
            drawModeIndicator(p, background);
        } else if (applyKey(p, e, width)) {
            drawCells(p, f, width);
        }
        placeCursor(p, f);
    }

    // Low byte first, as it was read. Esc writes the edited text back too, so a caller that wants
    // to discard it must keep its own copy.
    record[0] = static_cast<std::uint8_t>(ui.editLength);
    record[1] = static_cast<std::uint8_t>(ui.editLength >> 8);
    for (int i = 0; i < width; ++i) record[2 + i] = ui.editText[i];
    setCursor(p, page, HIDDEN_ROW, 0);
    return EditResult{key, static_cast<std::uint8_t>(key >> 8) == SCAN_ESC};
}

}  // namespace tpx
