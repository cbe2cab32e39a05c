// Start-up with its machine checks.
#pragma once

namespace tpx {

class Machine;
struct Edition;
struct Program;

// Runs the whole program on a machine; returns the exit code.
int runTemporix(Machine& m, const Edition& edition);
// Every step from the command line to the main menu's first screen.
void startUp(Program& p);
// F9: the PS/2 keyboard question.
void askPs2Question(Program& p, bool atStartUp = false);

}  // namespace tpx
