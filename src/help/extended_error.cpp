/*
 * Shows one report for errors that DOS explains and for errors the program raises itself, and
 * turns DOS outcomes into success or failure. dosSucceeded passes a DOS error to
 * reportExtendedError, which asks DOS for the details; reportProgramError brings its own. Both end
 * in showReport, which reads the function from lastDosFunction and the file from reportFileName,
 * so these must be set beforehand.
 */
#include "help/extended_error.h"

#include <cstdio>
#include <cstring>

#include "base/flags.h"
#include "base/input_event.h"
#include "core/input.h"
#include "core/services.h"
#include "help/help.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"
#include "text/error_messages.h"
#include "text/help_pages.h"
#include "ui/screen.h"

namespace tpx {

namespace {

std::uint16_t reportSave[saveBufferWords(7, 2, 20, 77, true)];
const TextWindow REPORT_BOX{reportSave, 7, 2, 20, 77, 0xE1, 0xE1, SINGLE_FRAME};

void showReport(Program& p, std::uint16_t code, std::uint8_t errorClass, std::uint8_t action, std::uint8_t locus) {
    ShellState& s = p.shell;
    // Several shell flags change below; the snapshot puts them back once the report closes.
    const GuardSnapshot saved = GuardSnapshot::of(s);
    s.errorReportShown = ON;
    s.imagePrintAllowed = OFF;
    s.screenImageAllowed = ON;
    s.runFinished = ON;
    s.printScreenRequest = OFF;
    s.helpTopic = HELP_EXTENDED_ERROR;

    openWindow(p, REPORT_BOX, true, 0);
    static constexpr auto TITLE = "Extended Error Reporting System"_cp;
    writeText(p, TITLE, &REPORT_BOX, 1, 22, RED_ON_YELLOW);
    static const char* const LABELS[6] = {"DOS/BIOS Function:", "File Name:", "Error Locus:",
                                          "Error Class:", "Error Message:", "Recommended Action:"};
    for (int i = 0; i < 6; ++i) writeText(p, ascii(LABELS[i]), &REPORT_BOX, static_cast<std::uint8_t>(3 + i), 3, BLUE_ON_YELLOW);

    // The high byte is the function and the low byte its subfunction: 5701h splits into 57h and
    // 01h.
    const std::uint8_t function = static_cast<std::uint8_t>(p.errors.lastDosFunction >> 8);
    const std::uint8_t sub = static_cast<std::uint8_t>(p.errors.lastDosFunction);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02XH", function);
    writeText(p, ascii(hex), &REPORT_BOX, 3, 23, BLUE_ON_YELLOW);
    // Function 57h both reads and sets a file's date and time, so the report adds the subfunction
    // and moves the name five columns right, from 29 to 34.
    if (function == 0x57) {
        std::snprintf(hex, sizeof hex, "%02XH", sub);
        writeText(p, ascii(hex), &REPORT_BOX, 3, 28, BLUE_ON_YELLOW);
        writeText(p, ascii("-"), &REPORT_BOX, 3, 32, BLUE_ON_YELLOW);
        writeText(p, ascii(functionName(function, sub)), &REPORT_BOX, 3, 34, BLUE_ON_YELLOW);
    } else {
        writeText(p, ascii("-"), &REPORT_BOX, 3, 27, BLUE_ON_YELLOW);
        writeText(p, ascii(functionName(function, sub)), &REPORT_BOX, 3, 29, BLUE_ON_YELLOW);
    }
    writeText(p, ascii(s.reportFileName[0] ? s.reportFileName : "N/A"), &REPORT_BOX, 4, 23, BLUE_ON_YELLOW);
    writeText(p, ascii(locusName(locus)), &REPORT_BOX, 5, 23, BLUE_ON_YELLOW);
    writeText(p, ascii(className(errorClass)), &REPORT_BOX, 6, 23, BLUE_ON_YELLOW);
    writeText(p, ascii(errorMessage(p.edition, code)), &REPORT_BOX, 7, 23, BLUE_ON_YELLOW);
    writeText(p, ascii(actionName(action & 0x0F)), &REPORT_BOX, 8, 23, BLUE_ON_YELLOW);

    static constexpr auto OK = "    O`1Fk    "_cp;
    static constexpr auto HELP = "   H`1Felp   "_cp;
    const CommandBar bars[2] = {{OK, 11, 18, 0x1E, 10}, {HELP, 11, 46, 0x1E, 10}};
    for (const CommandBar& b : bars) drawBar(p, REPORT_BOX, b, Look::Normal);
    setCursor(p, 0, 25, 0);
    // A key typed ahead, such as Enter, would otherwise close the report before it is read.
    flushKeyboard(p);
    BarTracker tracker;
    for (;;) {
        InputEvent e = waitEvent(p);
        int act = -1;
        if (e.isMouse()) {
            if (e.pressed()) trackPress(p, tracker, REPORT_BOX, bars, 2, e.col, e.row);
            else act = trackRelease(p, tracker, REPORT_BOX, bars, 2, e.col, e.row);
        } else if (e.scan() == SCAN_ENTER || e.scan() == SCAN_ESC || e.scan() == SCAN_O) {
            act = 0;
        } else if (e.scan() == SCAN_H) {
            act = 1;
        }
        if (act == 0) break;
        // Help leaves the report open; OK, Enter, Esc or O closes it.
        if (act == 1) openHelp(p, HELP_EXTENDED_ERROR);
    }
    restoreUnder(p, REPORT_BOX, true);
    saved.restore(s);
}

}  // namespace

void setReportFileName(Program& p, const char* extension) {
    std::snprintf(p.shell.reportFileName, sizeof p.shell.reportFileName, "%s%s", p.edition.stem, extension);
}

// A cancelled call fails without a report; a DOS error is reported here, so callers need not
// report it again.
bool dosSucceeded(Program& p, DosOutcome outcome) {
    switch (outcome) {
        case DosOutcome::Aborted: shutdown(p, 2);
        case DosOutcome::Cancelled: return false;
        case DosOutcome::DosError: reportExtendedError(p); return false;
        case DosOutcome::Success: return true;
    }
    return false;
}

void reportExtendedError(Program& p, int function) {
    // The low byte becomes 0: 3Dh is stored as 3D00h. A negative function keeps the one already
    // recorded.
    if (function >= 0) p.errors.lastDosFunction = static_cast<std::uint16_t>(function << 8);
    Regs r;
    // Another DOS call in between could replace the error details, so this one comes before the
    // report is drawn. DOS answers with the code in AX, class in BH, action in BL and locus in CH.
    r.setAh(0x59);
    r.bx = 0;
    p.m.interrupt(0x21, r);
    showReport(p, r.ax, r.bh(), r.bl(), r.ch());
}

void reportProgramError(Program& p, std::uint16_t function, std::uint16_t code, std::uint8_t errorClass,
                        std::uint8_t action, std::uint8_t locus) {
    p.errors.lastDosFunction = static_cast<std::uint16_t>(function << 8);
    showReport(p, code, errorClass, action, locus);
}

}  // namespace tpx
