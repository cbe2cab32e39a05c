/*
 * Draws the main screen and its menu, and runs the loop that takes the program from one screen to
 * the next. A screen runs until an event should end it and hands that event back unhandled;
 * runMainLoop then reads it again to find the next menu item and passes the old item on as the
 * previous one. The Time screen works in two stages: redrawTimeScreen draws the boxes and fills
 * the bars from zero, after which updateTimeBars adds only the cells of the current reading. The
 * flag timeBarsOn marks the time between the two, so it goes on last and off first.
 */
#include "shell/main_menu.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "core/input.h"
#include "core/services.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "shell/screens.h"
#include "shell/startup.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "timing/run_status.h"
#include "ui/panels.h"
#include "ui/screen.h"

namespace tpx {

namespace {

// The numbers are top row, left column, bottom row and right column. These three boxes have no
// save buffer, as redrawTimeScreen clears the whole work area before it draws them.
const TextWindow HOURS_BOX{nullptr, 4, 31, 8, 64, 0x71, 0x71, SINGLE_FRAME};
const TextWindow MINUTES_BOX{nullptr, 10, 31, 15, 70, 0x71, 0x71, SINGLE_FRAME};
const TextWindow SECONDS_BOX{nullptr, 17, 31, 22, 70, 0x71, 0x71, SINGLE_FRAME};
// The corners repeat those of the two boxes below. Whoever moves or enlarges a box must change
// both places, or the buffer is sized for another rectangle.
std::uint16_t aboutSave[saveBufferWords(5, 33, 21, 68, true)];
std::uint16_t quitSave[saveBufferWords(8, 33, 18, 68, true)];
const TextWindow ABOUT_BOX{aboutSave, 5, 33, 21, 68, 0xF1, 0xF1, SINGLE_FRAME};
const TextWindow QUIT_BOX{quitSave, 8, 33, 18, 68, 0xE4, 0xE4, SINGLE_FRAME};

struct MenuItem {
    std::uint8_t colour;
    AttrText plain;
    AttrText selected;
};

// Every label, plain or selected, is 14 cells wide, so one form overwrites the other completely
// and no arrow stays behind when the selection moves on.
constexpr auto L_TIME = "     Time     "_cp, S_TIME = "►    Time    ◄"_cp;
constexpr auto L_CAL = "  Calibrate   "_cp, S_CAL = "► Calibrate  ◄"_cp;
constexpr auto L_UP = "   Up Timer   "_cp, S_UP = "►  Up Timer  ◄"_cp;
constexpr auto L_DOWN = "  Down Timer  "_cp, S_DOWN = "► Down Timer ◄"_cp;
constexpr auto L_LAP = "  Lap Timer   "_cp, S_LAP = "► Lap Timer  ◄"_cp;
constexpr auto L_GAME = "  Game/Split  "_cp, S_GAME = "► Game/Split ◄"_cp;
constexpr auto L_DATES = "     Dates    "_cp, S_DATES = "►    Dates   ◄"_cp;
constexpr auto L_ABOUT = "     About    "_cp, S_ABOUT = "►    About   ◄"_cp;
constexpr auto L_QUIT = "     Quit     "_cp, S_QUIT = "►    Quit    ◄"_cp;
constexpr auto L_HELP = "     Help     "_cp, S_HELP = "►    Help    ◄"_cp;
constexpr auto L_F1HELP = "  F1 = Help   "_cp, S_F1HELP = "► F1 = Help  ◄"_cp;

// Indexed directly by the menu number, so the rows must keep the order of the MENU_ constants,
// which FUNCTIONS in runMainLoop follows too. Help has no row here; drawMenuItem handles it apart.
const MenuItem MENU[9] = {
    {0x6F, L_TIME, S_TIME},   {0x4F, L_CAL, S_CAL},     {0x1F, L_UP, S_UP},
    {0x1F, L_DOWN, S_DOWN},   {0x1F, L_LAP, S_LAP},     {0x1F, L_GAME, S_GAME},
    {0x4F, L_DATES, S_DATES}, {0x6F, L_ABOUT, S_ABOUT}, {0x1F, L_QUIT, S_QUIT},
};

constexpr auto SCALE24 = "░░░░░░░░░░░░░░░░░░░░░░░░"_cp;
constexpr auto SCALE30 = "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp;

// Drawing the shaded scale again also wipes a filled bar, which is how updateTimeBars starts the
// hours afresh.
void drawHourScale(Program& p) { writeText(p, SCALE24, &HOURS_BOX, 2, 5, BLUE_ON_GREY); }
void drawSixtyScales(Program& p, const TextWindow& box, std::uint8_t attr) {
    writeText(p, SCALE30, &box, 2, 5, attr, 0x07);
    writeText(p, SCALE30, &box, 3, 5, attr, 0x07);
}

// The cell of value v (0..59) on a two-row sixty scale.
void sixtyCell(int v, std::uint8_t& row, std::uint8_t& col) {
    if (v < 30) {
        row = 2;
        col = static_cast<std::uint8_t>(5 + v);
    } else {
        // The second row runs backwards, so the bar turns at the right edge and comes back below:
        // 29 is column 34 of row 2, 30 is column 34 of row 3, 45 is column 19 and 59 is column 5.
        row = 3;
        col = static_cast<std::uint8_t>(34 - (v - 30));
    }
}

// The end value is included, so 0 fills one cell and 59 fills all sixty. Cells are only added; the
// scale must have been drawn fresh before.
void fillSixty(Program& p, const TextWindow& box, int v, std::uint8_t attr) {
    for (int i = 0; i <= v; ++i) {
        std::uint8_t row, col;
        sixtyCell(i, row, col);
        putChar(p, ' ', box, row, col, attr, 0x70);
    }
}

// Each number starts in the column of its own cell: hour 12 at 5 + 12 = 17, minute 10 at 15, and
// on the backward row minute 40 at 34 - 10 = 24. A change to sixtyCell therefore needs the same
// change here.
void drawTimeBoxes(Program& p) {
    static constexpr auto HOURS = " Hours "_cp;
    static constexpr auto MINUTES = " Minutes "_cp;
    static constexpr auto SECONDS = " Seconds "_cp;
    static constexpr auto N0 = "0"_cp;
    static constexpr auto N10 = "10"_cp, N12 = "12"_cp, N20 = "20"_cp, N23 = "23"_cp, N30 = "30"_cp, N40 = "40"_cp,
                          N50 = "50"_cp;
    openWindow(p, HOURS_BOX, false);
    writeText(p, HOURS, &HOURS_BOX, 0, 2, BLUE_ON_GREY);
    drawHourScale(p);
    writeText(p, N0, &HOURS_BOX, 3, 5, BLACK_ON_GREY);
    writeText(p, N12, &HOURS_BOX, 3, 17, BLACK_ON_GREY);
    writeText(p, N23, &HOURS_BOX, 3, 28, BLACK_ON_GREY);
    // Minutes and seconds differ only in box, title and colour, so one pass over this table draws
    // both.
    struct {
        const TextWindow* box;
        AttrText title;
        std::uint8_t attr;
    } sixty[2] = {{&MINUTES_BOX, MINUTES, 0x7E}, {&SECONDS_BOX, SECONDS, 0x74}};
    for (auto& s : sixty) {
        openWindow(p, *s.box, false);
        writeText(p, s.title, s.box, 0, 2, s.attr, 0x07);
        drawSixtyScales(p, *s.box, s.attr);
        writeText(p, N0, s.box, 1, 5, BLACK_ON_GREY);
        writeText(p, N10, s.box, 1, 15, BLACK_ON_GREY);
        writeText(p, N20, s.box, 1, 25, BLACK_ON_GREY);
        writeText(p, N30, s.box, 4, 34, BLACK_ON_GREY);
        writeText(p, N40, s.box, 4, 24, BLACK_ON_GREY);
        writeText(p, N50, s.box, 4, 14, BLACK_ON_GREY);
    }
}

// Fills the bars from zero up to the reading, for boxes that were just drawn. The hour loop also
// stops at 24 cells, the length of the scale, whatever the reading says.
void fillTimeBars(Program& p) {
    const ClockReading& c = p.clock.reading;
    for (int i = 0; i <= c.hour && i < 24; ++i) putChar(p, ' ', HOURS_BOX, 2, static_cast<std::uint8_t>(5 + i), 0x17, 0x70);
    fillSixty(p, MINUTES_BOX, c.minute, 0xE7);
    fillSixty(p, SECONDS_BOX, c.second, 0x47);
}

void wallpaper(Program& p) {
    static constexpr auto WALL16 = "Temporix ◄► 16       Temporix ◄► 16       Temporix ◄► 16"_cp;
    static constexpr auto WALL32 = "Temporix ◄► 32       Temporix ◄► 32       Temporix ◄► 32"_cp;
    AttrText wall = p.edition.bits == 32 ? WALL32.data() : WALL16.data();
    for (int row = 1; row <= 21; ++row) writeText(p, wall, &WORK_AREA, static_cast<std::uint8_t>(row), 1, 0x17, 0x07);
}

// Steps 1 and 2 of the About and Quit screens.
void aboutBackground(Program& p, int previous) {
    p.shell.helpTopic = HELP_WELCOME;
    // Only after Calibrate and the four timers is the title line drawn again and the clock line
    // switched on; after the other screens both are left as they are.
    if (previous >= MENU_CALIBRATE && previous <= MENU_GAME_SPLIT) {
        p.shell.clockLineOn = ON;
        drawTitleLine(p);
    }
    clearWorkArea(p);
    wallpaper(p);
}

}  // namespace

void drawMenuItem(Program& p, int item, bool selected) {
    AttrText label;
    std::uint8_t colour;
    // Help is tested first because its number lies past the end of MENU. Its label names the F1
    // key when there is no mouse to click the bar with.
    if (item == MENU_HELP) {
        const bool mouse = p.config.mouse();
        label = selected && p.config.colour() ? (mouse ? S_HELP.data() : S_F1HELP.data())
                                              : (mouse ? L_HELP.data() : L_F1HELP.data());
        colour = 0x4F;
    } else {
        // The arrows appear in colour mode only. In monochrome the label stays plain and the
        // selection shows through the shadow and mono arguments of drawCommandBar.
        label = selected && p.config.colour() ? MENU[item].selected : MENU[item].plain;
        colour = MENU[item].colour;
    }
    drawCommandBar(p, label, LEFT_PANEL, static_cast<std::uint8_t>(4 + item * 2), 3, colour,
                   selected ? SHADOW_NORMAL : SHADOW_PRESSED, selected ? MONO_NORMAL : MONO_PRESSED);
}

// Paints from back to front, since each frame and text overwrites what lies below it. The Time
// item is drawn lit, which agrees with the item startUp selects before the main loop begins.
void drawMainScreen(Program& p) {
    static constexpr auto SEPARATOR = "╠═╣"_cp;
    static constexpr auto BRAND = " KESTRAVON (TM) "_cp;
    static constexpr auto NAME16 = " Temporix ◄► 16 "_cp;
    static constexpr auto NAME32 = " Temporix ◄► 32 "_cp;
    static constexpr auto SHADOW_BAR = "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp;
    scrollInterior(p, FULL_SCREEN, 0x0600);
    drawFrame(p, FULL_SCREEN, false);
    scrollInterior(p, LEFT_PANEL, 0x0600);
    drawFrame(p, LEFT_PANEL, false);
    scrollInterior(p, RIGHT_PANEL, 0x0600);
    drawFrame(p, RIGHT_PANEL, false);
    drawLine(p, SEPARATOR, RIGHT_PANEL, 2, 0, 58);
    writeText(p, BRAND, &LEFT_PANEL, 1, 2, 0x4E, 0xF0);
    writeText(p, p.edition.bits == 32 ? NAME32.data() : NAME16.data(), &LEFT_PANEL, 2, 2, 0x4F, 0xF0);
    // The name lines are 16 cells wide and end at column 17, so column 18 and row 3 hold their
    // drop shadow. It is left out without colour.
    if (p.config.colour()) {
        putChar(p, 0xDC, LEFT_PANEL, 1, 18, 0x78, 0x07);
        putChar(p, 0xDB, LEFT_PANEL, 2, 18, 0x78, 0x07);
        writeText(p, SHADOW_BAR, &LEFT_PANEL, 3, 3, 0x78, 0x07);
    }
    for (int item = MENU_TIME; item <= MENU_HELP; ++item) drawMenuItem(p, item, item == MENU_TIME);
}

// ---- Time --------------------------------------------------------------------

void updateTimeBars(Program& p) {
    const ClockReading& c = p.clock.reading;
    // At 0 the scale is drawn again to wipe the full bar of the round before. This repeats for as
    // long as the value stays 0, so the cell has to be painted after the scale, not before it.
    if (c.hour == 0) drawHourScale(p);
    if (c.hour < 24) putChar(p, ' ', HOURS_BOX, 2, static_cast<std::uint8_t>(5 + c.hour), 0x17, 0x70);
    std::uint8_t row, col;
    if (c.minute == 0) drawSixtyScales(p, MINUTES_BOX, 0x7E);
    // The remainder keeps the cell on the scale even if the reading is 60 or more.
    sixtyCell(c.minute % 60, row, col);
    putChar(p, ' ', MINUTES_BOX, row, col, 0xE7, 0x70);
    if (c.second == 0) drawSixtyScales(p, SECONDS_BOX, 0x74);
    sixtyCell(c.second % 60, row, col);
    putChar(p, ' ', SECONDS_BOX, row, col, 0x40, 0x70);
}

void redrawTimeScreen(Program& p) {
    ShellState& s = p.shell;
    // Off while the work area holds no boxes; it goes on again only when the bars are drawn and
    // filled.
    s.timeBarsOn = OFF;
    clearWorkArea(p);
    s.clockLineOn = ON;
    const std::uint32_t start = s.tickCounter;
    const std::uint32_t mask = p.edition.bits == 16 ? 0xFFFF : 0xFFFFFFFF;
    // The bars are filled from a reading the refresh made while the screen
    // opened: one taken earlier may be long past, and a second whose units
    // digit is the one the clock text shows counts as unchanged, so 20 ticks
    // alone can pass without a reading (a clock that fails to answer is
    // waited for a few seconds at most).
    bool read = false;
    for (;;) {
        // The mask gives the counter's width in this edition, so the difference stays right when
        // the counter wraps: in 16 bits, from FFFAh to 000Eh is 20 ticks.
        const std::uint32_t waited = (s.tickCounter - start) & mask;
        // Ends after 20 ticks once a reading has come in, and after 60 ticks in any case, so a
        // silent clock cannot hold the screen for ever.
        if (waited >= 20 && (read || waited >= 60)) break;
        if (clockRefresh(p)) read = true;
        p.m.idle();
    }
    drawTimeBoxes(p);
    fillTimeBars(p);
    s.timeBarsOn = ON;
}

InputEvent timeScreen(Program& p, int previous) {
    ShellState& s = p.shell;
    s.helpTopic = HELP_WELCOME;
    // The first pass of the main loop gives Time itself as the previous item, so the title line is
    // drawn at program start as well.
    if (previous >= MENU_TIME && previous <= MENU_GAME_SPLIT) drawTitleLine(p);
    s.screenImageAllowed = OFF;
    s.imagePrintAllowed = OFF;
    redrawTimeScreen(p);
    for (;;) {
        InputEvent e = waitEvent(p);
        if (leavesScreen(p, e, MENU_TIME)) {
            // The bars go off before the event is returned, so that they are not updated over the
            // next screen. The two image flags are set back to ON here, the only way out of this
            // screen.
            s.timeBarsOn = OFF;
            s.screenImageAllowed = ON;
            s.imagePrintAllowed = ON;
            return e;
        }
    }
}

// ---- About and Quit --------------------------------------------------------

InputEvent aboutScreen(Program& p, int previous) {
    aboutBackground(p, previous);
    openWindow(p, ABOUT_BOX, true, 0);
    static constexpr auto BRAND = "KESTRAVON (TM)"_cp;
    static constexpr auto KIND = "A Computer Chronograph"_cp;
    static constexpr auto VERSION = "Version " TPX_VERSION "   " TPX_RELEASE_DATE_TEXT ""_cp;  // from the build
    static constexpr auto DISTRIBUTION = "Freely Distributable Edition"_cp;
    static constexpr auto RIGHTS1 = "Copyright (C) 2026 by the"_cp;
    static constexpr auto RIGHTS2 = "Temporix developers. All"_cp;
    static constexpr auto RIGHTS3 = "rights reserved."_cp;
    static constexpr auto AUTHOR1 = "Written by the Temporix team"_cp;
    static constexpr auto AUTHOR2 = "for people who time things."_cp;
    static constexpr auto GUILD = "Member, Chronograph Makers' Guild"_cp;
    writeText(p, BRAND, &ABOUT_BOX, 1, 11, BLUE_ON_WHITE);
    writeText(p, p.edition.productName, &ABOUT_BOX, 2, 11, 0xF4, 0x0F);
    writeText(p, KIND, &ABOUT_BOX, 3, 7, BLUE_ON_WHITE);
    writeText(p, VERSION, &ABOUT_BOX, 4, 3, BLUE_ON_WHITE);
    writeText(p, DISTRIBUTION, &ABOUT_BOX, 5, 4, 0xF4, 0x0F);
    writeText(p, RIGHTS1, &ABOUT_BOX, 8, 5, BLUE_ON_WHITE);
    writeText(p, RIGHTS2, &ABOUT_BOX, 9, 5, BLUE_ON_WHITE);
    writeText(p, RIGHTS3, &ABOUT_BOX, 10, 10, BLUE_ON_WHITE);
    writeText(p, AUTHOR1, &ABOUT_BOX, 12, 4, BLUE_ON_WHITE);
    writeText(p, AUTHOR2, &ABOUT_BOX, 13, 4, BLUE_ON_WHITE);
    writeText(p, GUILD, &ABOUT_BOX, 14, 1, 0xF4, 0x0F);
    // The box is not taken down on return; the next screen clears the work area, as Time and Quit
    // do.
    for (;;) {
        InputEvent e = waitEvent(p);
        if (leavesScreen(p, e, MENU_ABOUT)) return e;
    }
}

// Judges its events itself instead of calling leavesScreen, because Esc, Enter and a click on the
// bar all end the program here. Only a bare Up or Down key, or a press on another item of the left
// menu, returns to the main loop.
InputEvent quitScreen(Program& p, int previous) {
    aboutBackground(p, previous);
    openWindow(p, QUIT_BOX, true, 0);
    writeText(p, p.edition.productName, &QUIT_BOX, 1, 11, RED_ON_YELLOW);
    writeText(p, p.edition.productName, &QUIT_BOX, 9, 11, RED_ON_YELLOW);
    static constexpr auto QUIT_BAR = "  ◄──┘ to Quit  "_cp;
    const CommandBar bar{QUIT_BAR, 5, 10, 0x1F, 16};
    drawBar(p, QUIT_BOX, bar, Look::Normal);
    BarTracker tracker;
    for (;;) {
        InputEvent e = waitEvent(p);
        if (!e.isMouse()) {
            if (e.scan() == SCAN_ESC || e.scan() == SCAN_ENTER) shutdown(p, 0);
            // The character must be 0 because the keypad's 8 and 2 have the same scan codes as the
            // arrows but carry a digit.
            if ((e.scan() == SCAN_UP || e.scan() == SCAN_DOWN) && e.character() == 0) return e;
            continue;
        }
        if (e.pressed()) {
            MenuHit h = menuHitTest(p, e.col, e.row);
            if (h.kind == MenuHit::LeftMenu && h.index != MENU_QUIT) return e;
            trackPress(p, tracker, QUIT_BOX, &bar, 1, e.col, e.row);
        } else if (e.released()) {
            // 0 is the index of the one bar passed in, so the program ends on the release over it
            // and not on the press.
            if (trackRelease(p, tracker, QUIT_BOX, &bar, 1, e.col, e.row) == 0) shutdown(p, 0);
        }
    }
}

// ---- the main loop -------------------------------------------------------------

void runMainLoop(Program& p) {
    // The screens' functions as the window title names them.
    static constexpr const char* FUNCTIONS[] = {"Time",       "Calibrate", "Up Timer", "Down Timer", "Lap Timer",
                                                "Game/Split", "Dates",     "About",    "Quit"};
    ShellState& s = p.shell;
    int previous = MENU_TIME;
    for (;;) {
        const int item = s.selectedItem;
        // The range test guards the index into FUNCTIONS, which has names for Time to Quit only.
        if (item >= MENU_TIME && item <= MENU_QUIT) reportScreen(p, ascii(FUNCTIONS[item - MENU_TIME]));
        InputEvent e;
        switch (item) {
            case MENU_TIME: e = timeScreen(p, previous); break;
            case MENU_ABOUT: e = aboutScreen(p, previous); break;
            case MENU_QUIT: e = quitScreen(p, previous); break;
            default: e = functionScreen(p, item, previous); break;
        }
        // Esc returned by any screen ends the program, so a screen that uses Esc for itself must
        // not pass it on.
        if (!e.isMouse() && e.scan() == SCAN_ESC) shutdown(p, 0);
        p.clock.skipUnchangedSeconds = ON;
        drawMenuItem(p, item, false);
        // Stays at the same item unless the event names another; the screen then simply runs
        // again, with itself as the previous one.
        int next = item;
        if (e.isMouse()) {
            MenuHit h = menuHitTest(p, e.col, e.row);
            if (h.kind == MenuHit::LeftMenu) next = h.index;
        } else if (e.scan() == SCAN_UP) {
            // The arrows wrap between Time and Quit and so never land on Help, which follows Quit.
            next = item == MENU_TIME ? MENU_QUIT : item - 1;
        } else if (e.scan() == SCAN_DOWN) {
            next = item == MENU_QUIT ? MENU_TIME : item + 1;
        }
        s.selectedItem = static_cast<std::uint16_t>(next);
        drawMenuItem(p, next, true);
        previous = item;
    }
}

}  // namespace tpx
