// Runs the real program on a simulated PC with a script, then lets the test
// read the screen, the files and the exit code.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios/key_codes.h"
#include "platform/sim/sim_backend.h"
#include "program.h"
#include "shell/startup.h"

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

// From the main menu at 1.5 s: Down to Calibrate, Right to the level,
// Enter; S skips the synchronisation, and the run starts at the clock's next
// second (00:00:03).
inline double startCalibration(Simulation& sim, int level) {
    double t = 1.5;
    sim.key(t, KEY_DOWN);
    for (int i = 0; i < level; ++i) sim.key(t += 0.3, KEY_RIGHT);
    sim.key(t += 0.3, KEY_ENTER);
    sim.key(t += 0.5, 0x1F73);  // s: skip
    return t;
}

// The stop dialog starts from the clock's date and 00:00:00: step to the
// seconds and up to `seconds`, then Enter.
inline double enterStop(Simulation& sim, double t, int seconds) {
    for (int i = 0; i < 5; ++i) sim.key(t += 0.1, KEY_RIGHT);
    for (int i = 0; i < seconds; ++i) sim.key(t += 0.1, KEY_UP);
    sim.key(t += 0.2, KEY_ENTER);
    return t;
}

// A text of the status service (platform/status.h) up to its NUL.
template <std::size_t N>
std::string statusString(const std::array<std::uint8_t, N>& a) {
    return std::string(reinterpret_cast<const char*>(a.data()));
}

// The figures timer `line` of a run was reported with while it ran, between
// virtual seconds `from` and `to` (what the window title and the live file
// get): each new figure once, with its instant and its whole seconds.
struct RunningFigure {
    double t;
    std::string time;
    std::int64_t seconds;
};
inline std::vector<RunningFigure> runningFigures(const Simulation& sim, int line, double from, double to) {
    std::vector<RunningFigure> out;
    for (const auto& r : sim.backend.statusReports) {
        const double t = r.t / 1e9;
        const StatusLine& l = r.status.lines[line];
        if (t < from || t > to || !r.status.run || line >= r.status.count || !l.running) continue;
        const std::string time = statusString(l.time);
        // "1,234:05:09.50": hours, minutes, seconds up to the fraction.
        std::int64_t whole = 0, part = 0;
        for (std::size_t i = 0; i < l.wholeLength; ++i) {
            if (time[i] == ':') {
                whole = whole * 60 + part;
                part = 0;
            } else if (time[i] >= '0' && time[i] <= '9') {
                part = part * 10 + (time[i] - '0');
            }
        }
        // Another line's report, which carries this line's latest figure
        // within the same second.
        if (!out.empty() && out.back().seconds == whole * 60 + part) continue;
        out.push_back({t, time, whole * 60 + part});
    }
    return out;
}

// A running timer is reported once a second: each figure a whole second on
// (`step` +1 counting up, -1 counting down) from the one before, a second of
// virtual time after it (the first may follow the start at once, as a down
// timer's does).
inline void expectOnceASecond(const std::vector<RunningFigure>& figures, int step, std::size_t atLeast) {
    ASSERT_GE(figures.size(), atLeast);
    for (std::size_t i = 1; i < figures.size(); ++i) {
        EXPECT_EQ(figures[i].seconds - figures[i - 1].seconds, step) << figures[i - 1].time << " then " << figures[i].time;
        if (i >= 2) {
            EXPECT_NEAR(figures[i].t - figures[i - 1].t, 1.0, 0.1) << figures[i].time;
        }
    }
}

// Every cell word of the visible page, to compare a screen before and after.
inline std::vector<std::uint16_t> screenCells(const Simulation& sim) {
    std::vector<std::uint16_t> all;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) all.push_back(sim.machine->video.visibleCell(r, c));
    return all;
}

// The whole visible screen at one instant.
struct Shot {
    std::string rows[25];
    std::uint8_t attrs[25][80]{};
    std::string at(int row, int col, int len) const { return rows[row].substr(col, len); }
    static Shot of(const Simulation& sim) {
        Shot s;
        for (int r = 0; r < 25; ++r) {
            s.rows[r] = sim.text(r, 0, 80);
            for (int c = 0; c < 80; ++c) s.attrs[r][c] = sim.attrAt(r, c);
        }
        return s;
    }
};

// A script built step by step from time t: keys 0.1 s apart, with screen
// shots taken between them; run() then runs the program through it.
template <typename Self>
struct ScriptedRun {
    Simulation sim;
    double t;
    std::list<Shot> shots;

    explicit ScriptedRun(double start, MachineProfile profile = {}) : sim(std::move(profile)), t(start) {}
    Self& key(std::uint16_t code, int times = 1) {
        for (int i = 0; i < times; ++i) {
            sim.key(t, code);
            t += 0.1;
        }
        return static_cast<Self&>(*this);
    }
    const Shot& shot() {
        Shot& s = shots.emplace_back();
        sim.at(t, [this, &s] { s = Shot::of(sim); });
        t += 0.1;
        return s;
    }
    // A key or a shot at exactly `when` (a virtual instant); the script's
    // time moves on past it.
    Self& keyAt(double when, std::uint16_t code) {
        sim.key(when, code);
        if (when + 0.1 > t) t = when + 0.1;
        return static_cast<Self&>(*this);
    }
    const Shot& shotAt(double when) {
        Shot& s = shots.emplace_back();
        sim.at(when, [this, &s] { s = Shot::of(sim); });
        if (when + 0.1 > t) t = when + 0.1;
        return s;
    }
    // The real-time clock's next second after the last key, where a run
    // that beginRun starts begins.
    double runStart() {
        t = std::floor(t - 0.1) + 1;
        return t;
    }
    // How many times video memory changes, looked at every millisecond from
    // `from` to `to`: a running display's redraws. Filled by run().
    std::shared_ptr<int> redrawsBetween(double from, double to) {
        auto redraws = std::make_shared<int>(0);
        auto last = std::make_shared<std::uint32_t>(0);
        for (int i = 0; from + i * 0.001 < to; ++i)
            sim.at(from + i * 0.001, [this, redraws, last, i] {
                const std::uint32_t g = sim.machine->video.generation.load();
                if (i > 0 && g != *last) ++*redraws;
                *last = g;
            });
        if (to + 0.1 > t) t = to + 0.1;
        return redraws;
    }
    void run() { runProgram(sim); }
};

// A running display follows 16 times a second (RUNNING_REDRAW_INTERVAL), at
// Low as at Medium; a clock line's second may add one.
inline constexpr int REDRAWS_A_SECOND_LEAST = 15, REDRAWS_A_SECOND_MOST = 18;
inline void expectRunningPace(int redraws, int seconds) {
    EXPECT_GE(redraws, REDRAWS_A_SECOND_LEAST * seconds);
    EXPECT_LE(redraws, REDRAWS_A_SECOND_MOST * seconds);
}

// n bytes of v, least significant first, and back.
inline std::string littleEndian(std::uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}
inline std::uint64_t littleEndianAt(const std::string& bytes, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// Seconds per tick of a calibration file with Low exactly 32 Hz and Medium
// exactly 4,096 Hz.
inline constexpr std::uint64_t LOW_TICK = 312'500'000, MEDIUM_TICK = 2'441'406;

// That calibration file, without High figures, the PS/2 question answered.
inline void lowAndMediumCalibrated(Simulation& sim, const char* stem = "TPX16") {
    sim.writeFile(std::string(stem) + ".CAL",
                  littleEndian(320000, 8) + littleEndian(LOW_TICK, 8) + littleEndian(2451545, 4) +
                      littleEndian(40960000, 8) + littleEndian(MEDIUM_TICK, 8) + littleEndian(2451545, 4) +
                      std::string(20, '\0') + littleEndian(0, 4));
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
