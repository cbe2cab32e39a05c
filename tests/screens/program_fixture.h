// Runs the real program on a simulated PC with a script, then lets the test
// read the screen, the files and the exit code.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sim/sim_backend.h"
#include "shell/program.h"

namespace tpx::testing {

struct RunResult {
    std::optional<int> exitCode;  // empty: the script ran out first
};

inline RunResult runProgram(Simulation& sim, const Edition& edition = TPX16_EDITION) {
    RunResult r;
    try {
        r.exitCode = runTemporix(*sim.machine, edition);
    } catch (const SimulationEnd&) {
    }
    return r;
}

// A profile whose calibration file already answers the PS/2 question, so the
// program goes straight to the main menu.
inline void answeredPs2(Simulation& sim, const char* stem = "TPX16") {
    std::string cal(64, '\0');
    sim.writeFile(std::string(stem) + ".CAL", cal);
}

// A program state on a simulated colour VGA, for calling a screen's routine
// directly without start-up.
struct DirectProgram {
    Simulation sim;
    Program p{*sim.machine, TPX16_EDITION};
    DirectProgram() {
        p.config.videoSegment = 0xB800;
        p.config.colourFlag = 1;
        p.config.adapter = VGA;
        p.config.countryInfo[13] = ':';
        p.layouts.separators.time = ':';
        setClockTimeSeparator(p.clock, ':');
        p.shell.firstRepeatDelay = 9;
        p.shell.nextRepeatDelay = 1;
    }
};

}  // namespace tpx::testing
