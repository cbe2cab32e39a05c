/*
 * Wraps the DOS, BIOS and CMOS calls that screens share, and carries out the exit. callDos
 * brackets INT 21h with the state in p.errors, so that a critical error during the call comes back
 * as its result. freeDiskSpace goes through it and ends the program on an abort. shutdown restores
 * screen, vectors, clock, interrupt masks and mouse in a fixed order, using the other helpers on
 * its way.
 */
#include "core/services.h"

#include <cstring>

#include "base/flags.h"
#include "core/input.h"
#include "program.h"

namespace tpx {

// The index written to port 70h selects the register that port 71h then gives, so the two accesses
// belong together, in this order.
std::uint8_t readCmos(Program& p, std::uint8_t reg) {
    p.m.out(0x70, reg);
    p.m.in(0x80);  // short I/O delays
    p.m.in(0x80);
    return p.m.in(0x71);
}

void writeCmos(Program& p, std::uint8_t reg, std::uint8_t v) {
    p.m.out(0x70, reg);
    p.m.in(0x80);
    p.m.in(0x80);
    p.m.out(0x71, v);
}

DosOutcome callDos(Program& p, Regs& r) {
    // Taken before the call, which may overwrite AX with its result.
    p.errors.lastDosFunction = r.ax;
    p.errors.criticalErrorOutcome = CRITICAL_NONE;
    p.m.interrupt(0x21, r);
    const std::uint16_t outcome = p.errors.criticalErrorOutcome;
    p.errors.criticalErrorOutcome = CRITICAL_NONE;
    // A critical error outcome is tested before carry: a cancelled call that also sets carry is
    // Cancelled, not DosError.
    if (outcome == CRITICAL_ABORT) return DosOutcome::Aborted;
    if (outcome == CRITICAL_CANCEL) return DosOutcome::Cancelled;
    if (r.carry) return DosOutcome::DosError;
    return DosOutcome::Success;
}


bool freeDiskSpace(Program& p, char driveLetter, std::uint32_t& bytes) {
    Regs r;
    r.setAh(0x36);
    r.setDl(static_cast<std::uint8_t>(driveLetter - 0x40));
    const DosOutcome o = callDos(p, r);
    if (o == DosOutcome::Aborted) shutdown(p, 2);
    if (o == DosOutcome::Cancelled || r.ax == 0xFFFF) return false;
    // The cast makes the product 32 bits wide: 4 sectors per cluster, 1000 free clusters and 512
    // bytes per sector give 2,048,000.
    bytes = static_cast<std::uint32_t>(r.ax) * r.bx * r.cx;
    return true;
}

void setDosClockFromRtc(Program& p) {
    Regs r;
    r.setAh(0x04);
    p.m.interrupt(0x1A, r);
    if (!r.carry) {
        // The BIOS gives BCD and DOS takes binary: 20h and 24h become 20 * 100 + 24 = 2024.
        const unsigned year = fromBcd(r.ch()) * 100 + fromBcd(r.cl());
        if (year >= 1980 && year <= 2099) {
            Regs d;
            d.setAh(0x2B);
            d.cx = static_cast<std::uint16_t>(year);
            d.setDh(static_cast<std::uint8_t>(fromBcd(r.dh())));
            d.setDl(static_cast<std::uint8_t>(fromBcd(r.dl())));
            p.m.interrupt(0x21, d);
        }
    }
    r = Regs{};
    r.setAh(0x02);
    p.m.interrupt(0x1A, r);
    if (!r.carry) {
        Regs t;
        t.setAh(0x2D);
        t.setCh(static_cast<std::uint8_t>(fromBcd(r.ch())));
        t.setCl(static_cast<std::uint8_t>(fromBcd(r.cl())));
        t.setDh(static_cast<std::uint8_t>(fromBcd(r.dh())));
        t.setDl(0);
        p.m.interrupt(0x21, t);
    }
}

void shutdown(Program& p, int code) {
    ShellState& s = p.shell;
    const SystemConfig& c = p.config;
    Machine& m = p.m;
    s.exitCode = static_cast<std::uint8_t>(code);
    if (c.adapter == VGA) {
        std::memcpy(s.palette + 6 * 3, s.savedPaletteReg6, 3);
        // Zero before the write, which adds the brightness to each nonzero palette value and would
        // shift the restored colours.
        s.brightness = 0;
        writePaletteNow(p);
    }
    Regs r;
    if (c.adapter == HERCULES || c.adapter == MDA) {
        std::uint8_t mode = static_cast<std::uint8_t>(m.peek(0x40, 0x65) | 0x20);
        m.poke(0x40, 0x65, mode);
        m.out(0x3B8, mode);
    } else {
        r.ax = 0x1003;
        r.setBl(1);
        m.interrupt(0x10, r);
    }
    r = Regs{};
    r.setAh(0x00);
    r.setAl(c.startVideoMode);
    m.interrupt(0x10, r);
    if (s.hooked) {
        m.setVector(0x05, s.oldInt05);
        m.setVector(0x08, s.oldInt08);
        m.setVector(0x1B, s.oldInt1B);
        m.setVector(0x24, s.oldInt24);
    }
    // After the mode set, which resets the cursor shape.
    r = Regs{};
    r.setAh(0x01);
    r.cx = s.startCursorShape;
    m.interrupt(0x10, r);
    setDosClockFromRtc(p);
    if (s.hooked) {
        m.out(0x21, s.savedMasterMask);
        m.out(0xA1, s.savedSlaveMask);
        writeCmos(p, 0x0A, s.savedRtcA);
        writeCmos(p, 0x0B, s.savedRtcB);
    }
    const std::uint8_t attr = c.colour() ? s.startAttribute : 0x07;
    if (s.exitHooks.clearScreen) s.exitHooks.clearScreen(p, attr);
    if (c.mouse()) {
        r = Regs{};
        r.ax = 0x0A;
        r.cx = 0xFFFF;
        r.dx = 0xFF00;
        m.interrupt(0x33, r);
        r = Regs{};
        r.ax = 0x00;
        m.interrupt(0x33, r);
    }
    r = Regs{};
    r.setAh(0x3B);
    r.input = s.startDirectory;
    // The outcome is dropped: a directory that cannot be restored must not hold up the exit.
    callDos(p, r);
    r = Regs{};
    r.setAh(0x4C);
    r.setAl(s.exitCode);
    m.interrupt(0x21, r);
    throw ProgramExit{s.exitCode};
}

}  // namespace tpx
