// The function screens of the left menu that belong to other subsystems.
#pragma once

#include "base/input_event.h"

namespace tpx {

struct Program;

// Runs the screen of menu item 1 to 6 and returns the event that left it.
InputEvent functionScreen(Program& p, int item, int previous);

}  // namespace tpx
