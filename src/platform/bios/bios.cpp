// The BIOS services over the emulated hardware, installed as the machine's
// initial interrupt vectors.
#include <cstring>

#include "platform/machine.h"

namespace tpx {

// The handlers run as interrupt routines: they take arguments from Regs and leave answers there,
// as on a PC. An Access object holds the machine's lock while in scope, and the interrupts owed
// run when it is made, so code that waits has to release it first.
struct BiosServices {
    using A = Machine::Access;

    // Key code of a make code with no shift keys held (used when the
    // keyboard intercept replaced the scan code).
    static std::uint16_t plainKeyCode(std::uint8_t scan) {
        // The make code is the index. The string is split after \x1b because the digits behind it
        // would otherwise be read as part of the hex escape.
        static constexpr char ROW[] =
            "\0\x1b"
            "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
        // Scan code in the high byte, character in the low: 10h, the Q key, gives 1071h. The - 1
        // leaves out the string's closing zero.
        if (scan < sizeof(ROW) - 1 && ROW[scan]) return static_cast<std::uint16_t>((scan << 8) | static_cast<std::uint8_t>(ROW[scan]));
        return static_cast<std::uint16_t>(scan << 8);
    }

    static void timerTick(Machine& m, Regs&) {
        A a(m);
        std::uint32_t t = m.biosTicks() + 1;
        // 1800B0h, or 1,573,040 ticks, make up a day at about 18.2 a second. At midnight the count
        // starts again and the flag at 70h notes the new day until function 0 of INT 1Ah reads it.
        if (t >= 0x1800B0) {
            t = 0;
            m.bda[0x70] = 1;
        }
        for (int i = 0; i < 4; ++i) m.bda[0x6C + i] = static_cast<std::uint8_t>(t >> (8 * i));
        Regs r;
        // The user's tick hook runs after the count is stored, so it sees the new time. The lock
        // is already held, hence the unlocked lookup.
        m.getVectorUnlocked(0x1C)(r);
    }

    static void keyboardIrq(Machine& m, Regs&) {
        A a(m);
        std::uint8_t scan = m.keyboard.data;
        const std::uint8_t original = scan;
        if (m.profile.keyboardIntercept) {
            Regs r;
            r.setAh(0x4F);
            r.setAl(scan);
            // Carry set on entry means the key is to be kept; a hook clears it to swallow the key
            // or changes AL to replace it. The default INT 15h handler leaves both alone.
            r.carry = true;
            m.getVectorUnlocked(0x15)(r);
            if (!r.carry) return;  // the intercept consumed the key
            scan = r.al();
        }
        // Tested after the intercept, so a hook sees releases as well.
        if (scan & 0x80) return;  // release codes change no state we keep
        // pendingCode belongs to the key as it came in; once a hook has changed the scan code it
        // no longer fits, and the code is built anew without shift keys.
        std::uint16_t code = scan == original ? m.keyboard.pendingCode : plainKeyCode(scan);
        if (code == 0x5200) m.bda[0x17] ^= 0x80;  // Insert toggles the insert state
        if (code != 0) m.keyBuffer.push(code);
    }

    static void keyboardServices(Machine& m, Regs& r) {
        switch (r.ah()) {
            case 0x00:
            case 0x10:
                for (;;) {
                    {
                        // The lock ends with this block, so that idle() below waits without it and
                        // the keyboard interrupt can bring the key.
                        A a(m);
                        if (!m.keyBuffer.empty()) {
                            r.ax = m.keyBuffer.pop();
                            return;
                        }
                    }
                    m.idle();
                }
            case 0x01:
            case 0x11: {
                A a(m);
                // The zero flag tells an empty buffer. A waiting key is copied out but stays
                // queued for function 0.
                if (m.keyBuffer.empty()) {
                    r.zero = true;
                } else {
                    r.zero = false;
                    r.ax = m.keyBuffer.peek();
                }
                return;
            }
            case 0x02: {
                A a(m);
                r.setAl(m.bda[0x17]);
                return;
            }
            default: return;
        }
    }

    static void rtcIrq(Machine& m, Regs&) {
        A a(m);
        // On the real clock chip no further interrupt comes until register C has been read.
        m.rtc.regC = 0;  // acknowledge
    }

    static void rtcServices(Machine& m, Regs& r) {
        A a(m);
        Nanos t = m.now();
        switch (r.ah()) {
            case 0x00: {
                std::uint32_t ticks = m.biosTicks();
                // The count is split over two registers: 123456h gives CX = 12h and DX = 3456h.
                r.cx = static_cast<std::uint16_t>(ticks >> 16);
                r.dx = static_cast<std::uint16_t>(ticks);
                r.setAl(m.bda[0x70]);
                // Reading clears the midnight flag, so one caller alone learns of the new day.
                m.bda[0x70] = 0;
                return;
            }
            case 0x02: {
                m.lastClockRead_ = t;
                if (m.profile.rtcFails) {
                    r.carry = true;
                    return;
                }
                CivilTime c = m.rtc.civil(t);
                // Times travel as BCD: 23:59:58 is CH = 23h, CL = 59h, DH = 58h.
                r.setCh(toBcd(static_cast<unsigned>(c.hour)));
                r.setCl(toBcd(static_cast<unsigned>(c.minute)));
                r.setDh(toBcd(static_cast<unsigned>(c.second)));
                r.setDl(0);
                r.carry = false;
                return;
            }
            case 0x03:
                m.rtc.setTime(t, static_cast<int>(fromBcd(r.ch())), static_cast<int>(fromBcd(r.cl())),
                              static_cast<int>(fromBcd(r.dh())));
                m.rtcReprogrammed();
                r.carry = false;
                return;
            case 0x04: {
                if (m.profile.rtcFails) {
                    r.carry = true;
                    return;
                }
                CivilTime c = m.rtc.civil(t);
                r.setCh(toBcd(static_cast<unsigned>(c.year / 100)));
                r.setCl(toBcd(static_cast<unsigned>(c.year % 100)));
                r.setDh(toBcd(static_cast<unsigned>(c.month)));
                r.setDl(toBcd(static_cast<unsigned>(c.day)));
                r.carry = false;
                return;
            }
            case 0x05:
                // Century and year come apart: CH = 19h and CL = 96h give 19 * 100 + 96 = 1996.
                m.rtc.setDate(t, static_cast<int>(fromBcd(r.ch()) * 100 + fromBcd(r.cl())),
                              static_cast<int>(fromBcd(r.dh())), static_cast<int>(fromBcd(r.dl())));
                m.rtcReprogrammed();
                r.carry = false;
                return;
            default: r.carry = true; return;
        }
    }

    static void equipment(Machine& m, Regs& r) { r.ax = m.profile.equipmentWord; }

    static void systemServices(Machine& m, Regs& r) {
        A a(m);
        switch (r.ah()) {
            case 0x4F: return;  // no intercept of our own: carry stays as given
            case 0xC0: {
                if (!m.profile.configAvailable) {
                    r.carry = true;
                    r.setAh(0x86);
                    return;
                }
                // The first two bytes give the length of what follows, 8; byte 5 collects the
                // features the profile has. The table goes to the caller's buffer in place of an
                // address in ES:BX, and a null buffer is skipped while the call still succeeds.
                std::uint8_t table[10] = {8, 0, 0xFC, 0x00, 0x01, 0, 0, 0, 0, 0};
                std::uint8_t f = 0;
                if (m.profile.keyboardIntercept) f |= 0x10;
                if (m.profile.rtcPresent) f |= 0x20;
                if (m.profile.secondPic) f |= 0x40;
                table[5] = f;
                if (r.buffer) std::memcpy(r.buffer, table, sizeof table);
                r.setAh(0);
                r.carry = false;
                return;
            }
            default:
                r.setAh(0x86);
                r.carry = true;
                return;
        }
    }

    static void printerServices(Machine& m, Regs& r) {
        // The interrupts owed so far run first; the printer itself is asked
        // without the lock, since a busy one may take a while to answer.
        { A a(m); }
        switch (r.ah()) {
            case 0x00: r.setAh(m.backend.printerSend(r.al())); return;
            case 0x01:
            case 0x02: r.setAh(m.backend.printerStatus()); return;
            // F0h to F3h are not BIOS functions: they carry the steps of a print job to the host,
            // and AH is itself the PrintJobStep value.
            case 0xF0:
            case 0xF1:
            case 0xF2:
            case 0xF3: r.setAh(m.backend.printerJob(static_cast<PrintJobStep>(r.ah()))); return;
            default: return;
        }
    }

    static void scrollWindow(Machine& m, Regs& r, bool up) {
        int lines = r.al();
        int top = r.ch(), left = r.cl(), bottom = r.dh(), right = r.dl();
        std::uint8_t attr = r.bh();
        // Clipped to 25 rows of 80 columns; an inverted window is left alone.
        if (bottom > 24) bottom = 24;
        if (right > 79) right = 79;
        if (top > bottom || left > right) return;
        int height = bottom - top + 1;
        // Zero lines means clear. For rows 5 to 19 the height is 15, so lines becomes 15, no
        // source row lies inside, and blanks fill the window.
        if (lines == 0 || lines > height) lines = height;
        const std::uint16_t seg = m.video.activeSegment();
        const std::uint16_t base = m.video.regenStart.load();
        // Two bytes a cell, 80 cells a row: row 2, column 5 lies (2 * 80 + 5) * 2 = 330 bytes from
        // the start of the page.
        auto cellAt = [&](int row, int col) { return static_cast<std::uint16_t>(base + (row * 80 + col) * 2); };
        if (up) {
            // Top row first when moving up, bottom row first when moving down; the other way
            // round, a row would be overwritten before it is copied.
            for (int row = top; row <= bottom; ++row)
                for (int col = left; col <= right; ++col) {
                    int src = row + lines;
                    std::uint16_t w = src <= bottom ? m.video.readWord(seg, cellAt(src, col))
                                                    : static_cast<std::uint16_t>(0x20 | (attr << 8));
                    m.video.writeWord(seg, cellAt(row, col), w);
                }
        } else {
            for (int row = bottom; row >= top; --row)
                for (int col = left; col <= right; ++col) {
                    int src = row - lines;
                    std::uint16_t w = src >= top ? m.video.readWord(seg, cellAt(src, col))
                                                 : static_cast<std::uint16_t>(0x20 | (attr << 8));
                    m.video.writeWord(seg, cellAt(row, col), w);
                }
        }
    }

    static void videoServices(Machine& m, Regs& r) {
        A a(m);
        VideoDevice& v = m.video;
        switch (r.ah()) {
            case 0x00: {
                // Bit 7 is no part of the mode: it asks that the screen memory be kept, which the
                // test below honours.
                std::uint8_t mode = r.al() & 0x7F;
                v.mode.store(mode);
                m.bda[0x49] = mode;
                m.bda[0x4A] = (mode <= 1) ? 40 : 80;
                m.bda[0x84] = 24;
                v.regenStart.store(0);
                v.page.store(0);
                if (!(r.al() & 0x80)) {
                    const std::uint16_t seg = v.activeSegment();
                    // Fills 16 KB, four pages of 1000h bytes, with light grey blanks on black.
                    for (std::uint16_t off = 0; off < 0x4000; off += 2) v.writeWord(seg, off, 0x0720);
                }
                v.cursorRow.store(0);
                v.cursorCol.store(0);
                v.cursorShape.store(0x0607);
                v.touch();
                return;
            }
            case 0x01: v.set(v.cursorShape, r.cx); return;
            case 0x02:
                v.set(v.cursorRow, r.dh());
                v.set(v.cursorCol, r.dl());
                return;
            case 0x03:
                r.setDh(v.cursorRow.load());
                r.setDl(v.cursorCol.load());
                r.cx = v.cursorShape.load();
                return;
            case 0x05:
                v.set(v.page, r.al());
                m.bda[0x62] = r.al();
                // Pages lie 1000h bytes apart; page 1 starts at 1000h, and the BIOS data area
                // holds that as bytes 00h and 10h.
                v.set(v.regenStart, r.al() * 0x1000);
                m.bda[0x4E] = 0;
                m.bda[0x4F] = static_cast<std::uint8_t>(r.al() * 0x10);
                return;
            case 0x06: scrollWindow(m, r, true); return;
            case 0x07: scrollWindow(m, r, false); return;
            case 0x08: {
                std::uint16_t off = static_cast<std::uint16_t>(v.regenStart.load() +
                                                               (v.cursorRow.load() * 80 + v.cursorCol.load()) * 2);
                // A screen word already has the attribute high and the character low, as AH and AL
                // want them.
                r.ax = v.readWord(v.activeSegment(), off);
                return;
            }
            case 0x0F:
                r.setAl(v.mode.load());
                r.setAh(m.bda[0x4A]);
                r.setBh(v.page.load());
                return;
            case 0x10: paletteServices(m, r); return;
            case 0x12:
                if (r.bl() == 0x10) {
                    // Without EGA data BL comes back as 10h, from which a caller knows that the
                    // function is missing.
                    if (m.profile.egaInfo) {
                        r.setBh(m.profile.egaMonitorBh);
                        r.setBl(3);
                    }
                } else if (r.bl() == 0x30) {
                    v.scanLines = r.al();
                    r.setAl(0x12);
                }
                return;
            case 0x1A:
                if (r.al() == 0x00 && m.profile.displayCombination) {
                    // AL = 1Ah is the sign that the function exists; otherwise AL stays 0.
                    r.setAl(0x1A);
                    r.setBl(m.profile.displayCode);
                    r.setBh(0);
                }
                return;
            default: return;
        }
    }

    static void paletteServices(Machine& m, Regs& r) {
        VideoDevice& v = m.video;
        switch (r.al()) {
            case 0x00:
                if (r.bl() < 16) v.setColour(v.paletteRegs[r.bl()], r.bh() & 0x3F);
                break;
            case 0x01: v.set(v.border, r.bh()); break;
            case 0x03: v.set(v.blink, r.bl() != 0); break;
            case 0x07:
                if (r.bl() < 17) r.setBh(v.paletteRegs[r.bl()].load());
                break;
            case 0x10: {
                // Three entries a colour in the order red, green, blue: colour 7 has 21, 22 and
                // 23. DAC values have six bits.
                int i = r.bx & 0xFF;
                v.setColour(v.dac[i * 3 + 0], r.dh() & 0x3F);
                v.setColour(v.dac[i * 3 + 1], r.ch() & 0x3F);
                v.setColour(v.dac[i * 3 + 2], r.cl() & 0x3F);
                break;
            }
            case 0x15: {
                int i = r.bx & 0xFF;
                r.setDh(v.dac[i * 3 + 0].load());
                r.setCh(v.dac[i * 3 + 1].load());
                r.setCl(v.dac[i * 3 + 2].load());
                break;
            }
            default: break;
        }
    }

    static void mouseIrq(Machine& m, Regs&) {
        A a(m);
        MouseDriver& d = m.mouse;
        const MouseReport rep = m.latchedMouse_.mouse;
        // The driver counts 8 units a text cell, so column 40 becomes 320.
        int nx = rep.col * 8, ny = rep.row * 8;
        std::uint16_t flags = 0;
        if (nx != d.x || ny != d.y) flags |= 0x01;
        d.x = nx;
        d.y = ny;
        for (int b = 0; b < 2; ++b) {
            // Comparing old and new state finds the changes; a button held down gives no second
            // press. The old state is replaced after the loop.
            bool was = d.buttons & (1u << b);
            bool is = rep.buttons & (1u << b);
            if (!was && is) {
                ++d.pressCount[b];
                d.pressX[b] = nx;
                d.pressY[b] = ny;
                flags |= static_cast<std::uint16_t>(b == 0 ? 0x02 : 0x08);
            } else if (was && !is) {
                ++d.releaseCount[b];
                d.releaseX[b] = nx;
                d.releaseY[b] = ny;
                flags |= static_cast<std::uint16_t>(b == 0 ? 0x04 : 0x10);
            }
        }
        d.buttons = rep.buttons;
        m.video.set(m.video.pointerLook, PointerLook::of(d).packed());
        // The routine hears of the events it asked for: flags 03h under mask 02h pass on 02h, the
        // left press without the move.
        std::uint16_t hit = flags & d.eventMask;
        if (hit && d.eventRoutine) {
            Regs r;
            r.ax = hit;
            r.bx = d.buttons;
            r.cx = static_cast<std::uint16_t>(d.x);
            r.dx = static_cast<std::uint16_t>(d.y);
            d.eventRoutine(r);
        }
    }

    // Functions 5 and 6: the presses or releases of button BX since the last
    // call and where the last one was; the count starts again.
    static void buttonEvents(Regs& r, const MouseDriver& d, std::uint16_t* counts, const int* xs, const int* ys) {
        const int b = r.bx & 1;
        r.ax = d.buttons;
        r.bx = counts[b];
        r.cx = static_cast<std::uint16_t>(xs[b]);
        r.dx = static_cast<std::uint16_t>(ys[b]);
        counts[b] = 0;
    }

    static void mouseServices(Machine& m, Regs& r) {
        A a(m);
        MouseDriver& d = m.mouse;
        // Registers come back untouched, so a reset returns AX = 0, which means no mouse driver.
        if (!d.present) {
            if (r.ax == 0) r.ax = 0;
            return;
        }
        // The reading functions (3, 5, 6) change nothing on the screen.
        switch (r.ax) {
            case 0x00:
                d.reset();
                                r.ax = 0xFFFF;
                r.bx = 2;
                break;
            case 0x01:
                // Below 0 the pointer is hidden. Two hides need two shows, but extra shows are not
                // saved up, as the counter stops at 0.
                if (d.hideCounter < 0) ++d.hideCounter;
                break;
            case 0x02: --d.hideCounter; break;
            case 0x03:
                r.bx = d.buttons;
                r.cx = static_cast<std::uint16_t>(d.x);
                r.dx = static_cast<std::uint16_t>(d.y);
                break;
            case 0x04:
                d.x = r.cx;
                d.y = r.dx;
                break;
            case 0x05: buttonEvents(r, d, d.pressCount, d.pressX, d.pressY); break;
            case 0x06: buttonEvents(r, d, d.releaseCount, d.releaseX, d.releaseY); break;
            case 0x0A:
                d.screenMask = r.cx;
                d.cursorMask = r.dx;
                break;
            case 0x0C:
                d.eventMask = r.cx;
                // A null input takes the routine away: mouseIrq tests for the empty handler before
                // calling.
                d.eventRoutine = r.input ? *static_cast<const Handler*>(r.input) : Handler{};
                break;
            case 0x24:
                r.bx = 0x0626;
                r.setCh(m.profile.mouseType);
                r.setCl(m.profile.mouseIrq);
                break;
            default: break;
        }
        m.video.set(m.video.pointerLook, PointerLook::of(d).packed());
    }

    static void multiplex(Machine& m, Regs& r) {
        if (r.ax == 0x1600) r.setAl(m.profile.windows1600);
        else if (r.ax == 0x4680) r.setAl(m.profile.switcher4680);
    }

    static void nothing(Machine&, Regs&) {}
    static void dosIdle(Machine& m, Regs&) {
        {
            A a(m);
            // A key already waits: the idle time ends at once (type-ahead is
            // read at the pace it came, not one key a tick).
            if (!m.keyBuffer.empty()) return;
        }
        m.idle();
    }
};

void Machine::installBios() {
    using B = BiosServices;
    // Done first, since the lines below replace some entries. The others need a callable handler
    // too: timerTick calls 1Ch on each tick, hooked or not.
    for (auto& v : vectors_) v = Handler::to<&B::nothing>(this);
    vectors_[0x08] = Handler::to<&B::timerTick>(this);
    vectors_[0x09] = Handler::to<&B::keyboardIrq>(this);
    vectors_[0x10] = Handler::to<&B::videoServices>(this);
    vectors_[0x11] = Handler::to<&B::equipment>(this);
    vectors_[0x15] = Handler::to<&B::systemServices>(this);
    vectors_[0x16] = Handler::to<&B::keyboardServices>(this);
    vectors_[0x17] = Handler::to<&B::printerServices>(this);
    vectors_[0x1A] = Handler::to<&B::rtcServices>(this);
    vectors_[0x28] = Handler::to<&B::dosIdle>(this);
    vectors_[0x2F] = Handler::to<&B::multiplex>(this);
    vectors_[0x33] = Handler::to<&B::mouseServices>(this);
    vectors_[0x70] = Handler::to<&B::rtcIrq>(this);
    vectors_[0x74] = Handler::to<&B::mouseIrq>(this);
}

}  // namespace tpx
