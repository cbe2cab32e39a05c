// The field editor driven by scripted keys and mouse on the simulation.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/flags.h"
#include "platform/bios/key_codes.h"
#include "platform/sim/sim_backend.h"
#include "program.h"
#include "text/edition.h"
#include "ui/field_editor.h"

namespace tpx {
namespace {

// The field stands at row 2, column 16 of a work-area window: screen row 4,
// column 38.
constexpr TextWindow AREA{nullptr, 2, 22, 24, 79, 0x17, 0x1F, DOUBLE_FRAME};
constexpr std::uint8_t FIELD_ROW = 2, FIELD_COL = 16;
// These are the window's top left corner plus the field's offset, 2 + 2 and 22 + 16. They are
// written out by hand, so they must change together with AREA.
constexpr int SCREEN_ROW = 4, SCREEN_COL = 38;
// The high byte is the attribute 0x4E and the low byte the character. Cells that still hold this
// value were not touched by the editor, which several tests rely on.
constexpr std::uint16_t BACKGROUND_CELL = 0x4E57;  // 'W', yellow on red

// Going through an unsigned byte keeps characters above 127 from being sign-extended into the scan
// code half, which stays 0 here.
constexpr std::uint16_t ch(char c) { return static_cast<std::uint8_t>(c); }

struct Editor {
    explicit Editor(bool colour = true, bool mouse = false) : p(*sim.machine, TPX16_EDITION) {
        p.config.videoSegment = 0xB800;
        p.config.regenStart = 0;
        p.config.colourFlag = colour ? 1 : 0;
        p.config.mouseStatus = mouse ? ON : OFF;
        // Each cell takes two bytes in a row of 80, so the field's first cell, row 4, column 38,
        // is at offset (4 * 80 + 38) * 2 = 716.
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                sim.machine->video.writeWord(0xB800, static_cast<std::uint16_t>((r * 80 + c) * 2), BACKGROUND_CELL);
    }
    // The record is a two-byte length, low byte first, followed by the text padded with spaces to
    // the width. The text must not be longer than the width, nor the width greater than
    // MAX_FIELD_WIDTH.
    void setField(const std::string& text, int width) {
        record[0] = static_cast<std::uint8_t>(text.size());
        record[1] = 0;
        for (int i = 0; i < width; ++i)
            record[2 + i] = i < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[i]) : ' ';
    }
    // Bit 7 of the BIOS keyboard flag byte is the insert state. The other bits are left as they
    // were.
    void setInsert(bool on) {
        if (on) sim.machine->bda[0x17] |= 0x80;
        else sim.machine->bda[0x17] &= 0x7F;
    }
    // The result, or nothing when the editor was still waiting at the end of the script.
    std::optional<EditResult> edit(int width, std::uint8_t background = 1, std::uint8_t foreground = 0x0E) {
        try {
            // The colours change places here: edit() takes the background first, editField() the
            // foreground.
            return editField(p, foreground, background, AREA, FIELD_COL, FIELD_ROW, 0,
                             static_cast<std::uint8_t>(width), record);
        } catch (const SimulationEnd&) {
            return std::nullopt;
        }
    }
    int length() const { return record[0] | (record[1] << 8); }
    // This reads the whole width whatever the stored length is, so tests also see the padding
    // behind the text.
    std::string text(int width) const { return std::string(reinterpret_cast<const char*>(record + 2), width); }
    // Hardware cursor column relative to the field, as seen at time t.
    void watchCursor(double t, int& col) {
        // The column is stored when the script reaches t, so the caller's variable must outlive
        // the edit. A cursor on another row, such as the hidden one, gives -1.
        sim.at(t, [this, &col] {
            col = sim.machine->video.cursorRow.load() == SCREEN_ROW ? sim.machine->video.cursorCol.load() - SCREEN_COL
                                                                    : -1;
        });
    }

    // The simulation must be declared before the program, because members are initialised in this
    // order and the constructor passes *sim.machine to p.
    Simulation sim;
    Program p;
    std::uint8_t record[2 + MAX_FIELD_WIDTH]{};
};

// Text padded with spaces to the field width.
std::string padded(const std::string& s, int width) { return s + std::string(width - s.size(), ' '); }

TEST(FieldEditor, KeysEditTheField) {
    struct Case {
        const char* name;
        std::string initial;
        int width;
        int cursor;  // where Home and Right put the cursor before the keys
        bool insert;
        std::vector<std::uint16_t> keys;  // the last one ends editing
        std::string text;
        int length;
        int finalCursor;
        std::uint16_t exitKey;
    };
    // Several rows turn on the whole key word, not just its character: 0x2308 is typed as
    // character 8 although Backspace has the same low byte, and 0x320D and 0x1A1B are typed where
    // Enter and Esc would end editing. Likewise 0x4838 types an 8, while Up, without a character,
    // ends the edit.
    const Case cases[] = {
        {"insert refuses a sixth character", "ABCDE", 5, 5, true, {ch('X'), KEY_ENTER}, "ABCDE", 5, 5, KEY_ENTER},
        {"insert refuses inside a full field", "ABCDE", 5, 2, true, {ch('X'), KEY_ENTER}, "ABCDE", 5, 2, KEY_ENTER},
        {"overlay replaces the C", "ABCDE", 5, 2, false, {ch('X'), KEY_ENTER}, "ABXDE", 5, 3, KEY_ENTER},
        {"overlay refuses past a full field", "ABCDE", 5, 5, false, {ch('X'), KEY_ENTER}, "ABCDE", 5, 5, KEY_ENTER},
        {"overlay appends at the end", "AB", 5, 2, false, {ch('C'), KEY_ENTER}, "ABC", 3, 3, KEY_ENTER},
        {"insert in the middle", "ABD", 5, 2, true, {ch('C'), KEY_ENTER}, "ABCD", 4, 3, KEY_ENTER},
        {"overlay Backspace blanks the B", "ABCD", 6, 2, false, {KEY_BACKSPACE, KEY_ENTER}, "A CD", 4, 1, KEY_ENTER},
        {"insert Backspace removes the B", "ABCD", 6, 2, true, {KEY_BACKSPACE, KEY_ENTER}, "ACD", 3, 1, KEY_ENTER},
        {"overlay Backspace at the end shortens", "ABCD", 6, 4, false, {KEY_BACKSPACE, KEY_ENTER}, "ABC", 3, 3,
         KEY_ENTER},
        {"Backspace at the start does nothing", "ABCD", 6, 0, true, {KEY_BACKSPACE, KEY_ENTER}, "ABCD", 4, 0,
         KEY_ENTER},
        {"Backspace on an empty field does nothing", "", 6, 0, false, {KEY_BACKSPACE, KEY_ENTER}, "", 0, 0,
         KEY_ENTER},
        {"Delete after the last character does nothing", "ABCD", 6, 4, true, {KEY_DEL, KEY_ENTER}, "ABCD", 4, 4,
         KEY_ENTER},
        {"Delete closes the gap, cursor stays", "ABCD", 6, 1, false, {KEY_DEL, KEY_ENTER}, "ACD", 3, 1, KEY_ENTER},
        {"Ctrl-Backspace on an empty field", "", 5, 0, true, {KEY_CTRL_BACKSPACE, KEY_ENTER}, "", 0, 0, KEY_ENTER},
        {"Ctrl-Backspace empties a full field", "ABCDE", 5, 3, true, {KEY_CTRL_BACKSPACE, KEY_ENTER}, "", 0, 0,
         KEY_ENTER},
        {"typing after Ctrl-Backspace starts afresh", "A CD", 6, 2, false, {KEY_CTRL_BACKSPACE, ch('Z'), KEY_ENTER},
         "Z", 1, 1, KEY_ENTER},
        {"code 255 refused, 254 and control codes taken", "", 8, 0, true,
         {0x00FF, 0x00FE, 0x1E01, 0x2308, KEY_TAB, 0x320D, 0x1A1B, KEY_ENTER}, "\xFE\x01\x08\x09\x0D\x1B", 6, 6,
         KEY_ENTER},
        {"Right stops at the length", "AB", 5, 2, true, {KEY_RIGHT, ch('C'), KEY_ENTER}, "ABC", 3, 3, KEY_ENTER},
        {"Left stops at the start", "AB", 5, 0, true, {KEY_LEFT, ch('X'), KEY_ENTER}, "XAB", 3, 1, KEY_ENTER},
        {"End goes to the length", "ABC", 6, 0, true, {KEY_END, ch('D'), KEY_ENTER}, "ABCD", 4, 4, KEY_ENTER},
        {"Insert switches to overlay", "ABC", 6, 1, true, {KEY_INS, ch('X'), KEY_ENTER}, "AXC", 3, 2, KEY_ENTER},
        {"Insert switches to insert", "ABC", 6, 1, false, {KEY_INS, ch('X'), KEY_ENTER}, "AXBC", 4, 2, KEY_ENTER},
        {"other extended keys do nothing", "AB", 6, 1, true, {KEY_PGUP, 0x7300, KEY_ENTER}, "AB", 2, 1, KEY_ENTER},
        {"Esc keeps what was typed", "", 10, 0, true, {ch('H'), ch('I'), KEY_ESC}, "HI", 2, 2, KEY_ESC},
        {"Alt-Esc escapes too", "A", 10, 1, true, {0x0100}, "A", 1, 1, 0x0100},
        {"Ctrl-Enter ends with its own code", "A", 10, 1, true, {0x1C0A}, "A", 1, 1, 0x1C0A},
        {"Up ends", "AB", 10, 0, true, {KEY_UP}, "AB", 2, 0, KEY_UP},
        {"Down ends", "AB", 10, 2, false, {ch('C'), KEY_DOWN}, "ABC", 3, 3, KEY_DOWN},
        {"keypad 8 with a character is typed", "", 10, 0, true, {0x4838, KEY_ENTER}, "8", 1, 1, KEY_ENTER},
        {"a 77-character field fills up", std::string(76, 'a'), 77, 76, true, {ch('b'), ch('c'), KEY_ENTER},
         std::string(76, 'a') + "b", 77, 77, KEY_ENTER},
    };
    for (const Case& k : cases) {
        Editor e;
        e.setField(k.initial, k.width);
        e.setInsert(k.insert);
        std::vector<std::uint16_t> keys;
        // Editing starts with the cursor behind the last character, so that position needs no
        // keys. Any other is reached from the start: cursor 2 in "ABCD" takes Home, Right, Right.
        if (k.cursor != static_cast<int>(k.initial.size())) {
            keys.push_back(KEY_HOME);
            for (int i = 0; i < k.cursor; ++i) keys.push_back(KEY_RIGHT);
        }
        keys.insert(keys.end(), k.keys.begin(), k.keys.end());
        double t = 1.0;
        // The time advances before each key is scheduled, so the first comes at 1.05 and t ends as
        // the time of the last.
        for (std::uint16_t key : keys) e.sim.key(t += 0.05, key);
        int cursor = -2;
        // The look falls half a step before the final key: with keys at 1.05, 1.10 and 1.15 it is
        // at 1.125, after the last edit has taken effect. Later would be too late, since the
        // cursor is hidden when editing ends. A cursor still at -2 means the look never ran.
        e.watchCursor(t - 0.025, cursor);

        const auto result = e.edit(k.width);
        ASSERT_TRUE(result.has_value()) << k.name;
        EXPECT_EQ(result->key, k.exitKey) << k.name;
        // Esc and Alt-Esc share scan code 1, so the high byte decides, not the character.
        EXPECT_EQ(result->escaped, (k.exitKey >> 8) == 0x01) << k.name;
        EXPECT_EQ(e.text(k.width), padded(k.text, k.width)) << k.name;
        EXPECT_EQ(e.length(), k.length) << k.name;
        EXPECT_EQ(cursor, k.finalCursor) << k.name;
        EXPECT_EQ(e.sim.text(SCREEN_ROW, SCREEN_COL, k.width), padded(k.text, k.width)) << k.name;
        // Rows run from 0 to 24, so row 25 puts the cursor off the screen.
        EXPECT_EQ(e.sim.machine->video.cursorRow.load(), 25) << k.name;
    }
}

TEST(FieldEditor, DrawsTheFieldAndOneSpaceAfterIt) {
    for (bool colour : {true, false}) {
        Editor e(colour);
        e.setField("AB", 4);
        // Setting the fourth character directly leaves the length at 2.
        e.record[2 + 3] = 'Z';  // beyond the length: shown as it is
        e.sim.key(1.0, KEY_ENTER);
        ASSERT_TRUE(e.edit(4, 7, 0x04).has_value());
        // Four field cells, the one space after them, then the first background W, which must have
        // survived.
        EXPECT_EQ(e.sim.text(SCREEN_ROW, SCREEN_COL, 6), "AB Z W");
        // In colour the two arguments combine as background 7 and foreground 4 into 0x74; in
        // monochrome they make no difference and 0x07 is used.
        const std::uint8_t attr = colour ? 0x74 : 0x07;
        for (int c = 0; c < 5; ++c) EXPECT_EQ(e.sim.attrAt(SCREEN_ROW, SCREEN_COL + c), attr) << colour << c;
        EXPECT_EQ(e.sim.attrAt(SCREEN_ROW, SCREEN_COL + 5), 0x4E);
    }
}

TEST(FieldEditor, ModeIndicatorInBothPlacements) {
    struct Seen {
        std::string text;
        std::uint8_t attr = 0, shadowRight = 0, shadowBelow = 0;
    };
    for (bool colour : {true, false}) {
        for (std::uint8_t background : {std::uint8_t{1}, std::uint8_t{7}}) {
            Editor e(colour);
            e.setField("", 5);
            e.setInsert(true);
            const bool bar = background == 1;
            // Background 1 has the indicator as a bar at row 20, column 67; background 7 has it as
            // plain text one row lower and two columns to the left.
            const int row = bar ? 20 : 21, col = bar ? 67 : 65;
            Seen before, after;
            auto look = [&](Seen& s) {
                s.text = e.sim.text(row, col, 10);
                s.attr = e.sim.attrAt(row, col + 4);
                // The indicator is ten columns wide, so column + 10 is the first cell to its
                // right. The cell below is taken one column in, where the bar's shadow falls.
                s.shadowRight = e.sim.attrAt(row, col + 10);
                s.shadowBelow = e.sim.attrAt(row + 1, col + 1);
            };
            // The flag was set to insert beforehand, so this look sees Insert, and the Ins key at
            // 1.0 has switched it to Overlay by the look at 1.5.
            e.sim.at(0.5, [&] { look(before); });
            e.sim.key(1.0, KEY_INS);
            e.sim.at(1.5, [&] { look(after); });
            e.sim.key(2.0, KEY_ENTER);
            ASSERT_TRUE(e.edit(5, background).has_value());
            const std::string name = std::string(colour ? "colour" : "mono") + (bar ? " bar" : " text");
            EXPECT_EQ(before.text, "  Insert  ") << name;
            EXPECT_EQ(after.text, "  Overlay ") << name;
            EXPECT_EQ(after.attr, colour ? 0x74 : 0xF0) << name;
            // A shadow of half-block characters belongs to the colour bar alone. In the other
            // three combinations the neighbouring cells keep the background attribute.
            if (bar && colour) {
                EXPECT_EQ(e.sim.charAt(row, col + 10), 0xDC) << name;
                EXPECT_EQ(after.shadowRight, 0x10) << name;
                EXPECT_EQ(e.sim.charAt(row + 1, col + 1), 0xDF) << name;
                EXPECT_EQ(after.shadowBelow, 0x10) << name;
            } else {
                EXPECT_EQ(after.shadowRight, 0x4E) << name;
                EXPECT_EQ(after.shadowBelow, 0x4E) << name;
            }
            // The other placement is left alone.
            EXPECT_EQ(e.sim.attrAt(bar ? 21 : 20, bar ? 65 : 67), 0x4E) << name;
        }
    }
}

TEST(FieldEditor, InsertStateComesFromTheBiosAndCarriesOver) {
    Editor e;
    e.setInsert(false);
    e.setField("AB", 6);
    // Starting from overlay, Ins switches to insert, so X goes in front of AB instead of replacing
    // the A.
    e.sim.keys(1.0, {KEY_HOME, KEY_INS, ch('X'), KEY_ENTER});
    ASSERT_TRUE(e.edit(6).has_value());
    EXPECT_EQ(e.text(6), padded("XAB", 6));
    EXPECT_NE(e.sim.machine->bda[0x17] & 0x80, 0);
    // The next field starts in the mode the BIOS flag now holds.
    e.sim.keys(2.0, {KEY_HOME, ch('Y'), KEY_ENTER});
    ASSERT_TRUE(e.edit(6).has_value());
    // In overlay mode Y would have replaced the X and given YAB, so the extra character proves
    // that insert mode carried over.
    EXPECT_EQ(e.text(6), padded("YXAB", 6));
    EXPECT_EQ(e.sim.text(20, 67, 10), "  Insert  ");
}

// Pressing the bar changes just the foreground half of its shadow attribute, from 0 to 8.
constexpr std::uint8_t NORMAL_SHADOW = 0x10, PRESSED_SHADOW = 0x18;

TEST(FieldEditor, EscapeBarPressDragAndRelease) {
    Editor e(true, true);
    e.setField("", 10);
    e.setInsert(true);
    std::vector<std::uint8_t> shadows;
    // Cell (23, 37) lies under the bar's second column and so belongs to its shadow, which shows
    // whether the bar is drawn as pressed.
    auto watch = [&](double t) { e.sim.at(t, [&] { shadows.push_back(e.sim.attrAt(23, 37)); }); };
    // A character typed before the click lets the test check that escaping by mouse keeps the
    // text.
    e.sim.key(0.5, ch('Q'));
    e.sim.mouse(1.0, 40, 22, true);
    watch(1.1);
    // With the button still down, leaving the bar must release it visibly without ending the edit,
    // and coming back must press it again. The release at 1.6 is what escapes.
    e.sim.mouse(1.2, 40, 10, true);  // dragged off the bar
    watch(1.3);
    e.sim.mouse(1.4, 64, 22, true);  // back on it, at its last column
    watch(1.5);
    e.sim.mouse(1.6, 64, 22, false);
    const auto result = e.edit(10);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->key, KEY_ESC);
    EXPECT_TRUE(result->escaped);
    EXPECT_EQ(e.text(10), padded("Q", 10));
    EXPECT_EQ(e.length(), 1);
    EXPECT_EQ(shadows, (std::vector<std::uint8_t>{PRESSED_SHADOW, NORMAL_SHADOW, PRESSED_SHADOW}));
    EXPECT_EQ(e.sim.text(22, 36, 29), "  Escape to Quit Data Entry  ");
    // Column 38 holds the E of Escape and column 41 its a, so the two checks cover the highlighted
    // start of the label and its ordinary letters.
    EXPECT_EQ(e.sim.attrAt(22, 38), 0x74);
    EXPECT_EQ(e.sim.attrAt(22, 41), 0x71);
}

TEST(FieldEditor, OnlyAReleaseOnTheBarEscapes) {
    struct Case {
        const char* name;
        int barRow, barCol;  // the bar's position, or -1 for the start-up one
        int col, row;        // where the button goes up
        bool escapes;
    };
    const Case cases[] = {
        {"first column", -1, -1, 36, 22, true},
        {"last column", -1, -1, 64, 22, true},
        {"just right of it", -1, -1, 65, 22, false},
        {"just left of it", -1, -1, 35, 22, false},
        {"on its shadow row", -1, -1, 50, 23, false},
        {"moved bar, last column", 20, 35, 63, 20, true},
        {"moved bar, one beyond", 20, 35, 64, 20, false},
        {"moved bar, old place", 20, 35, 40, 22, false},
    };
    for (const Case& k : cases) {
        Editor e(true, true);
        // The bar is 29 columns wide, so one moved to column 35 ends at 35 + 28 = 63. That is why
        // 63 escapes and 64 does not.
        if (k.barRow >= 0) setEscapeBarPosition(e.p, static_cast<std::uint8_t>(k.barRow), static_cast<std::uint8_t>(k.barCol));
        e.setField("", 5);
        // The press is taken from the bar's current position, after any move, so it lands on the
        // bar in each case and the place of release alone makes the difference.
        e.sim.mouse(1.0, e.p.ui.escapeBarLeft + 2, e.p.ui.escapeBarRow, true);
        e.sim.mouse(1.2, k.col, k.row, false);
        // Enter ends the edits that the release did not; without it they would wait until the
        // script ran out.
        e.sim.key(2.0, KEY_ENTER);
        const auto result = e.edit(5);
        ASSERT_TRUE(result.has_value()) << k.name;
        EXPECT_EQ(result->key, k.escapes ? KEY_ESC : KEY_ENTER) << k.name;
        EXPECT_EQ(result->escaped, k.escapes) << k.name;
    }
}

TEST(FieldEditor, EscapeBarColoursForOtherBackgrounds) {
    for (bool colour : {true, false}) {
        Editor e(colour, true);
        e.setField("", 5);
        std::vector<std::uint8_t> attrs;
        e.sim.mouse(1.0, 50, 22, true);
        e.sim.at(1.1, [&] {
            // These are the bar's first column, the E and the a of Escape, and a later letter; the
            // shadow cell follows as the fifth value.
            for (int c : {36, 38, 41, 50}) attrs.push_back(e.sim.attrAt(22, c));
            attrs.push_back(e.sim.attrAt(23, 37));
        });
        // Letting go away from the bar avoids an escape, so the edit goes on until Enter.
        e.sim.mouse(1.2, 10, 10, false);
        e.sim.key(1.5, KEY_ENTER);
        ASSERT_TRUE(e.edit(5, 7, 4).has_value());
        if (colour) {
            // On background 7 the pressed shadow is 0x78 where background 1 gives 0x18: the
            // field's background shows through in the upper half.
            EXPECT_EQ(attrs, (std::vector<std::uint8_t>{0x1E, 0x1E, 0x1F, 0x1F, 0x78}));
        } else {
            // In monochrome no shadow is drawn, even while pressed, so the last cell still has the
            // background attribute.
            EXPECT_EQ(attrs, (std::vector<std::uint8_t>{0x0F, 0x0F, 0x0F, 0x0F, 0x4E}));
        }
    }
}

TEST(FieldEditor, ResetPutsBackTheStartUpPosition) {
    Editor e;
    setEscapeBarPosition(e.p, 20, 35);
    // The right edge follows from the left one: 35 + 28 = 63. Resetting has to restore it too,
    // since releases are judged against both ends.
    EXPECT_EQ(e.p.ui.escapeBarRight, 63);
    resetEscapeBarPosition(e.p);
    EXPECT_EQ(e.p.ui.escapeBarRow, 22);
    EXPECT_EQ(e.p.ui.escapeBarLeft, 36);
    EXPECT_EQ(e.p.ui.escapeBarRight, 64);
}

TEST(FieldEditor, TypedRecordEditsInPlace) {
    Editor e;
    EditField<11> source;
    source.clear();
    e.setInsert(true);
    e.sim.keys(1.0, {ch('W'), ch('X'), KEY_DOWN});
    const auto result = editField(e.p, 0x0E, 1, AREA, FIELD_COL, FIELD_ROW, 0, source);
    // Two length bytes and 11 characters without padding or a terminator: the same layout as the
    // raw record the other tests use.
    static_assert(sizeof(EditField<11>) == 13);
    EXPECT_EQ(result.key, KEY_DOWN);
    EXPECT_FALSE(result.escaped);
    EXPECT_EQ(source.length(), 2);
    // The text has no terminating zero, so the string must be built with an explicit length of 11.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(source.text()), 11), padded("WX", 11));
}

}  // namespace
}  // namespace tpx
