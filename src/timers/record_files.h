// The lap and split record files.
#pragma once

namespace tpx {

struct Program;
// F8: prints the lap file (item 4) or the split file (item 5).
void printRecordFile(Program& p, int item);

}  // namespace tpx
