// The quick help reference.
#pragma once

#include <cstdint>

namespace tpx {

struct Program;
// Opens the help window at a page and returns when the user closes it.
void openHelp(Program& p, std::uint16_t topic);

}  // namespace tpx
