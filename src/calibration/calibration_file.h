// The calibration file beside the program, its summary on the Calibrate
// screen, and the refusal of levels without calibration data.
#pragma once

#include "shell/program.h"

namespace tpx {

// Start-up: reads the file, or creates it with the default record; a failure
// is reported and ends the program.
void loadCalibrationFile(Program& p);
// Writes the 64 bytes at the start of the file; true when they were written.
// A failure is reported (or was answered in the critical error report) and
// the figures stay in memory.
bool saveCalibrationFile(Program& p);
// The work-area text of the Calibrate screen.
void drawCalibrationSummary(Program& p);
// False (after program error 251, 252 or 253) when the level has no data.
bool requireCalibration(Program& p, PrecisionLevel level);

}  // namespace tpx
