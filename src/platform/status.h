// The emulated PC's status service: what the program's screens show, told
// to the world beyond the screen (the terminal window's title, a live file
// for broadcast overlays), and its alarms (a down timer at zero, the end of
// a game quarter, the two-minute warning, the end of a calibration run).
// The program reports; the backend decides what becomes of it. Texts are
// code page 437, NUL-terminated, in fixed buffers.
#pragma once

#include <array>
#include <cstdint>

namespace tpx {

// One timer of a run: its label and its time as the screen shows it.
struct StatusLine {
    std::array<std::uint8_t, 48> label{};  // the event name, or the timer's title
    std::array<std::uint8_t, 24> time{};   // e.g. "0:12:03.45"
    std::uint8_t wholeLength = 0;          // bytes of time before the fraction
    // The time in whole seconds for the window title: cut, or for a
    // count-down rounded up, as count-down displays show it ("0:00:00" only
    // at zero). Empty: the time cut at wholeLength.
    std::array<std::uint8_t, 24> titleTime{};
    bool running = false;                  // counting now (a stopped timer keeps its line)
};

inline constexpr int STATUS_LINES = 4;

struct StatusText {
    // The screen's function, e.g. "Up Timer".
    std::array<std::uint8_t, 24> screen{};
    // A run is on; after it the lines hold its final figures.
    bool run = false;
    std::uint8_t count = 0;
    StatusLine lines[STATUS_LINES]{};
};

enum class AlarmKind : std::uint8_t { Zero, Quarter, Warning, Calibration };

// The names the alarm command sees in TPX_ALARM.
inline const char* alarmKindName(AlarmKind k) {
    switch (k) {
        case AlarmKind::Zero: return "zero";
        case AlarmKind::Quarter: return "quarter";
        case AlarmKind::Warning: return "warning";
        case AlarmKind::Calibration: return "calibration";
    }
    return "zero";
}

struct Alarm {
    AlarmKind kind = AlarmKind::Zero;
    std::uint8_t timer = 1;                // 1 or 2
    std::array<std::uint8_t, 48> event{};  // the event name as typed (up to 46)
};

}  // namespace tpx
