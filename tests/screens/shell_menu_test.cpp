// The main screen, menu navigation, the Time, About and Quit screens, and the
// function keys of the input loop.
#include "program_fixture.h"
#include "shell/main_menu.h"

namespace tpx {
namespace {

using testing::answeredPs2;
using testing::runProgram;


using testing::Shot;

Shot shoot(const Simulation& sim) { return Shot::of(sim); }

TEST(ShellMenu, MainScreenTextsAttributesAndShadows) {
    Simulation sim;
    answeredPs2(sim);
    Shot s;
    sim.at(2.3, [&] { s = shoot(sim); });
    sim.key(2.5, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(s.rows[1].substr(2, 16), " KESTRAVON (TM) ");
    EXPECT_EQ(s.attrs[1][2], 0x4E);
    EXPECT_EQ(s.rows[2].substr(2, 16), " Temporix \x11\x10 16 ");
    EXPECT_EQ(s.attrs[2][2], 0x4F);
    EXPECT_EQ(s.rows[1][18], '\xDC');
    EXPECT_EQ(s.attrs[1][18], 0x78);
    EXPECT_EQ(s.rows[3].substr(3, 16), std::string(16, '\xDF'));
    // Time selected (normal look, black shadow), Calibrate not (dark grey).
    EXPECT_EQ(s.rows[4].substr(3, 14), "\x10    Time    \x11");
    EXPECT_EQ(s.attrs[4][17], 0x70);  // ▄ in black on the panel's grey
    EXPECT_EQ(s.rows[6].substr(3, 14), "  Calibrate   ");
    EXPECT_EQ(s.attrs[6][3], 0x4F);
    EXPECT_EQ(s.attrs[7][4], 0x78);
    EXPECT_EQ(s.rows[22].substr(3, 14), "     Help     ");
    // Frames, the separator and the black column between the panels.
    EXPECT_EQ(s.rows[0][0], '\xDA');
    EXPECT_EQ(s.rows[0][22], '\xC9');
    EXPECT_EQ(s.rows[2][22], '\xCC');
    EXPECT_EQ(s.rows[2][79], '\xB9');
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(s.rows[row][21], ' ');
        EXPECT_EQ(s.attrs[row][21], 0x07);
    }
    EXPECT_EQ(s.rows[1].substr(24, 20), "Computer Chronograph");
    EXPECT_EQ(s.rows[1].substr(46, 32), " SATURDAY 01 JAN 2000 \xFE 00:00:02");
}

TEST(ShellMenu, ArrowsWrapAndTheMouseSelectsOnPress) {
    Simulation sim;
    answeredPs2(sim);
    std::vector<std::string> seen;
    auto selected = [&] {
        for (int item = 0; item < 9; ++item)
            if (sim.charAt(4 + item * 2, 3) == 0x10) return item;
        return -1;
    };
    sim.key(1.5, KEY_UP);                         // Time -> Quit
    sim.at(2.0, [&] { seen.push_back(std::to_string(selected())); });
    sim.key(2.5, KEY_DOWN);                       // Quit -> Time
    sim.at(3.0, [&] { seen.push_back(std::to_string(selected())); });
    sim.mouse(4.0, 8, 18, true);                  // press on About: selects at once
    sim.at(4.2, [&] { seen.push_back(std::to_string(selected())); });
    sim.mouse(4.6, 8, 18, false);
    sim.click(5.0, 8, 19);                        // its shadow row does nothing
    sim.at(5.5, [&] { seen.push_back(std::to_string(selected())); });
    sim.key(6.0, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"8", "0", "7", "7"}));
}

// The function screens compare scan codes: the keypad's 8 and 2 with their
// digits (4838h, 5032h) move like the arrows, except on the Quit screen,
// which takes only arrows with character code 0.
TEST(ShellMenu, KeypadArrowsWithDigitsMoveExceptOnQuit) {
    Simulation sim;
    answeredPs2(sim);
    std::vector<int> seen;
    auto selected = [&] {
        for (int item = 0; item < 9; ++item)
            if (sim.charAt(4 + item * 2, 3) == 0x10) return item;
        return -1;
    };
    sim.key(1.5, 0x4838);  // Time -> Quit
    sim.at(2.0, [&] { seen.push_back(selected()); });
    sim.key(2.5, 0x4838);  // ignored on Quit
    sim.at(3.0, [&] { seen.push_back(selected()); });
    sim.key(3.5, KEY_UP);  // Quit -> About
    sim.key(4.0, 0x5032);  // About -> Quit
    sim.at(4.5, [&] { seen.push_back(selected()); });
    sim.key(5.0, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(seen, (std::vector<int>{8, 8, 8}));
}

// About and Quit open the help at the welcome pages whatever topic the
// screen before them left behind.
TEST(ShellMenu, AboutAndQuitSetTheWelcomeHelpTopic) {
    for (auto screen : {&aboutScreen, &quitScreen}) {
        testing::DirectProgram d;
        d.p.shell.helpTopic = 13;
        std::string heading;
        d.sim.key(1.0, KEY_F1);
        d.sim.at(1.5, [&] { heading = d.sim.text(6, 26, 33); });
        d.sim.key(2.0, KEY_ESC);
        d.sim.key(2.5, KEY_ESC);
        try {
            screen(d.p, 7);
        } catch (const ProgramExit&) {
        } catch (const SimulationEnd&) {
        }
        EXPECT_EQ(heading, "Welcome to the wonderful world of");
    }
}

TEST(ShellMenu, TimeScreenBarsAtMidnightAndAfterwards) {
    Simulation sim;
    answeredPs2(sim);
    sim.setClock(2024, 3, 1, 23, 59, 55);
    Shot before, after;
    sim.at(3.0, [&] { before = shoot(sim); });
    sim.at(7.0, [&] { after = shoot(sim); });
    sim.key(7.5, KEY_ESC);
    runProgram(sim);
    // 23:59:58: all hour cells, both minute rows and 59 second cells filled.
    EXPECT_EQ(before.attrs[6][36 + 23], 0x17);
    EXPECT_EQ(before.attrs[13][36 + 29], 0xE7);
    EXPECT_EQ(before.attrs[12][36], 0xE7);
    // 00:00:01: the scales were emptied at 0; cells 0 and 1 of the seconds.
    EXPECT_EQ(after.rows[6].substr(36, 24), "\x20" + std::string(23, '\xB0'));
    EXPECT_EQ(after.attrs[6][36], 0x17);
    EXPECT_EQ(after.attrs[6][37], 0x71);
    EXPECT_EQ(after.attrs[12][36], 0xE7);
    EXPECT_EQ(after.attrs[12][37], 0x7E);
    // The seconds shown on the clock line: cells 0 to that second filled.
    ASSERT_EQ(after.rows[1].substr(46, 31), std::string(" SATURDAY 02 MAR 2024 \xFE 00:00:0"));
    const int shown = after.rows[1][77] - '0';
    ASSERT_GE(shown, 1);
    for (int cell = 0; cell <= shown; ++cell) EXPECT_EQ(after.attrs[19][36 + cell], 0x40) << cell;
    EXPECT_EQ(after.attrs[19][36 + shown + 1], 0x74);
}

// Whenever in its second the program starts, the bars come up for the time
// of day: also when the first refresh falls in a second ending in 0, the
// digit the clock text starts with.
TEST(ShellMenu, TimeScreenBarsAreFilledFromARealReadingAtStart) {
    for (int tenth = 0; tenth < 10; ++tenth) {
        Simulation sim;
        answeredPs2(sim);
        sim.setClock(2024, 3, 1, 13, 47, 9, tenth * NANOS_PER_SECOND / 10);
        Shot s;
        sim.at(3.0, [&] { s = shoot(sim); });
        sim.key(3.5, KEY_ESC);
        runProgram(sim);
        // Hours 0 to 13 filled and 14 not; minutes 0 to 29 on the upper row,
        // 30 to 47 on the lower row leftwards from its end.
        EXPECT_EQ(s.attrs[6][36 + 13], 0x17) << tenth;
        EXPECT_EQ(s.attrs[6][36 + 14], 0x71) << tenth;
        EXPECT_EQ(s.attrs[12][36 + 29], 0xE7) << tenth;
        EXPECT_EQ(s.attrs[13][65 - 17], 0xE7) << tenth;
        EXPECT_EQ(s.attrs[13][65 - 18], 0x7E) << tenth;
        // Seconds 0 to 10 at least (filled in 47h, later ones in 40h).
        for (int cell = 0; cell <= 10; ++cell) EXPECT_NE(s.attrs[19][36 + cell], 0x74) << tenth << " " << cell;
    }
}

TEST(ShellMenu, EscEndsFromAboutAndQuitAndEnterOnlyOnQuit) {
    struct Case {
        std::vector<std::uint16_t> keys;
        std::optional<int> exit;
    } cases[] = {
        {{KEY_UP, KEY_UP, KEY_ESC}, 0},     // About, Esc
        {{KEY_UP, KEY_ENTER}, 0},           // Quit, Enter
        {{KEY_UP, KEY_UP, KEY_ENTER}, {}},  // Enter on About does nothing
    };
    for (const Case& c : cases) {
        Simulation sim;
        answeredPs2(sim);
        double t = 1.5;
        for (auto k : c.keys) sim.key(t += 0.5, k);
        auto r = runProgram(sim);
        EXPECT_EQ(r.exitCode, c.exit);
    }
    // A release on the Quit bar ends the program like Enter.
    Simulation sim;
    answeredPs2(sim);
    sim.key(1.5, KEY_UP);
    std::string quitBox;
    sim.at(2.0, [&] { quitBox = sim.text(13, 43, 16); });
    sim.click(2.5, 50, 13);
    auto r = runProgram(sim);
    EXPECT_EQ(quitBox, "  \x11\xC4\xC4\xD9 to Quit  ");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(ShellMenu, PaletteKeysClampAndKeepBlackBlack) {
    Simulation sim;
    answeredPs2(sim);
    std::uint8_t white = 0, black = 1, blanked = 1, reset = 0;
    for (int i = 0; i < 70; ++i) sim.key(1.5 + i * 0.01, KEY_F2);
    sim.at(3.0, [&] {
        white = sim.machine->video.dac[7 * 3].load();  // 42 + 63 clamps at 63
        black = sim.machine->video.dac[0].load();
    });
    sim.key(3.5, KEY_F5);
    sim.at(4.0, [&] { blanked = sim.machine->video.dac[63 * 3].load(); });
    sim.key(4.5, KEY_F4);
    sim.at(5.0, [&] { reset = sim.machine->video.dac[7 * 3].load(); });
    sim.key(5.5, KEY_ESC);
    runProgram(sim);
    EXPECT_EQ(white, 63);
    EXPECT_EQ(black, 0);
    EXPECT_EQ(blanked, 0);
    EXPECT_EQ(reset, 42);
}

TEST(ShellMenu, F10TogglesTheCursorShape) {
    Simulation sim;
    answeredPs2(sim);
    std::uint16_t full = 0, normal = 0;
    sim.key(1.5, KEY_F10);
    sim.at(2.0, [&] { full = sim.machine->video.cursorShape.load(); });
    sim.key(2.5, KEY_F10);
    sim.at(3.0, [&] { normal = sim.machine->video.cursorShape.load(); });
    sim.key(3.5, KEY_ESC);
    runProgram(sim);
    EXPECT_EQ(full, 0x0007);
    EXPECT_EQ(normal, 0x0407);
}

TEST(ShellMenu, ChimeAtNoonThreeTones) {
    Simulation sim;
    answeredPs2(sim);
    sim.setClock(2024, 6, 1, 11, 59, 57);
    sim.key(5.0, KEY_ESC);
    runProgram(sim);
    ASSERT_EQ(sim.backend.tones.size(), 3u);
    EXPECT_EQ(sim.backend.tones[0].hz, 1193182u / (1193182u / 1175));
    EXPECT_EQ(sim.backend.tones[1].hz, 1193182u / (1193182u / 1397));
    EXPECT_EQ(sim.backend.tones[2].hz, sim.backend.tones[0].hz);
    for (const Tone& t : sim.backend.tones) EXPECT_NEAR(t.length / 1e6, 54.9, 0.1);
}

TEST(ShellMenu, F9AsksAgainOnAboutButNotOnTime) {
    Simulation sim;
    answeredPs2(sim);
    bool onTime = true, onAbout = false;
    sim.key(1.5, KEY_F9);
    sim.at(2.0, [&] { onTime = sim.text(9, 41, 19) == "Is this an IBM PS/2"; });
    sim.key(2.5, KEY_UP);
    sim.key(3.0, KEY_UP);
    sim.key(3.5, KEY_F9);
    sim.at(4.0, [&] { onAbout = sim.text(9, 41, 19) == "Is this an IBM PS/2"; });
    sim.key(4.5, 0x1579);  // y
    sim.key(5.0, KEY_ENTER);
    sim.key(5.5, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_FALSE(onTime);
    EXPECT_TRUE(onAbout);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(static_cast<std::uint8_t>(sim.file("TPX16.CAL")[60]), 0xFF);
}

TEST(ShellMenu, PointerShapeFollowsThePanelAndRightClicksHideAndShowIt) {
    Simulation sim;
    answeredPs2(sim);
    std::uint16_t left = 0, right = 0;
    int hidden = 0, shown = -1;
    sim.mouse(1.5, 10, 12, false);  // over the left panel
    sim.at(1.6, [&] { left = sim.machine->mouse.cursorMask; });
    sim.mouse(1.7, 21, 12, false);  // column 21 changes nothing
    sim.mouse(1.8, 40, 12, false);  // over the right panel
    sim.at(1.9, [&] { right = sim.machine->mouse.cursorMask; });
    sim.mouse(2.0, 40, 12, false, true);
    sim.mouse(2.1, 40, 12, false, false);
    sim.at(2.2, [&] { hidden = sim.machine->mouse.hideCounter; });
    sim.mouse(2.3, 40, 12, false, true);
    sim.mouse(2.4, 40, 12, false, false);
    sim.at(2.5, [&] { shown = sim.machine->mouse.hideCounter; });
    sim.key(3.0, KEY_ESC);
    runProgram(sim);
    EXPECT_EQ(left, 0xE404);
    EXPECT_EQ(right, 0xE104);
    EXPECT_EQ(hidden, -1);
    EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace tpx
