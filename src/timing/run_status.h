// What the program shows beyond its screen, through the emulated PC's status
// service: the screen's function, the figures of a run's timers (their
// labels and times as the screens show them) and the alarms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/status.h"
#include "timing/wide_arithmetic.h"

namespace tpx {

struct Program;

struct StatusState {
    StatusText text{};
    // Per line: the whole second last reported, so a running timer is
    // reported once a second, not at every redraw.
    std::uint64_t reportedSecond[STATUS_LINES]{};
};

// The screen's function, e.g. "Up Timer" (code page 437); ends the figures
// of a run that was still shown.
void reportScreen(Program& p, const std::uint8_t* name);
// A run begins: no figures until a timer starts.
void reportRunBegins(Program& p);
// Timer `line` (0-based) of the run: its label is the event name when one was
// typed (`name`, `length`), else `title`; its time is `count` as the elapsed
// line shows it; `countsDown`: a remaining time, whose title figure is
// rounded up to the whole second. Reported when it starts or stops and once
// a second between; every report carries the latest figure of every line.
void reportFigure(Program& p, int line, const std::uint8_t* title, const std::uint8_t* name, std::size_t length,
                  ChronoCount count, bool running, bool countsDown = false);
// The same with a text of the screen's own in place of a time.
void reportFigureText(Program& p, int line, const std::uint8_t* title, const std::uint8_t* name, std::size_t length,
                      const char* time, bool running);
// The run is over: its last figures stay as they were reported.
void reportRunEnds(Program& p);
// An alarm of timer 1 or 2, with the event name as typed.
void raiseAlarm(Program& p, AlarmKind kind, int timer, const std::uint8_t* name, std::size_t length);

}  // namespace tpx
