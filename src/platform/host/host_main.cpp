#include "platform/host/host_main.h"

namespace tpx {

int hostMain(const Edition&, int, char**) { return 0; }

}  // namespace tpx
