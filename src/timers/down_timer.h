// The Down Timer: one or two count-down timers at Low or Medium precision
// that sound the chime at zero, or (Low) Down Timer 1 as a game clock with
// timeouts.
#pragma once

#include <cstdint>

#include "timing/precision.h"
#include "timing/wide_arithmetic.h"
#include "timers/timers_state.h"

namespace tpx {

struct Program;
struct InputEvent;

// Menu item 3; returns the event that left it (Esc, Up, Down or a press on
// another left-menu item).
InputEvent runDownTimerScreen(Program& p, int previous);
// One use of the timer at Low or Medium, from the calibration check back to
// the introduction screen.
void runDownTimer(Program& p, PrecisionLevel level);

// (h x 3,600 + m x 60 + s) x 10^10: the whole seconds fit 32 bits, the
// product a ChronoCount, for every setting up to 512,408:59:59.
ChronoCount remainingFromSetting(const CountDownSetting& s);
// One step Up (+1) or Down (-1) of a setting field (0 hours, 1 minutes, 2
// seconds), wrapping at 512,408 / 0 and 59 / 0.
void stepSetting(CountDownSetting& s, int field, int delta);

}  // namespace tpx
