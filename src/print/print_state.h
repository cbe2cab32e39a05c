// State shared by every printing loop.
#pragma once

#include <cstdint>

namespace tpx {

// printerAnswer values.
inline constexpr std::uint16_t ANSWER_RETRY = 0, ANSWER_CANCEL = 1, ANSWER_HELP = 2, ANSWER_READY = 4;

struct PrintState {
    std::uint16_t printerAnswer = ANSWER_RETRY;
    // The Quit bar of the printing box and the Continue bar of the pause box
    // are shown pressed (only while their box is open).
    bool quitPressed = false;
};

}  // namespace tpx
