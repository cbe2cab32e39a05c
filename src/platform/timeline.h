// One monotonic timeline in nanoseconds for every interrupt source.
#pragma once

#include <cstdint>

namespace tpx {

using Nanos = std::int64_t;
inline constexpr Nanos NANOS_PER_SECOND = 1'000'000'000;
inline constexpr Nanos NEVER = INT64_MAX;

}  // namespace tpx
