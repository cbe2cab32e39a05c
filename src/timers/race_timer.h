// The race timer: the Medium up timer with up to eight finish times and the
// finishers' names.
#pragma once

#include "timing/wide_arithmetic.h"

namespace tpx {

struct Program;
struct LayoutState;

// After Yes to "Use Race Timer?"; returns to the Up Timer screen.
void runRaceTimer(Program& p);
// The event name, then the eight names beside the finish times.
void enterFinisherNames(Program& p);

// The 18-character finish time of `count`: hours with at least two digits,
// the country time separators, a full stop and the decimals, cut.
void formatFinishTime(const LayoutState& layouts, ChronoCount count, char out[19]);

}  // namespace tpx
