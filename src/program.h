// The program's whole state: one plain struct per subsystem, created once per
// run (once per test), with no heap after start-up. Included by
// implementation files only; headers forward-declare Program.
#pragma once

#include <cstdint>

#include "base/system_config.h"
#include "calibration/calibration_math.h"
#include "calibration/calibration_table.h"
#include "clock/rtc_access.h"
#include "core/error_state.h"
#include "dates/date_entry.h"
#include "dates/holidays.h"
#include "platform/machine.h"
#include "print/print_state.h"
#include "shell/shell_state.h"
#include "text/edition.h"
#include "timers/records.h"
#include "timers/timers_state.h"
#include "timing/layouts.h"
#include "timing/run_status.h"
#include "timing/tick_engine.h"
#include "ui/setting_pad.h"
#include "ui/ui_state.h"

namespace tpx {

// The program: the machine it runs on and the state of every subsystem.
struct Program {
    Program(Machine& machine, const Edition& ed) : m(machine), edition(ed) {}
    Machine& m;
    const Edition& edition;
    SystemConfig config{};
    UiState ui;
    SettingPad pad;
    ClockState clock;
    LayoutState layouts;
    ShellState shell;
    CalibrationTable calibration = CalibrationTable::defaults();
    // The table as this instance last read or wrote the file: a save writes
    // only the entries that differ from it.
    CalibrationTable calibrationAsFiled = CalibrationTable::defaults();
    ErrorState errors;
    DatesState dates;
    CalendarState calendar;
    TimingState timing;
    TimersState timers;
    CalibrationInstants calibrationRun{};
    PrintState print;
    RecordState records;
    StatusState status;
};

}  // namespace tpx
