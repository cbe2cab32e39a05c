// The options of the right panel's menu bar on the screens that run a level
// (Calibrate and the timers): the selected option highlighted and, while its
// run goes, between ► and ◄. The bar keeps its state in UiState and is the
// screen's status line, so whatever redraws the status line during a run (the
// clock synchronisation, the stop entry) draws the markers with it.
#pragma once

#include <cstdint>

namespace tpx {

struct Program;
struct InputEvent;

struct TopMenu {
    const std::uint8_t* const* labels;  // each `width` cells wide
    const std::uint8_t* columns;        // right-panel columns of the labels
    std::uint8_t count, width;
    std::uint8_t selectedAttr, normalAttr, selectedMono, normalMono;
};

// Low, Medium and High: the menu bar of Calibrate and of the timer screens.
extern const TopMenu LEVEL_MENU;
// Low and Medium, the selected one in blue on white: the Down Timer's.
extern const TopMenu LOW_MEDIUM_MENU;

// Makes `menu` the menu bar with `selected` chosen and no markers, and draws it.
void openTopMenu(Program& p, const TopMenu& menu, int selected);
// Blanks row 1 of the right panel and draws every option as it stands.
void drawTopMenu(Program& p);
// Moves the highlight.
void selectTopMenuOption(Program& p, int option);
// The ► ◄ markers of the selected option: on when its run begins, off when it
// returns.
void markTopMenu(Program& p, bool on);

// An event of the screen's own loop on its menu bar: Left and Right move the
// choice with wrap-around, a mouse press on an option chooses it; Enter or a
// release on an option returns true (run the chosen option).
bool topMenuEvent(Program& p, const InputEvent& e);

}  // namespace tpx
