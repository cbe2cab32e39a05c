// The Up Timer function: its screen with the level menu, and the one or two
// event timers of the Low and Medium levels.
#pragma once

#include <cstdint>

#include "timing/precision.h"
#include "timing/wide_arithmetic.h"

namespace tpx {

struct Program;
struct InputEvent;

// The Up Timer item of the main menu; returns the event that left it.
InputEvent runUpTimerScreen(Program& p, int previous);
// Low or Medium; Medium first offers the race timer.
void runEventTimers(Program& p, PrecisionLevel level);
// The two name fields of the event-timer screen (also the down timer's;
// its game clock has only the first).
void enterEventNames(Program& p, bool firstOnly = false);
// The start or stop moment RunStart + count of each timer whose display
// state changes now.
void showMoment(Program& p, ChronoCount count);
// The elapsed-time line of timer 1 or 2.
void showElapsed(Program& p, int timer, ChronoCount count);

}  // namespace tpx
