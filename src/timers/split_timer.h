// The Split Timer: two alternating events (a programme and its commercial
// breaks) from one start to one halt, at most 1,024 switches, with a count
// of the items of every event 2 segment; the result is the split record.
#pragma once

#include <cstdint>

namespace tpx {

struct Program;

// From the Game/Split introduction screen; one use of the timer, from the
// calibration check back to that screen.
void runSplitTimer(Program& p);

// The byte a segment's count is kept in: counts above 255 keep 255, so that
// a large count never prints as a small one or as none.
constexpr std::uint8_t segmentCountByte(std::uint16_t count) {
    return count > 255 ? 255 : static_cast<std::uint8_t>(count);
}

}  // namespace tpx
