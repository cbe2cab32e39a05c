// The month calendar with its stepping bars, and the holiday list of the
// year it shows.
#pragma once

#include "clock/calendar.h"
#include "dates/holidays.h"

namespace tpx {

struct Program;

// Shows the month and year of `date` and lets the user step through months
// and years until Esc or Quit; then puts back the screen under it. The
// caller's record is left as it was.
void showCalendar(Program& p, const DateRecord& date);

}  // namespace tpx
