// The Critical Error Reporting System on INT 24h.
#pragma once

#include "platform/regs.h"

namespace tpx {

struct Program;

// DOS's critical-error call: shows the report and answers AL = 1 (retry) or
// 3 (fail), leaving Cancel or Abort in criticalErrorOutcome.
void criticalErrorHandler(Program& p, Regs& r);

}  // namespace tpx
