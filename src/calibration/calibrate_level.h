// One calibration run: synchronisation, counting, the stop instant from the
// outside source, the figures and the file.
#pragma once

#include "timing/precision.h"


namespace tpx {

struct Program;

void calibrateLevel(Program& p, PrecisionLevel level);

enum class StopEntry { Escape, Quit, Enter };
// The "Stop Date and Time" dialog; on Enter the stop instant is stored. A
// stop instant no figures can come from (not after the start, or too long
// for `count` ticks) is refused there and can be corrected.
StopEntry enterStopInstant(Program& p, std::uint64_t count);

}  // namespace tpx
