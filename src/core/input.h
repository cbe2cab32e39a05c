// The input loop: one stream of key and mouse events for every waiting
// screen, with the function keys, the clock line and the chime handled here.
#pragma once

#include <cstdint>

#include "base/input_event.h"
#include "platform/regs.h"

namespace tpx {

struct Program;

// Busy: a poll that gives no idle time first, for loops that have work of
// their own between polls (printing).
enum class WaitMode { Wait, Poll, Busy };

// Next key or mouse event that is not a function key (Poll: or none).
InputEvent waitEvent(Program& p, WaitMode mode = WaitMode::Wait);
// Discards every key waiting in the BIOS keyboard buffer.
void flushKeyboard(Program& p);
// The three-tone signal.
void chime(Program& p);
void playTone(Program& p, std::uint32_t hz, std::uint32_t ticks);
// F9: the PS/2 keyboard question.
void askPs2Question(Program& p, bool atStartUp = false);

// The clock line, the midnight date refresh, the chime and the Time screen's
// bars, about once a second. True when it read a new time.
bool clockRefresh(Program& p);
// F2 to F5 on the VGA palette.
void brighten(Program& p);
void dim(Program& p);
void resetColours(Program& p);
void blankScreen(Program& p);
void writePaletteNow(Program& p);
// F10.
void toggleCursor(Program& p);
// INT 08h and the mouse event routine.
void tickRoutine(Program& p, Regs& r);
void mouseEventRoutine(Program& p, Regs& r);

}  // namespace tpx
