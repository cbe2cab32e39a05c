// The Game/Split item: its introduction screen, and the football game timer
// with four 15-minute quarters, timeouts and the two-minute warning.
#pragma once

namespace tpx {

struct Program;
struct InputEvent;

// Menu item 5; returns the event that left it.
InputEvent runGameSplitScreen(Program& p, int previous);
// One use of the game timer, from the calibration check back to the
// introduction screen.
void runGameTimer(Program& p);

}  // namespace tpx
