// The quick help reference.
#pragma once

#include <cstdint>

namespace tpx {

struct Program;
// Opens the help window at a page of the book and returns when the user
// closes it, with the screen under it as it was. Does nothing while the help
// is already open.
void openHelp(Program& p, std::uint16_t topic);

}  // namespace tpx
