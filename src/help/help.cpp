/*
 * Shows the help book one page at a time in a window over whatever screen is up. openHelp saves
 * the cursor and the shell flags, runs the event loop and puts the screen back. Viewer holds the
 * page number; keys and mouse both go through act, which moves the number and lets show check it
 * before drawing.
 */
#include "help/help.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "core/input.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "ui/screen.h"
#include "ui/setting_pad.h"

namespace tpx {

namespace {

constexpr std::uint8_t BAR_ROW = 17;
// Indexes BARS; keep both in the same order.
enum HelpBar { NEXT = 0, PREVIOUS = 1, QUIT = 2 };

std::uint16_t helpSaveBuffer[saveBufferWords(3, 24, 22, 75, true)];
const TextWindow HELP_WINDOW{helpSaveBuffer, 3, 24, 22, 75, 0x71, 0x71, SINGLE_FRAME};
// Its interior is the text area, rows 6 to 19, columns 25 to 74.
const TextWindow TEXT_AREA{nullptr, 5, 24, 20, 75, 0x71, 0x71, SINGLE_FRAME};

constexpr auto TITLE = "QUICK HELP REFERENCE SYSTEM"_cp;
constexpr auto NEXT_LABEL = "    N`1Fext    "_cp;
constexpr auto PREVIOUS_LABEL = "  P`1Frevious  "_cp;
constexpr auto QUIT_LABEL = "    Q`1Fuit    "_cp;
const CommandBar BARS[3] = {
    {NEXT_LABEL, BAR_ROW, 5, 0x1E, 12},
    {PREVIOUS_LABEL, BAR_ROW, 20, 0x1E, 12},
    {QUIT_LABEL, BAR_ROW, 35, 0x1E, 12},
};

// Scan codes make the case irrelevant; the limit drops Alt letters, which carry character 0, and
// Ctrl letters, which carry 1 to 26.
bool isLetter(const InputEvent& e, std::uint8_t scan) { return e.scan() == scan && e.character() > 0x40; }

struct Viewer {
    Program& p;
    const HelpBook& book;
    // Signed, so that stepping back from page 0 gives -1, which show() catches.
    std::int16_t page;
    BarTracker bars;

    // Before the first page and past the last the page number steps back and
    // the screen keeps what it shows.
    void show() {
        if (page < 0) {
            page = 0;
            return;
        }
        // The count is tested first so that the offset table is not read past its end; the marker
        // ends a shorter book.
        if (page >= HELP_PAGES || book.pageOffsets[page] == HELP_PAGE_END) {
            page = static_cast<std::int16_t>(page - 1);
            return;
        }
        // Cleared first, or a shorter page would leave lines of the one before.
        scrollInterior(p, TEXT_AREA, 0x0600);
        writeTextLines(p, book.page(page), HELP_WINDOW, HELP_PAGE_LINES, 3, 2, 0x71, 0x07);
    }

    // Returns false when the help is to close.
    bool act(int bar) {
        switch (bar) {
            case NEXT:
                bars.tracked = NEXT;
                page = static_cast<std::int16_t>(page + 1);
                show();
                return true;
            case PREVIOUS:
                bars.tracked = PREVIOUS;
                page = static_cast<std::int16_t>(page - 1);
                show();
                return true;
            case QUIT: return false;
            default: return true;
        }
    }

    bool key(const InputEvent& e) {
        if (e.scan() == SCAN_ESC || isLetter(e, SCAN_Q)) return act(QUIT);
        // On the keypad with Num Lock the same scan code arrives with the character 3, which must
        // not turn the page.
        if (isLetter(e, SCAN_N) || (e.scan() == SCAN_PGDN && e.character() == 0)) return act(NEXT);
        if (isLetter(e, SCAN_P) || (e.scan() == SCAN_PGUP && e.character() == 0)) return act(PREVIOUS);
        return true;
    }

    bool mouse(const InputEvent& e) {
        const int hit = barUnder(HELP_WINDOW, BARS, 3, e.col, e.row);
        if (e.pressed()) {
            if (hit >= 0 && hit == bars.tracked && bars.pressed) {
                // Every poll with the button held reports a press: the
                // delays are counted in polls.
                if (hit == QUIT) return true;
                // Turns a page when a repeat is due, else waits for the next poll.
                return !repeatOnHold(p) || act(hit);
            }
            trackPress(p, bars, HELP_WINDOW, BARS, 3, e.col, e.row);
            return true;
        }
        if (e.row != HELP_WINDOW.top + BAR_ROW) return true;
        drawBar(p, HELP_WINDOW, BARS[bars.tracked], Look::Normal);
        bars.pressed = false;
        // The release that ends a repeat turns no further page.
        if (holdHadRepeated(p)) return true;
        return hit < 0 || act(hit);
    }
};

}  // namespace

void openHelp(Program& p, std::uint16_t topic) {
    ShellState& s = p.shell;
    // A second opening would overwrite helpSaveBuffer and lose the screen under the window.
    if (s.helpOpen) return;
    s.timeBarsOn = OFF;
    s.helpOpen = ON;
    // F6 works in the help; F7 and F9 do not.
    const std::uint16_t savedImage = s.screenImageAllowed, savedPrint = s.imagePrintAllowed;
    s.screenImageAllowed = ON;
    s.imagePrintAllowed = OFF;

    Viewer v{p, helpBook(p.edition), static_cast<std::int16_t>(topic), {}};
    resetRepeat(p);
    // A topic past the table starts at its last entry.
    if (v.page >= HELP_PAGES) v.page = HELP_PAGES - 1;

    const std::uint8_t cursorRow = p.ui.cursorRow, cursorCol = p.ui.cursorCol;
    setCursor(p, 0, HIDDEN_ROW, 0);
    openWindow(p, HELP_WINDOW, true, SHADOW_NORMAL);
    writeText(p, TITLE, &HELP_WINDOW, 1, 12, RED_ON_GREY);
    for (const CommandBar& bar : BARS) drawBar(p, HELP_WINDOW, bar, Look::Normal);
    v.show();

    for (;;) {
        const InputEvent e = waitEvent(p);
        if (!(e.isMouse() ? v.mouse(e) : v.key(e))) break;
    }

    restoreUnder(p, HELP_WINDOW, true);
    setCursor(p, 0, cursorRow, cursorCol);
    s.helpOpen = OFF;
    // The earlier values differ by caller: the critical error report has screenImageAllowed off,
    // the extended one has it on.
    s.screenImageAllowed = savedImage;
    s.imagePrintAllowed = savedPrint;
}

}  // namespace tpx
