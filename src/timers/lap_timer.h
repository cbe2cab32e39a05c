// The Lap Timer: up to 1,024 laps of one run at Low or Medium precision,
// with the last eight lap times, the current lap and the running average;
// after the run the lap record is printed, filed or the lap file printed.
#pragma once

#include "timing/precision.h"

namespace tpx {

struct Program;
struct InputEvent;

// Menu item 4; returns the event that left it.
InputEvent runLapTimerScreen(Program& p, int previous);
// One use of the timer, from the calibration check back to the introduction
// screen.
void runLapTimer(Program& p, PrecisionLevel level);

// The Report bar of the lap and split timers: the record in memory is
// printed under the printing box named `boxName` ("  LAPS", "  SPLITS"),
// unless something else is being printed.
void printRecordReport(Program& p, const char* boxName, bool (*report)(Program&));

}  // namespace tpx
