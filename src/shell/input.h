// The input loop: one stream of key and mouse events for every waiting
// screen, with the function keys, the clock line and the chime handled here.
#pragma once

#include <cstdint>

#include "shell/program.h"

namespace tpx {

enum class WaitMode { Wait, Poll };

// Next key or mouse event that is not a function key (Poll: or none).
InputEvent waitEvent(Program& p, WaitMode mode = WaitMode::Wait);
// Discards every key waiting in the BIOS keyboard buffer.
void flushKeyboard(Program& p);
// The three-tone signal.
void chime(Program& p);
void playTone(Program& p, std::uint32_t hz, std::uint32_t ticks);
// F9: the PS/2 keyboard question.
void askPs2Question(Program& p);

}  // namespace tpx
