#include "platform/host/host_main.h"
#include "shell/edition.h"

int main(int argc, char** argv) { return tpx::hostMain(tpx::TPX16_EDITION, argc, argv); }
