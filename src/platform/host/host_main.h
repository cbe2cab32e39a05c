// The host's entry: answers --help and --version, builds the emulated PC on
// the real terminal and runs the program on it.
#pragma once

#include <cstdint>

namespace tpx {

class Machine;

// What the host needs to know of the program it runs.
struct HostProgram {
    const char* stem;                 // "TPX16": the command's name and the data files' stem
    const std::uint8_t* productName;  // code page 437, for --help and --version
    int (*run)(Machine& m);           // runs the program on the machine; returns the exit code
};

int hostMain(const HostProgram& program, int argc, char** argv);

}  // namespace tpx
