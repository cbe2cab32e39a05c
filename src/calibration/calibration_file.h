// The calibration file beside the program, its summary on the Calibrate
// screen, and the refusal of levels without calibration data.
#pragma once

#include "timing/precision.h"


namespace tpx {

struct Program;

// Start-up: reads the file, or creates it with the default record; a failure
// is reported and ends the program with exit code 1 (2 after Abort).
void loadCalibrationFile(Program& p);
// Writes the 64 bytes at the start of the file: the entries changed here
// since the file was last read or written, the others as the file holds them
// (another instance on the same directory may have saved meanwhile); the
// table in memory then holds the file's. True when the bytes were written; a
// failure is reported (or was answered in the critical error report) and the
// figures stay in memory.
bool saveCalibrationFile(Program& p);
// The work-area text of the Calibrate screen.
void drawCalibrationSummary(Program& p);
// False (after program error 251, 252 or 253) when the level has no data.
bool requireCalibration(Program& p, PrecisionLevel level);

}  // namespace tpx
