// The Calibrate screen: the summary and the level selector of its menu bar.
#pragma once

#include "shell/program.h"

namespace tpx {

InputEvent runCalibrateScreen(Program& p, int previous);

}  // namespace tpx
