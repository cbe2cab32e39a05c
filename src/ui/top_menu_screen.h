// The loop of the screens that open with a menu bar of options to run
// (Calibrate, Up, Down, Lap, Game/Split): the description, the options
// with wrap-around and the mouse, the markers around a run, and leaving
// through the left menu, written once. A screen gives what is its own.
#pragma once

#include <cstdint>

#include "base/input_event.h"

namespace tpx {

struct Program;
struct TopMenu;

struct TopMenuScreen {
    int menuItem;  // the screen's item of the left menu
    const TopMenu* menu;
    std::uint16_t helpTopic;
    // The work area's text, on opening and after every run.
    void (*describe)(Program&);
    // The chosen option's run, between the markers (option 0 is the first).
    void (*run)(Program&, int option);
    enum : unsigned {
        // The options are precision levels, and timing.selectedPrecision
        // follows the choice from Low on.
        LEVELS = 1,
        // Keys typed before the screen opened are dropped.
        FLUSH_ON_OPEN = 2,
        // A run writes a record file, which F8 does not print while it goes.
        RECORD_FILE = 4,
        // A timer's run: the RTC date is read again after it.
        TIMER = 8,
    };
    unsigned flags;
};

// Runs the screen until an event leaves it, and returns that event.
InputEvent runTopMenuScreen(Program& p, const TopMenuScreen& screen);

}  // namespace tpx
