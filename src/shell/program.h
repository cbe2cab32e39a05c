// The program's whole state: one plain struct per subsystem, created once per
// run (once per test), with no heap after start-up.
#pragma once

#include <cstdint>

#include "dates/calendar.h"
#include "dates/date_entry.h"
#include "dates/holidays.h"
#include "help/error_state.h"
#include "platform/machine.h"
#include "calibration/calibration_math.h"
#include "calibration/calibration_table.h"
#include "shell/edition.h"
#include "shell/shell_state.h"
#include "timing/layouts.h"
#include "timing/rtc_access.h"
#include "timing/tick_engine.h"
#include "ui/setting_pad.h"
#include "ui/ui_state.h"

namespace tpx {

inline constexpr std::uint16_t ON = 0xFFFF;
inline constexpr std::uint16_t OFF = 0;

// Filled once at start-up; 50 bytes in the system's own layout.
struct SystemConfig {
    std::uint8_t cpuClass;
    std::uint16_t regenStart;
    std::uint16_t videoSegment;
    std::uint8_t rows;
    std::uint8_t columns;
    std::uint8_t adapter;
    std::uint8_t monitor;
    std::uint8_t detectionMethod;
    std::uint8_t colourFlag;
    std::uint8_t countryInfo[32];
    std::uint16_t mouseStatus;
    std::uint8_t mouseIrq;
    std::uint8_t mouseType;
    std::uint8_t mouseIrqMask;
    std::uint8_t startVideoMode;
    std::uint8_t dosMajor;

    char thousandsSeparator() const { return static_cast<char>(countryInfo[7]); }
    char decimalSeparator() const { return static_cast<char>(countryInfo[9]); }
    char timeSeparator() const { return static_cast<char>(countryInfo[13]); }
    bool colour() const { return colourFlag != 0; }
    bool mouse() const { return mouseStatus == ON; }
};

enum Adapter : std::uint8_t { VGA = 1, EGA = 2, CGA = 3, HERCULES = 4, MDA = 5, MCGA = 6, PGA = 7 };

// One input event of waitEvent: a BIOS key code, a mouse event (key FFFFh),
// or none (0, poll mode only).
struct InputEvent {
    std::uint16_t key = 0;
    std::uint8_t button = 0;  // 'P' pressed or held, 'R' released
    std::uint8_t col = 0, row = 0;
    bool isMouse() const { return key == 0xFFFF; }
    bool pressed() const { return key == 0xFFFF && button == 'P'; }
    bool released() const { return key == 0xFFFF && button == 'R'; }
    std::uint8_t scan() const { return static_cast<std::uint8_t>(key >> 8); }
    std::uint8_t character() const { return static_cast<std::uint8_t>(key); }
};

inline constexpr std::uint16_t KEY_ESC = 0x011B;
inline constexpr std::uint16_t KEY_ENTER = 0x1C0D;
inline constexpr std::uint16_t KEY_UP = 0x4800;
inline constexpr std::uint16_t KEY_DOWN = 0x5000;
inline constexpr std::uint16_t KEY_LEFT = 0x4B00;
inline constexpr std::uint16_t KEY_RIGHT = 0x4D00;
inline constexpr std::uint16_t KEY_PGUP = 0x4900;
inline constexpr std::uint16_t KEY_PGDN = 0x5100;
inline constexpr std::uint16_t KEY_HOME = 0x4700;
inline constexpr std::uint16_t KEY_END = 0x4F00;
inline constexpr std::uint16_t KEY_INS = 0x5200;
inline constexpr std::uint16_t KEY_DEL = 0x5300;
inline constexpr std::uint16_t KEY_BACKSPACE = 0x0E08;
inline constexpr std::uint16_t KEY_CTRL_BACKSPACE = 0x0E7F;
inline constexpr std::uint16_t KEY_TAB = 0x0F09;
inline constexpr std::uint16_t KEY_F1 = 0x3B00;
inline constexpr std::uint8_t SCAN_ESC = 0x01, SCAN_ENTER = 0x1C, SCAN_UP = 0x48, SCAN_DOWN = 0x50;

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
    ErrorState errors;
    DatesState dates;
    CalendarState calendar;
    TimingState timing;
    CalibrationInstants calibrationRun{};
};

}  // namespace tpx
