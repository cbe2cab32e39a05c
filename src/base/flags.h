// The program's 16-bit flag words: FFFFh on, 0 off.
#pragma once

#include <cstdint>

namespace tpx {

inline constexpr std::uint16_t ON = 0xFFFF;
inline constexpr std::uint16_t OFF = 0;

}  // namespace tpx
