// The Life display's once-a-second count.
#pragma once

namespace tpx {

struct Program;
// Advances the Life counter by one second (called by the clock refresh while
// the Life display runs).
void lifeSecond(Program& p);

}  // namespace tpx
