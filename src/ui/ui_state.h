// State of the text-mode toolkit.
#pragma once

#include <cstdint>

namespace tpx {

struct UiState {
    // Current cursor cell (absolute), as last set by setCursor.
    std::uint8_t cursorRow = 25, cursorCol = 0;
    // Data-entry escape bar position (row, first and last column).
    std::uint8_t escapeBarRow = 22, escapeBarLeft = 36, escapeBarRight = 64;
};

}  // namespace tpx
