/*
 * Draws a two-row pad of eight bars and turns mouse events over it into key codes; key events pass
 * straight through. Mode, active set and press state share one record in p.pad, from which a bar's
 * label, its key and whether it repeats are derived. That record must be set before the pad is
 * drawn or given events. A short click yields its key on release, while holding a stepping bar
 * yields keys with the button still down.
 */
#include "ui/setting_pad.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "ui/screen.h"

namespace tpx {

namespace {

constexpr TextWindow PAD_WINDOW{nullptr, PAD_TOP, PAD_LEFT, 24, 79, 0x17, 0x17, BLANK_FRAME};

// Red and blue on grey: a bar with a hot letter starts in red, and the 71 inside its label
// switches to the plain blue after that letter.
constexpr std::uint8_t HOT_ATTR = 0x74, PLAIN_ATTR = 0x71;
constexpr int BAR_WIDTH = 10;

// Each label fills BAR_WIDTH cells, not counting the attribute switch, so the drawn bar matches
// the cells barAt accepts.
constexpr auto L_PREVIOUS = "   ◄◄──   "_cp;
constexpr auto L_NEXT = "   ──►►   "_cp;
constexpr auto L_ENTER = "   ◄──┘   "_cp;
constexpr auto L_QUIT = "   Q`71uit   "_cp;
constexpr auto L_UP = "   ↑↑↑↑   "_cp;
constexpr auto L_DOWN = "   ↓↓↓↓   "_cp;
constexpr auto L_AGAIN = " D`71o Again "_cp;
constexpr auto L_SKIP = "   S`71kip   "_cp;
constexpr auto L_CALENDAR = " C`71alendar "_cp;
constexpr auto L_PGUP = "   PgUp   "_cp;
constexpr auto L_PGDN = "   PgDn   "_cp;

// Indexed by PadBar, so the order must follow its first six enumerators.
constexpr std::uint16_t FIXED_KEYS[6] = {KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_ESC, KEY_UP, KEY_DOWN};

struct BarFace {
    AttrText label;
    std::uint8_t attr;
};

bool paging(const SettingPad& pad) { return pad.padMode != PAD_DATE_MODE; }

BarFace face(const SettingPad& pad, int bar) {
    switch (bar) {
        case PAD_PREVIOUS: return {L_PREVIOUS, PLAIN_ATTR};
        case PAD_NEXT: return {L_NEXT, PLAIN_ATTR};
        case PAD_ENTER: return {L_ENTER, PLAIN_ATTR};
        case PAD_QUIT: return {L_QUIT, HOT_ATTR};
        case PAD_UP: return {L_UP, PLAIN_ATTR};
        case PAD_DOWN: return {L_DOWN, PLAIN_ATTR};
        case PAD_SEVENTH: return paging(pad) ? BarFace{L_PGUP, PLAIN_ATTR} : BarFace{L_AGAIN, HOT_ATTR};
        default:
            if (paging(pad)) return {L_PGDN, PLAIN_ATTR};
            return pad.calendarFlag ? BarFace{L_CALENDAR, HOT_ATTR} : BarFace{L_SKIP, HOT_ATTR};
    }
}

std::uint8_t barRow(int bar) { return bar < 4 ? 1 : 3; }
std::uint8_t barColumn(int bar) { return static_cast<std::uint8_t>(3 + 14 * (bar % 4)); }

// The bar at a pad-relative cell, or -1.
int barAt(int row, int col) {
    if (row != 1 && row != 3) return -1;
    // Inverse of barRow and barColumn; the three must change together. Column 33 in row 3 lies
    // within 31 to 40 and gives 4 + 2 = bar 6, while columns 13 to 16 are a gap and give -1.
    for (int i = 0; i < 4; ++i) {
        const int first = 3 + 14 * i;
        if (col >= first && col < first + BAR_WIDTH) return (row == 1 ? 0 : 4) + i;
    }
    return -1;
}

bool active(const SettingPad& pad, int bar) { return pad.activeBars[bar] != 0; }

bool repeats(const SettingPad& pad, int bar) {
    // Enter and Quit give one key per click in both modes; the last two bars repeat only as PgUp
    // and PgDn.
    if (paging(pad)) return bar != PAD_ENTER && bar != PAD_QUIT;
    return bar == PAD_PREVIOUS || bar == PAD_NEXT || bar == PAD_UP || bar == PAD_DOWN;
}

void drawBar(Program& p, int bar, bool pressed) {
    const BarFace f = face(p.pad, bar);
    drawCommandBar(p, f.label, PAD_WINDOW, barRow(bar), barColumn(bar), f.attr,
                   pressed ? SHADOW_PRESSED : SHADOW_NORMAL, pressed ? MONO_PRESSED : MONO_NORMAL);
}

// A bar that is no longer held goes back to its look: an inactive bar (the
// active set may have changed since it was pressed) stays dark grey.
void releaseLook(Program& p, int bar) { drawBar(p, bar, !active(p.pad, bar)); }

InputEvent noKey() { return InputEvent{}; }

}  // namespace

std::uint16_t padBarKey(const Program& p, int bar) {
    if (bar < PAD_SEVENTH) return FIXED_KEYS[bar];
    const SettingPad& pad = p.pad;
    if (bar == PAD_SEVENTH) return paging(pad) ? KEY_PGUP : typedKey('D');
    if (paging(pad)) return KEY_PGDN;
    return pad.calendarFlag ? typedKey('C') : typedKey('S');
}

void setPad(Program& p, const PadActiveSet& set, std::uint16_t mode, bool calendarFlag) {
    SettingPad& pad = p.pad;
    for (int i = 0; i < PAD_BAR_COUNT; ++i) pad.activeBars[i] = set.bars[i];
    pad.padMode = mode;
    pad.calendarFlag = calendarFlag ? ON : OFF;
}

void drawPad(Program& p) {
    for (int i = 0; i < PAD_BAR_COUNT; ++i) drawBar(p, i, !active(p.pad, i));
    // Left set, this flag would make a button still down count as a continued hold on a bar no
    // longer drawn pressed.
    p.pad.pressedShown = OFF;
}

void drawBarNormal(Program& p, int bar) { drawBar(p, bar, false); }
void drawBarPressed(Program& p, int bar) { drawBar(p, bar, true); }

void resetRepeat(Program& p) {
    p.pad.repeatCountdown = p.shell.firstRepeatDelay;
    p.pad.repeating = OFF;
}

bool repeatOnHold(Program& p) {
    SettingPad& pad = p.pad;
    // The test keeps the unsigned countdown from wrapping below zero. With a first delay of 3 and
    // a next delay of 2, calls 3, 5 and 7 return true.
    if (pad.repeatCountdown > 0) --pad.repeatCountdown;
    if (pad.repeatCountdown != 0) return false;
    pad.repeating = ON;
    pad.repeatCountdown = p.shell.nextRepeatDelay;
    return true;
}

bool holdHadRepeated(Program& p) {
    SettingPad& pad = p.pad;
    if (!pad.repeating) return false;
    pad.repeating = OFF;
    pad.repeatCountdown = p.shell.firstRepeatDelay;
    return true;
}

void showPad(Program& p, const PadActiveSet& set, std::uint16_t mode, bool calendarFlag) {
    setPad(p, set, mode, calendarFlag);
    drawPad(p);
    resetRepeat(p);
}

void clearPad(Program& p) { scrollInterior(p, PAD_WINDOW, 0x0600); }

InputEvent padEvent(Program& p, const InputEvent& e) {
    if (!e.isMouse()) return e;
    SettingPad& pad = p.pad;
    const int row = e.row - PAD_TOP;
    const int col = e.col - PAD_LEFT;
    const int bar = barAt(row, col);

    if (e.released()) {
        if (row != 1 && row != 3) return noKey();
        if (!active(pad, pad.pressedBar)) return noKey();
        releaseLook(p, pad.pressedBar);
        pad.pressedShown = OFF;
        // A hold that has repeated ends without a further step.
        if (holdHadRepeated(p)) return noKey();
        // The bar under the release decides, whichever bar was pressed.
        if (bar < 0 || !active(pad, bar)) return noKey();
        return InputEvent{padBarKey(p, bar), 0, 0, 0};
    }
    if (!e.pressed()) return noKey();

    if (bar < 0) {
        if (pad.pressedShown) {
            releaseLook(p, pad.pressedBar);
            pad.pressedShown = OFF;
        }
        return noKey();
    }
    if (!active(pad, bar)) return noKey();
    if (bar == pad.pressedBar && pad.pressedShown) {
        // Asking repeats first keeps a hold on Enter or Quit from using up the countdown.
        if (!repeats(pad, bar) || !repeatOnHold(p)) return noKey();
        return InputEvent{padBarKey(p, bar), 0, 0, 0};
    }
    // The old bar is restored before the new one is drawn because both can be the same bar; the
    // other order would wipe out the pressed look. This first press yields no key yet.
    releaseLook(p, pad.pressedBar);
    pad.pressedBar = static_cast<std::uint8_t>(bar);
    drawBarPressed(p, bar);
    pad.pressedShown = ON;
    return noKey();
}

}  // namespace tpx
