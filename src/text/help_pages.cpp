/*
 * Packs the help pages into one flat block of bytes per edition while the program is compiled; at
 * run time it merely picks one of the two. The page literals pass through a layout check and are
 * laid end to end beside a table of start offsets, and the finished 16-bit book is then copied and
 * patched into the 32-bit one. A page of the wrong shape therefore stops the build instead of
 * spoiling the screen. Both books are constants, so they can be read at any time and in any order,
 * and a page number is a position in the one long argument list.
 */
#include "text/help_pages.h"

#include <cstddef>

#include "text/cp437.h"

namespace tpx {

namespace {

// Keeps a book in two plain arrays whose sizes are part of the type, so that it can be built and
// returned by value during constant evaluation; heap memory could not outlive that calculation.
// Size counts the bytes of text, closing zeros included, and Pages counts the pages. Books with
// the same two numbers have the same type, which lets for32 return the type it was given.
template <std::size_t Size, std::size_t Pages>
struct BookData {
    // Entry p is the index in text of the first byte of page p. The one extra entry holds
    // HELP_PAGE_END, which is not a position and must not be used to index text.
    std::uint16_t offsets[Pages + 1]{};
    // Holds the lines of all pages in sequence, with nothing extra between two pages, so a page
    // border cannot be seen from the bytes alone: a reader starts at an offset and counts lines.
    // The byte after 0FFh is an attribute and has to be skipped before looking for the zero that
    // ends a line.
    std::uint8_t text[Size]{};
};

// A page that does not fit the window would spill over the frame or the
// bars: refuse it at compile time.
template <std::size_t N>
constexpr void checkPage(const Cp437Text<N>& page) {
    // Counts lines by their zero bytes and visible by screen cells, because a line can take more
    // bytes than cells: the red heading "Dates:" is stored as 0FFh, an attribute and six
    // characters, eight bytes that fill six cells.
    int lines = 0, visible = 0;
    // The bound includes N because bytes[N] is the closing zero of the literal, which ends the
    // last line. With i < N a proper page would count 13 lines and be refused, and the width of
    // its last line would not be tested.
    for (std::size_t i = 0; i <= N; ++i) {
        const std::uint8_t b = page.bytes[i];
        // An empty line is a zero with no characters before it: it is 0 cells wide, passes the
        // width test and still counts as one of the 14.
        if (b == 0) {
            // A line of exactly HELP_LINE_WIDTH cells is accepted; one cell more is refused. The
            // test waits for the end of the line, when visible is complete. A throw reached during
            // constant evaluation is not a constant expression, so the compiler rejects the whole
            // book at this statement.
            if (visible > HELP_LINE_WIDTH) throw "help line wider than the window";
            // Without the reset the widths would add up: after a line of 30 cells, one of 40 would
            // be taken as 70 wide.
            visible = 0;
            ++lines;
        } else if (b == 0xFF) {
            // 0FFh announces a colour change and takes no cell on the screen. The extra step skips
            // the attribute with it, so that the attribute is not counted as a cell and, if it
            // were zero, would not be taken for the end of a line. As a result 0FFh cannot stand
            // for a printable character in a page.
            ++i;  // the attribute byte
        } else {
            // One byte is one cell because the text is already in code page 437. Characters such
            // as ►, several bytes long in UTF-8, would make a line look too wide if the source
            // text were measured instead.
            ++visible;
        }
    }
    // Too few lines are refused as well as too many. Pages lie back to back, so a reader taking 14
    // lines from a page of 13 would run into the first line of the next page; short pages are
    // filled up with empty lines for that reason. Writing \0 after the last line too would make
    // 15.
    if (lines != HELP_PAGE_LINES) throw "a help page has exactly 14 lines";
}

// Each page has a type that depends on its length, which rules out an array of pages and a loop
// over it; the parameter pack keeps all the lengths instead. Being consteval, the function cannot
// run in the finished program, and the throws in checkPage turn into compile errors. Two pages
// with N of 499 and 549 would get the offsets 0 and 500 and a text of 1050 bytes, with the
// sentinel in offsets[2].
template <std::size_t... Ns>
consteval auto makeBook(const Cp437Text<Ns>&... pages) {
    // N leaves out the closing zero, so one is added per page. The sum comes from the template
    // arguments and not from the pages themselves, because function parameters are not constants
    // even inside a consteval function, and the type of book needs a constant size. The leading 0
    // gives the fold a value for an empty list too.
    constexpr std::size_t size = (0 + ... + (Ns + 1));
    // Offsets are positions below size, so this bound keeps them apart from HELP_PAGE_END, and the
    // sentinel cannot be mistaken for a page start. It also keeps the cast to 16 bits below
    // lossless, as long as HELP_PAGE_END itself fits in 16 bits. The limit is on the whole book,
    // so new pages anywhere use it up.
    static_assert(size < HELP_PAGE_END, "page offsets are 16-bit");
    BookData<size, sizeof...(Ns)> book{};
    // Next free byte of text and next free entry of offsets. The lambda captures both by
    // reference, so each call carries on where the one before it stopped.
    std::size_t at = 0, index = 0;
    // Called once per page by the comma fold below, which runs strictly from left to right. The
    // order of the arguments to makeBook is therefore the order of the page numbers: a page put in
    // the middle renumbers all that follow, and code that asks for a page by number has to change
    // with it.
    auto add = [&](const auto& page) {
        checkPage(page);
        // Must come before the copy, while at still points to the first byte of this page; after
        // the loop it is the start of the next one.
        book.offsets[index++] = static_cast<std::uint16_t>(at);
        // The bound includes the closing zero, which ends the fourteenth line. Left out, that line
        // would run on into the heading of the next page. Colour markers are copied unchanged and
        // stay two bytes each.
        for (std::size_t i = 0; i <= page.size(); ++i) book.text[at++] = page.bytes[i];
    };
    (add(pages), ...);
    // By now index equals the number of pages, so this fills the extra entry, and a reader
    // stepping through the offsets can stop here without knowing the count. Subtracting
    // neighbouring offsets gives the length of a page for all but the last, which has no end
    // position after it.
    book.offsets[index] = HELP_PAGE_END;
    return book;
}

// The TPX32 book is the TPX16 book with the edition's stem and mark: both
// have the same length, so every offset stays.
template <std::size_t Size, std::size_t Pages>
consteval BookData<Size, Pages> for32(BookData<Size, Pages> book) {
    // Compares five bytes and leaves out the sixth, the zero, so that a stem is also found inside
    // longer text such as TPX16.LAP. There is no bounds check here: the caller has to make sure
    // that at + 4 lies inside text.
    auto matches = [&](std::size_t at, const std::uint8_t (&what)[6]) {
        for (std::size_t k = 0; k < 5; ++k)
            if (book.text[at + k] != what[k]) return false;
        return true;
    };
    // Capitals occur in the file names, such as TPX16.CAL. Once changed, they agree with the names
    // in the 32-bit error messages.
    constexpr std::uint8_t UPPER[6] = {'T', 'P', 'X', '1', '6', 0};
    // The comparison is exact about case, so the command name in "tpx16 --help" needs a pattern of
    // its own.
    constexpr std::uint8_t LOWER[6] = {'t', 'p', 'x', '1', '6', 0};
    // The arrows are given by their code page 437 bytes, 11h for ◄ and 10h for ►, because the text
    // has been converted before this runs. They belong to the pattern so that a bare 16 is left
    // alone: "1 January 1600" keeps its digits.
    constexpr std::uint8_t MARK[6] = {0x11, 0x10, ' ', '1', '6', 0};
    // Keeps the last byte read, i + 4, inside text; in constant evaluation a read past the end is
    // a compile error. Written as an addition, the test also holds for a Size below 5, where Size
    // - 5 would wrap round to a huge unsigned number.
    for (std::size_t i = 0; i + 5 <= Size; ++i) {
        // One branch serves the three patterns because the digits stand at positions 3 and 4 in
        // each, after the letters of the stem or after two arrows and a space. A pattern with its
        // digits elsewhere could not join this condition.
        if (matches(i, UPPER) || matches(i, LOWER) || matches(i, MARK)) {
            // Overwriting in place turns TPX16.LAP into TPX32.LAP. A longer replacement would need
            // new offsets and could push a line past the width limit, and checkPage is not run
            // again on this copy.
            book.text[i + 3] = '3';
            book.text[i + 4] = '2';
        }
    }
    // The argument was passed by value, so this is a changed copy with its offsets and sentinel
    // taken over as they were, and the 16-bit book keeps its text.
    return book;
}

// Each page: 14 lines, each ending in \0 but the last (the literal's own
// terminator). Lines start in 71h; `74 switches to the red of headings,
// bar labels and page markers, `71 back.
constexpr auto BOOK16 = makeBook(
    // 0 to 5: the program in general.
    "`74Welcome to the wonderful world of Temporix ◄► 16\0"
    "\0"
    "Temporix turns your computer into a set of\0"
    "precision stopwatches and date calculators:\0"
    "  ∙ an Up Timer, and a Race Timer for 8 finishers\0"
    "  ∙ a Down Timer, also a game clock with timeouts\0"
    "  ∙ a Lap Timer that records up to 1,024 laps\0"
    "  ∙ a Game Timer for four 15 minute quarters\0"
    "  ∙ a Split Timer for two alternating events\0"
    "  ∙ Dates from 1 January 1600 to 31 December\0"
    "    3267: date information, days between dates,\0"
    "    a date plus or minus days, a life display\0"
    "\0"
    "                    `74(1 OF 6)"_cp,

    "Calibrate first: a timer works only at a\0"
    "precision level (Low, Medium or High) that has\0"
    "been calibrated. Calibrate in the left menu\0"
    "measures each level; until then a timer only\0"
    "shows a No Calibration Data report.\0"
    "\0"
    "Moving around: the Up and Down arrow keys choose\0"
    "an item of the left menu, and its screen opens\0"
    "at once. On the Calibrate and timer screens Left\0"
    "and Right choose an option of the menu bar at\0"
    "the top, and Enter starts it. Esc backs out; on\0"
    "a screen of the left menu it ends Temporix and\0"
    "returns you to the command line.\0"
    "                    `74(2 of 6)"_cp,

    "Command bars: the commands of a screen are bars\0"
    "with a shadow. A bar with a black shadow is\0"
    "active; a dark grey shadow marks a bar that is\0"
    "inactive now. The highlighted letter of a bar is\0"
    "its hot key: press it to give that command.\0"
    "\0"
    "The mouse: click the left button on a menu item\0"
    "or a command bar. A menu item is chosen when the\0"
    "button goes down, a bar when it comes up again.\0"
    "Holding the button down on an arrow or a page\0"
    "bar repeats it. A click of the right button\0"
    "hides the pointer; the next one shows it again.\0"
    "\0"
    "                    `74(3 of 6)"_cp,

    "`74Function Key Assignments:\0"
    "\0"
    "    F1 Key: Displays the current Help Screen.\0"
    "    F2 Key: Brighten the VGA Screen.\0"
    "    F3 Key: Dim the VGA Screen.\0"
    "    F4 Key: Resets the VGA Screen colors.\0"
    "    F5 Key: Blanks the VGA Screen.\0"
    "    F6 Key: Saves screen image to a disk file.\0"
    "    F7 Key: Prints screen image file.\0"
    "    F8 Key: Print TPX16.LAP or TPX16.SWH File.\0"
    "    F9 Key: Ask IBM Question.\0"
    "   F10 Key: Toggles between a default cursor and\0"
    "            a full sized laptop cursor.\0"
    "                    `74(4 of 6)"_cp,

    "F2 to F5 change the colours of a VGA screen (in\0"
    "a terminal, as far as the terminal lets them).\0"
    "F6 adds a copy of the screen to TPX16.PRN; F7\0"
    "prints all the copies, two to a page, and then\0"
    "deletes the file. F8 prints every run in\0"
    "TPX16.LAP when Lap Timer is selected, or in\0"
    "TPX16.SWH when Game/Split is, and deletes it.\0"
    "F9 asks the IBM PS/2 question again. On the Time\0"
    "screen F6, F7 and F9 do nothing.\0"
    "\0"
    "Print Screen (see tpx16 --help for the key your\0"
    "terminal uses) prints the screen at once, on the\0"
    "printer, without a file.\0"
    "                    `74(5 of 6)"_cp,

    "While a calibration or a timer runs, the mouse,\0"
    "the function keys, resident programs and this\0"
    "help are switched off: give the commands with\0"
    "the hot keys of the bars. All of them work again\0"
    "as soon as the run has ended.\0"
    "\0"
    "On black-and-white and monochrome monitors hot\0"
    "keys are not highlighted: the first character of\0"
    "a bar is its hot key, unless the bar names a key\0"
    "of its own, such as Escape or an arrow.\0"
    "\0"
    "`74Getting started:`71 calibrate all three precision\0"
    "levels, Low, Medium and High, to use the timers.\0"
    "                    `74(6 of 6)"_cp,

    // 6 to 8: the field editor.
    "`74Data Entry and Editing:\0"
    "\0"
    "Names and other texts are typed into fields. The\0"
    "cursor stands in the field being edited, and the\0"
    "box at the lower right shows Insert or Overlay.\0"
    "\0"
    "`74Left       `71Moves the cursor one place left\0"
    "`74Right      `71Moves the cursor one place right\0"
    "`74Home       `71Moves the cursor to the start\0"
    "`74End        `71Moves the cursor after the text\0"
    "`74Insert     `71Switches between Insert mode (the\0"
    "           text moves aside) and Overlay mode\0"
    "           (typing replaces the character there)\0"
    "                    `74(1 of 3)"_cp,

    "`74Backspace  `71Deletes the character before the\0"
    "           cursor; inside the text in Overlay\0"
    "           mode it leaves a space there\0"
    "`74Ctrl Backspace `71(or Alt-Backspace) Clears the\0"
    "           whole field\0"
    "`74Delete     `71Deletes the character under the\0"
    "           cursor\0"
    "`74Escape     `71Ends data entry; what was typed\0"
    "           stays\0"
    "`74Enter      `71Goes to the next field, or ends\0"
    "           data entry in the last one\0"
    "`74Up         `71Goes back to the previous field\0"
    "`74Down       `71Goes on to the next field\0"
    "                    `74(2 of 3)"_cp,

    "Every character code from 1 to 254 is accepted\0"
    "in a field; code 255 is not.\0"
    "\0"
    "The event names and the other data of a timer\0"
    "can be typed before the timer starts, and again\0"
    "with the Info bar after it has stopped; the\0"
    "names of a race's finishers are typed then. The\0"
    "lap and split timers keep them in their records.\0"
    "\0"
    "A click on the Escape to Quit Data Entry bar\0"
    "ends data entry like the Esc key.\0"
    "\0"
    "\0"
    "                    `74(3 of 3)"_cp,

    // 9 and 10: the critical error report.
    "`74Critical Error Reporting System (CRES):\0"
    "\0"
    "DOS calls on this report when a device fails,\0"
    "for example a drive that is not ready or a disk\0"
    "that is write protected. It shows whether it is\0"
    "a disk error, the operation (Read or Write), the\0"
    "disk area affected, the error code and its\0"
    "message. Then choose:\0"
    "\0"
    "`74Retry     `71──►► Try the operation again\0"
    "`74Cancel    `71──►► Give up the operation\0"
    "`74Abort     `71──►► End Temporix in good order\0"
    "`74Help      `71──►► Show these help pages\0"
    "                    `74(1 of 2)"_cp,

    "Press R, C, A or H, or click a bar with the\0"
    "mouse. Enter and Esc do nothing here: the report\0"
    "stays until you have chosen.\0"
    "\0"
    "Retry once the fault is put right: close the\0"
    "drive door or remove the write protection.\0"
    "\0"
    "Print Screen works while the report is shown,\0"
    "unless a print job is running. F6 and F7 are\0"
    "switched off during a critical error, because no\0"
    "disk access is allowed, and so are F8 and F9.\0"
    "F1 is off too: use the Help bar.\0"
    "\0"
    "                    `74(2 of 2)"_cp,

    // 11: the extended error report.
    "`74Extended Error Reporting System (EERS):\0"
    "\0"
    "This report appears when a DOS file operation\0"
    "fails, or when Temporix finds a problem itself,\0"
    "such as too little disk space for a file or a\0"
    "timer level without calibration data. It shows\0"
    "the DOS or BIOS function, the file name, the\0"
    "error locus, the error class, the error message\0"
    "and the recommended action.\0"
    "\0"
    "Press Enter, Esc or O, or click Ok, and you\0"
    "return to an appropriate menu. H or the Help bar\0"
    "shows this page. F6 works here, F7 does not.\0"
    "                    `74(1 of 1)"_cp,

    // 12: the printer error report.
    "`74Printer Error Reporting System (PERS):\0"
    "\0"
    "All printing goes to the first parallel printer\0"
    "(LPT1) through BIOS interrupt 17h. When the\0"
    "printer reports a fault, this report names it.\0"
    "The common errors are:\0"
    "  Not Selected   the printer is turned off\0"
    "  Busy           the printer is not on line\0"
    "  Out of Paper   load paper, then choose Retry\0"
    "R (Retry) tries the printer again, C (Cancel)\0"
    "stops the print job, H (Help) shows this page.\0"
    "In the printer error report F6 and Print Screen\0"
    "do nothing; F6 works in the extended report.\0"
    "                    `74(1 of 1)"_cp,

    // 13: calibration.
    "`74Calibration Instructions:\0"
    "Choose Low, Medium or High and press Enter. Set\0"
    "the real time clock to an accurate outside time\0"
    "source (see Synchronize Real Time Clock); the\0"
    "calibration then runs by itself. After at least\0"
    "24 hours, the recommended minimum, press S and\0"
    "note the date and time of the outside source at\0"
    "that moment. Enter them in the Stop Date and\0"
    "Time box and press Enter: the results are then\0"
    "stored in the file TPX16.CAL. Esc in that box\0"
    "discards the run. During the run Esc does\0"
    "nothing; only S stops it. Keep a copy of\0"
    "TPX16.CAL in a safe place.\0"
    "                    `74(1 of 1)"_cp,

    // 14 to 16: setting the real-time clock.
    "`74Synchronize Real Time Clock:\0"
    "\0"
    "Every calibration and every Low or Medium timer\0"
    "begins here, so that the start and stop moments\0"
    "shown are correct: the real time clock is set\0"
    "from an accurate outside time source.\0"
    "\0"
    "1. Set the date, and a time a minute or so\0"
    "   ahead of the outside source.\0"
    "2. When the source reaches that time, press\0"
    "   Enter: the clock is set and runs from there.\0"
    "3. Compare the running clock with the source.\0"
    "\0"
    "                    `74(1 of 3)"_cp,

    "4. If they agree, press Enter again to go on. If\0"
    "   not, press D (Do Again) and set it again.\0"
    "\0"
    "While you set the date and time, S (Skip) goes\0"
    "on without setting the clock. Q (Quit) or Esc\0"
    "gives up the calibration or the timer.\0"
    "\0"
    "The date starts at the date of the clock and the\0"
    "time at 00:00:00; the year can be set from 1980\0"
    "to 2099. A day that does not exist, such as 31\0"
    "April, brings the Date Invalid box: correct the\0"
    "date and press Enter again.\0"
    "\0"
    "                    `74(2 of 3)"_cp,

    "The bars at the bottom of the screen:\0"
    "\0"
    "`74◄◄──      `71──►► Previous field\0"
    "`74──►►      `71──►► Next field\0"
    "`74↑↑↑↑      `71──►► Increase the field\0"
    "`74↓↓↓↓      `71──►► Decrease the field\0"
    "`74◄──┘      `71──►► Set the clock, or confirm it\0"
    "`74Do Again  `71──►► Set the clock once more\0"
    "`74Skip      `71──►► Go on without setting it\0"
    "`74Quit      `71──►► Give up, like Esc\0"
    "\0"
    "The arrow bars repeat while the mouse button is\0"
    "held. Do Again works once the clock is set.\0"
    "                    `74(3 of 3)"_cp,

    // 17 and 18: IBM PS/2 computers.
    "`74IBM PS/2 Computers:\0"
    "\0"
    "During calibration and most timer runs Temporix\0"
    "reads the keyboard through interrupt routines of\0"
    "its own, so that every key press is timed at the\0"
    "instant it happens. Some IBM PS/2 computers\0"
    "generate odd keyboard scan codes, so a new\0"
    "keyboard interrupt handler cannot be used on\0"
    "them: the scan codes are then taken from the\0"
    "BIOS keyboard intercept (interrupt 15h, function\0"
    "4Fh) instead.\0"
    "Source: the keyboard and BIOS chapters of a\0"
    "PS/2 programmer's technical reference guide.\0"
    "                    `74(1 of 2)"_cp,

    "Answer Yes to the IBM question on an IBM PS/2\0"
    "computer only: the High Precision Up Timer will\0"
    "then not be as accurate as possible. On every\0"
    "other computer answer No.\0"
    "\0"
    "The answer is recorded in the file TPX16.CAL. It\0"
    "can be changed later with F9, away from the Time\0"
    "screen, where Quit (Q or Esc) keeps the old one.\0"
    "When the question comes at start-up, Quit ends\0"
    "Temporix.\0"
    "\0"
    "Where the BIOS has no keyboard intercept, the\0"
    "question is never asked and F9 does nothing.\0"
    "                    `74(2 of 2)"_cp,

    // 19 to 22: the up timer and the race timer.
    "`74Up Timer Instructions:\0"
    "\0"
    "Choose Low, Medium or High and press Enter. Low\0"
    "and Medium synchronize the real time clock, and\0"
    "Medium then asks \"Use Race Timer?\". Type the\0"
    "event names and start the timers with 1, 2 or B.\0"
    "Each timer starts once and stops once, and the\0"
    "run ends when no started timer runs any more.\0"
    "\0"
    "`741 Start   `71──►► Start Timer No. 1\0"
    "`742 Start   `71──►► Start Timer No. 2\0"
    "`74Both      `71──►► Start Timers No. 1 and 2\0"
    "`74Escape    `71──►► Stop timing and leave\0"
    "                    `74(1 OF 4)"_cp,

    "`741 Stop    `71──►► Stop Timer No. 1\0"
    "`742 Stop    `71──►► Stop Timer No. 2\0"
    "`74Info      `71──►► Type the event names again\0"
    "`74Do Again  `71──►► Time new events, without a\0"
    "               new synchronization\0"
    "\0"
    "The keys 1 and 2 of the keypad work like 1 and\0"
    "2. The start and stop moments are those of the\0"
    "key presses. Low shows the elapsed time with 2\0"
    "decimals, Medium with 4. An event may last from\0"
    "fractions of a second to about 58.49 years.\0"
    "\0"
    "\0"
    "                    `74(2 of 4)"_cp,

    "`74High Precision:`71 one timer counted by the\0"
    "processor itself, without synchronization. Type\0"
    "the event name and press Enter, then:\0"
    "`74Start     `71──►► Start the timer (S)\0"
    "`74Stop      `71──►► Stop the timer (S)\0"
    "`74Info      `71──►► Change the event name\0"
    "`74Do Again  `71──►► Time a new event\0"
    "`74Escape    `71──►► Leave the High timer\0"
    "A signal on the serial line named on the Up\0"
    "Timer screen (IRQ 3 or 4) also starts and stops\0"
    "it. There is no Escape while the timer waits or\0"
    "counts. The results, total ticks, seconds per\0"
    "tick and total seconds, follow the stop.\0"
    "                    `74(3 of 4)"_cp,

    "`74Race Timer:`71 answer Yes to \"Use Race Timer?\"\0"
    "at Medium precision, then type the event name.\0"
    "`74Start     `71──►► Start the race clock (S)\0"
    "`74Time      `71──►► Take a finish time (T)\0"
    "`74Stop      `71──►► Stop the race clock (S)\0"
    "`74Info      `71──►► Type the event name and the\0"
    "               names of the finishers\0"
    "`74Do Again  `71──►► Time a new race\0"
    "`74Escape    `71──►► Leave the race timer\0"
    "Up to 8 finish times are taken, to 1/4096 of a\0"
    "second; the eighth stops the race by itself.\0"
    "Names can be typed beside the finish times with\0"
    "Info after the race.\0"
    "                    `74(4 of 4)"_cp,

    // 23 to 25: the down timer and its game mode.
    "`74Down Timer Instructions:\0"
    "\0"
    "Choose Low or Medium and press Enter. After the\0"
    "clock synchronization Low asks whether Down\0"
    "Timer 1 is to be a Game Timer. Type the event\0"
    "names, then set the times in the Enter Count\0"
    "Down Times box: Left and Right choose hours,\0"
    "minutes or seconds, Up and Down change them,\0"
    "Enter accepts, and Esc or Q leaves. A timer set\0"
    "to zero is not used. A timer can be set up to\0"
    "512,408 hours, 59 minutes and 59 seconds; the\0"
    "arrow bars repeat while the mouse button is\0"
    "held.\0"
    "                    `74(1 of 3)"_cp,

    "`741 Start   `71──►► Start Down Timer No. 1\0"
    "`742 Start   `71──►► Start Down Timer No. 2\0"
    "`74Both      `71──►► Start both timers at once\0"
    "`74Info      `71──►► Type the event names again\0"
    "`74Do Again  `71──►► Set new count down times\0"
    "`74Escape    `71──►► Leave the down timer\0"
    "\0"
    "A timer chimes when it reaches zero. Each timer\0"
    "starts once in a run, and the run ends when no\0"
    "started timer counts any more. Escape before\0"
    "that gives up the run at once. The keys 1 and 2\0"
    "of the keypad work like 1 and 2.\0"
    "\0"
    "                    `74(2 of 3)"_cp,

    "`74Game Timer mode`71 (Low precision): only Down\0"
    "Timer 1 runs, and timeouts stop its clock.\0"
    "`74Start     `71──►► Start the game clock (S)\0"
    "`74Timeout   `71──►► Stop the clock for a\0"
    "               timeout (T)\0"
    "`74Restart   `71──►► Run the clock again after\0"
    "               a timeout (R)\0"
    "`74Info      `71──►► Type the event name again\0"
    "`74Do Again  `71──►► Set a new game time\0"
    "`74Escape    `71──►► Leave the down timer\0"
    "The time spent in a timeout is not counted. The\0"
    "clock chimes when it reaches zero.\0"
    "\0"
    "                    `74(3 of 3)"_cp,

    // 26 to 28: the lap timer.
    "`74Lap Timer Instructions:\0"
    "\0"
    "Choose Low or Medium and press Enter. After the\0"
    "clock synchronization type the event name and\0"
    "press Enter. The screen shows the total elapsed\0"
    "time, the last eight laps (the newest on top),\0"
    "the time of the lap in progress and the running\0"
    "average of all the laps.\0"
    "\0"
    "`74Start     `71──►► Start the lap timer (S)\0"
    "`74Lap       `71──►► Record a lap (L)\0"
    "`74Stop      `71──►► Stop the lap timer (S)\0"
    "`74Escape    `71──►► Give up the run\0"
    "                    `74(1 of 3)"_cp,

    "After the stop:\0"
    "`74Report    `71──►► Print the laps of this run\0"
    "`74File      `71──►► Add this run to TPX16.LAP\0"
    "`74Prt File  `71──►► Print every run in TPX16.LAP,\0"
    "               then delete the file\0"
    "`74Info      `71──►► Type the event name again\0"
    "`74Do Again  `71──►► Time a new run\0"
    "`74Escape    `71──►► Leave the lap timer\0"
    "\0"
    "Up to 1,024 laps are recorded; the 1,024th lap\0"
    "stops the run by itself. Each lap is taken at\0"
    "the instant of its L key, and the elapsed time\0"
    "kept is the one at the last lap.\0"
    "                    `74(2 of 3)"_cp,

    "F8 prints TPX16.LAP from the Lap Timer screen as\0"
    "well, even before the first run, and deletes it\0"
    "afterwards; during a run it does nothing. A Prt\0"
    "File or F8 that is stopped keeps the whole file,\0"
    "to be printed again later.\0"
    "\0"
    "While a report prints, Esc or Q, or a click on\0"
    "Quit, stops it. With the /P switch printing\0"
    "pauses after each page: press C to go on.\0"
    "\0"
    "The total elapsed time of all the laps may not\0"
    "exceed about 58.49 years.\0"
    "\0"
    "                    `74(3 of 3)"_cp,

    // 29 to 31: the football game timer.
    "`74Game Timer Instructions:\0"
    "\0"
    "Choose Game on the Game/Split screen and press\0"
    "Enter; the game timer runs at Low precision.\0"
    "After the clock synchronization it asks whether\0"
    "to give a two minute warning in the 2nd and 4th\0"
    "quarters. Type the name of the game, then\0"
    "choose the starting quarter:\0"
    "\0"
    "`74◄◄──      `71──►► Previous quarter\0"
    "`74──►►      `71──►► Next quarter\0"
    "`74◄──┘      `71──►► Begin with this quarter\0"
    "`74Escape    `71──►► Leave the game timer\0"
    "                    `74(1 oF 3)"_cp,

    "Each quarter counts down 15 minutes:\0"
    "`74Start     `71──►► Start the quarter (S)\0"
    "`74Timeout   `71──►► Stop the clock for a\0"
    "               timeout (T)\0"
    "`74Restart   `71──►► Run the clock again (R)\0"
    "`74Escape    `71──►► Give up the game\0"
    "\0"
    "With the warning on, the clock stops at 2:00 in\0"
    "the 2nd and 4th quarters, shows Two Min. Warning\0"
    "and chimes; R runs it again. The clock chimes at\0"
    "the end of every quarter; S starts the next one.\0"
    "\0"
    "\0"
    "                    `74(2 of 3)"_cp,

    "The screen shows the start, stop and total time\0"
    "of every quarter; the total of a quarter takes\0"
    "in its timeouts. After the 4th quarter it shows\0"
    "the total game time, or Not Available when the\0"
    "game did not start with the 1st quarter.\0"
    "\0"
    "`74Info      `71──►► Type the name of the game again\0"
    "`74Do Again  `71──►► Time a new game\0"
    "`74Escape    `71──►► Leave the game timer\0"
    "\0"
    "The time of day keeps running in the title bar\0"
    "during the game.\0"
    "\0"
    "                    `74(3 of 3)"_cp,

    // 32 to 34: the split timer.
    "`74Split Timer Instructions:\0"
    "\0"
    "Choose Split on the Game/Split screen and press\0"
    "Enter. The split timer runs at Low precision and\0"
    "times two alternating events, such as a program\0"
    "(Event No. 1) and its commercials (Event No. 2).\0"
    "After the clock synchronization type the Source,\0"
    "Call Letters, Frequency, City and State and the\0"
    "names of the two events.\0"
    "\0"
    "`74Start     `71──►► Start with Event No. 1 (S)\0"
    "`74Switch    `71──►► Change to the other event (S)\0"
    "`74Halt      `71──►► Stop the split timer (H)\0"
    "                    `74(1 of 3)"_cp,

    "`74Count     `71──►► Count one more item of an\0"
    "               Event No. 2 segment (C)\0"
    "`74Escape    `71──►► Give up the run\0"
    "\0"
    "The first item of an Event No. 2 segment is\0"
    "counted as soon as the segment begins. A run\0"
    "holds up to 1,024 switches, the halt included:\0"
    "Switches Left shows how many remain, and the\0"
    "run ends by itself when none are left.\0"
    "\0"
    "The screen shows the start, stop and total time\0"
    "of the run and the total time of each event.\0"
    "\0"
    "                    `74(2 of 3)"_cp,

    "After the halt:\0"
    "`74Report    `71──►► Print the result of this run\0"
    "`74File      `71──►► Add this run to TPX16.SWH\0"
    "`74Prt File  `71──►► Print every run in TPX16.SWH,\0"
    "               then delete the file\0"
    "`74Info      `71──►► Change the Source and names\0"
    "`74Do Again  `71──►► Time a new run\0"
    "`74Escape    `71──►► Leave the split timer\0"
    "\0"
    "F8 prints TPX16.SWH from the Game/Split screen\0"
    "as well. A Prt File or F8 that is stopped keeps\0"
    "the whole file. With /P printing pauses after\0"
    "each page: press C to go on.\0"
    "                    `74(3 of 3)"_cp,

    // 35 to 39: the date functions.
    "`74Dates:\0"
    "\0"
    "The Dates screen shows today's date with its\0"
    "Julian Day Number, its chronological cycles and\0"
    "its day of the week, of the year and of the\0"
    "century. All the date functions work from 1\0"
    "January 1600 to 31 December 3267. The bars:\0"
    "\0"
    "`74Info      `71──►► Information about any date\0"
    "`74Delta     `71──►► The days between two dates\0"
    "`74Plus-Minus`71──►► A date plus or minus days\0"
    "`74Life      `71──►► The time you have lived\0"
    "`74Calendar  `71──►► The calendar of this month\0"
    "                    `74(1 of 5)"_cp,

    "Dates are set in a box, with these bars below:\0"
    "`74◄◄──      `71──►► Previous field\0"
    "`74──►►      `71──►► Next field\0"
    "`74↑↑↑↑      `71──►► Increase the field\0"
    "`74↓↓↓↓      `71──►► Decrease the field\0"
    "`74◄──┘      `71──►► Accept the date (Enter)\0"
    "`74Quit      `71──►► Leave the function (Q, Esc)\0"
    "The arrow keys do the same as the arrow bars.\0"
    "Day, month and year go round at their ends. A\0"
    "day that does not exist, such as 30 February,\0"
    "brings the Date Invalid box. The arrow bars\0"
    "repeat while the mouse button is held.\0"
    "\0"
    "                    `74(2 of 5)"_cp,

    "`74Info:`71 set a date and press Enter to see its\0"
    "Julian Day Number, its cycles, its day of the\0"
    "week, of the year and of the century, and\0"
    "whether it lies in a leap year.\0"
    "`74Delta:`71 set Date No. 1 and Date No. 2 and press\0"
    "Enter to see their Julian Day Numbers and the\0"
    "number of days between them.\0"
    "\0"
    "When the result is shown:\0"
    "`74Do Again  `71──►► Set the dates again\0"
    "`74Calendar  `71──►► The month of the date (Delta:\0"
    "               of Date No. 2)\0"
    "`74Quit      `71──►► Back to the Dates screen\0"
    "                    `74(3 of 5)"_cp,

    "`74Plus-Minus:`71 set a date and press Enter, then\0"
    "set the number of days to add or subtract:\0"
    "`74↑↑↑↑      `71──►► One day more\0"
    "`74↓↓↓↓      `71──►► One day less\0"
    "`74PgUp      `71──►► 100 days more\0"
    "`74PgDn      `71──►► 100 days less\0"
    "The PgUp and PgDn keys work too, and the bars\0"
    "repeat while held. Below zero the ± Days turn\0"
    "into minus days. Enter shows the date reached.\0"
    "The count stops at the ends of the date range,\0"
    "so the result always lies between 1 January\0"
    "1600 and 31 December 3267.\0"
    "\0"
    "                    `74(4 of 5)"_cp,

    "`74Life:`71 type your name and press Enter, then set\0"
    "your birthday and time of birth and press Enter.\0"
    "Life shows the days, hours, minutes and seconds\0"
    "you have lived, counting on every second. A\0"
    "birth date and time after now are not allowed.\0"
    "\0"
    "`74Do Again  `71──►► Start Life again\0"
    "`74Calendar  `71──►► The month of your birthday\0"
    "`74Quit      `71──►► Back to the Dates screen\0"
    "\0"
    "The count goes on while the calendar is shown.\0"
    "The date functions themselves print and save\0"
    "nothing.\0"
    "                    `74(5 of 5)"_cp,

    // 40 to 42: the month calendar.
    "`74Calendar:\0"
    "\0"
    "The calendar shows one month. Sundays and the\0"
    "federal holidays are red, the other observed\0"
    "days yellow.\0"
    "\0"
    "`74< MONTH   `71──►► The month before (Down)\0"
    "`74MONTH >   `71──►► The month after (Up)\0"
    "`74< YEAR    `71──►► The year before (PgDn)\0"
    "`74YEAR >    `71──►► The year after (PgUp)\0"
    "`74Holidays  `71──►► List the holidays (H)\0"
    "`74Quit      `71──►► Close the calendar (Q, Esc)\0"
    "\0"
    "                    `74(1 of 3)"_cp,

    "The month bars go round the twelve months\0"
    "without changing the year; the year bars change\0"
    "the year and keep the month. After 3267 comes\0"
    "1600, and before 1600 comes 3267. The month and\0"
    "year bars repeat while the mouse button is held.\0"
    "\0"
    "Holidays lists sixteen holidays and observances\0"
    "of the year shown, with their dates and days of\0"
    "the week; federal holidays are marked * and\0"
    "shown in red. Enter, Esc or O, or a click on Ok,\0"
    "closes the list.\0"
    "\0"
    "\0"
    "                    `74(2 of 3)"_cp,

    "The holidays and observances listed:\0"
    "  New Year's Day, St. Valentine's Day,\0"
    "  Washington's Birthday, St. Patrick's Day,\0"
    "  Mother's Day, Armed Forces Day, Memorial Day,\0"
    "  Father's Day, Independence Day, Labor Day,\0"
    "  Grandparent's Day, Columbus Day, Veterans'\0"
    "  Day, Sadie Hawkins Day, Thanksgiving Day and\0"
    "  Christmas.\0"
    "\0"
    "Each falls on a fixed date or on a given weekday\0"
    "of its month, such as the fourth Thursday of\0"
    "November for Thanksgiving Day.\0"
    "\0"
    "                    `74(3 of 3)"_cp,

    // 43: the closing page.
    "`74Temporix ◄► 16`71, A Computer Chronograph\0"
    "\0"
    "This is the freely distributable edition of\0"
    "Temporix. You may copy it and pass it on to\0"
    "others, provided that the program and its help\0"
    "are passed on whole and unchanged, and that no\0"
    "fee is asked beyond the cost of the copy.\0"
    "\0"
    "Copyright (C) 2026 by the Temporix developers.\0"
    "Written by the Temporix team for people who time\0"
    "things. Questions and suggestions are welcome:\0"
    "write to the Temporix team where you obtained\0"
    "this program. Thank you for using Temporix.\0"
    "                  KESTRAVON (TM)"_cp);

// The pages are written once, and a changed sentence reaches both editions. Text meant for one
// edition alone has no place in this scheme: apart from the replaced digits the two books agree
// byte for byte.
constexpr auto BOOK32 = for32(BOOK16);

// Pages 0 to 43 make 44, and the table has 45 entries with the sentinel. Adding or removing a page
// stops the build until HELP_PAGES is changed too. BOOK32 needs no check of its own, being of the
// same type. Only the count is compared, so keeping a topic at its number is left to whoever edits
// the list.
static_assert(sizeof(BOOK16.offsets) / sizeof(BOOK16.offsets[0]) == HELP_PAGES + 1);

// HelpBook has no template arguments, so code elsewhere can use a book without knowing its byte
// count. No separate length is passed with the arrays, which leaves HELP_PAGES, the sentinel and
// the fixed number of lines to tell a reader where to stop.
constexpr HelpBook HELP16{BOOK16.offsets, BOOK16.text};
constexpr HelpBook HELP32{BOOK32.offsets, BOOK32.text};

}  // namespace

// Looks at bits alone, not at the stem or the names. Any value other than 32 gives the 16-bit
// book, so there is no failure to handle; errorMessage follows the same rule for the program's own
// messages. The reference is to a constant with static storage: it stays valid for the whole run,
// the call builds nothing, and the caller has nothing to release.
const HelpBook& helpBook(const Edition& edition) { return edition.bits == 32 ? HELP32 : HELP16; }

}  // namespace tpx
