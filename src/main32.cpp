// The composition root of TPX32: the program on the host's emulated PC.
#include "platform/host/host_main.h"
#include "shell/startup.h"
#include "timers/record_export.h"
#include "text/edition.h"

int main(int argc, char** argv) {
    const tpx::HostProgram program{tpx::TPX32_EDITION.stem, tpx::TPX32_EDITION.productName,
                                   [](tpx::Machine& m) { return tpx::runTemporix(m, tpx::TPX32_EDITION); },
                                   &tpx::exportRecords};
    return tpx::hostMain(program, argc, argv);
}
