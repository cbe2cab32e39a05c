// The layout every screen is drawn into: the left menu panel, the right
// panel with its top line (the title or a screen's menu bar) and the work
// area under it; what a mouse press on the menus means; and the rule by
// which a function screen gives the work area back.
#pragma once

#include <cstdint>

#include "base/input_event.h"
#include "ui/screen.h"

namespace tpx {

struct Program;

// Labels of the menu bar at the top of the right panel.
inline constexpr std::uint8_t TOP_MENU_NORMAL = 0x1F, TOP_MENU_SELECTED = 0x71;

extern const TextWindow FULL_SCREEN;
extern const TextWindow LEFT_PANEL;
extern const TextWindow RIGHT_PANEL;
extern const TextWindow WORK_AREA;

// The items of the left menu, top to bottom; Help is the F1 item under them.
enum MenuItem : int {
    MENU_TIME,
    MENU_CALIBRATE,
    MENU_UP_TIMER,
    MENU_DOWN_TIMER,
    MENU_LAP_TIMER,
    MENU_GAME_SPLIT,
    MENU_DATES,
    MENU_ABOUT,
    MENU_QUIT,
    MENU_HELP,
};

// What a mouse press at a cell means to the menus.
struct MenuHit {
    enum Kind { Nothing, LeftMenu, TopMenu } kind = Nothing;
    int index = 0;
};
MenuHit menuHitTest(const Program& p, int col, int row);

// "Computer Chronograph" on the right panel's top line.
void drawTitleLine(Program& p);
// The current screen's own top line (its menu bar), for the dialogs that
// draw over it; nothing when the screen has none.
void redrawStatusLine(Program& p);
void clearWorkArea(Program& p);

// True when a function screen must leave on this event (Esc, Up, Down, or a
// press on a left-menu item other than its own).
bool leavesScreen(const Program& p, const InputEvent& e, int ownItem);

}  // namespace tpx
