// What the timer screens show of a run: the elapsed-time line and the date
// and time of a start or stop moment, at the places all of them share.
#pragma once

#include <cstdint>

#include "timing/wide_arithmetic.h"

namespace tpx {

struct Program;

// Values of a run on the blue work area.
inline constexpr std::uint8_t RUN_VALUE_ATTR = 0x1E, RUN_VALUE_MONO = 0x0F;

// An elapsed time on `row` of the work area: hours right-aligned in columns
// 30 to 36 (a lone 0 at 36), minutes at 42, seconds at 49 with two decimals
// at the Low rate or at 48 with four at the Medium rate, cut, not rounded.
void writeElapsedLine(Program& p, std::uint8_t row, ChronoCount count);

// The moment `count` after the run's start: its date at (row, column) of the
// work area and its time at the same column on the row below.
void writeMoment(Program& p, std::uint8_t row, std::uint8_t column, ChronoCount count);

}  // namespace tpx
