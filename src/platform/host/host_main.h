// The host's entry: answers --help and --version, builds the emulated PC on
// the real terminal and runs the program on it.
#pragma once

#include <cstdint>
#include <string>

namespace tpx {

class Machine;

// What the host needs to know of the program it runs.
struct HostProgram {
    const char* stem;                 // "TPX16": the command's name and the data files' stem
    const std::uint8_t* productName;  // code page 437, for --help and --version
    int (*run)(Machine& m);           // runs the program on the machine; returns the exit code
    // --export FILE: the program's record file `bytes` (named `name`) as CSV
    // in `csv`; returns the exit code, with `message` for standard error.
    int (*exportRecords)(const std::string& name, const std::string& bytes, char timeSeparator, std::string& csv,
                         std::string& message);
};

int hostMain(const HostProgram& program, int argc, char** argv);

}  // namespace tpx
