// The lap and split record files (TPX16.LAP, TPX16.SWH): File appends the
// record in memory, Prt File and F8 print every record of a file and then
// delete it, Report prints the record in memory.
#pragma once

namespace tpx {

struct Program;

void appendLapRecord(Program& p);
void appendSplitRecord(Program& p);
// The record in memory; true when completed, false when stopped (a printer
// error not retried, or Quit in the printing box).
bool printLapReport(Program& p);
bool printSplitReport(Program& p);
void printLapFile(Program& p);
void printSplitFile(Program& p);
// F8: prints the lap file (Lap Timer item) or the split file (Game/Split item).
void printRecordFile(Program& p, int item);

}  // namespace tpx
