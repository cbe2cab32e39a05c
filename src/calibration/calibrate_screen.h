// The Calibrate screen: the summary and the level selector of its menu bar.
#pragma once

#include "base/input_event.h"

namespace tpx {

struct Program;

InputEvent runCalibrateScreen(Program& p, int previous);

}  // namespace tpx
