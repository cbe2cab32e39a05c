#include "dates/life.h"

#include "shell/program.h"

namespace tpx {

// The Life display arrives with the date screens; until then nothing sets
// LifeActive.
void lifeSecond(Program& p) { p.shell.LifeRedraw = ON; }

}  // namespace tpx
