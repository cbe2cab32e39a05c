// The precision levels of the timing engine: Low (the clock's periodic
// interrupt at 32 Hz), Medium (4096 Hz) and High (the processor's counting
// loop).
#pragma once

#include <cstdint>

namespace tpx {

enum PrecisionLevel : std::uint8_t { LOW = 0, MEDIUM = 1, HIGH = 2 };

}  // namespace tpx
