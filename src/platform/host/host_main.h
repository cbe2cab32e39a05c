// The host's entry: answers --help and --version, builds the emulated PC on
// the real terminal and runs the program on it.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tpx {

class Machine;

// --export's file access, handed to the program: a read of up to n bytes at
// an offset (the count, or -1 with the error), a write of CSV text (false
// with the error).
using ExportReader = std::function<long long(std::uint64_t, std::uint8_t*, std::size_t, std::string&)>;
using ExportWriter = std::function<bool(const std::string&, std::string&)>;

// What the host needs to know of the program it runs.
struct HostProgram {
    const char* stem;                 // "TPX16": the command's name and the data files' stem
    const std::uint8_t* productName;  // code page 437, for --help and --version
    int (*run)(Machine& m);           // runs the program on the machine; returns the exit code
    // --export FILE: the program's record file `name` of `size` bytes, read
    // through `read`, as CSV through `write`; returns the exit code, with
    // `message` for standard error.
    int (*exportRecords)(const std::string& name, std::uint64_t size, const ExportReader& read,
                         const ExportWriter& write, char timeSeparator, std::string& message);
};

// The command line: -h/--help, --version and --export FILE are the host's;
// any other argument that starts with a dash is refused; "--" ends the
// options. The rest is the DOS command tail (/B, /P and anything else).
struct CommandLine {
    enum Action { Run, Help, Version, Export, Refused } action = Run;
    std::string argument;           // --export's file, or the refused option
    std::vector<std::string> tail;  // for the DOS command tail
};
CommandLine parseCommandLine(int argc, char** argv);

int hostMain(const HostProgram& program, int argc, char** argv);

}  // namespace tpx
