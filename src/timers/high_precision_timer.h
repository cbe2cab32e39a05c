// The High precision up timer: one timer on the processor's counting loop,
// started and stopped by S or by the serial stop line.
#pragma once

namespace tpx {

struct Program;

void runHighPrecisionTimer(Program& p);

}  // namespace tpx
