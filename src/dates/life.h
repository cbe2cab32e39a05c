// The Life display: a name, a birth date and time, then the days, hours,
// minutes and seconds lived, advanced once a second by the clock refresh of
// the input loop while lifeActive is set.
#pragma once

#include "dates/date_entry.h"

namespace tpx {

struct Program;

// Started from the Dates screen; returns to it.
void runLife(Program& p);

// Advances lifeCounter by one second and sets lifeRedraw (called by the
// clock refresh while lifeActive is set).
void lifeSecond(Program& p);

// One second more, with the carries through hours and days.
void advanceLivedTime(LivedTime& t);
// The time lived from a birth moment to now, with the borrows of a
// subtraction of times of day.
LivedTime timeLived(JulianDayNumber birthDay, const EnteredTime& birthTime, JulianDayNumber today,
                    const EnteredTime& now);

}  // namespace tpx
