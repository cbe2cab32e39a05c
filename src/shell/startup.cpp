/*
 * Takes the program from the DOS prompt to its main loop and turns the way it ends into an exit
 * code. startUp first gathers facts (switches, own path, hardware), then lets runChecks refuse an
 * unsuitable machine, and only then sets up display, cursor, vectors and mouse. The order carries
 * weight: runChecks judges what detectSystem stored in SystemConfig, and it runs before any vector
 * is hooked, so failCheck can leave with just a message. The old vectors, interrupt masks and
 * clock registers are kept in ShellState before they are changed. The PS/2 question is used at
 * start-up and again from a function key.
 */
#include "shell/startup.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "base/flags.h"
#include "calibration/calibration_file.h"
#include "core/input.h"
#include "core/services.h"
#include "help/critical_error.h"
#include "help/extended_error.h"
#include "print/screen_image.h"
#include "program.h"
#include "shell/main_menu.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "ui/panels.h"
#include "ui/question.h"
#include "ui/screen.h"

namespace tpx {

namespace {

// A check's message on the DOS console: CR LF, the text with the product
// name where `%` stands, CR LF.
void printMessage(Program& p, const std::uint8_t* text) {
    std::uint8_t line[160];
    std::size_t n = 0;
    line[n++] = '\r';
    line[n++] = '\n';
    // Text stops at 156 of the 160 bytes, so the closing CR, LF and dollar sign always fit; a
    // longer message is cut off.
    for (const std::uint8_t* c = text; *c && n < sizeof line - 4; ++c) {
        if (*c == '%') {
            for (const std::uint8_t* q = p.edition.productName; *q && n < sizeof line - 4; ++q) line[n++] = *q;
        } else {
            line[n++] = *c;
        }
    }
    line[n++] = '\r';
    line[n++] = '\n';
    // DOS function 09h prints up to a dollar sign, so a message must not contain one itself.
    line[n++] = '$';
    Regs r;
    r.setAh(0x09);
    r.input = line;
    p.m.interrupt(0x21, r);
}

// A check that failed before anything was hooked: its message, then the end.
// Exit code 1: a program that could not start must not report success.
[[noreturn]] void failCheck(Program& p, const std::uint8_t* text) {
    printMessage(p, text);
    p.shell.exitCode = 1;
    Regs r;
    r.ax = 0x4C00 | 1;
    p.m.interrupt(0x21, r);
    // Should the terminate call come back to the caller, the exception unwinds to runTemporix,
    // which returns the same code 1.
    throw ProgramExit{1};
}

// Looks at no more than the first ten characters of the command tail, and a switch counts only if
// its letter lies within them. In " /B /P" the slashes at 1 and 4 set both flags; other letters
// are ignored.
void readSwitches(Program& p) {
    const std::string& tail = p.m.commandTail();
    const std::size_t n = tail.size() < 10 ? tail.size() : 10;
    for (std::size_t i = 0; i + 1 < n + 1 && i < n; ++i) {
        if (tail[i] == '\r') break;
        if (tail[i] != '/' || i + 1 >= n) continue;
        const char c = tail[i + 1];
        if (c == 'B' || c == 'b') p.shell.blackAndWhite = ON;
        if (c == 'P' || c == 'p') p.shell.pausePrinting = ON;
    }
}

// DOS stores the program's full path behind the environment: the last string's zero, one more
// zero, a word of 1, then the path. The loop looks for the bytes 0, 0, 1, 0 and copies what
// follows, at most 80 characters and a closing zero. Without a match the program cannot name its
// data files and stops.
void findOwnPath(Program& p, char* path) {
    const std::string& env = p.m.environmentBlock();
    const std::size_t limit = env.size() < 32767 ? env.size() : 32767;
    for (std::size_t i = 0; i + 4 <= limit; ++i) {
        if (env[i] == 0 && env[i + 1] == 0 && env[i + 2] == 1 && env[i + 3] == 0) {
            std::size_t k = 0;
            for (std::size_t j = i + 4; j < env.size() && env[j] != 0 && k < ShellState::PATH_SIZE - 1; ++j)
                path[k++] = env[j];
            path[k] = 0;
            return;
        }
    }
    static constexpr auto MSG = "% cannot find itself at the end of the Environment."_cp;
    failCheck(p, MSG);
}

// Places the data files beside the program, whatever the current directory is. The order of NAMES
// is that of dataFilePaths: screen image, calibration, lap, split.
void buildDataFilePaths(Program& p, const char* path) {
    static const char* const NAMES[4] = {".PRN", ".CAL", ".LAP", ".SWH"};
    std::size_t len = std::strlen(path);
    std::size_t slash = 0;
    for (std::size_t k = 0; k < len && k < 80; ++k) {
        if (path[len - 1 - k] == '\\') {
            // Counts the characters up to and including the last backslash: C:\T\X.EXE has length
            // 10, the backslash is met at k = 5, and the first 5 characters are kept. With no
            // backslash it stays 0 and the names are bare.
            slash = len - k;
            break;
        }
    }
    for (int f = 0; f < 4; ++f) {
        char* d = p.shell.dataFilePaths[f];
        std::memcpy(d, path, slash);
        std::snprintf(d + slash, static_cast<std::size_t>(ShellState::PATH_SIZE) - slash, "%s%s", p.edition.stem,
                      NAMES[f]);
    }
}

// Asks from the newest display adapter down to the oldest, as each question is answered only by
// certain cards. The later steps rely on the earlier ones: geometry is read after the mode and
// page are set, and the palette step needs the adapter.
void detectSystem(Program& p) {
    SystemConfig& c = p.config;
    Machine& m = p.m;
    // 1. The display.
    Regs r;
    r.ax = 0x1A00;
    m.interrupt(0x10, r);
    if (r.al() == 0x1A) {
        // Turns the BIOS display code into the program's own adapter and monitor numbers. Monitor
        // 0 is monochrome, 1 is colour and 3 means none, which runChecks refuses. A code not
        // listed leaves both at FFh.
        static constexpr struct {
            std::uint8_t code, adapter, monitor;
        } MAP[] = {{0, 5, 3}, {1, 5, 0}, {2, 3, 1}, {4, 2, 1}, {5, 2, 0}, {6, 7, 1},
                   {7, 1, 0}, {8, 1, 1}, {0x0B, 6, 0}, {0x0C, 6, 1}};
        c.adapter = 0xFF;
        c.monitor = 0xFF;
        for (auto e : MAP)
            if (e.code == r.bl()) {
                c.adapter = e.adapter;
                c.monitor = e.monitor;
            }
        c.detectionMethod = 1;
    } else {
        r = Regs{};
        r.setAh(0x12);
        r.setBl(0x10);
        m.interrupt(0x10, r);
        // BL comes back unchanged from a BIOS that does not know the EGA call, and bit 3 of the
        // byte at 40:87 is set when the EGA is not the active display. Either one sends the search
        // on to the older cards.
        if (r.bl() != 0x10 && !(m.peek(0x40, 0x87) & 0x08)) {
            c.adapter = EGA;
            c.detectionMethod = 2;
            c.monitor = r.bh() == 0 ? 1 : r.bh() == 1 ? 0 : 0xFF;
        } else {
            r = Regs{};
            m.interrupt(0x11, r);
            if ((r.ax & 0x30) != 0x30) {
                c.adapter = CGA;
                c.monitor = 1;
                c.detectionMethod = 3;
            } else {
                bool toggled = false;
                // One reading with bit 7 set is enough to call the card a Hercules. The count
                // limits the wait on a card where the bit never shows.
                for (int i = 0; i < 32768 && !toggled; ++i) toggled = (m.in(0x3BA) & 0x80) != 0;
                c.adapter = toggled ? HERCULES : MDA;
                c.detectionMethod = toggled ? 4 : 5;
                c.monitor = 0;
            }
        }
    }
    // 2. The video mode.
    const std::uint16_t crt = static_cast<std::uint16_t>(m.peek(0x40, 0x63) | (m.peek(0x40, 0x64) << 8));
    r = Regs{};
    r.setAh(0x0F);
    m.interrupt(0x10, r);
    // Keeps the mode found at the start, before it may be changed below; bit 7 is dropped because
    // it is not part of the mode number.
    c.startVideoMode = r.al() & 0x7F;
    if (c.startVideoMode != 3 && c.startVideoMode != 7) {
        r = Regs{};
        // The CRT controller port tells the two families apart: 3D4h is a colour card and gets
        // mode 3, anything else gets the monochrome text mode 7.
        r.ax = crt == 0x3D4 ? 0x0003 : 0x0007;
        m.interrupt(0x10, r);
    }
    // 3. Page 0.
    if (m.peek(0x40, 0x62) != 0 &&
        (c.adapter == VGA || c.adapter == EGA || c.adapter == CGA || c.adapter == MCGA)) {
        r = Regs{};
        r.ax = 0x0500;
        m.interrupt(0x10, r);
    }
    // 4. Geometry and colour.
    c.regenStart = static_cast<std::uint16_t>(m.peek(0x40, 0x4E) | (m.peek(0x40, 0x4F) << 8));
    c.columns = m.peek(0x40, 0x4A);
    // The BIOS holds the number of the last row, so 24 means 25 rows. runChecks trusts this count
    // only for VGA and EGA.
    c.rows = static_cast<std::uint8_t>(m.peek(0x40, 0x84) + 1);
    if (crt == 0x3D4) {
        c.videoSegment = 0xB800;
        c.colourFlag = 1;
    } else {
        c.videoSegment = 0xB000;
        c.colourFlag = 0;
    }
    // The /B switch changes only the colour flag; the video segment must still be that of the real
    // card.
    if (p.shell.blackAndWhite) c.colourFlag = 0;
    // 5. The processor.
    if (m.pushStoresDecrementedSp()) c.cpuClass = 0;
    else if (!m.canSetFlagBit14()) c.cpuClass = 2;
    else if (!m.canToggleAlignmentCheck()) c.cpuClass = 3;
    else c.cpuClass = 4;
    // 6. DOS.
    r = Regs{};
    r.setAh(0x30);
    m.interrupt(0x21, r);
    c.dosMajor = r.al();
    std::uint8_t country[34]{};
    r = Regs{};
    r.ax = 0x3800;
    r.buffer = country;
    m.interrupt(0x21, r);
    std::memcpy(c.countryInfo, country, 32);
    // 7. The mouse.
    if (c.dosMajor >= 3) {
        r = Regs{};
        m.interrupt(0x33, r);
        c.mouseStatus = r.ax == 0xFFFF ? ON : OFF;
        if (c.mouseStatus) {
            r = Regs{};
            r.ax = 0x24;
            m.interrupt(0x33, r);
            c.mouseIrq = r.cl();
            c.mouseType = r.ch();
            // All bits set but the mouse's own, in the form of an interrupt mask: IRQ 4 gives EFh.
            // The lower three bits are used, so IRQ 12 gives the same value for the second chip.
            c.mouseIrqMask = static_cast<std::uint8_t>(~(1u << (c.mouseIrq & 7)));
        }
    }
    // 8. The VGA palette: brown's colour goes into register 6.
    if (c.adapter == VGA) {
        ShellState& s = p.shell;
        // The palette port steps through 256 colours of three bytes by itself after one index
        // write, so nothing may touch it between the reads.
        m.disableInterrupts();
        m.out(0x3C7, 0);
        for (int i = 0; i < 768; ++i) s.palette[i] = m.in(0x3C9);
        m.enableInterrupts();
        // Register 6 is saved before the colour of register 20 is copied over it.
        std::memcpy(s.savedPaletteReg6, s.palette + 6 * 3, 3);
        std::memcpy(s.palette + 6 * 3, s.palette + 20 * 3, 3);
        s.brightness = 0;
        writePaletteNow(p);
    }
}

// The first test that fails ends the program with its message, so the order decides which one the
// user sees when several apply. Nothing has been hooked yet, which failCheck depends on.
void runChecks(Program& p) {
    const SystemConfig& c = p.config;
    static constexpr auto DOS3 = "% requires DOS 3.0 or above."_cp;
    static constexpr auto MONITOR = "% requires a monitor."_cp;
    static constexpr auto MODE = "% needs to be in 25 rows by 80 columns Mode."_cp;
    static constexpr auto CPU16 = "Sorry! An 80286 or above is required to execute %."_cp;
    static constexpr auto CPU32 = "Sorry! An 80386 or 80486 is required to execute %."_cp;
    static constexpr auto CGA_MSG = "% cannot run with a CGA Adapter."_cp;
    static constexpr auto CONFIG = "% cannot determine system configuration parameters."_cp;
    static constexpr auto RTC = "% requires a Dallas Real Time Clock."_cp;
    static constexpr auto PIC = "% requires a 2nd interrupt chip (PIC)."_cp;
    static constexpr auto RTC_BAD = "% cannot run with a nonfunctional Real Time Clock."_cp;
    static constexpr auto IRQ2 = "Mouse is using IRQ 2. IRQ 2 reserved for Real Time Clock in %."_cp;
    static constexpr auto WINDOWS = "% will not execute under Windows or the DOS Task Switcher."_cp;
    if (c.dosMajor < 3) failCheck(p, DOS3);
    if (c.monitor == 3) failCheck(p, MONITOR);
    if ((c.adapter == VGA || c.adapter == EGA) && (c.rows != 25 || c.columns != 80)) failCheck(p, MODE);
    if (c.cpuClass < p.edition.minimumCpuClass) failCheck(p, p.edition.bits == 32 ? CPU32.data() : CPU16.data());
    if (c.adapter == CGA) failCheck(p, CGA_MSG);
    std::uint8_t table[10]{};
    Regs r;
    r.setAh(0xC0);
    r.buffer = table;
    p.m.interrupt(0x15, r);
    if (r.carry) failCheck(p, CONFIG);
    // Byte 5 of the BIOS configuration table holds feature bits: 20h for the real time clock, 40h
    // for the second interrupt chip, 10h for the keyboard intercept. The last is optional and only
    // recorded.
    if (!(table[5] & 0x20)) failCheck(p, RTC);
    if (!(table[5] & 0x40)) failCheck(p, PIC);
    if (table[5] & 0x10) p.shell.keyboardInterceptAvailable = ON;
    // Bit 7 of CMOS register 0Dh is clear when the clock has lost its battery power.
    if (!(readCmos(p, 0x0D) & 0x80)) failCheck(p, RTC_BAD);
    // Without a mouse the number is still 0 from the zeroed configuration, so the test passes.
    if (c.mouseIrq == 2) failCheck(p, IRQ2);
    r = Regs{};
    r.ax = 0x1600;
    p.m.interrupt(0x2F, r);
    if (r.al() != 0x00 && r.al() != 0x80) failCheck(p, WINDOWS);
    r = Regs{};
    r.ax = 0x4680;
    p.m.interrupt(0x2F, r);
    // A multiplex call that nobody answers returns with AL as it was sent, so 80h here means that
    // neither Windows nor the task switcher is running.
    if (r.al() != 0x80) failCheck(p, WINDOWS);
}

void setUpDisplay(Program& p) {
    const SystemConfig& c = p.config;
    Regs r;
    if (c.adapter == VGA) {
        r.ax = 0x1202;
        r.setBl(0x30);
        p.m.interrupt(0x10, r);
    }
    if (c.adapter == HERCULES || c.adapter == MDA) {
        // Clearing bit 5 turns blinking off, so that bit 7 of an attribute gives a bright
        // background, as the About and Quit boxes use. The BIOS copy is changed along with the
        // port to keep both in step; the other adapters get the same through BIOS call 1003h.
        std::uint8_t mode = static_cast<std::uint8_t>(p.m.peek(0x40, 0x65) & ~0x20);
        p.m.poke(0x40, 0x65, mode);
        p.m.out(0x3B8, mode);
    } else if (c.adapter != CGA) {
        r = Regs{};
        r.ax = 0x1003;
        r.setBl(0);
        p.m.interrupt(0x10, r);
    }
    if (c.adapter == VGA || c.adapter == EGA) {
        r = Regs{};
        r.ax = 0x1001;
        r.setBh(0);
        p.m.interrupt(0x10, r);
    }
}

void setUpCursor(Program& p) {
    Regs r;
    r.setAh(0x03);
    r.setBh(0);
    p.m.interrupt(0x10, r);
    p.shell.startCursorShape = r.cx;
    p.shell.fullCursorShape = static_cast<std::uint16_t>(r.cx & 0x00FF);
    // Row 25 lies below the last visible row, 24, which hides the cursor.
    setCursor(p, 0, 25, 0);
    r = Regs{};
    r.setAh(0x01);
    r.cx = 0x0407;
    p.m.interrupt(0x10, r);
}

void readStartDirectory(Program& p) {
    Regs r;
    r.setAh(0x19);
    p.m.interrupt(0x21, r);
    char* d = p.shell.startDirectory;
    d[0] = static_cast<char>('A' + r.al());
    d[1] = ':';
    d[2] = '\\';
    r = Regs{};
    r.setAh(0x47);
    r.setDl(0);
    // DOS returns the directory without drive letter and leading backslash, so it goes behind the
    // three characters already written.
    r.buffer = d + 3;
    if (!dosSucceeded(p, callDos(p, r))) shutdown(p, 1);
}

// Each old handler that is kept is read before its vector is replaced. The empty handlers for 23h
// and 1Bh make Ctrl-C and Ctrl-Break do nothing. The flag hooked is set last, when all vectors are
// in place.
void hookVectors(Program& p) {
    Machine& m = p.m;
    p.shell.oldInt05 = m.getVector(0x05);
    m.setVector(0x05, Handler::to<&requestPrintScreen>(&p));
    p.shell.oldInt24 = m.getVector(0x24);
    m.setVector(0x24, Handler::to<&criticalErrorHandler>(&p));
    m.setVector(0x23, Handler::to<[](Program&, Regs&) {}>(&p));
    p.shell.oldInt08 = m.getVector(0x08);
    m.setVector(0x08, Handler::to<&tickRoutine>(&p));
    p.shell.oldInt1B = m.getVector(0x1B);
    m.setVector(0x1B, Handler::to<[](Program&, Regs&) {}>(&p));
    p.shell.hooked = true;
}

void setUpMouse(Program& p) {
    if (!p.config.mouse()) return;
    Regs r;
    r.ax = 0x0A;
    r.bx = 0;
    // The first mask is ANDed with the screen cell and the second XORed into it. In colour this
    // replaces the cell with character 04h in attribute E1h; otherwise the character stays and its
    // attribute is inverted.
    if (p.config.colour()) {
        r.cx = 0x0000;
        r.dx = 0xE104;
    } else {
        r.cx = 0xFFFF;
        r.dx = 0xFF00;
    }
    p.m.interrupt(0x33, r);
    r = Regs{};
    r.ax = 0x04;
    // The driver counts eight units to a cell, so the pointer starts at column 26, row 4.
    r.cx = 208;
    r.dx = 32;
    p.m.interrupt(0x33, r);
    r = Regs{};
    r.ax = 0x01;
    p.m.interrupt(0x33, r);
    const Handler routine = Handler::to<&mouseEventRoutine>(&p);  // the driver keeps a copy
    r = Regs{};
    r.ax = 0x0C;
    r.cx = 9;
    r.input = &routine;
    p.m.interrupt(0x33, r);
}

// Auto-repeat delays are counts of input polls. A poll waits for the next
// interrupt, so the polls made during one timer tick tell how many a second
// come; the delays are half a second and a twentieth of one. The emulated
// processor knows that figure, so the first frame does not wait a whole
// tick for it.
void measureRepeatDelays(Program& p) {
    ShellState& s = p.shell;
    const std::uint32_t passes = Machine::IDLE_POLLS_PER_TICK;
    // The timer runs at 1193182 / 65536, about 18.2 ticks a second. With 100 polls a tick this
    // gives 1820 a second, a first delay of 910 and a next one of 91. The product must fit in 32
    // bits, so at most 3599 polls a tick.
    const std::uint32_t perSecond = passes * 1193182u / 65536u;
    std::uint32_t first = perSecond / 2, next = perSecond / 20;
    if (next == 0) next = 1;
    if (first <= next) first = next * 10;
    // The 16-bit edition keeps its delays within a 16-bit counter.
    if (p.edition.bits == 16) {
        if (first > 65535) first = 65535;
        if (next > 65535) next = 65535;
    }
    s.firstRepeatDelay = first;
    s.nextRepeatDelay = next;
}

}  // namespace

// Covers the work area with the question and puts everything back afterwards: cursor, flags,
// screen and help topic. Yes and No are stored and written to the calibration file; Quit changes
// nothing, and startUp ends the program if the answer is then still open.
void askPs2Question(Program& p, bool atStartUp) {
    ShellState& s = p.shell;
    // Before the main loop none of the guards holds.
    if (!atStartUp && (s.selectedItem == MENU_TIME || !s.keyboardInterceptAvailable || s.printerErrorShown || s.helpOpen ||
                       !s.printerIdle || !s.imagePrintAllowed))
        return;
    const std::uint16_t savedTopic = s.helpTopic;
    s.helpTopic = HELP_PS2;
    // While this is off the guard above turns a second call away. Setting it to ON at the end is
    // right because the guard let the call in only with the flag on.
    s.imagePrintAllowed = OFF;
    s.ps2QuestionShown = ON;
    const std::uint8_t cursorRow = p.ui.cursorRow, cursorCol = p.ui.cursorCol;
    setCursor(p, 0, 25, 0, nullptr);
    // The area is 22 rows by 58 columns, or 1276 cells; the buffer has 1550 words and must grow if
    // the area does.
    std::uint16_t saveBuffer[25 * 62];
    TextWindow area{saveBuffer, 2, 21, 23, 78, 0x17, 0x1F, {' ', ' ', ' ', ' ', ' ', ' '}};
    saveUnder(p, area, true);

    clearWorkArea(p);
    static constexpr auto SIDES = "║ ║"_cp;
    drawLine(p, SIDES, RIGHT_PANEL, 19, 0, 58);
    static constexpr auto LINE1 = "Is this an IBM PS/2"_cp;
    static constexpr auto LINE2 = "Computer?"_cp;
    openQuestionBox(p);
    writeText(p, LINE1, &QUESTION_BOX, 2, 8, QUESTION_TEXT);
    writeText(p, LINE2, &QUESTION_BOX, 3, 13, QUESTION_TEXT);
    const Answer a = askQuestion(p);
    if (a != Answer::Quit) {
        // Yes is all ones in the width this edition stores and No is 0, so neither can be mistaken
        // for 0Fh, which startUp reads as not yet answered.
        const std::uint32_t yes = p.edition.ps2AnswerBytes == 4 ? 0xFFFFFFFFu : 0xFFFFu;
        p.calibration.setPs2Keyboard(p.edition.ps2AnswerBytes, a == Answer::Yes ? yes : 0);
        saveCalibrationFile(p);
        if (a == Answer::Yes) {
            clearWorkArea(p);
            static constexpr auto WARNING = "   Warning!      Warning!      Warning!      Warning!"_cp;
            for (int row = 1; row <= 21; ++row) writeText(p, WARNING, &WORK_AREA, static_cast<std::uint8_t>(row), 1, 0x17, 0x0F);
            static constexpr auto LINES =
                "Since some IBM PS/2 Computers\0"
                "generate odd Keyboard Scan Codes\0"
                "a new Keyboard Interrupt Handler\0"
                "cannot be used. Therefore, the\0"
                "High Precision Up Timer will not\0"
                "be as accurate as possible."_cp;
            // The 6 is the number of zero-separated lines in LINES and has to change with them.
            acknowledge(p, LINES, 6);
        }
    }
    setCursor(p, 0, cursorRow, cursorCol, nullptr);
    s.imagePrintAllowed = ON;
    restoreUnder(p, area, true);
    s.ps2QuestionShown = OFF;
    s.helpTopic = savedTopic;
}

// Calls the steps in the order they depend on each other. The main screen is drawn before the
// vectors are hooked, and the date and time are read before it is drawn.
void startUp(Program& p) {
    ShellState& s = p.shell;
    Machine& m = p.m;
    setReportFileName(p, ".EXE");
    readSwitches(p);
    char ownPath[ShellState::PATH_SIZE]{};
    findOwnPath(p, ownPath);
    buildDataFilePaths(p, ownPath);
    detectSystem(p);
    {
        // Reads the attribute under the cursor while the screen has not yet been drawn over.
        Regs r;
        r.setAh(0x08);
        r.setBh(0);
        m.interrupt(0x10, r);
        s.startAttribute = r.ah();
    }
    runChecks(p);
    setUpDisplay(p);
    setUpCursor(p);
    readStartDirectory(p);
    applyCountrySeparators(p.layouts, countrySeparatorsFrom(p.config.countryInfo));
    setClockTimeSeparator(p.clock, p.config.timeSeparator());
    readRtcDate(p);
    completeDateRecord(p.clock.todayDate);
    // The time too, so that the clock text's time is a real reading from
    // the start: the first refresh compares its seconds with it.
    readRtcTime(p);
    s.helpTopic = HELP_WELCOME;
    drawMainScreen(p);
    hookVectors(p);
    setUpMouse(p);
    measureRepeatDelays(p);
    s.serialIrqDigit = (p.config.mouse() && p.config.mouseIrq == 4) ? '3' : '4';
    s.savedMasterMask = m.in(0x21);
    s.savedSlaveMask = m.in(0xA1);
    s.savedRtcA = readCmos(p, 0x0A);
    s.savedRtcB = readCmos(p, 0x0B);
    // Turns off the clock's periodic, alarm and update interrupts, bits 4 to 6, and leaves the
    // format bits alone. The old value was saved just before.
    writeCmos(p, 0x0B, static_cast<std::uint8_t>(s.savedRtcB & 0x8F));
    loadCalibrationFile(p);
    const int width = p.edition.ps2AnswerBytes;
    // Has to follow the loading of the file, whose entry would otherwise replace it. Without the
    // keyboard intercept the answer is fixed as No and the question is skipped.
    if (!s.keyboardInterceptAvailable) p.calibration.setPs2Keyboard(width, 0);
    if (p.calibration.ps2Keyboard(width) == 0x0F) {
        askPs2Question(p, true);
        if (p.calibration.ps2Keyboard(width) == 0x0F) shutdown(p, 0);
    }
    p.ui.escapeBarRow = 22;
    p.ui.escapeBarLeft = 36;
    p.ui.escapeBarRight = 64;
    s.selectedItem = MENU_TIME;
}

// Owns the one Program object, which is freed on return. runMainLoop does not return, so the only
// normal way out is ProgramExit; any other exception passes through to the caller.
int runTemporix(Machine& m, const Edition& edition) {
    auto program = std::make_unique<Program>(m, edition);
    try {
        startUp(*program);
        runMainLoop(*program);
    } catch (const ProgramExit& e) {
        return e.code;
    }
}

}  // namespace tpx
