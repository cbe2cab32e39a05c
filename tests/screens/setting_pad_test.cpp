// The setting pad: its bars in both modes, and mouse events turned into keys
// with press-and-hold auto-repeat, driven event by event on a program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/flags.h"
#include "base/input_event.h"
#include "platform/bios/key_codes.h"
#include "platform/sim/sim_backend.h"
#include "program.h"
#include "text/edition.h"
#include "ui/setting_pad.h"

namespace tpx {
namespace {

constexpr std::uint32_t FIRST = 5, NEXT = 2;

// Screen cell of a bar's first label character.
int barRow(int bar) { return bar < 4 ? 20 : 22; }
int barCol(int bar) { return 25 + 14 * (bar % 4); }

struct Pad {
    explicit Pad(const PadActiveSet& set = PAD_ENTRY, std::uint16_t mode = PAD_DATE_MODE, bool calendar = false,
                 bool colour = true)
        : p(*sim.machine, TPX16_EDITION) {
        p.config.videoSegment = 0xB800;
        p.config.regenStart = 0;
        p.config.colourFlag = colour ? 1 : 0;
        p.config.mouseStatus = OFF;
        p.shell.firstRepeatDelay = FIRST;
        p.shell.nextRepeatDelay = NEXT;
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                sim.machine->video.writeWord(0xB800, static_cast<std::uint16_t>((r * 80 + c) * 2), 0x1720);
        showPad(p, set, mode, calendar);
    }
    std::uint16_t mouse(std::uint8_t button, int col, int row) {
        const InputEvent e{MOUSE_EVENT, button, static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(row)};
        return padEvent(p, e).key;
    }
    std::uint16_t press(int bar, int offset = 4) { return mouse('P', barCol(bar) + offset, barRow(bar)); }
    std::uint16_t release(int bar, int offset = 4) { return mouse('R', barCol(bar) + offset, barRow(bar)); }
    // Holds a bar for `polls` further polls; the keys it yields, by poll.
    std::vector<int> hold(int bar, int polls) {
        std::vector<int> fired;
        for (int i = 1; i <= polls; ++i)
            if (press(bar) != 0) fired.push_back(i);
        return fired;
    }
    std::string label(int bar) const { return sim.text(barRow(bar), barCol(bar), 10); }
    // The ▄ cell after a bar: its colour tells the look.
    std::uint8_t shadow(int bar) const { return sim.attrAt(barRow(bar), barCol(bar) + 10); }
    std::vector<std::uint16_t> cells() const {
        std::vector<std::uint16_t> v;
        for (int r = 19; r < 25; ++r)
            for (int c = 22; c < 80; ++c) v.push_back(sim.machine->video.visibleCell(r, c));
        return v;
    }
    Simulation sim;
    Program p;
};

constexpr std::uint8_t NORMAL = 0x10, PRESSED = 0x18;

TEST(SettingPad, LabelsAndLooksFollowModeFlagAndActiveSet) {
    Pad pad(PAD_DATES, PAD_DATE_MODE, true);
    const char* expected[8] = {"   \x11\x11\xC4\xC4   ", "   \xC4\xC4\x10\x10   ", "   \x11\xC4\xC4\xD9   ",
                               "   Quit   ",             "   \x18\x18\x18\x18   ", "   \x19\x19\x19\x19   ",
                               " Do Again ",             " Calendar "};
    for (int bar = 0; bar < 8; ++bar) {
        EXPECT_EQ(pad.label(bar), expected[bar]) << bar;
        EXPECT_EQ(pad.shadow(bar), bar == PAD_QUIT || bar >= PAD_SEVENTH ? NORMAL : PRESSED) << bar;
    }
    // Hot letters red, the rest blue; arrows wholly blue.
    EXPECT_EQ(pad.sim.attrAt(20, barCol(3) + 3), 0x74);
    EXPECT_EQ(pad.sim.attrAt(20, barCol(3) + 4), 0x71);
    EXPECT_EQ(pad.sim.attrAt(22, barCol(6) + 1), 0x74);
    EXPECT_EQ(pad.sim.attrAt(22, barCol(6) + 2), 0x71);
    EXPECT_EQ(pad.sim.attrAt(20, barCol(0) + 3), 0x71);
    EXPECT_EQ(pad.sim.text(23, barCol(7) + 1, 10), std::string(10, '\xDF'));

    showPad(pad.p, PAD_SYNC_SETTING, PAD_DATE_MODE, false);
    EXPECT_EQ(pad.label(7), "   Skip   ");
    EXPECT_EQ(pad.shadow(6), PRESSED);
    // The flag means nothing in paging mode.
    showPad(pad.p, PAD_DAY_COUNT, PAD_PAGING_MODE, true);
    EXPECT_EQ(pad.label(6), "   PgUp   ");
    EXPECT_EQ(pad.label(7), "   PgDn   ");
    EXPECT_EQ(pad.sim.attrAt(22, barCol(6) + 3), 0x71);
    EXPECT_EQ(pad.shadow(0), PRESSED);
    EXPECT_EQ(pad.shadow(6), NORMAL);
}

TEST(SettingPad, MonochromeLooks) {
    Pad pad(PAD_ENTRY, PAD_DATE_MODE, false, false);
    EXPECT_EQ(pad.sim.attrAt(20, barCol(0)), 0xF0);
    EXPECT_EQ(pad.sim.attrAt(22, barCol(6)), 0x0F);
    pad.press(PAD_UP);
    EXPECT_EQ(pad.sim.attrAt(22, barCol(4)), 0x0F);
}

TEST(SettingPad, AClickGivesTheBarsKeyAtTheRelease) {
    struct Case {
        PadActiveSet set;
        std::uint16_t mode;
        bool calendar;
        int bar;
        std::uint16_t key;
    } cases[] = {
        {PAD_ENTRY, PAD_DATE_MODE, false, PAD_PREVIOUS, KEY_LEFT},
        {PAD_ENTRY, PAD_DATE_MODE, false, PAD_NEXT, KEY_RIGHT},
        {PAD_ENTRY, PAD_DATE_MODE, false, PAD_ENTER, KEY_ENTER},
        {PAD_ENTRY, PAD_DATE_MODE, false, PAD_QUIT, KEY_ESC},  // Escape, never the letter Q
        {PAD_ENTRY, PAD_DATE_MODE, false, PAD_UP, KEY_UP},
        {PAD_ENTRY, PAD_DATE_MODE, false, PAD_DOWN, KEY_DOWN},
        {PAD_DATES, PAD_DATE_MODE, false, PAD_SEVENTH, typedKey('D')},
        {PAD_SYNC_SETTING, PAD_DATE_MODE, false, PAD_EIGHTH, typedKey('S')},
        {PAD_DATES, PAD_DATE_MODE, true, PAD_EIGHTH, typedKey('C')},
        {PAD_DAY_COUNT, PAD_PAGING_MODE, true, PAD_SEVENTH, KEY_PGUP},
        {PAD_DAY_COUNT, PAD_PAGING_MODE, true, PAD_EIGHTH, KEY_PGDN},
    };
    for (const Case& c : cases) {
        Pad pad(c.set, c.mode, c.calendar);
        EXPECT_EQ(pad.press(c.bar, 0), 0) << c.bar;
        EXPECT_EQ(pad.shadow(c.bar), PRESSED) << c.bar;
        EXPECT_EQ(pad.release(c.bar, 9), c.key) << c.bar;
        EXPECT_EQ(pad.shadow(c.bar), NORMAL) << c.bar;
    }
    // A release with no press seen (a quick click between two polls) counts too.
    Pad pad;
    EXPECT_EQ(pad.release(PAD_ENTER), KEY_ENTER);
    // Keys pass unchanged.
    EXPECT_EQ(padEvent(pad.p, InputEvent{0x1051, 0, 0, 0}).key, 0x1051);
}

TEST(SettingPad, HoldingUpRepeatsAfterTheFirstDelayAndTheReleaseEndsIt) {
    Pad pad;
    EXPECT_EQ(pad.press(PAD_UP), 0);
    // First key after FIRST held polls, then one every NEXT polls.
    EXPECT_EQ(pad.hold(PAD_UP, 10), (std::vector<int>{5, 7, 9}));
    EXPECT_EQ(pad.release(PAD_UP), 0);
    EXPECT_EQ(pad.shadow(PAD_UP), NORMAL);
    // The countdown starts afresh for the next hold.
    EXPECT_EQ(pad.press(PAD_UP), 0);
    EXPECT_EQ(pad.hold(PAD_UP, 5), (std::vector<int>{5}));
}

TEST(SettingPad, AHoldReleasedEarlyGivesOneKeyAndLeavesTheCountdown) {
    Pad pad;
    pad.press(PAD_DOWN);
    EXPECT_TRUE(pad.hold(PAD_DOWN, 3).empty());
    EXPECT_EQ(pad.release(PAD_DOWN), KEY_DOWN);
    // Two polls were left: the next hold repeats sooner.
    pad.press(PAD_DOWN);
    EXPECT_EQ(pad.hold(PAD_DOWN, 4), (std::vector<int>{2, 4}));
}

TEST(SettingPad, DoAgainWaitsForTheReleaseWhilePgUpRepeats) {
    Pad dates(PAD_DATES, PAD_DATE_MODE, true);
    dates.press(PAD_SEVENTH);
    EXPECT_TRUE(dates.hold(PAD_SEVENTH, 20).empty());
    EXPECT_EQ(dates.release(PAD_SEVENTH), typedKey('D'));

    Pad paging(PAD_DAY_COUNT, PAD_PAGING_MODE);
    paging.press(PAD_SEVENTH);
    EXPECT_EQ(paging.hold(PAD_SEVENTH, 7), (std::vector<int>{5, 7}));
    EXPECT_EQ(paging.release(PAD_SEVENTH), 0);
    // Enter never repeats, in either mode.
    paging.press(PAD_ENTER);
    EXPECT_TRUE(paging.hold(PAD_ENTER, 10).empty());
    EXPECT_EQ(paging.release(PAD_ENTER), KEY_ENTER);
}

TEST(SettingPad, TheBarUnderTheReleaseDecides) {
    Pad pad;
    pad.press(PAD_UP);
    pad.press(PAD_DOWN);  // dragged on: the pressed look follows
    EXPECT_EQ(pad.shadow(PAD_UP), NORMAL);
    EXPECT_EQ(pad.shadow(PAD_DOWN), PRESSED);
    EXPECT_EQ(pad.release(PAD_DOWN), KEY_DOWN);
    // Pressed on Enter, released on Quit.
    pad.press(PAD_ENTER);
    EXPECT_EQ(pad.release(PAD_QUIT), KEY_ESC);
    // Off the bars: the pressed look goes; a release there gives nothing.
    pad.press(PAD_UP);
    EXPECT_EQ(pad.mouse('P', 40, 21), 0);
    EXPECT_EQ(pad.shadow(PAD_UP), NORMAL);
    EXPECT_EQ(pad.mouse('R', 40, 21), 0);
    EXPECT_EQ(pad.mouse('R', barCol(PAD_UP) + 10, 22), 0);  // the shadow column is no bar
}

TEST(SettingPad, AnInactiveBarDoesNothing) {
    Pad pad;
    const auto before = pad.cells();
    EXPECT_EQ(pad.press(PAD_SEVENTH), 0);
    EXPECT_EQ(pad.cells(), before);
    EXPECT_EQ(pad.release(PAD_SEVENTH), 0);
    EXPECT_EQ(pad.cells(), before);
    // Also after an active bar was clicked before.
    pad.press(PAD_UP);
    pad.release(PAD_UP);
    const auto after = pad.cells();
    EXPECT_EQ(pad.press(PAD_EIGHTH), 0);
    EXPECT_EQ(pad.release(PAD_EIGHTH), 0);
    EXPECT_EQ(pad.cells(), after);
    // A bar pressed before the active set changed keeps the inactive look.
    pad.press(PAD_UP);
    pad.release(PAD_UP);
    showPad(pad.p, PAD_DATES, PAD_DATE_MODE, true);
    pad.press(PAD_QUIT);
    EXPECT_EQ(pad.shadow(PAD_UP), PRESSED);
    EXPECT_EQ(pad.release(PAD_QUIT), KEY_ESC);
}

}  // namespace
}  // namespace tpx
