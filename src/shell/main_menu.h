// The main screen, its only main loop, and the Time, About and Quit screens.
#pragma once

#include <cstdint>

#include "base/input_event.h"

namespace tpx {

struct Program;

void drawMainScreen(Program& p);
void drawMenuItem(Program& p, int item, bool selected);
[[noreturn]] void runMainLoop(Program& p);

// Used by the input loop: the bar-graph clock of the Time screen.
void updateTimeBars(Program& p);
void redrawTimeScreen(Program& p);

// Calendar record of the clock reading (hour, minute, second) the bars show.
InputEvent timeScreen(Program& p, int previous);
InputEvent aboutScreen(Program& p, int previous);
InputEvent quitScreen(Program& p, int previous);

}  // namespace tpx
