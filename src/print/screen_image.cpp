#include "print/screen_image.h"

#include "core/services.h"
#include "help/extended_error.h"
#include "print/print_state.h"
#include "print/printer.h"
#include "program.h"
#include "text/error_messages.h"

namespace tpx {

namespace {

// Shared by F6 (to build an image) and F7 (to read one).
std::uint8_t imageBuffer[SCREEN_IMAGE_SIZE];

// A cell takes two bytes, character first and attribute second, so row 1, column 0 lies 160 bytes
// after regenStart.
std::uint8_t screenChar(Program& p, int row, int col) {
    return p.m.peek(p.config.videoSegment, static_cast<std::uint16_t>(p.config.regenStart + (row * 80 + col) * 2));
}

// Prints the 80 characters of each of the 25 rows from `row(r)`, each row
// ended by CR LF; false when cancelled. With a printing box the user can
// stop between two characters.
template <typename RowText>
bool printRows(Program& p, RowText row, bool withBox) {
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            if (withBox && printingCancelRequested(p, true)) return false;
            if (!printChar(p, printableChar(row(r, c)))) return false;
        }
        if (!printLineEnd(p, 1)) return false;
    }
    return true;
}

// Prints every image of the open file, two to a page. true once the end of
// the file was reached (the file is then closed); false when the job
// stopped, with the file closed and kept, to be printed again.
bool printImages(Program& p, std::uint16_t handle) {
    int counter = 1;
    for (;;) {
        Regs r;
        r.setAh(0x3F);
        r.bx = handle;
        r.cx = SCREEN_IMAGE_SIZE;
        r.buffer = imageBuffer;
        if (!dosSucceeded(p, callDos(p, r))) break;
        if (r.ax < SCREEN_IMAGE_SIZE) {
            closeFile(p, handle);
            // The last page held a single image. A form feed that cannot go
            // leaves the job unfinished, and the file is kept.
            return counter % 2 != 0 || sendPrinterChar(p, 0x0C);
        }
        if (!printLineEnd(p, 4)) break;
        if (!printRows(p, [](int row, int col) { return imageBuffer[row * 82 + col]; }, true)) break;
        ++counter;
        if (counter % 2 == 1) {
            // Two images on the page.
            if (!sendPrinterChar(p, 0x0C)) break;
            if (p.shell.pausePrinting) showPrintingPaused(p);
        }
    }
    closeFile(p, handle);
    return false;
}

}  // namespace

// A control code from a screen cell would act as a printer command, 0Ch as a form feed for
// instance, so no code below 20h passes through.
std::uint8_t printableChar(std::uint8_t c) {
    if (c >= 0x20) return c;
    switch (c) {
        case 0x10: case 0x1A: return '>';
        case 0x11: case 0x1B: return '<';
        case 0x18: case 0x1E: return 'U';
        case 0x19: case 0x1F: return 'D';
        default: return ' ';
    }
}

void appendScreenImage(Program& p) {
    ShellState& s = p.shell;
    if (!s.screenImageAllowed || s.criticalErrorShown) return;
    s.screenImageAllowed = OFF;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) imageBuffer[row * 82 + col] = screenChar(p, row, col);
        imageBuffer[row * 82 + 80] = 0x0D;
        imageBuffer[row * 82 + 81] = 0x0A;
    }
    setReportFileName(p, ".PRN");
    appendToDataFile(p, PRN_FILE, imageBuffer, SCREEN_IMAGE_SIZE, ERROR_NO_ROOM_FOR_PRN);
    setReportFileName(p, ".CAL");
    s.screenImageAllowed = ON;
}

void printImageFile(Program& p) {
    ShellState& s = p.shell;
    if (!s.screenImageAllowed || !s.imagePrintAllowed || !s.printerIdle || s.criticalErrorShown) return;
    s.screenImageAllowed = OFF;
    s.imagePrintAllowed = OFF;
    s.printerIdle = OFF;
    setReportFileName(p, ".PRN");
    openPrintingBox(p);
    Regs r;
    r.ax = 0x3DA0;  // read, denying writes by others
    r.input = s.dataFilePaths[PRN_FILE];
    // One job for the whole file; the file goes only once the printer has
    // taken all of it.
    beginPrintJob(p);
    bool done = dosSucceeded(p, callDos(p, r)) && printImages(p, r.ax) && endPrintJob(p, true);
    if (done) deleteFile(p, s.dataFilePaths[PRN_FILE]);
    else dropPrintJob(p);
    setReportFileName(p, ".CAL");
    s.screenImageAllowed = ON;
    s.imagePrintAllowed = ON;
    s.printerIdle = ON;
    s.printScreenRequest = OFF;
    p.print.printerAnswer = ANSWER_RETRY;
    closePrintingBox(p);
}

void requestPrintScreen(Program& p, Regs&) {
    if (!p.shell.printerErrorShown && p.shell.printerIdle) p.shell.printScreenRequest = ON;
}

void servePrintScreen(Program& p) {
    ShellState& s = p.shell;
    if (!s.printScreenRequest || !s.printerIdle) return;
    s.printScreenRequest = OFF;
    const std::uint16_t savedImage = s.screenImageAllowed, savedPrint = s.imagePrintAllowed;
    s.screenImageAllowed = OFF;
    s.imagePrintAllowed = OFF;
    s.printerIdle = OFF;
    // A print screen in progress, or the mark of a failed one: dropped.
    if (!(p.m.peek(0x50, 0) & 1)) {
        p.m.poke(0x50, 0, 1);
        beginPrintJob(p);
        const bool done =
            printLineEnd(p, 4) && printRows(p, [&p](int row, int col) { return screenChar(p, row, col); }, false) &&
            printLineEnd(p, 4) && endPrintJob(p, false);
        if (!done) dropPrintJob(p);
        p.m.poke(0x50, 0, 0);
        p.print.printerAnswer = ANSWER_RETRY;
    }
    s.printerIdle = ON;
    s.screenImageAllowed = savedImage;
    s.imagePrintAllowed = savedPrint;
}

}  // namespace tpx
