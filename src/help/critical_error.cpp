/*
 * Puts up the critical-error report in the middle of a DOS call and turns the user's choice into
 * the answer DOS waits for. criticalErrorHandler decodes the registers DOS passed, holds the user
 * in an event loop, then restores screen, cursor and shell flags. The finer choice between Cancel
 * and Abort goes to the caller of DOS through p.errors.
 */
#include "help/critical_error.h"

#include <cstdio>

#include "base/flags.h"
#include "base/input_event.h"
#include "core/input.h"
#include "help/help.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"
#include "text/error_messages.h"
#include "text/help_pages.h"
#include "ui/screen.h"

namespace tpx {

namespace {

std::uint16_t reportSave[saveBufferWords(8, 10, 20, 69, true)];
const TextWindow REPORT_BOX{reportSave, 8, 10, 20, 69, 0xE1, 0xE1, SINGLE_FRAME};

}  // namespace

void criticalErrorHandler(Program& p, Regs& r) {
    ShellState& s = p.shell;
    // Kept whole, since DOS must get its registers back unchanged but for AL.
    const Regs entry = r;
    const GuardSnapshot saved = GuardSnapshot::of(s);
    const std::uint8_t cursorRow = p.ui.cursorRow, cursorCol = p.ui.cursorCol;
    // No disk access while the report is up: F1, F6, F7, F8 and F9 are off.
    s.errorReportShown = ON;
    s.criticalErrorShown = ON;
    s.screenImageAllowed = OFF;
    s.imagePrintAllowed = OFF;
    s.runFinished = OFF;
    s.printScreenRequest = OFF;
    s.helpTopic = HELP_CRITICAL_ERROR;

    openWindow(p, REPORT_BOX, true, 0);
    static constexpr auto TITLE = "Critical Error Reporting System"_cp;
    writeText(p, TITLE, &REPORT_BOX, 1, 14, RED_ON_YELLOW);
    static const char* const LABELS[5] = {"Disk Error:", "Disk Operation:", "Disk Area Affected:", "Error Code:",
                                          "Error Message:"};
    for (int i = 0; i < 5; ++i) writeText(p, ascii(LABELS[i]), &REPORT_BOX, static_cast<std::uint8_t>(3 + i), 3, BLUE_ON_YELLOW);
    // Bit 7 clear means a disk error, bit 0 a write, bits 1 and 2 the area. AH = 03h reads as a
    // disk write in area (3 >> 1) & 3 = 1, the FAT.
    const std::uint8_t flags = entry.ah();
    const bool disk = !(flags & 0x80);
    static const char* const AREAS[4] = {"DOS", "FAT", "Directory", "Data"};
    writeText(p, ascii(disk ? "Yes" : "No"), &REPORT_BOX, 3, 23, BLUE_ON_YELLOW);
    writeText(p, ascii(disk ? ((flags & 1) ? "Write" : "Read") : "N/A"), &REPORT_BOX, 4, 23, BLUE_ON_YELLOW);
    writeText(p, ascii(disk ? AREAS[(flags >> 1) & 3] : "N/A"), &REPORT_BOX, 5, 23, BLUE_ON_YELLOW);
    const unsigned code = entry.di & 0xFF;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0%XH", code & 0x0F);
    writeText(p, ascii(hex), &REPORT_BOX, 6, 23, BLUE_ON_YELLOW);
    // DOS numbers these errors again from 19 up in its extended codes: code 2, drive not ready, is
    // message 21.
    writeText(p, ascii(errorMessage(p.edition, 19 + code)), &REPORT_BOX, 7, 23, BLUE_ON_YELLOW);

    static constexpr auto RETRY = "  R`1Fetry   "_cp;
    static constexpr auto CANCEL = "  C`1Fancel  "_cp;
    static constexpr auto ABORT = "  A`1Fbort   "_cp;
    static constexpr auto HELP = "   H`1Felp   "_cp;
    const CommandBar bars[4] = {
        {RETRY, 10, 4, 0x1E, 10}, {CANCEL, 10, 18, 0x1E, 10}, {ABORT, 10, 32, 0x1E, 10}, {HELP, 10, 46, 0x1E, 10}};
    for (const CommandBar& b : bars) drawBar(p, REPORT_BOX, b, Look::Normal);
    // Row 25 lies below the screen's rows 0 to 24, which hides the cursor.
    setCursor(p, 0, 25, 0);
    BarTracker tracker;
    int choice = -1;
    while (choice < 0) {
        InputEvent e = waitEvent(p);
        int act = -1;
        if (e.isMouse()) {
            if (e.pressed()) trackPress(p, tracker, REPORT_BOX, bars, 4, e.col, e.row);
            else act = trackRelease(p, tracker, REPORT_BOX, bars, 4, e.col, e.row);
        } else {
            switch (e.scan()) {
                case SCAN_R: act = 0; break;
                case SCAN_C: act = 1; break;
                case SCAN_A: act = 2; break;
                case SCAN_H: act = 3; break;
                default: break;
            }
        }
        // Help is no answer: the loop goes on until Retry, Cancel or Abort is chosen.
        if (act == 3) openHelp(p, HELP_CRITICAL_ERROR);
        else if (act >= 0) choice = act;
    }
    restoreUnder(p, REPORT_BOX, true);
    // Retry also clears an earlier outcome. Cancel and Abort both return 3, so this value alone
    // tells them apart.
    p.errors.criticalErrorOutcome = choice == 0 ? CRITICAL_NONE : choice == 1 ? CRITICAL_CANCEL : CRITICAL_ABORT;
    r = entry;
    r.setAl(choice == 0 ? 1 : 3);
    setCursor(p, 0, cursorRow, cursorCol);
    saved.restore(s);
}

}  // namespace tpx
