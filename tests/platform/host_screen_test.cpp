// The frames the host writes, from the description of an xterm: the state of
// the terminal (cursor place, colours, attributes) carried from one frame to
// the next, so that a changed digit costs a cursor move and the digit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/host/host_screen.h"

namespace tpx {
namespace {

class HostScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* t = std::getenv("TERM")) term = t;
        ::setenv("TERM", "xterm-256color", 1);
        // Not a terminal: the size stays 80 x 25.
        ASSERT_TRUE(screen.open(-1));
        screen.blank();
        screen.take();
    }
    void TearDown() override {
        screen.take();
        screen.close();
        if (term.empty()) ::unsetenv("TERM");
        else ::setenv("TERM", term.c_str(), 1);
    }
    TerminalScreen screen;
    std::string term;
};

using Look = TerminalScreen::Look;

TEST_F(HostScreen, AChangedDigitIsACursorMoveAndTheDigit) {
    const Look yellowOnBlue{227, 19};
    screen.moveTo(9, 75);
    screen.setLook(yellowOnBlue);
    screen.put("5", 1);
    EXPECT_EQ(screen.take(), "\033[10;76H\033[38;5;227m\033[48;5;19m5");
    // The next frame: the same look, so only the place and the digit.
    screen.moveTo(9, 75);
    screen.setLook(yellowOnBlue);
    screen.put("6", 1);
    EXPECT_EQ(screen.take(), "\033[10;76H6");
    // The cell to the right follows without a move.
    screen.setLook(yellowOnBlue);
    screen.moveTo(9, 76);
    screen.put("7", 1);
    EXPECT_EQ(screen.take(), "7");
}

TEST_F(HostScreen, AttributesTurnedOffResetEverythingAndColoursFollow) {
    struct Step {
        Look look;
        const char* sent;
    };
    const Step steps[] = {
        {{7, 0, true}, "\033[1m\033[37m\033[40m"},                    // bold on: added
        {{7, 0, true, false, true}, "\033[7m"},                       // reverse too
        {{7, 0}, "\033(B\033[m\033[37m\033[40m"},                      // both off: reset, colours again
        {{15, 0}, "\033[97m"},                                         // a foreground alone
        {{15, 4, false, false, false, true}, "\033[4m\033[44m"},      // underline and a background
        {{-1, -1}, "\033(B\033[m"},                                    // the terminal's own colours
    };
    for (const Step& s : steps) {
        screen.setLook(s.look);
        EXPECT_EQ(screen.take(), s.sent) << s.look.fg << "," << s.look.bg;
    }
}

TEST_F(HostScreen, WhereTheCursorIsNotKnownItIsMoved) {
    // The last column: without auto margins the cursor stays there, so the
    // next row's first cell is addressed.
    screen.moveTo(3, 79);
    screen.put("x", 1);
    screen.moveTo(4, 0);
    EXPECT_EQ(screen.take(), "\033[4;80Hx\033[5;1H");
    // A glyph the terminal may not give one cell.
    screen.moveTo(6, 10);
    screen.put("\xe2\x98\xba", 3, false);
    screen.moveTo(6, 11);
    EXPECT_EQ(screen.take(), "\033[7;11H\xe2\x98\xba\033[7;12H");
    // After a blank everything is unknown.
    screen.moveTo(0, 0);
    screen.take();
    screen.blank();
    screen.moveTo(0, 0);
    EXPECT_EQ(screen.take(), "\033(B\033[m\033[39;49m\033[H\033[2J\033[1;1H");
}

}  // namespace
}  // namespace tpx
