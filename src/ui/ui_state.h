// State of the text-mode toolkit.
#pragma once

#include <cstdint>

namespace tpx {

struct Program;
struct TopMenu;

struct UiState {
    // Current cursor cell (absolute), as last set by setCursor.
    std::uint8_t cursorRow = 25, cursorCol = 0;
    // Data-entry escape bar position (row, first and last column).
    std::uint8_t escapeBarRow = 22, escapeBarLeft = 36, escapeBarRight = 64;

    // Field editor: one edit buffer reused by every call.
    static constexpr int EDIT_BUFFER_SIZE = 78;
    std::uint16_t editLength = 0;
    std::uint8_t editText[EDIT_BUFFER_SIZE]{};
    std::uint8_t editCursor = 0;
    std::uint16_t editInsert = 0;        // FFFFh insert, 0 overlay
    std::uint16_t escapeBarPressed = 0;  // FFFFh while drawn in the pressed look

    // The right panel's menu bar of the current screen (ui/top_menu.h).
    const TopMenu* topMenu = nullptr;
    std::uint8_t topMenuSelected = 0;
    bool topMenuMarked = false;
    // The current screen's redraw of the right panel's top line (its menu
    // bar), for the dialogs that draw over it; null: the title line.
    void (*redrawStatusLine)(Program& p) = nullptr;
};

}  // namespace tpx
