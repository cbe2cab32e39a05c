#include "timers/record_files.h"

namespace tpx {

// Record files arrive with the lap and split timers.
void printRecordFile(Program&, int) {}

}  // namespace tpx
