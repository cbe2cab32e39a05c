// A program state for calling the printing routines directly: colour, a
// mouse, the data file paths of drive C: and a simulated printer.
#pragma once

#include <cstdio>
#include <string>

#include "core/input.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "program_fixture.h"

namespace tpx::testing {

inline constexpr std::uint16_t KEY_C = typedKey('c'), KEY_R = typedKey('r'), KEY_H = typedKey('h'),
                               KEY_Q = typedKey('q'), KEY_BIG_Q = typedKey('Q');

struct PrintingProgram : DirectProgram {
    PrintingProgram() {
        p.config.mouseStatus = ON;
        p.shell.selectedItem = 1;  // not the Time screen, whose redraw needs the tick routine
        std::snprintf(p.shell.reportFileName, sizeof p.shell.reportFileName, "TPX16.CAL");
        static const char* const NAMES[4] = {"PRN", "CAL", "LAP", "SWH"};
        for (int f = 0; f < 4; ++f)
            std::snprintf(p.shell.dataFilePaths[f], sizeof p.shell.dataFilePaths[f], "C:\\TPX16.%s", NAMES[f]);
        std::snprintf(p.shell.startDirectory, sizeof p.shell.startDirectory, "C:\\");
        // The chime of the pause counts BIOS ticks.
        p.shell.oldInt08 = p.m.getVector(0x08);
        p.m.setVector(0x08, Handler::to<&tickRoutine>(&p));
    }
    std::string& printed() { return sim.backend.printed; }
    void printerStatus(double t, std::uint8_t status) {
        sim.at(t, [this, status] { sim.backend.printerStatusByte = status; });
    }
};

// Bytes of a file of the fixtures folder.
inline std::string fixture(const std::string& name) {
    std::FILE* f = std::fopen((std::string(TPX_FIXTURES) + "/" + name).c_str(), "rb");
    std::string s;
    if (!f) return s;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

inline int countOf(const std::string& s, const std::string& what) {
    int n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace tpx::testing
