// The setting pad: eight command bars in the lower band of the right panel
// through which dates, times and count-down times are set. The keyboard
// works directly; the pad turns mouse presses on its bars into the key codes
// of those keys (with press-and-hold auto-repeat on the stepping bars), so
// its clients only ever see keys. It draws and maps; it owns no loop.
//
// A client: showPad (or setPad, drawPad and resetRepeat), then passes every
// input event it polls through padEvent and acts on the keys.
#pragma once

#include <cstdint>

#include "base/flags.h"

namespace tpx {

struct Program;
struct InputEvent;

inline constexpr int PAD_BAR_COUNT = 8;

// Bars in the order of the pad: upper row, then lower row.
enum PadBar : std::uint8_t {
    PAD_PREVIOUS,  // Left arrow
    PAD_NEXT,      // Right arrow
    PAD_ENTER,
    PAD_QUIT,      // Escape
    PAD_UP,
    PAD_DOWN,
    PAD_SEVENTH,   // Do Again (date mode) or PgUp (paging mode)
    PAD_EIGHTH,    // Skip or Calendar (date mode) or PgDn (paging mode)
};

inline constexpr std::uint16_t PAD_DATE_MODE = 0;
inline constexpr std::uint16_t PAD_PAGING_MODE = ON;

// Which bars are active: non-zero = active.
struct PadActiveSet {
    std::uint8_t bars[PAD_BAR_COUNT];
};

// The active sets of the clients.
inline constexpr PadActiveSet PAD_SYNC_SETTING{{1, 1, 1, 1, 1, 1, 0, 1}};
inline constexpr PadActiveSet PAD_SYNC_CHECKING{{0, 0, 1, 1, 0, 0, 1, 0}};
inline constexpr PadActiveSet PAD_ENTRY{{1, 1, 1, 1, 1, 1, 0, 0}};
inline constexpr PadActiveSet PAD_DATES{{0, 0, 0, 1, 0, 0, 1, 1}};
inline constexpr PadActiveSet PAD_DAY_COUNT{{0, 0, 1, 1, 1, 1, 1, 1}};

// Pad window: screen rows 19 to 24, columns 22 to 79; bars on its rows 1
// and 3 (screen rows 20 and 22).
inline constexpr std::uint8_t PAD_TOP = 19, PAD_LEFT = 22;

struct SettingPad {
    std::uint8_t activeBars[PAD_BAR_COUNT]{};
    std::uint16_t padMode = PAD_DATE_MODE;
    std::uint16_t calendarFlag = 0;  // date mode: the eighth bar is Calendar, not Skip
    std::uint8_t pressedBar = 0;     // the bar last pressed with the mouse
    std::uint16_t pressedShown = 0;  // FFFFh while that bar is drawn pressed
    std::uint32_t repeatCountdown = 0;  // input polls left until the next repeat
    std::uint16_t repeating = 0;     // FFFFh once a repeat fired in this hold
};

// Mode, calendar flag and active bars; nothing is drawn.
void setPad(Program& p, const PadActiveSet& set, std::uint16_t mode, bool calendarFlag = false);
// Every bar: active ones in the normal look, inactive ones pressed.
void drawPad(Program& p);
void drawBarNormal(Program& p, int bar);
void drawBarPressed(Program& p, int bar);
void resetRepeat(Program& p);
// Press-and-hold auto-repeat, counted in input polls (a held button reports
// a press on every poll); the help and the month calendar use it too. One
// more poll of a hold on a repeating bar: true when the bar repeats now.
bool repeatOnHold(Program& p);
// The release that ends a hold: true when the hold has repeated, so that the
// release acts no further; the countdown starts again.
bool holdHadRepeated(Program& p);
// setPad, drawPad and resetRepeat: what a client does when it enters a phase.
void showPad(Program& p, const PadActiveSet& set, std::uint16_t mode, bool calendarFlag = false);
// Blanks the pad's band (screen rows 20 to 23, columns 23 to 78).
void clearPad(Program& p);

// Keys pass unchanged; a mouse event becomes the key of a bar or no key
// (key code 0).
InputEvent padEvent(Program& p, const InputEvent& e);
// The key a bar produces in the current mode.
std::uint16_t padBarKey(const Program& p, int bar);

}  // namespace tpx
