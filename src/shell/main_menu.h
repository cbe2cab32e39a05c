// The main screen, its only main loop, and the Time, About and Quit screens.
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

// What a mouse press at a cell means to the menus.
struct MenuHit {
    enum Kind { Nothing, LeftMenu, TopMenu } kind = Nothing;
    int index = 0;
};
MenuHit menuHitTest(const Program& p, int col, int row);

void drawMainScreen(Program& p);
void drawMenuItem(Program& p, int item, bool selected);
void drawTitleLine(Program& p);
void clearWorkArea(Program& p);
[[noreturn]] void runMainLoop(Program& p);

// True when a function screen must leave on this event (Esc, Up, Down, or a
// press on a left-menu item other than its own).
bool leavesScreen(const Program& p, const InputEvent& e, int ownItem);

// Used by the input loop: the bar-graph clock of the Time screen.
void updateTimeBars(Program& p);
void redrawTimeScreen(Program& p);

// Calendar record of the clock reading (hour, minute, second) the bars show.
InputEvent timeScreen(Program& p, int previous);
InputEvent aboutScreen(Program& p, int previous);
InputEvent quitScreen(Program& p, int previous);

}  // namespace tpx
