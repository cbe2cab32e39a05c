// The input loop: one stream of key and mouse events for every waiting
// screen, with the function keys dispatched, the clock refreshed and the
// chime sounded here.
#pragma once

#include <cstdint>

#include "base/input_event.h"
#include "platform/regs.h"
#include "platform/timeline.h"

namespace tpx {

struct Program;

// The screens above this floor that the input loop calls back into: the
// Time screen and the clock line it refreshes, and the function keys and
// idle work that belong to other subsystems. The shell fills both, with its
// state (shell/hooks.cpp); an entry left empty does nothing.
struct TimeScreenHooks {
    // The clock line of the main screen, with the time just read.
    void (*writeClockLine)(Program&) = nullptr;
    // The Time screen's bar-graph clock, while it shows.
    void (*updateBars)(Program&) = nullptr;
    // The whole Time screen again, after a window closed over it.
    void (*redraw)(Program&) = nullptr;
};
struct FunctionKeyHooks {
    void (*help)(Program&) = nullptr;                          // F1 and the Help bar
    void (*addScreenImage)(Program&) = nullptr;                // F6
    void (*printScreenImage)(Program&) = nullptr;              // F7
    void (*printRecordFile)(Program&) = nullptr;               // F8, the selected item's
    void (*ps2Question)(Program&) = nullptr;                   // F9
    // A Print Screen request, served when no key waits.
    void (*servePrintScreen)(Program&) = nullptr;
    // Life's figures, once a second while it shows.
    void (*lifeSecond)(Program&) = nullptr;
};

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

// The clock line, the midnight date refresh, the chime and the Time screen's
// bars, about once a second. True when it read a new time.
bool clockRefresh(Program& p);
// Right after a clock refresh that found nothing new: the system tick at
// which the next one can (18 ticks after the last refresh, and not before
// the clock's next second). Loops that poll the clock sleep until then.
Nanos clockRefreshDue(Program& p);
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
