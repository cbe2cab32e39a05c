// The options of the right panel's menu bar on the screens that run a level
// (Calibrate and the timers): the selected option highlighted and, while its
// run goes, between ► and ◄. The bar keeps its state in UiState and is the
// screen's status line, so whatever redraws the status line during a run (the
// clock synchronisation, the stop entry) draws the markers with it.
#pragma once

#include <cstdint>

namespace tpx {

struct Program;

struct TopMenu {
    const std::uint8_t* const* labels;  // each `width` cells wide
    const std::uint8_t* columns;        // right-panel columns of the labels
    std::uint8_t count, width;
    std::uint8_t selectedAttr, normalAttr, selectedMono, normalMono;
};

// Makes `menu` the menu bar with `selected` chosen and no markers, and draws it.
void openTopMenu(Program& p, const TopMenu& menu, int selected);
// Blanks row 1 of the right panel and draws every option as it stands.
void drawTopMenu(Program& p);
// Moves the highlight.
void selectTopMenuOption(Program& p, int option);
// The ► ◄ markers of the selected option: on when its run begins, off when it
// returns.
void markTopMenu(Program& p, bool on);

}  // namespace tpx
