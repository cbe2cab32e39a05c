// Screen primitives on the simulated video memory: attribute-coded text,
// frames and translucent shadows, save/restore, command bars, the cursor and
// the pointer hidden around drawing.
#include <gtest/gtest.h>

#include <vector>

#include "base/flags.h"
#include "platform/sim/sim_backend.h"
#include "program.h"
#include "text/edition.h"
#include "ui/screen.h"

namespace tpx {
namespace {

// Exercises the drawing primitives directly on a Program and judges them by the words they leave
// in simulated video memory. A test paints a known background where it needs one, bypassing the
// code under test, then calls primitives on p and reads cells back through sim. The colour and
// mouse flags go into p.config, where the primitives pick their attribute and pointer handling
// from them. Expected values are built with word(), and window-relative positions are worked out
// from BOX, whose corner lies off the origin so that relative and absolute coordinates land on
// different cells.
struct Screen {
    explicit Screen(bool colour = true, bool mouse = false) : p(*sim.machine, TPX16_EDITION) {
        // Must be the segment that set() writes to; otherwise the background and the drawn text
        // would end up in different memory.
        p.config.videoSegment = 0xB800;
        p.config.regenStart = 0;
        p.config.colourFlag = colour ? 1 : 0;
        p.config.mouseStatus = mouse ? ON : OFF;
    }
    void fill(std::uint8_t ch, std::uint8_t attr) {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) set(r, c, ch, attr);
    }
    // Writes behind the back of the primitives, so a background never depends on the code being
    // tested.
    void set(int r, int c, std::uint8_t ch, std::uint8_t attr) {
        // Two bytes per cell, 80 cells per row: row 5, column 23 is cell 423, byte offset 846.
        sim.machine->video.writeWord(0xB800, static_cast<std::uint16_t>((r * 80 + c) * 2),
                                     static_cast<std::uint16_t>(ch | (attr << 8)));
    }
    std::uint16_t cell(int r, int c) const { return sim.machine->video.visibleCell(r, c); }
    std::uint8_t ch(int r, int c) const { return sim.charAt(r, c); }
    std::uint8_t attr(int r, int c) const { return sim.attrAt(r, c); }
    // Has to stay declared before p: members are initialised in declaration order, and p is
    // constructed from *sim.machine.
    Simulation sim;
    Program p;
};

// Character in the low byte, attribute in the high byte, as cell() returns it: 'A' in 1Fh is
// 1F41h.
std::uint16_t word(std::uint8_t ch, std::uint8_t attr) { return static_cast<std::uint16_t>(ch | (attr << 8)); }

// A window with a frame corner at (3, 20), like a box on the work area.
constexpr TextWindow BOX{nullptr, 3, 20, 9, 40, 0x17, 0x1F, SINGLE_FRAME};

// FFh takes the next byte as the attribute for the characters that follow, and the pair occupies
// no cell. Monochrome must still swallow both bytes, but draws everything in the last argument,
// here 07h. A zero ends the text only where a character or an escape is expected.
TEST(UiScreen, AttrTextEscapesInColourAndMonochrome) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> text;
        bool colour;
        std::vector<std::uint16_t> expected;  // cells from (0, 0); then an untouched cell
    };
    const Case cases[] = {
        {"escape, colour", {0x41, 0xFF, 0x4E, 0x42, 0x43, 0}, true, {word('A', 0x1F), word('B', 0x4E), word('C', 0x4E)}},
        {"escape, mono", {0x41, 0xFF, 0x4E, 0x42, 0x43, 0}, false, {word('A', 0x07), word('B', 0x07), word('C', 0x07)}},
        // Attribute 00h is a colour, not the end of the text.
        {"black escape", {0x41, 0xFF, 0x00, 0x42, 0}, true, {word('A', 0x1F), word('B', 0x00)}},
        // The byte after an escape is a character, even FFh.
        {"FFh after escape", {0xFF, 0x4E, 0xFF, 0x43, 0}, true, {word(0xFF, 0x4E), word('C', 0x4E)}},
        {"control glyphs", {0x10, 0x0D, 0x0A, 0x11, 0}, true,
         {word(0x10, 0x1F), word(0x0D, 0x1F), word(0x0A, 0x1F), word(0x11, 0x1F)}},
    };
    for (const Case& k : cases) {
        Screen s(k.colour);
        // Attribute 00h differs from both default attributes, so a stray write shows even if it
        // happens to draw a dot.
        s.fill('.', 0x00);
        writeText(s.p, k.text.data(), nullptr, 0, 0, 0x1F, 0x07);
        for (std::size_t i = 0; i < k.expected.size(); ++i)
            EXPECT_EQ(s.cell(0, static_cast<int>(i)), k.expected[i]) << k.name << " cell " << i;
        // An escape wrongly given a cell, or a terminator drawn as a character, would spill into
        // this one.
        EXPECT_EQ(s.cell(0, static_cast<int>(k.expected.size())), word('.', 0x00)) << k.name;
    }
}

TEST(UiScreen, WriteTextPositionsAndDefaultAttribute) {
    Screen s;
    s.fill(' ', 0x07);
    // Window-relative, and FFh colour takes the window's text attribute.
    writeText(s.p, "Ab"_cp, &BOX, 2, 3, CURRENT, 0x07);
    // Row 3 + 2, column 20 + 3. The attribute comes from BOX's 1Fh, not from its frame attribute
    // 17h.
    EXPECT_EQ(s.cell(5, 23), word('A', 0x1F));
    EXPECT_EQ(s.cell(5, 24), word('b', 0x1F));
    // FFh row and column: the current cursor cell, absolute.
    setCursor(s.p, 0, 5, 7, &BOX);
    // setCursor has already added the window's corner: 3 + 5 and 20 + 7.
    EXPECT_EQ(s.sim.machine->video.cursorRow.load(), 8);
    EXPECT_EQ(s.sim.machine->video.cursorCol.load(), 27);
    writeText(s.p, "X"_cp, &BOX, CURRENT, CURRENT, 0x4E, 0x07);
    // The cursor position is absolute, so the corner must not be added a second time; that would
    // give (11, 47).
    EXPECT_EQ(s.cell(8, 27), word('X', 0x4E));
    // Only the row from the cursor, the column from the window.
    writeText(s.p, "Y"_cp, &BOX, CURRENT, 1, 0x4E, 0x07);
    // The row is still 8, so writing X did not move the cursor to another row. Only the column
    // gets the window's offset, 20 + 1.
    EXPECT_EQ(s.cell(8, 21), word('Y', 0x4E));
    // No clipping: text runs on into the next row.
    writeText(s.p, "PQR"_cp, nullptr, 10, 78, 0x1E, 0x07);
    EXPECT_EQ(s.ch(10, 79), 'Q');
    // Column 80 of row 10 is cell 880, which is also row 11, column 0.
    EXPECT_EQ(s.ch(11, 0), 'R');
}

TEST(UiScreen, SetCursorKeepsCurrentRowOrColumnAndParksAtRow25) {
    Screen s;
    setCursor(s.p, 0, 12, 40);
    setCursor(s.p, 0, CURRENT, 9);
    EXPECT_EQ(s.p.ui.cursorRow, 12);
    EXPECT_EQ(s.p.ui.cursorCol, 9);
    setCursor(s.p, 0, 3, CURRENT);
    EXPECT_EQ(s.p.ui.cursorRow, 3);
    EXPECT_EQ(s.p.ui.cursorCol, 9);
    setCursor(s.p, 0, HIDDEN_ROW, 0);
    // The visible rows are 0 to 24, so row 25 puts the cursor just below the screen. The program's
    // own copy follows it there.
    EXPECT_EQ(s.sim.machine->video.cursorRow.load(), 25);
    EXPECT_EQ(s.p.ui.cursorRow, 25);
}

TEST(UiScreen, WriteTextLinesRestartEachLineInTheGivenAttribute) {
    Screen s;
    s.fill(' ', 0x07);
    // Each zero byte separates two lines, and `4E is the escape pair in readable form.
    constexpr auto lines = "a`4Eb\0c\0d"_cp;
    writeTextLines(s.p, lines, BOX, 3, 1, 2, 0x1F, 0x07);
    EXPECT_EQ(s.cell(4, 22), word('a', 0x1F));
    EXPECT_EQ(s.cell(4, 23), word('b', 0x4E));
    // The 4Eh set in the first line does not carry over: c is back in 1Fh.
    EXPECT_EQ(s.cell(5, 22), word('c', 0x1F));
    EXPECT_EQ(s.cell(6, 22), word('d', 0x1F));
    // The count of 3 ends the drawing, so the row after the last line keeps its background.
    EXPECT_EQ(s.cell(7, 22), word(' ', 0x07));
}

TEST(UiScreen, PutCharIsWindowRelativeOrAtTheCursor) {
    Screen s;
    putChar(s.p, 0x10, BOX, 1, 1, CURRENT, 0x07);
    EXPECT_EQ(s.cell(4, 21), word(0x10, 0x1F));
    setCursor(s.p, 0, 20, 60);
    putChar(s.p, 'z', BOX, CURRENT, CURRENT, 0x4F, 0x07);
    // With both coordinates CURRENT the box's corner is ignored; adding it would give (23, 80),
    // off the row.
    EXPECT_EQ(s.cell(20, 60), word('z', 0x4F));
    Screen mono(false);
    putChar(mono.p, 'z', BOX, 1, 1, 0x4F, 0x0F);
    // In monochrome the last argument replaces the colour attribute.
    EXPECT_EQ(mono.cell(4, 21), word('z', 0x0F));
}

TEST(UiScreen, CommandBarShadowHasAsManyCellsAsTheVisibleLabel) {
    struct Case {
        std::uint8_t shadowColour, monoAttr;
        bool colour;
    };
    for (const Case k : {Case{SHADOW_NORMAL, MONO_NORMAL, true}, Case{SHADOW_PRESSED, MONO_PRESSED, true},
                         Case{SHADOW_NORMAL, MONO_NORMAL, false}, Case{SHADOW_PRESSED, MONO_PRESSED, false}}) {
        Screen s(k.colour);
        s.fill('.', 0x42);
        // 7 visible cells; the escape pair takes none.
        drawCommandBar(s.p, "  Y`1Fes  "_cp, BOX, 4, 5, 0x1E, k.shadowColour, k.monoAttr);
        // The box's corner plus (4, 5). The label fills columns 25 to 31, so its shadow is one
        // cell at column 32 beside it and columns 26 to 32 below it.
        const int row = 7, col = 25;
        if (k.colour) {
            EXPECT_EQ(s.cell(row, col + 2), word('Y', 0x1E));
            EXPECT_EQ(s.cell(row, col + 3), word('e', 0x1F));
            // The shadow keeps background 1, shared by the box and the label, and only its
            // foreground tells normal from pressed.
            const std::uint8_t shadow = static_cast<std::uint8_t>(0x10 | k.shadowColour);
            EXPECT_EQ(s.cell(row, col + 7), word(0xDC, shadow));
            EXPECT_EQ(s.cell(row + 1, col), word('.', 0x42));
            for (int i = 1; i <= 7; ++i) EXPECT_EQ(s.cell(row + 1, col + i), word(0xDF, shadow)) << i;
            EXPECT_EQ(s.cell(row + 1, col + 8), word('.', 0x42));
        } else {
            // Monochrome has no shadow; the pressed state shows in the label's attribute alone,
            // and the escape inside the label must not break it.
            for (int i = 0; i < 7; ++i) EXPECT_EQ(s.attr(row, col + i), k.monoAttr) << i;
            EXPECT_EQ(s.ch(row, col + 2), 'Y');
            EXPECT_EQ(s.cell(row, col + 7), word('.', 0x42));
            for (int i = 0; i <= 8; ++i) EXPECT_EQ(s.cell(row + 1, col + i), word('.', 0x42)) << i;
        }
        EXPECT_EQ(s.cell(row, col + 8), word('.', 0x42));
    }
}

TEST(UiScreen, FrameCharactersAndInteriorUntouched) {
    Screen s;
    s.fill('.', 0x42);
    drawFrame(s.p, BOX, false);
    EXPECT_EQ(s.cell(3, 20), word(0xDA, 0x17));  // ┌
    EXPECT_EQ(s.cell(3, 21), word(0xC4, 0x17));  // ─
    EXPECT_EQ(s.cell(3, 39), word(0xC4, 0x17));
    EXPECT_EQ(s.cell(3, 40), word(0xBF, 0x17));  // ┐
    EXPECT_EQ(s.cell(9, 20), word(0xC0, 0x17));  // └
    EXPECT_EQ(s.cell(9, 40), word(0xD9, 0x17));  // ┘
    EXPECT_EQ(s.cell(4, 20), word(0xB3, 0x17));  // │
    EXPECT_EQ(s.cell(8, 40), word(0xB3, 0x17));
    // drawFrame touches only the border; clearing the interior is left to openWindow.
    EXPECT_EQ(s.cell(5, 30), word('.', 0x42));
    EXPECT_EQ(s.cell(10, 22), word('.', 0x42));  // no shadow asked for
    Screen mono(false);
    drawFrame(mono.p, BOX, true);
    EXPECT_EQ(mono.attr(3, 20), 0x07);
}

TEST(UiScreen, ShadowDarkensTheForegroundOnTheShadowColour) {
    struct Case {
        std::uint8_t under, expected;
    };
    // In each case the highest set bit of the foreground is dropped: Fh becomes 7, 7 becomes 3, 5
    // becomes 1, 4 becomes 0. The old background is replaced by the shadow colour, and the
    // character stays.
    const Case cases[] = {
        {0x1F, 0x07},  // bright white on blue -> light grey on black
        {0x17, 0x03},  // light grey -> cyan
        {0x70, 0x00},  // black stays black
        {0xF4, 0x00},  // bright background dropped; red loses its only bit
        {0x4E, 0x06},  // yellow -> brown
        {0x0A, 0x02},  // light green -> green
        {0x05, 0x01},  // magenta -> blue
    };
    for (const Case& k : cases) {
        Screen s;
        s.fill('x', k.under);
        drawFrame(s.p, BOX, true, 0);
        // Columns right+1 and right+2 of rows top+1 to bottom+1, and row
        // bottom+1 from left+2 to right.
        for (int r = 4; r <= 10; ++r)
            for (int c : {41, 42}) EXPECT_EQ(s.cell(r, c), word('x', k.expected)) << r << "," << c;
        for (int c = 22; c <= 40; ++c) EXPECT_EQ(s.cell(10, c), word('x', k.expected)) << c;
        // The cells just outside the L-shaped shadow: beside the top row, left of its offset
        // start, a third column and a second row below.
        for (auto [r, c] : {std::pair{3, 41}, {3, 42}, {10, 21}, {10, 20}, {4, 43}, {11, 41}})
            EXPECT_EQ(s.cell(r, c), word('x', k.under)) << r << "," << c;
    }
    // A dark grey shadow colour goes into the background.
    Screen s;
    s.fill('x', 0x1F);
    drawFrame(s.p, BOX, true, 8);
    // Foreground Fh drops to 7, and the shadow colour 8 becomes the high digit: 87h.
    EXPECT_EQ(s.attr(5, 41), 0x87);
}

// Shared by all cases. The largest, 4 rows of 14 cells, takes 56 words, which leaves room for the
// guard word checked after it.
std::uint16_t saved[64];

TEST(UiScreen, SaveRoundsTheWidthUpToEvenAndAddsTheShadowCells) {
    struct Case {
        std::uint8_t left, right;
        bool shadow;
        int rows, cells;
    };
    const Case cases[] = {
        {10, 20, false, 3, 12},  // 11 cells -> 12
        {10, 20, true, 4, 14},   // 13 -> 14, one more row
        {10, 19, false, 3, 10},  // even stays
        {10, 19, true, 4, 12},
    };
    for (const Case& k : cases) {
        Screen s;
        // Every cell holds its own column as character and row as attribute, so a misplaced word
        // tells where it came from.
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) s.set(r, c, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r));
        // Cannot come from the screen, as the attributes painted above stop at 24.
        for (auto& w : saved) w = 0xBEEF;
        const TextWindow win{saved, 5, k.left, 7, k.right, 0x17, 0x1F, SINGLE_FRAME};
        ASSERT_EQ(saveBufferWords(5, k.left, 7, k.right, k.shadow), static_cast<std::size_t>(k.rows * k.cells));
        saveUnder(s.p, win, k.shadow);
        // Rows are packed one after another at the rounded width, not the window's: with 12 cells,
        // row 1, column 2 is word 14.
        for (int r = 0; r < k.rows; ++r)
            for (int c = 0; c < k.cells; ++c)
                EXPECT_EQ(saved[r * k.cells + c], word(static_cast<std::uint8_t>(k.left + c), static_cast<std::uint8_t>(5 + r)))
                    << k.left << "-" << int(k.right) << " " << r << "," << c;
        EXPECT_EQ(saved[k.rows * k.cells], 0xBEEF);
        // Restore puts back exactly that rectangle.
        s.fill(' ', 0x00);
        restoreUnder(s.p, win, k.shadow);
        EXPECT_EQ(s.cell(5, k.left), word(k.left, 5));
        EXPECT_EQ(s.cell(4 + k.rows, k.left + k.cells - 1), word(static_cast<std::uint8_t>(k.left + k.cells - 1),
                                                                  static_cast<std::uint8_t>(4 + k.rows)));
        // The neighbours to the right, below and to the left must stay blank, which shows that
        // restoring uses the same rounded size as saving.
        EXPECT_EQ(s.cell(4 + k.rows, k.left + k.cells), word(' ', 0x00));
        EXPECT_EQ(s.cell(5 + k.rows, k.left), word(' ', 0x00));
        EXPECT_EQ(s.cell(5, k.left - 1), word(' ', 0x00));
    }
}

// 7 rows plus 1 for the shadow, 21 columns plus 2 rounded up to 24: 192 words. As an array bound,
// the size must be computable at compile time.
std::uint16_t boxSave[saveBufferWords(3, 20, 9, 40, true)];

TEST(UiScreen, MonochromeWindowWithShadowCoversOnlyItsRectangle) {
    Screen s(false);
    s.fill('x', 0x70);
    const TextWindow win{boxSave, 3, 20, 9, 40, 0x17, 0x1F, SINGLE_FRAME};
    openWindow(s.p, win, true, 0);
    EXPECT_EQ(s.cell(3, 20), word(0xDA, 0x07));
    EXPECT_EQ(s.cell(5, 30), word(' ', 0x07));
    for (int r = 4; r <= 10; ++r) EXPECT_EQ(s.cell(r, 41), word('x', 0x70)) << r;
    for (int c = 22; c <= 42; ++c) EXPECT_EQ(s.cell(10, c), word('x', 0x70)) << c;
    // The shadow area was saved all the same and comes back unchanged.
    s.set(10, 42, 'y', 0x12);
    // The shadow flag must match the one given to openWindow, because it sets the row length in
    // the buffer: 24 words with it, 22 without.
    restoreUnder(s.p, win, true);
    for (int r = 3; r <= 10; ++r)
        for (int c = 20; c <= 42; ++c) EXPECT_EQ(s.cell(r, c), word('x', 0x70)) << r << "," << c;
}

TEST(UiScreen, OpenWindowClearsTheInteriorThroughTheBiosAndDrawsTheShadow) {
    Screen s;
    s.fill('x', 0x1F);
    openWindow(s.p, BOX, true, 0);
    EXPECT_EQ(s.cell(4, 21), word(' ', 0x1F));
    EXPECT_EQ(s.cell(8, 39), word(' ', 0x1F));
    EXPECT_EQ(s.cell(3, 20), word(0xDA, 0x17));
    // First column of the shadow: the character survives and only 1Fh turns into 07h.
    EXPECT_EQ(s.cell(6, 41), word('x', 0x07));
}

TEST(UiScreen, ScrollInteriorClearsOrMovesDownOneLine) {
    for (bool colour : {true, false}) {
        Screen s(colour);
        s.fill('x', 0x42);
        // Marks each interior row with its own number, so that a move by one line can be read off:
        // row 5 must then show 4.
        for (int r = 4; r <= 8; ++r) s.set(r, 21, static_cast<std::uint8_t>('0' + r), 0x42);
        // The word follows the BIOS scroll call: 07h in the high byte moves down, by the number of
        // lines in the low byte. Below, 06h with zero lines clears the whole interior.
        scrollInterior(s.p, BOX, 0x0701);
        const std::uint8_t blank = colour ? 0x1F : 0x07;
        EXPECT_EQ(s.cell(4, 21), word(' ', blank));
        EXPECT_EQ(s.cell(4, 39), word(' ', blank));
        EXPECT_EQ(s.ch(5, 21), '4');
        // The 8 that stood here is pushed out at the bottom and lost.
        EXPECT_EQ(s.ch(8, 21), '7');
        EXPECT_EQ(s.cell(9, 21), word('x', 0x42));  // bottom frame row untouched
        scrollInterior(s.p, BOX, 0x0600);
        for (int r = 4; r <= 8; ++r) {
            EXPECT_EQ(s.cell(r, 21), word(' ', blank));
            EXPECT_EQ(s.cell(r, 39), word(' ', blank));
            EXPECT_EQ(s.cell(r, 20), word('x', 0x42));
            EXPECT_EQ(s.cell(r, 40), word('x', 0x42));
        }
        EXPECT_EQ(s.cell(3, 30), word('x', 0x42));
    }
}

TEST(UiScreen, DrawLineMeetsTheFrame) {
    constexpr TextWindow RIGHT_PANEL{nullptr, 0, 22, 24, 79, 0x17, 0x1F, DOUBLE_FRAME};
    for (bool colour : {true, false}) {
        Screen s(colour);
        s.fill('.', 0x00);
        // The three characters are left end, repeated middle and right end. A length of 58 from
        // column 22 ends at column 79, so the middle is drawn 56 times and both ends fall on the
        // panel's frame.
        drawLine(s.p, "╠═╣"_cp, RIGHT_PANEL, 2, 0, 58);
        const std::uint8_t a = colour ? 0x17 : 0x07;
        EXPECT_EQ(s.cell(2, 22), word(0xCC, a));
        for (int c = 23; c <= 78; ++c) EXPECT_EQ(s.cell(2, c), word(0xCD, a)) << c;
        EXPECT_EQ(s.cell(2, 79), word(0xB9, a));
        EXPECT_EQ(s.cell(2, 21), word('.', 0x00));
    }
}

// Records every mouse driver call with the cell under watch at that moment.
struct MouseSpy {
    Machine* m;
    // Called after each record, so the real driver still runs and hideCounter stays meaningful. It
    // has to be fetched before the vector is replaced, or the spy would call itself.
    Handler previous;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> calls;  // function, watched cell
};

TEST(UiScreen, PointerIsHiddenWhileEveryCallDraws) {
    for (bool mouse : {true, false}) {
        Screen s(true, mouse);
        s.fill('.', 0x00);
        MouseSpy spy{s.sim.machine.get(), s.sim.machine->getVector(0x33), {}};
        s.sim.machine->setVector(0x33, Handler::to<[](MouseSpy& spy, Regs& r) {
                                     spy.calls.emplace_back(r.ax, spy.m->video.visibleCell(4, 21));
                                     spy.previous(r);
                                 }>(&spy));
        const int before = s.sim.machine->mouse.hideCounter;
        writeText(s.p, "A"_cp, &BOX, 1, 1, 0x1F, 0x07);
        putChar(s.p, 'B', BOX, 1, 1, 0x1F, 0x07);
        drawCommandBar(s.p, "C"_cp, BOX, 1, 1, 0x1F, 0, 0xF0);
        drawFrame(s.p, BOX, true);
        scrollInterior(s.p, BOX, 0x0600);
        drawLine(s.p, "├─┤"_cp, BOX, 2, 0, 21);
        if (!mouse) {
            // With mouseStatus OFF the primitives must not call the driver at all.
            EXPECT_TRUE(spy.calls.empty());
            continue;
        }
        EXPECT_EQ(s.sim.machine->mouse.hideCounter, before);
        // Six primitives, each with one hide (function 2) and one show (function 1). Call number
        // k, from zero, owns entries 2k and 2k + 1.
        ASSERT_EQ(spy.calls.size(), 12u);
        for (std::size_t i = 0; i < spy.calls.size(); i += 2) {
            EXPECT_EQ(spy.calls[i].first, 2) << i;
            EXPECT_EQ(spy.calls[i + 1].first, 1) << i;
        }
        // Hidden before the cell changed, shown again after.
        EXPECT_EQ(spy.calls[0].second, word('.', 0x00));
        EXPECT_EQ(spy.calls[1].second, word('A', 0x1F));
        EXPECT_EQ(spy.calls[2].second, word('A', 0x1F));
        EXPECT_EQ(spy.calls[3].second, word('B', 0x1F));
        EXPECT_EQ(spy.calls[5].second, word('C', 0x1F));
        // Entry 8 is the hide before scrollInterior. C is still there because drawFrame in between
        // leaves the interior alone.
        EXPECT_EQ(spy.calls[8].second, word('C', 0x1F));
        EXPECT_EQ(spy.calls[9].second, word(' ', 0x1F));
    }
}

// The tracking pattern on two bars of a window.
TEST(UiScreen, BarTrackingPressesFollowThePointerAndReleaseActivates) {
    Screen s;
    s.fill(' ', 0x1F);
    constexpr auto one = " O`1Fne "_cp;
    constexpr auto two = " T`1Fwo "_cp;
    // Row, column, attribute and visible width. On screen both bars lie in row 5, One in columns
    // 22 to 26 and Two in columns 30 to 34.
    const CommandBar bars[] = {{one.bytes, 2, 2, 0x1E, 5}, {two.bytes, 2, 10, 0x1E, 5}};
    for (const auto& b : bars) drawBar(s.p, BOX, b, Look::Normal);
    // Reads the first shadow cell under a bar, in row 3 + 2 + 1: 10h when normal, 18h when
    // pressed.
    auto shadowOf = [&](int bar) { return s.attr(6, 20 + bars[bar].column + 1); };
    EXPECT_EQ(shadowOf(0), 0x10);
    // Carries the tracked bar and its pressed state from one call to the next, so the calls below
    // depend on their order.
    BarTracker t;
    // The pointer is passed as column, then row, the reverse of the drawing calls.
    trackPress(s.p, t, BOX, bars, 2, 31, 5);  // over Two
    EXPECT_EQ(t.tracked, 1);
    EXPECT_TRUE(t.pressed);
    EXPECT_EQ(shadowOf(1), 0x18);
    EXPECT_EQ(shadowOf(0), 0x10);
    trackPress(s.p, t, BOX, bars, 2, 22, 5);  // dragged onto One
    EXPECT_EQ(shadowOf(0), 0x18);
    // Moving to another bar also redraws the one left behind as normal.
    EXPECT_EQ(shadowOf(1), 0x10);
    trackPress(s.p, t, BOX, bars, 2, 22, 6);  // the shadow row is not the bar
    EXPECT_FALSE(t.pressed);
    EXPECT_EQ(shadowOf(0), 0x10);
    trackPress(s.p, t, BOX, bars, 2, 26, 5);  // last hit column of One
    // Pressed on One but released over Two: the result follows the release position, while One,
    // the bar drawn pressed, is the one restored.
    EXPECT_EQ(trackRelease(s.p, t, BOX, bars, 2, 34, 5), 1);  // the bar under the release
    EXPECT_FALSE(t.pressed);
    EXPECT_EQ(shadowOf(0), 0x10);
    EXPECT_EQ(trackRelease(s.p, t, BOX, bars, 2, 27, 5), -1);  // between the bars
    EXPECT_EQ(barUnder(BOX, bars, 2, 30, 5), 1);
    // One past Two's last column, 30 + 5 - 1 = 34.
    EXPECT_EQ(barUnder(BOX, bars, 2, 35, 5), -1);
}

}  // namespace
}  // namespace tpx
