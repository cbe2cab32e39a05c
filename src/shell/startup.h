// Start-up with its machine checks, and the one exit path.
#pragma once

#include <cstdint>

namespace tpx {

class Machine;
struct Edition;
struct Program;

// Runs the whole program on a machine; returns the exit code.
int runTemporix(Machine& m, const Edition& edition);
// Every step from the command line to the main menu's first screen.
void startUp(Program& p);
// Puts back everything start-up changed and ends the program.
[[noreturn]] void shutdown(Program& p, int code);
// Free bytes on a drive (DOS function 36h); false when DOS cannot say.
bool freeDiskSpace(Program& p, char driveLetter, std::uint32_t& bytes);
// The DOS clock stands still while runs mask the system timer.
void setDosClockFromRtc(Program& p);
// Index of the calibration file in dataFilePaths.
inline constexpr int PRN_FILE = 0, CAL_FILE = 1, LAP_FILE = 2, SWH_FILE = 3;

}  // namespace tpx
