// The composition root of TPX16: the program on the host's emulated PC.
#include "platform/host/host_main.h"
#include "shell/startup.h"
#include "timers/record_export.h"
#include "text/edition.h"

int main(int argc, char** argv) {
    const tpx::HostProgram program{tpx::TPX16_EDITION.stem, tpx::TPX16_EDITION.productName,
                                   [](tpx::Machine& m) { return tpx::runTemporix(m, tpx::TPX16_EDITION); },
                                   &tpx::exportRecords};
    return tpx::hostMain(program, argc, argv);
}
