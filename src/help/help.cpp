#include "help/help.h"

namespace tpx {

// The help book is not in this build yet: F1 selects the Help item and puts
// the previous one back, with nothing shown in between.
void openHelp(Program&, std::uint16_t) {}

}  // namespace tpx
