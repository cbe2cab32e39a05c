#include "print/printer.h"

#include "core/input.h"
#include "core/services.h"
#include "help/help.h"
#include "platform/bios/key_codes.h"
#include "platform/hardware/printer.h"
#include "print/print_state.h"
#include "program.h"
#include "text/cp437.h"
#include "text/error_messages.h"
#include "text/help_pages.h"
#include "ui/panels.h"
#include "ui/screen.h"

namespace tpx {

namespace {

// Matching the scan code accepts upper and lower case alike. The character test turns away Ctrl
// and Alt combinations of the same key, whose character codes lie below the letters.
bool isLetter(const InputEvent& e, std::uint8_t scan) { return e.scan() == scan && e.character() > 0x40; }

// ---- the Printer Error Reporting System ---------------------------------------

std::uint16_t reportSave[saveBufferWords(7, 31, 17, 70, true)];
const TextWindow REPORT_BOX{reportSave, 7, 31, 17, 70, 0x4F, 0x4E, SINGLE_FRAME};

constexpr auto RETRY_LABEL = "  R`F1etry   "_cp;
constexpr auto CANCEL_LABEL = "  C`F1ancel  "_cp;
constexpr auto HELP_LABEL = "   H`F1elp   "_cp;
// The order must match ANSWER_RETRY, ANSWER_CANCEL and ANSWER_HELP (0, 1, 2), because a bar's
// index is stored directly as the answer.
const CommandBar REPORT_BARS[3] = {
    {RETRY_LABEL, 8, 3, 0xF4, 10}, {CANCEL_LABEL, 8, 15, 0xF4, 10}, {HELP_LABEL, 8, 27, 0xF4, 10}};
constexpr int BAR_HELP = 2;

struct PrinterFault {
    const char* text;
    std::uint8_t column;
};
// In the order they are tested; the first that holds is shown.
constexpr PrinterFault FAULTS[5] = {
    {"TIMEOUT", 15}, {"I/O ERROR", 13}, {"NOT SELECTED", 14}, {"OUT OF PAPER", 14}, {"BUSY", 17}};

// Error code 1 to 5 of a status byte, 0 when the printer shows no fault.
int faultOf(std::uint8_t status) {
    if (status & PRINTER_TIMEOUT) return 1;
    if (status & PRINTER_IO_ERROR) return 2;
    // This bit and the not-busy bit signal a fault when clear, unlike the others. A status of 0
    // therefore gives code 3, not 0.
    if (!(status & PRINTER_SELECTED)) return 3;
    if (status & PRINTER_OUT_OF_PAPER) return 4;
    if (!(status & PRINTER_NOT_BUSY)) return 5;
    return 0;
}

void showPrinterError(Program& p, int code) {
    ShellState& s = p.shell;
    std::uint16_t& answer = p.print.printerAnswer;
    s.timeBarsOn = OFF;  // the box may cover the Time screen
    openWindow(p, REPORT_BOX, true, SHADOW_NORMAL);
    static constexpr auto TITLE = "Printer Error Reporting System"_cp;
    static constexpr auto STATUS = "Printer [LPT1] Status"_cp;
    writeText(p, TITLE, &REPORT_BOX, 1, 5, 0x4F, 0x0F);
    writeText(p, STATUS, &REPORT_BOX, 3, 9, 0x4F, 0x0F);
    for (const CommandBar& b : REPORT_BARS) drawBar(p, REPORT_BOX, b, Look::Normal);
    answer = ANSWER_RETRY;
    const PrinterFault& f = FAULTS[code - 1];
    writeText(p, ascii(f.text), &REPORT_BOX, 5, f.column, 0x4E, 0x07);

    s.printerErrorShown = ON;
    const std::uint16_t savedTopic = s.helpTopic;
    s.helpTopic = HELP_PRINTER_ERROR;
    const std::uint8_t cursorRow = p.ui.cursorRow, cursorCol = p.ui.cursorCol;
    setCursor(p, 0, HIDDEN_ROW, 0);
    flushKeyboard(p);

    BarTracker bars;  // the tracked bar is the answer a press chose
    for (;;) {
        const InputEvent e = waitEvent(p);
        if (!e.isMouse()) {
            // Esc and Enter are ignored: only a choice leaves the report.
            if (isLetter(e, SCAN_R)) {
                answer = ANSWER_RETRY;
                break;
            }
            if (isLetter(e, SCAN_C)) {
                answer = ANSWER_CANCEL;
                break;
            }
            if (isLetter(e, SCAN_H)) {
                answer = ANSWER_HELP;
                openHelp(p, s.helpTopic);
            }
            continue;
        }
        if (e.pressed()) {
            trackPress(p, bars, REPORT_BOX, REPORT_BARS, 3, e.col, e.row);
            if (bars.pressed) answer = static_cast<std::uint16_t>(bars.tracked);
            continue;
        }
        const int chosen = bars.pressed ? bars.tracked : -1;
        const int hit = trackRelease(p, bars, REPORT_BOX, REPORT_BARS, 3, e.col, e.row);
        if (hit == BAR_HELP) {
            openHelp(p, s.helpTopic);
        } else if (hit >= 0) {
            answer = static_cast<std::uint16_t>(chosen == ANSWER_RETRY || chosen == ANSWER_CANCEL ? chosen : hit);
            break;
        }
    }

    restoreUnder(p, REPORT_BOX, true);
    s.printerErrorShown = OFF;
    if (s.selectedItem == MENU_TIME && !s.helpOpen && s.timeScreenHooks.redraw) s.timeScreenHooks.redraw(p);
    setCursor(p, 0, cursorRow, cursorCol);
    s.helpTopic = savedTopic;
}

// ---- the printing box and the pause box ---------------------------------------

std::uint16_t boxSave[saveBufferWords(7, 33, 17, 68, true)];
const TextWindow PRINTING_BOX{boxSave, 7, 33, 17, 68, 0x71, 0x71, SINGLE_FRAME};
constexpr auto QUIT_LABEL = "    Q`1Fuit    "_cp;
const CommandBar QUIT_BAR{QUIT_LABEL, 8, 12, 0x1E, 12};

std::uint16_t pauseSave[saveBufferWords(14, 55, 19, 76, true)];
const TextWindow PAUSE_BOX{pauseSave, 14, 55, 19, 76, 0xE1, 0xE1, SINGLE_FRAME};
constexpr auto CONTINUE_LABEL = "  C`1Fontinue  "_cp;
const CommandBar CONTINUE_BAR{CONTINUE_LABEL, 3, 5, 0x1E, 12};

}  // namespace

std::uint8_t readPrinterStatus(Program& p) {
    Regs r;
    r.setAh(0x02);
    // DX selects the printer, 0 being LPT1; the status comes back in AH.
    r.dx = 0;
    p.m.interrupt(0x17, r);
    return r.ah();
}

bool sendPrinterChar(Program& p, std::uint8_t c) {
    // The mask 0xF9 leaves out the two unused status bits, so 0x06 counts as no answer. A printer
    // that is selected but busy (0x10) passes both tests and gets the character, although faultOf
    // would give it code 5.
    const std::uint8_t status = readPrinterStatus(p);
    // Time-out, I/O error or out of paper; or nothing answering at all.
    if ((status & 0x29) != 0 || (status & 0xF9) == 0) return false;
    Regs r;
    r.setAh(0x00);
    r.setAl(c);
    r.dx = 0;
    p.m.interrupt(0x17, r);
    return true;
}

void checkPrinterStatus(Program& p) {
    // Set first, so that it survives only when there is no fault; otherwise the report overwrites
    // it with the user's choice.
    p.print.printerAnswer = ANSWER_READY;
    const int code = faultOf(readPrinterStatus(p));
    if (code != 0) showPrinterError(p, code);
}

namespace {

std::uint8_t printerJobCall(Program& p, PrintJobStep step) {
    Regs r;
    r.setAh(static_cast<std::uint8_t>(step));
    r.dx = 0;
    p.m.interrupt(0x17, r);
    return r.ah();
}

// The report of a fault until the printer shows none (true) or the user
// cancels (false). Before each look after Retry the printer is told, so that
// it can try again (a print command is started once more with the job).
bool answerFault(Program& p) {
    std::uint16_t& answer = p.print.printerAnswer;
    checkPrinterStatus(p);
    while (answer == ANSWER_RETRY) {
        printerJobCall(p, PrintJobStep::Retry);
        checkPrinterStatus(p);
    }
    return answer != ANSWER_CANCEL;
}

// How often the end of a job looks again while the job is on its way.
constexpr Nanos FINISH_POLL = 50'000'000;

}  // namespace

bool printChar(Program& p, std::uint8_t c) {
    p.print.printerAnswer = ANSWER_RETRY;
    while (!sendPrinterChar(p, c)) {
        if (!answerFault(p)) return false;
        // Ready now: the same character again.
    }
    return true;
}

void beginPrintJob(Program& p) { printerJobCall(p, PrintJobStep::Begin); }

void dropPrintJob(Program& p) { printerJobCall(p, PrintJobStep::Drop); }

bool endPrintJob(Program& p, bool boxed) {
    for (;;) {
        const std::uint8_t status = printerJobCall(p, PrintJobStep::End);
        const bool fault = (status & (PRINTER_TIMEOUT | PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER)) != 0 ||
                           !(status & PRINTER_SELECTED);
        if (!fault && (status & PRINTER_NOT_BUSY)) return true;
        if (!fault) {
            // On its way: the command still takes it or has yet to exit.
            if (boxed && printingCancelRequested(p, false)) return false;
            // A signal to end the program is taken here too (a Print Screen
            // does not look at the input while it waits).
            if (const int sig = p.m.terminationSignal.load(std::memory_order_relaxed)) shutdown(p, 128 + sig);
            p.m.idle(FINISH_POLL);
            continue;
        }
        p.print.printerAnswer = ANSWER_RETRY;
        if (!answerFault(p)) return false;
    }
}

// Sends one carriage return and then n line feeds: 2 leaves a blank line, and 0 goes back to the
// start of the same line.
bool printLineEnd(Program& p, int n) {
    if (!printChar(p, 0x0D)) return false;
    for (int i = 0; i < n; ++i)
        if (!printChar(p, 0x0A)) return false;
    return true;
}

bool printingCancelRequested(Program& p, bool enterCancels) {
    // A release on the Quit bar arrives here already turned into Esc, so the mouse events that
    // remain never cancel.
    const InputEvent e = pollPrintingQuit(p, waitEvent(p, WaitMode::Busy));
    if (e.isMouse() || e.key == 0) return false;
    return e.scan() == SCAN_ESC || isLetter(e, SCAN_Q) || (enterCancels && e.scan() == SCAN_ENTER);
}

// Looks for a cancel request before each character, so a long text can be stopped midway. The text
// ends at its first zero byte.
bool printString(Program& p, const std::uint8_t* text) {
    for (; *text; ++text) {
        if (printingCancelRequested(p, false)) return false;
        if (!printChar(p, *text)) return false;
    }
    return true;
}

void openPrintingBox(Program& p) {
    saveUnder(p, PRINTING_BOX, true);
    openWindow(p, PRINTING_BOX, true, SHADOW_NORMAL);
    static constexpr auto PRINTING_OF = "Printing Of"_cp;
    static constexpr auto IN_PROGRESS = "In Progress"_cp;
    writeText(p, PRINTING_OF, &PRINTING_BOX, 2, 12, BLUE_ON_GREY);
    writeText(p, ascii(p.shell.reportFileName), &PRINTING_BOX, 4, 13, BLUE_ON_GREY);
    writeText(p, IN_PROGRESS, &PRINTING_BOX, 6, 12, BLUE_ON_GREY);
    drawBar(p, PRINTING_BOX, QUIT_BAR, Look::Normal);
    p.print.quitPressed = false;
}

void closePrintingBox(Program& p) {
    restoreUnder(p, PRINTING_BOX, true);
    p.print.quitPressed = false;
}

InputEvent pollPrintingQuit(Program& p, InputEvent e) {
    if (!e.isMouse()) return e;
    const bool onBar = barUnder(PRINTING_BOX, &QUIT_BAR, 1, e.col, e.row) == 0;
    bool& pressed = p.print.quitPressed;
    if (e.released()) {
        // A release elsewhere is passed on unchanged. On the bar it counts even if the press began
        // outside.
        if (!onBar) return e;
        pressed = false;
        return InputEvent{KEY_ESC, 0, 0, 0};
    }
    // Redraws only when the pointer enters or leaves the bar, with quitPressed remembering which
    // look is on screen.
    if (onBar && !pressed) {
        drawBar(p, PRINTING_BOX, QUIT_BAR, Look::Pressed);
        pressed = true;
    } else if (!onBar && pressed) {
        drawBar(p, PRINTING_BOX, QUIT_BAR, Look::Normal);
        pressed = false;
    }
    return e;
}

void showPrintingPaused(Program& p) {
    saveUnder(p, PAUSE_BOX, true);
    openWindow(p, PAUSE_BOX, true, SHADOW_NORMAL);
    static constexpr auto PAUSED = "Printing Paused."_cp;
    writeText(p, PAUSED, &PAUSE_BOX, 1, 3, RED_ON_YELLOW);
    drawBar(p, PAUSE_BOX, CONTINUE_BAR, Look::Normal);
    chime(p);
    // A C typed before the pause must not dismiss the box at once.
    flushKeyboard(p);
    BarTracker bar;
    for (;;) {
        const InputEvent e = waitEvent(p);
        // Esc and every other key are ignored.
        if (!e.isMouse()) {
            if (isLetter(e, SCAN_C)) break;
            continue;
        }
        if (e.pressed()) trackPress(p, bar, PAUSE_BOX, &CONTINUE_BAR, 1, e.col, e.row);
        else if (trackRelease(p, bar, PAUSE_BOX, &CONTINUE_BAR, 1, e.col, e.row) == 0) break;
    }
    restoreUnder(p, PAUSE_BOX, true);
}

DosOutcome closeFile(Program& p, std::uint16_t handle) {
    Regs r;
    r.setAh(0x3E);
    r.bx = handle;
    const DosOutcome o = callDos(p, r);
    if (o == DosOutcome::Aborted) shutdown(p, 2);
    // A cancelled critical error is reported too: DOS failed the call (83).
    if (r.carry) reportExtendedError(p);
    return o;
}

DosOutcome deleteFile(Program& p, const char* path) {
    Regs r;
    r.setAh(0x41);
    r.input = path;
    const DosOutcome o = callDos(p, r);
    if (o == DosOutcome::Aborted) shutdown(p, 2);
    if (r.carry) reportExtendedError(p);
    return o;
}

}  // namespace tpx

namespace tpx {

void appendToDataFile(Program& p, int pathIndex, const std::uint8_t* data, std::uint16_t size,
                      std::uint16_t noRoomCode) {
    const char* path = p.shell.dataFilePaths[pathIndex];
    Regs r;
    r.ax = 0x3D92;  // read and write, denying all sharing
    r.input = path;
    const DosOutcome o = callDos(p, r);
    if (o == DosOutcome::Aborted) shutdown(p, 2);
    if (o == DosOutcome::Cancelled) return;
    if (o == DosOutcome::DosError) {
        std::uint32_t free = 0;
        if (!freeDiskSpace(p, p.shell.startDirectory[0], free)) return;
        if (free < size) {
            reportProgramError(p, 0x36, noRoomCode, CLASS_OUT_OF_RESOURCE, ACTION_ABORT_WITH_CLEANUP, LOCUS_BLOCK_DEVICE);
            return;
        }
        r = Regs{};
        r.setAh(0x5B);
        r.cx = 0;
        r.input = path;
        if (!dosSucceeded(p, callDos(p, r))) return;
    }
    const std::uint16_t handle = r.ax;
    r = Regs{};
    r.ax = 0x4202;  // to the end
    r.bx = handle;
    if (!dosSucceeded(p, callDos(p, r))) {
        closeFile(p, handle);
        return;
    }
    const std::uint32_t oldLength = static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
    r = Regs{};
    r.setAh(0x40);
    r.bx = handle;
    r.cx = size;
    r.input = data;
    if (dosSucceeded(p, callDos(p, r)) && r.ax < size) {
        // A partial record would put every later one out of step: back to
        // the old length, where a write of no bytes cuts the file. Only
        // there: a pointer anywhere else would cut records that were whole.
        {
            Regs t;
            t.ax = 0x4200;
            t.bx = handle;
            t.cx = static_cast<std::uint16_t>(oldLength >> 16);
            t.dx = static_cast<std::uint16_t>(oldLength);
            p.m.interrupt(0x21, t);
            const bool atOldEnd = !t.carry && (static_cast<std::uint32_t>(t.dx) << 16 | t.ax) == oldLength;
            t = Regs{};
            t.setAh(0x40);
            t.bx = handle;
            t.cx = 0;
            t.input = data;
            if (atOldEnd && callDos(p, t) == DosOutcome::Aborted) shutdown(p, 2);
        }
        reportProgramError(p, 0x40, ERROR_DISK_FULL, CLASS_OUT_OF_RESOURCE, ACTION_CORRECT_THEN_RETRY, LOCUS_BLOCK_DEVICE);
    }
    closeFile(p, handle);
}

}  // namespace tpx
