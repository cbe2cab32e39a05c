// What every screen may need from the program as a whole: the DOS call
// wrapper, the one exit path, free disk space, the DOS clock set from the
// RTC, and the index of the data files.
#pragma once

#include <cstdint>

#include "platform/regs.h"

namespace tpx {

struct Program;

enum class DosOutcome { Success, DosError, Cancelled, Aborted };

// Records the function, makes the call, and folds a critical error's outcome
// into the result.
DosOutcome callDos(Program& p, Regs& r);

// The part of the exit that draws: the toolkit is above this floor. The
// shell fills it, with its state (shell/hooks.cpp); left empty, the screen
// stays as the mode reset leaves it.
struct ExitHooks {
    // The whole screen blank in the colours the program started with.
    void (*clearScreen)(Program&, std::uint8_t attribute) = nullptr;
};

// Puts back everything start-up changed and ends the program.
[[noreturn]] void shutdown(Program& p, int code);
// Free bytes on a drive (DOS function 36h); false when DOS cannot say.
bool freeDiskSpace(Program& p, char driveLetter, std::uint32_t& bytes);
// The DOS clock stands still while runs mask the system timer.
void setDosClockFromRtc(Program& p);
// CMOS registers of the real-time clock, with the short I/O delays.
std::uint8_t readCmos(Program& p, std::uint8_t reg);
void writeCmos(Program& p, std::uint8_t reg, std::uint8_t v);
// Indexes of the data files in dataFilePaths.
inline constexpr int PRN_FILE = 0, CAL_FILE = 1, LAP_FILE = 2, SWH_FILE = 3;

}  // namespace tpx
