#include "core/input.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "clock/calendar.h"
#include "clock/rtc_access.h"
#include "core/services.h"
#include "platform/bios/key_codes.h"
#include "program.h"

namespace tpx {

namespace {

std::uint16_t mouseCall(Program& p, std::uint16_t fn, Regs& r) {
    r.ax = fn;
    p.m.interrupt(0x33, r);
    return r.ax;
}

void writePalette(Program& p) {
    ShellState& s = p.shell;
    if (p.config.adapter != VGA) return;
    p.m.disableInterrupts();
    p.m.out(0x3C8, 0);
    for (int i = 0; i < 768; ++i) {
        int v = s.palette[i];
        if (v != 0) {
            v += s.brightness;
            if (v < 0) v = 0;
            if (v > 63) v = 63;
        }
        p.m.out(0x3C9, static_cast<std::uint8_t>(v));
    }
    p.m.enableInterrupts();
}

// Returns true when the key was a function key (and has been carried out).
bool dispatchFunctionKey(Program& p, std::uint16_t key) {
    ShellState& s = p.shell;
    const FunctionKeyHooks& h = s.functionKeyHooks;
    const std::uint8_t scan = static_cast<std::uint8_t>(key >> 8);
    if (scan < SCAN_F1 || scan > SCAN_F10) return false;
    switch (scan) {
        case SCAN_F1:
            if (h.help) h.help(p);
            break;
        case SCAN_F2: brighten(p); break;
        case SCAN_F3: dim(p); break;
        case SCAN_F4: resetColours(p); break;
        case SCAN_F5: blankScreen(p); break;
        case SCAN_F6:
            // Its guards are the hook's: the pointer is hidden around them.
            if (h.addScreenImage) h.addScreenImage(p);
            break;
        case SCAN_F7:
            if (s.screenImageAllowed && s.imagePrintAllowed && s.printerIdle && !s.criticalErrorShown &&
                h.printScreenImage)
                h.printScreenImage(p);
            break;
        case SCAN_F8:
            if (s.runFinished && h.printRecordFile) h.printRecordFile(p);
            break;
        case SCAN_F9:
            if (h.ps2Question) h.ps2Question(p);
            break;
        case SCAN_F10: toggleCursor(p); break;
        default: break;
    }
    return true;
}

}  // namespace

void brighten(Program& p) {
    if (p.shell.brightness < 63) ++p.shell.brightness;
    writePalette(p);
}

void dim(Program& p) {
    if (p.shell.brightness > -63) --p.shell.brightness;
    writePalette(p);
}

void resetColours(Program& p) {
    p.shell.brightness = 0;
    writePalette(p);
}

void blankScreen(Program& p) {
    p.shell.brightness = -63;
    writePalette(p);
}

void writePaletteNow(Program& p) { writePalette(p); }

void toggleCursor(Program& p) {
    ShellState& s = p.shell;
    s.fullCursor = !s.fullCursor;
    Regs r;
    r.setAh(0x01);
    r.cx = s.fullCursor ? s.fullCursorShape : 0x0407;
    p.m.interrupt(0x10, r);
}

void flushKeyboard(Program& p) {
    for (;;) {
        Regs r;
        r.setAh(0x01);
        p.m.interrupt(0x16, r);
        if (r.zero) return;
        r = Regs{};
        r.setAh(0x00);
        p.m.interrupt(0x16, r);
    }
}

bool clockRefresh(Program& p) {
    ShellState& s = p.shell;
    // SIGTERM and SIGHUP end the program through shutdown at its next idle,
    // with the exit code of a process ended by that signal.
    if (const int sig = p.m.terminationSignal.load(std::memory_order_relaxed)) shutdown(p, 128 + sig);
    if (s.refreshTicks < 18) return false;
    if (readRtcTime(p) != RtcRead::Read) return false;
    s.refreshTicks = 0;
    const TimeScreenHooks& h = s.timeScreenHooks;
    if (s.lifeActive && s.functionKeyHooks.lifeSecond) s.functionKeyHooks.lifeSecond(p);
    const std::uint8_t* t = p.clock.clockText;
    auto at = [&](int i) { return t[24 + i]; };
    if (at(0) == '0' && at(1) == '0' && at(3) == '0' && at(4) == '0' && at(6) == '0' && at(7) == '0') {
        readRtcDate(p);
        completeDateRecord(p.clock.todayDate);
    }
    if (!s.clockLineOn) return true;
    if (h.writeClockLine) h.writeClockLine(p);
    if (at(3) == '0' && at(4) == '0' && at(6) == '0' && at(7) == '0') chime(p);
    if (s.timeBarsOn && h.updateBars) h.updateBars(p);
    return true;
}

namespace {

// A tick before the clock's next second may already read it when the poll
// comes a little late; one that much earlier cannot.
constexpr Nanos CLOCK_READ_MARGIN = 1'000'000;

}  // namespace

// The system tick at which the next poll can find something that no input
// brings: the clock refresh, 18 ticks after the last one and not before the
// clock's next second (the poll has just read the clock).
Nanos clockRefreshDue(Program& p) {
    p.m.disableInterrupts();
    const unsigned ticks = p.shell.refreshTicks;
    const Nanos due = ticks < 18 ? p.m.systemTickInstant(18 - ticks)
                                 : p.m.systemTickFrom(p.m.nextClockSecond() - CLOCK_READ_MARGIN);
    p.m.enableInterrupts();
    return due;
}

InputEvent waitEvent(Program& p, WaitMode mode) {
    ShellState& s = p.shell;
    // After a poll that found nothing: the tick of the next refresh. The
    // first poll (the caller may have worked since the last one, or holds a
    // button whose auto-repeat counts polls) waits for the next interrupt.
    Nanos refreshDue = NEVER;
    for (;;) {
        // Idle time for DOS: waits for the next interrupt, which also paces
        // the polls that auto-repeat counts while a button is held. Between
        // two polls that find nothing, the ticks that change nothing they
        // see wake nothing.
        if (refreshDue != NEVER) {
            p.m.haltUntil(refreshDue);
        } else if (mode != WaitMode::Busy) {
            Regs r;
            p.m.interrupt(0x28, r);
        }
        refreshDue = NEVER;
        InputEvent ev;
        bool haveMouse = false;
        if (p.config.mouse()) {
            clockRefresh(p);
            Regs r;
            r.bx = 0;
            mouseCall(p, 0x06, r);
            if (r.bx != 0) {
                ev = InputEvent{MOUSE_EVENT, 'R', static_cast<std::uint8_t>(r.cx / 8), static_cast<std::uint8_t>(r.dx / 8)};
                haveMouse = true;
            } else {
                r = Regs{};
                r.bx = 0;
                mouseCall(p, 0x05, r);
                if (r.bx != 0) {
                    ev = InputEvent{MOUSE_EVENT, 'P', static_cast<std::uint8_t>(r.cx / 8),
                                    static_cast<std::uint8_t>(r.dx / 8)};
                    haveMouse = true;
                } else {
                    r = Regs{};
                    mouseCall(p, 0x03, r);
                    if (r.bx & 1) {
                        ev = InputEvent{MOUSE_EVENT, 'P', static_cast<std::uint8_t>(r.cx / 8),
                                        static_cast<std::uint8_t>(r.dx / 8)};
                        haveMouse = true;
                    }
                }
            }
        }
        if (haveMouse) {
            if (ev.pressed() && ev.row == 22 && ev.col >= 3 && ev.col <= 16) {
                dispatchFunctionKey(p, KEY_F1);
                continue;
            }
            return ev;
        }
        Regs r;
        r.setAh(0x01);
        p.m.interrupt(0x16, r);
        if (r.zero) {
            clockRefresh(p);
            const bool printing = s.printScreenRequest && s.printerIdle;
            if (s.functionKeyHooks.servePrintScreen) s.functionKeyHooks.servePrintScreen(p);
            if (mode != WaitMode::Wait) return InputEvent{};
            if (!printing) refreshDue = clockRefreshDue(p);
            continue;
        }
        r = Regs{};
        r.setAh(0x00);
        p.m.interrupt(0x16, r);
        if (dispatchFunctionKey(p, r.ax)) continue;
        return InputEvent{r.ax, 0, 0, 0};
    }
}

void playTone(Program& p, std::uint32_t hz, std::uint32_t ticks) {
    ShellState& s = p.shell;
    std::uint32_t start = s.tickCounter;
    while (s.tickCounter == start) p.m.idle();
    const std::uint32_t divisor = 1193182u / hz;
    p.m.out(0x43, 0xB6);
    p.m.out(0x42, static_cast<std::uint8_t>(divisor));
    p.m.out(0x42, static_cast<std::uint8_t>(divisor >> 8));
    p.m.out(0x61, static_cast<std::uint8_t>(p.m.in(0x61) | 0x03));
    start = s.tickCounter;
    while (s.tickCounter - start < ticks) p.m.idle();
    p.m.out(0x61, static_cast<std::uint8_t>(p.m.in(0x61) & ~0x03));
}

void chime(Program& p) {
    playTone(p, 1175, 1);
    playTone(p, 1397, 1);
    playTone(p, 1175, 1);
}

void tickRoutine(Program& p, Regs& r) {
    // The Pause key cannot stop the program.
    p.m.bda[0x18] &= static_cast<std::uint8_t>(~0x08);
    p.shell.oldInt08(r);
    ++p.shell.refreshTicks;
    ++p.shell.tickCounter;
    if (p.edition.bits == 16) p.shell.tickCounter &= 0xFFFF;
}

void mouseEventRoutine(Program& p, Regs& r) {
    ShellState& s = p.shell;
    if (r.ax == 1) {
        if (!p.config.colour()) return;
        const int col = r.cx / 8;
        Regs c;
        if (s.leftPointerShape && col >= 22) {
            s.leftPointerShape = false;
            c.bx = 0;
            c.cx = 0x0000;
            c.dx = 0xE104;
            mouseCall(p, 0x0A, c);
        } else if (!s.leftPointerShape && col <= 20) {
            s.leftPointerShape = true;
            c.bx = 0;
            c.cx = 0x0000;
            c.dx = 0xE404;
            mouseCall(p, 0x0A, c);
        }
    } else if (r.ax == 8) {
        s.pointerHidden = !s.pointerHidden;
        Regs c;
        mouseCall(p, s.pointerHidden ? 0x02 : 0x01, c);
    }
}

}  // namespace tpx
