// The host's entry: answers --help and --version, builds the emulated PC on
// the real terminal and runs the program on it.
#pragma once

#include "shell/edition.h"

namespace tpx {

int hostMain(const Edition& edition, int argc, char** argv);

}  // namespace tpx
