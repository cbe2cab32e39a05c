// The question box and the acknowledgement box, driven by scripted keys and
// mouse on the simulation.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/flags.h"
#include "platform/bios/key_codes.h"
#include "platform/sim/sim_backend.h"
#include "program.h"
#include "text/edition.h"
#include "ui/question.h"

namespace tpx {
namespace {

// Absolute cells of the question box bars (box row 7 is screen row 14).
constexpr int BAR_ROW = 14;
// The bars start 11 columns apart, and barStart depends on that spacing: column 51 gives 51 - (51
// - 36) % 11 = 51 - 4 = 47, the start of Yes. It is meant for columns from NO_COL on; a gap column
// such as 45 yields the bar to its left.
constexpr int NO_COL = 36, YES_COL = 47, QUIT_COL = 58;
// First column of the bar a column of the bar row belongs to.
constexpr int barStart(int col) { return col - (col - NO_COL) % 11; }

// Drives the box functions directly on a simulated machine, without the program's start-up, so the
// configuration is filled in by hand. Script keys and mouse events first, then call ask(), during
// which they are played. The fill 4E57h, a yellow W on red, makes each cell the box fails to
// clear, or clears by mistake, stand out.
struct Box {
    explicit Box(bool colour = true) : p(*sim.machine, TPX16_EDITION) {
        p.config.videoSegment = 0xB800;
        p.config.regenStart = 0;
        p.config.colourFlag = colour ? 1 : 0;
        p.config.mouseStatus = ON;
        // Something on the whole screen that the box must not leave behind.
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                sim.machine->video.writeWord(0xB800, static_cast<std::uint16_t>((r * 80 + c) * 2), 0x4E57);
    }
    void showQuestion() {
        openQuestionBox(p);
        writeText(p, "Use Race Timer?"_cp, &QUESTION_BOX, 3, 11, QUESTION_TEXT);
    }
    // The answer, or nothing when the box was still waiting at the end of the script.
    std::optional<Answer> ask() {
        // Drawing comes first because askQuestion is handed only the program, not the question's
        // text.
        showQuestion();
        try {
            return askQuestion(p);
        } catch (const SimulationEnd&) {
            // The question loop does not return while it waits, so the exception at the end of the
            // script is the way out for input that gives no answer.
            return std::nullopt;
        }
    }
    // Shadow attribute under a bar (its ▀ row), as seen at time t.
    void watchShadow(double t, int barCol, std::vector<std::uint8_t>& seen) {
        // The callback runs later, inside ask(), so the vector is held by reference and must
        // outlive that call. The shadow lies one row down and one column to the right of its bar,
        // hence both + 1.
        sim.at(t, [this, barCol, &seen] { seen.push_back(sim.attrAt(BAR_ROW + 1, barCol + 1)); });
    }
    // Must stay declared before p, which is constructed from the machine in sim; members are
    // initialised in order of declaration.
    Simulation sim;
    Program p;
};

// Black on grey and dark grey on grey: the two differ only in the intensity bit, 08h.
constexpr std::uint8_t NORMAL_SHADOW = 0x70, PRESSED_SHADOW = 0x78;

TEST(UiQuestion, KeysAnswerAndOthersAreIgnored) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys;
        std::optional<Answer> expected;
    };
    // A key word has the scan code in its high byte and the character in its low byte. Alt-Y
    // (character 0) and Ctrl-N (0Eh) share the scan codes of Y and N yet do not answer, so the
    // character decides. Ignored keys are mostly followed by a valid one with a different answer,
    // which shows which of them was taken.
    const Case cases[] = {
        {"Y", {0x1559}, Answer::Yes},
        {"y", {0x1579}, Answer::Yes},
        {"n", {0x316E}, Answer::No},
        {"Q", {0x1051}, Answer::Quit},
        {"Esc", {KEY_ESC}, Answer::Quit},
        {"Enter ignored", {KEY_ENTER}, std::nullopt},
        {"Enter then N", {KEY_ENTER, 0x314E}, Answer::No},
        {"Alt-Y ignored", {0x1500, 0x1051}, Answer::Quit},
        {"Ctrl-N ignored", {0x310E, 0x1559}, Answer::Yes},
        {"other letters ignored", {0x1E61, 0x1F73, KEY_DOWN, 0x316E}, Answer::No},
    };
    for (const Case& k : cases) {
        Box b;
        double t = 1.0;
        for (std::uint16_t key : k.keys) b.sim.key(t += 0.2, key);
        EXPECT_EQ(b.ask(), k.expected) << k.name;
    }
}

TEST(UiQuestion, TypeAheadIsDiscarded) {
    Box b;
    b.sim.key(0, 0x1559);  // Y, already typed when the box appears
    // BIOS function 01h of interrupt 16h looks for a waiting key without removing it, and a clear
    // zero flag means there is one. This proves that the Y is really in the buffer before the box
    // opens; otherwise the test could pass without anything to discard.
    Regs r;
    r.setAh(0x01);
    b.p.m.interrupt(0x16, r);
    ASSERT_FALSE(r.zero);
    b.sim.key(1.0, 0x316E);
    EXPECT_EQ(b.ask(), Answer::No);
}

TEST(UiQuestion, BarsInBothLooks) {
    for (bool colour : {true, false}) {
        Box b(colour);
        std::string labels;
        std::vector<std::uint8_t> attrs;
        auto look = [&] {
            labels = b.sim.text(BAR_ROW, NO_COL, 7) + b.sim.text(BAR_ROW, YES_COL, 7) + b.sim.text(BAR_ROW, QUIT_COL, 7);
            // The highlighted letter, a plain letter, the shadow to the right of No, the first
            // shadow cell below No, the last one below Quit, and the letter of Yes. The order
            // matters, since the expected vectors below list the same cells.
            for (auto [r, c] : {std::pair{BAR_ROW, NO_COL + 2}, {BAR_ROW, NO_COL + 3}, {BAR_ROW, NO_COL + 7},
                                {BAR_ROW + 1, NO_COL + 1}, {BAR_ROW + 1, QUIT_COL + 7}, {BAR_ROW, YES_COL + 2}})
                attrs.push_back(b.sim.attrAt(r, c));
        };
        b.sim.at(0.5, look);
        b.sim.mouse(1.0, YES_COL + 3, BAR_ROW, true);
        // A seventh value, taken while Yes is held down. In colour the letter keeps 1Eh, as only
        // the shadow changes; in mono, where there is no shadow, the bar itself turns from F0h to
        // 0Fh.
        b.sim.at(1.2, [&] { attrs.push_back(b.sim.attrAt(BAR_ROW, YES_COL + 2)); });
        b.sim.mouse(1.3, YES_COL + 3, BAR_ROW, false);
        EXPECT_EQ(b.ask(), Answer::Yes);
        EXPECT_EQ(labels, "  No     Yes    Quit ");
        if (colour) {
            EXPECT_EQ(attrs, (std::vector<std::uint8_t>{0x1E, 0x1F, NORMAL_SHADOW, NORMAL_SHADOW, NORMAL_SHADOW, 0x1E, 0x1E}));
        } else {
            // No shadow: the cells right of and under the bar keep the box interior.
            EXPECT_EQ(attrs, (std::vector<std::uint8_t>{0xF0, 0xF0, 0x07, 0x07, 0x07, 0xF0, 0x0F}));
        }
    }
}

TEST(UiQuestion, TheBarUnderTheReleaseDecides) {
    struct Case {
        const char* name;
        int pressCol, dragCol;
        Answer expected;
    };
    // The columns include the first and the last cell of a bar (NO_COL, YES_COL + 6), so all seven
    // columns are shown to count, unlike on the Ok bar further down.
    const Case cases[] = {
        {"Yes dragged to No", YES_COL + 2, NO_COL + 4, Answer::No},
        {"No dragged to Yes", NO_COL, YES_COL + 6, Answer::Yes},
        {"Quit clicked", QUIT_COL + 6, QUIT_COL + 6, Answer::Quit},
    };
    for (const Case& k : cases) {
        Box b;
        std::vector<std::uint8_t> pressedBar, dragBar;
        b.sim.mouse(1.0, k.pressCol, BAR_ROW, true);
        b.watchShadow(1.1, barStart(k.pressCol), pressedBar);
        b.sim.mouse(1.2, k.dragCol, BAR_ROW, true);
        // Second sample of the same bar, after the pointer has moved with the button still held.
        b.watchShadow(1.3, barStart(k.pressCol), pressedBar);
        b.watchShadow(1.3, barStart(k.dragCol), dragBar);
        b.sim.mouse(1.4, k.dragCol, BAR_ROW, false);
        EXPECT_EQ(b.ask(), k.expected) << k.name;
        ASSERT_EQ(pressedBar.size(), 2u);
        EXPECT_EQ(pressedBar[0], PRESSED_SHADOW) << k.name;
        EXPECT_EQ(dragBar, std::vector<std::uint8_t>{PRESSED_SHADOW}) << k.name;
        // In a plain click both columns lie on one bar, which rightly stays pressed, so the return
        // to the normal shadow is checked for real drags only.
        if (barStart(k.pressCol) != barStart(k.dragCol)) {
            EXPECT_EQ(pressedBar[1], NORMAL_SHADOW) << k.name;
        }
    }
}

TEST(UiQuestion, QuitClickAnswersLikeEsc) {
    // Each Box has its own simulation and clock, so both events can be set for 1.0.
    Box click, esc;
    click.sim.click(1.0, QUIT_COL, BAR_ROW);
    esc.sim.key(1.0, KEY_ESC);
    EXPECT_EQ(click.ask(), Answer::Quit);
    EXPECT_EQ(esc.ask(), Answer::Quit);
}

TEST(UiQuestion, ReleaseOffTheBarsKeepsWaiting) {
    struct Case {
        const char* name;
        int col, row;
    };
    const Case cases[] = {
        {"between No and Yes", NO_COL + 9, BAR_ROW},
        {"between Yes and Quit", YES_COL + 8, BAR_ROW},
        {"right of Quit", QUIT_COL + 7, BAR_ROW},
        {"shadow row", YES_COL + 3, BAR_ROW + 1},
        {"outside the box", 5, 3},
    };
    for (const Case& k : cases) {
        Box b;
        std::vector<std::uint8_t> yes;
        b.sim.mouse(1.0, YES_COL + 3, BAR_ROW, true);
        b.watchShadow(1.1, YES_COL, yes);
        // Released straight at the other cell, with no hold there first.
        b.sim.mouse(1.2, k.col, k.row, false);
        b.watchShadow(1.3, YES_COL, yes);
        // Ends the wait. The answer No proves that the release gave none, as the press was on Yes.
        b.sim.key(1.5, 0x316E);
        EXPECT_EQ(b.ask(), Answer::No) << k.name;
        ASSERT_EQ(yes.size(), 2u);
        EXPECT_EQ(yes[0], PRESSED_SHADOW) << k.name;
        // A release on the bar row takes the pressed look away; one on
        // another row is ignored altogether.
        EXPECT_EQ(yes[1], k.row == BAR_ROW ? NORMAL_SHADOW : PRESSED_SHADOW) << k.name;
    }
}

// No key follows the release, so the box is still waiting when the script ends and ask() returns
// nothing.
TEST(UiQuestion, HoldOffTheBarsRemovesThePressedLook) {
    Box b;
    std::vector<std::uint8_t> yes;
    b.sim.mouse(1.0, YES_COL, BAR_ROW, true);
    b.watchShadow(1.1, YES_COL, yes);
    b.sim.mouse(1.2, YES_COL, BAR_ROW + 2, true);
    b.watchShadow(1.3, YES_COL, yes);
    b.sim.mouse(1.4, YES_COL, BAR_ROW + 2, false);
    EXPECT_EQ(b.ask(), std::nullopt);
    EXPECT_EQ(yes, (std::vector<std::uint8_t>{PRESSED_SHADOW, NORMAL_SHADOW}));
}

TEST(UiQuestion, WorkAreaIsBlankAfterAnyAnswer) {
    for (bool colour : {true, false}) {
        // The casts give the braced list a single element type, without which it could not be
        // deduced.
        for (std::uint16_t key : {std::uint16_t{0x1559}, std::uint16_t{0x316E}, KEY_ESC}) {
            Box b(colour);
            b.sim.key(1.0, key);
            ASSERT_TRUE(b.ask().has_value());
            // A space, 20h, in the interior attribute of each look: 1Fh in colour, 07h in mono.
            const std::uint16_t blank = colour ? 0x1F20 : 0x0720;
            for (int r = 3; r <= 23; ++r)
                for (int c = 23; c <= 78; ++c)
                    ASSERT_EQ(b.sim.machine->video.visibleCell(r, c), blank) << r << "," << c;
            // One cell just outside each edge of the area (above, below, left and right) must
            // still hold the fill, so clearing one row or column too many is caught.
            for (auto [r, c] : {std::pair{2, 40}, {24, 40}, {10, 22}, {10, 79}})
                EXPECT_EQ(b.sim.machine->video.visibleCell(r, c), 0x4E57) << r << "," << c;
        }
    }
}

TEST(UiQuestion, TwoMinuteWarningDrawsItsOwnBox) {
    Box b;
    std::string line1, line2;
    std::vector<std::uint8_t> attrs;
    // Sampled at 0.5, while the box is still open; the key at 1.0 answers it.
    b.sim.at(0.5, [&] {
        line1 = b.sim.text(9, 40, 22);
        line2 = b.sim.text(10, 39, 24);
        attrs = {b.sim.attrAt(9, 40), b.sim.attrAt(7, 33), b.sim.attrAt(12, 50), b.sim.attrAt(12, 69)};
    });
    b.sim.key(1.0, 0x1579);
    // Starts as an answer the key does not give, so Yes can come only from the call.
    Answer a = Answer::Quit;
    try {
        a = askTwoMinuteWarning(b.p);
    } catch (const SimulationEnd&) {
        FAIL() << "still waiting";
    }
    EXPECT_EQ(a, Answer::Yes);
    EXPECT_EQ(line1, "Use Two Minute Warning");
    // The shadow cell shows 06h because the fill's 4Eh loses its background and intensity bit: 4Eh
    // & 07h = 06h.
    EXPECT_EQ(line2, "in 2nd and 4th Quarters?");
    // Text, frame, cleared interior, translucent shadow over the yellow W.
    EXPECT_EQ(attrs, (std::vector<std::uint8_t>{0x74, 0x71, 0x71, 0x06}));
}

// ---- acknowledgement box ---------------------------------------------------------

constexpr auto WARNING = "Since some IBM PS/2 Computers\0generate odd Keyboard Scan Codes"_cp;
constexpr int OK_ROW = 17, OK_COL = 48;

// True when the box closed by itself, false when it was still waiting at the end of the script.
// WARNING holds two lines separated by a NUL, and the 2 passed along is their number.
bool acknowledged(Box& b) {
    try {
        acknowledge(b.p, WARNING, 2);
        return true;
    } catch (const SimulationEnd&) {
        return false;
    }
}

TEST(UiQuestion, AcknowledgeShowsTheLinesAndTheOkBar) {
    Box b;
    b.sim.key(1.0, KEY_ENTER);
    // The cells are read after the box has closed, so the test also relies on acknowledge leaving
    // its drawing on the screen.
    ASSERT_TRUE(acknowledged(b));
    EXPECT_EQ(b.sim.text(8, 35, 29), "Since some IBM PS/2 Computers");
    EXPECT_EQ(b.sim.text(9, 35, 32), "generate odd Keyboard Scan Codes");
    EXPECT_EQ(b.sim.attrAt(8, 35), 0xE1);
    EXPECT_EQ(b.sim.text(OK_ROW, OK_COL, 7), "   Ok  ");
    EXPECT_EQ(b.sim.attrAt(OK_ROW, OK_COL + 3), 0x1E);
    EXPECT_EQ(b.sim.attrAt(OK_ROW, OK_COL + 4), 0x1F);
    EXPECT_EQ(b.sim.attrAt(OK_ROW + 1, OK_COL + 1), 0xE0);
    EXPECT_EQ(b.sim.charAt(7, 31), 0xDA);
    EXPECT_EQ(b.sim.attrAt(7, 31), 0xE1);
}

TEST(UiQuestion, AcknowledgeClosesOnEnterEscOAndTheOkBar) {
    struct Case {
        const char* name;
        std::uint16_t key;  // 0: click instead
        int clickCol, clickRow;
        bool closes;
    };
    // As in the question box the character counts, so Alt-O with character 0 does nothing. The
    // bar's label is seven columns wide, but a click counts only on the first six, OK_COL to
    // OK_COL + 5.
    const Case cases[] = {
        {"Enter", KEY_ENTER, 0, 0, true},
        {"Esc", KEY_ESC, 0, 0, true},
        {"o", 0x186F, 0, 0, true},
        {"O", 0x184F, 0, 0, true},
        {"Alt-O", 0x1800, 0, 0, false},
        {"x", 0x2D78, 0, 0, false},
        {"Y", 0x1559, 0, 0, false},
        {"first column of Ok", 0, OK_COL, OK_ROW, true},
        {"last column that counts", 0, OK_COL + 5, OK_ROW, true},
        {"trailing space", 0, OK_COL + 6, OK_ROW, false},
        {"shadow row", 0, OK_COL + 2, OK_ROW + 1, false},
    };
    for (const Case& k : cases) {
        Box b;
        if (k.key) b.sim.key(1.0, k.key);
        else b.sim.click(1.0, k.clickCol, k.clickRow);
        EXPECT_EQ(acknowledged(b), k.closes) << k.name;
    }
}

// Moving off the bar with the button held takes the pressed look away, and moving back restores
// it. Leaving does not cancel the press: the release on the bar still closes the box.
TEST(UiQuestion, AcknowledgeShowsOkPressedWhileHeld) {
    Box b;
    std::vector<std::uint8_t> shadow;
    // The inner lambda runs during acknowledged(), so it refers to b and shadow, which live until
    // the end of the test.
    auto watch = [&](double t) { b.sim.at(t, [&] { shadow.push_back(b.sim.attrAt(OK_ROW + 1, OK_COL + 1)); }); };
    b.sim.mouse(1.0, OK_COL + 2, OK_ROW, true);
    watch(1.1);
    b.sim.mouse(1.2, OK_COL + 2, OK_ROW - 3, true);
    watch(1.3);
    b.sim.mouse(1.4, OK_COL + 2, OK_ROW, true);
    watch(1.5);
    b.sim.mouse(1.6, OK_COL + 2, OK_ROW, false);
    EXPECT_TRUE(acknowledged(b));
    EXPECT_EQ(shadow, (std::vector<std::uint8_t>{0xE8, 0xE0, 0xE8}));
}

}  // namespace
}  // namespace tpx
