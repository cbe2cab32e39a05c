// The "Synchronize Real Time Clock" screen that comes before every run.
#pragma once

namespace tpx {

struct Program;

enum class SyncResult { Escape, Quit, Skip, Enter };

// Sets the emulated real-time clock from an outside source at the instant
// the user confirms; returns the key that ended the screen.
SyncResult synchronizeClock(Program& p);

}  // namespace tpx
