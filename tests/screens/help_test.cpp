// The quick help: the book's pages, and the help window driven by keys and
// mouse, both inside the real program and on its own.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "help/help.h"
#include "program_fixture.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "ui/screen.h"

namespace tpx {
namespace {

using testing::answeredPs2;
using testing::runProgram;

// ---- reading the book ----------------------------------------------------------

struct Line {
    std::string text;                // visible characters
    // Stays exactly as long as text, because linesOf pushes one entry for each character; an empty
    // line therefore has no colours to index.
    std::vector<std::uint8_t> attr;  // colour attribute of each, lines start in 71h
};

// Decodes one page into HELP_PAGE_LINES lines, each ended by a zero byte. FFh followed by an
// attribute byte changes the colour and takes no cell: FFh 74h 'A' 'B' 00h gives the text "AB"
// with the colours 74h, 74h. The colour falls back to 71h at every line start. The byte after a
// colour pair is taken as a character unchecked, so a pair has to stand directly before a visible
// character.
std::vector<Line> linesOf(const HelpBook& book, int page) {
    std::vector<Line> lines;
    const std::uint8_t* s = book.page(page);
    for (int i = 0; i < HELP_PAGE_LINES; ++i) {
        Line l;
        std::uint8_t attr = 0x71;
        while (*s) {
            if (*s == 0xFF) {
                attr = s[1];
                s += 2;
            }
            l.text.push_back(static_cast<char>(*s++));
            l.attr.push_back(attr);
        }
        // Steps over the zero byte so that the next pass starts on the next line.
        ++s;
        lines.push_back(l);
    }
    return lines;
}

std::string str(const std::uint8_t* t) { return std::string(reinterpret_cast<const char*>(t)); }

// Strips spaces only. A blank string is answered separately, since substr with npos as its start
// would throw.
std::string trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

struct Topic {
    // Index of the topic's first page and its number of pages. The table leaves no gaps: 0 + 6 = 6
    // starts the next topic, 6 + 3 = 9 the one after, up to 40 + 3 = 43.
    int first, pages;
    std::string heading;
    const char* firstMarker;  // the stored case of the first marker
};

// The headings are those of the 16-bit book; a test on the other edition has to replace the number
// at the end of the first one.
const std::vector<Topic>& topics() {
    static const std::vector<Topic> t = {
        {0, 6, str("Welcome to the wonderful world of Temporix ◄► 16"_cp), "(1 OF 6)"},
        {6, 3, "Data Entry and Editing:", "(1 of 3)"},
        {9, 2, "Critical Error Reporting System (CRES):", "(1 of 2)"},
        {11, 1, "Extended Error Reporting System (EERS):", "(1 of 1)"},
        {12, 1, "Printer Error Reporting System (PERS):", "(1 of 1)"},
        {13, 1, "Calibration Instructions:", "(1 of 1)"},
        {14, 3, "Synchronize Real Time Clock:", "(1 of 3)"},
        {17, 2, "IBM PS/2 Computers:", "(1 of 2)"},
        {19, 4, "Up Timer Instructions:", "(1 OF 4)"},
        {23, 3, "Down Timer Instructions:", "(1 of 3)"},
        {26, 3, "Lap Timer Instructions:", "(1 of 3)"},
        {29, 3, "Game Timer Instructions:", "(1 oF 3)"},
        {32, 3, "Split Timer Instructions:", "(1 of 3)"},
        {35, 5, "Dates:", "(1 of 5)"},
        {40, 3, "Calendar:", "(1 of 3)"},
    };
    return t;
}

TEST(HelpBook, PagesFitTheWindowAndTopicsHaveTheirHeadingsAndMarkers) {
    for (const Edition* ed : {&TPX16_EDITION, &TPX32_EDITION}) {
        const HelpBook& book = helpBook(*ed);
        // Each page needs an offset of its own, and the end mark may stand only in the extra slot
        // behind the last page.
        for (int i = 0; i < HELP_PAGES; ++i) EXPECT_NE(book.pageOffsets[i], HELP_PAGE_END) << i;
        EXPECT_EQ(book.pageOffsets[HELP_PAGES], HELP_PAGE_END);
        // 49 is the width of the text area that pageShown compares, so a longer line could not be
        // shown whole.
        for (int page = 0; page < HELP_PAGES; ++page)
            for (const Line& l : linesOf(book, page)) EXPECT_LE(l.text.size(), 49u) << "page " << page << ": " << l.text;

        int covered = 0;
        for (const Topic& t : topics()) {
            std::string heading = t.heading;
            // Only the heading of topic 0 names the edition. The two digits are its last two
            // bytes, so they can be replaced by position although CP437 arrows stand before them.
            if (ed->bits == 32 && t.first == 0) heading.replace(heading.size() - 2, 2, "32");
            const Line first = linesOf(book, t.first)[0];
            EXPECT_EQ(first.text.substr(0, heading.size()), heading) << "topic " << t.first;
            EXPECT_EQ(first.attr[0], 0x74) << "topic " << t.first;
            EXPECT_EQ(first.attr[heading.size() - 1], 0x74) << "topic " << t.first;
            for (int k = 0; k < t.pages; ++k) {
                const Line marker = linesOf(book, t.first + k)[13];
                // Only a topic's first marker has irregular letter case, hence the stored string.
                // The later ones are built: the topic at page 6 with 3 pages expects "(2 of 3)" on
                // page 7 and "(3 of 3)" on page 8.
                const std::string expected = k == 0 ? std::string(t.firstMarker)
                                                    : "(" + std::to_string(k + 1) + " of " + std::to_string(t.pages) + ")";
                EXPECT_EQ(trim(marker.text), expected) << "page " << t.first + k;
                EXPECT_EQ(marker.attr.back(), 0x74) << "page " << t.first + k;
            }
            covered += t.pages;
        }
        // The topics cover pages 0 to 42, which leaves page 43 as the closing page examined below.
        EXPECT_EQ(covered, 43);
        // The closing page carries no marker.
        std::string last = linesOf(book, 43)[13].text;
        // Lower case first, because markers occur with "OF" and "oF" too. The cast to unsigned
        // char matters: tolower is undefined for the negative values that CP437 bytes above 7Fh
        // can have as plain char.
        for (char& c : last) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(last.find(" of "), std::string::npos) << last;
    }
}

TEST(HelpBook, FunctionKeyPageWordForWordAndEditionTexts) {
    // One entry for each line of the page, indexed by line number, so the list must keep
    // HELP_PAGE_LINES entries. The 32-bit page differs in entry 9 alone.
    const std::vector<std::string> keys16 = {
        "Function Key Assignments:",
        "",
        "    F1 Key: Displays the current Help Screen.",
        "    F2 Key: Brighten the VGA Screen.",
        "    F3 Key: Dim the VGA Screen.",
        "    F4 Key: Resets the VGA Screen colors.",
        "    F5 Key: Blanks the VGA Screen.",
        "    F6 Key: Saves screen image to a disk file.",
        "    F7 Key: Prints screen image file.",
        "    F8 Key: Print TPX16.LAP or TPX16.SWH File.",
        "    F9 Key: Ask IBM Question.",
        "   F10 Key: Toggles between a default cursor and",
        "            a full sized laptop cursor.",
        "(4 of 6)",
    };
    for (const Edition* ed : {&TPX16_EDITION, &TPX32_EDITION}) {
        const std::vector<Line> page = linesOf(helpBook(*ed), 3);
        for (int i = 0; i < HELP_PAGE_LINES; ++i) {
            std::string expected = keys16[i];
            if (ed->bits == 32 && i == 9) expected = "    F8 Key: Print TPX32.LAP or TPX32.SWH File.";
            EXPECT_EQ(i == 13 ? trim(page[i].text) : page[i].text, expected) << ed->stem << " line " << i;
            for (std::size_t c = 0; c < page[i].attr.size() && i != 13; ++c)
                EXPECT_EQ(page[i].attr[c], i == 0 ? 0x74 : 0x71) << ed->stem << " line " << i;
        }
    }
    // Nothing of the other edition is left in the TPX32 book, and its pages
    // name its own files and program.
    std::string all32, all16;
    // The newline after each line keeps a search from matching across the end of one line and the
    // start of the next.
    for (int page = 0; page < HELP_PAGES; ++page) {
        for (const Line& l : linesOf(helpBook(TPX32_EDITION), page)) all32 += l.text + "\n";
        for (const Line& l : linesOf(helpBook(TPX16_EDITION), page)) all16 += l.text + "\n";
    }
    using Texts = std::vector<std::string>;
    for (const std::string& gone : Texts{"TPX16", "tpx16", str("◄► 16"_cp)})
        EXPECT_EQ(all32.find(gone), std::string::npos) << gone;
    for (const std::string& there : Texts{"TPX32.CAL", "TPX32.PRN", "tpx32 --help", str("Temporix ◄► 32"_cp)})
        EXPECT_NE(all32.find(there), std::string::npos) << there;
    for (const std::string& there : Texts{"TPX16.CAL", "TPX16.LAP", "TPX16.SWH", "tpx16 --help", "Alt-Backspace"})
        EXPECT_NE(all16.find(there), std::string::npos) << there;
}

TEST(HelpBook, PrinterPageNamesTheCommonErrorsInItsOwnWords) {
    for (const Edition* ed : {&TPX16_EDITION, &TPX32_EDITION}) {
        std::string page;
        for (const Line& l : linesOf(helpBook(*ed), 12)) page += l.text + "\n";
        for (const char* name : {"Not Selected", "Busy", "Out of Paper", "interrupt 17h"})
            EXPECT_NE(page.find(name), std::string::npos) << ed->stem << ": " << name;
    }
}

// ---- the window on screen ------------------------------------------------------

constexpr int TEXT_ROW = 6, TEXT_COL = 26, BAR_ROW = 20;
constexpr int NEXT_COL = 29, PREVIOUS_COL = 44, QUIT_COL = 59;  // first cells of the bars
// Attributes of the shadow cell in the row below a bar. They differ only in the intensity bit of
// the foreground, 08h.
constexpr std::uint8_t NORMAL_SHADOW = 0x70, PRESSED_SHADOW = 0x78;

// The page whose 14 lines fill the text area, or -1.
int pageShown(const Simulation& sim, const Edition& ed = TPX16_EDITION) {
    // Compares characters only, not colours, and answers with the first page that matches.
    const HelpBook& book = helpBook(ed);
    for (int page = 0; page < HELP_PAGES; ++page) {
        const std::vector<Line> lines = linesOf(book, page);
        bool same = true;
        for (int i = 0; i < HELP_PAGE_LINES && same; ++i) {
            std::string want = lines[i].text;
            // Padding to the full width makes the blanks count too: characters left over from a
            // longer line of the previous page prevent a match.
            want.resize(49, ' ');
            same = sim.text(TEXT_ROW + i, TEXT_COL, 49) == want;
        }
        if (same) return page;
    }
    // Reached when the help is not on screen, and also when the area holds anything other than one
    // complete page of this edition's book.
    return -1;
}

bool helpVisible(const Simulation& sim) { return sim.text(4, 36, 27) == "QUICK HELP REFERENCE SYSTEM"; }

// The help on its own, over a screen full of varied cells.
struct HelpWindow {
    explicit HelpWindow(const Edition& ed = TPX16_EDITION) : p(*sim.machine, ed) {
        // The program's startup does not run here, so the display, mouse and repeat settings are
        // filled in by hand: colour text memory at B800h, starting at offset 0.
        p.config.videoSegment = 0xB800;
        p.config.regenStart = 0;
        p.config.colourFlag = 1;
        p.config.mouseStatus = ON;
        p.shell.firstRepeatDelay = 6;
        p.shell.nextRepeatDelay = 2;
        // Neighbouring cells differ, so a restore that is shifted or incomplete shows up. Row 1,
        // column 2 gets the character 9 + 21h = 2Ah and the attribute 3, the word 032Ah at offset
        // 164. The characters run from 21h to 7Fh, so none is a blank.
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                sim.machine->video.writeWord(0xB800, static_cast<std::uint16_t>((r * 80 + c) * 2),
                                             static_cast<std::uint16_t>(((r * 7 + c) % 95 + 0x21) | ((r + c) % 256) << 8));
    }
    // True when the help closed before the script ran out.
    bool open(std::uint16_t topic) {
        // The call returns only when the help closes or the script ends, so keys, clicks and
        // watches must be scheduled before it.
        try {
            openHelp(p, topic);
            return true;
        } catch (const SimulationEnd&) {
            return false;
        }
    }
    void watchPage(double t, std::vector<int>& seen) {
        // Runs later, inside open(), and writes through the reference: the vector has to outlive
        // the simulated run.
        sim.at(t, [this, &seen] { seen.push_back(pageShown(sim, p.edition)); });
    }
    std::vector<std::uint16_t> cells() const { return tpx::testing::screenCells(sim); }
    // Must be declared before p, which is constructed from this simulation's machine; members are
    // built in the order of declaration and destroyed in reverse.
    Simulation sim;
    Program p;
};

TEST(HelpScreen, F1OnTheMainMenuOpensTheFirstPageAndPagesOn) {
    Simulation sim;
    answeredPs2(sim);
    std::vector<int> pages;
    // -2 records that the help is closed, as distinct from pageShown's -1 for an open window with
    // no recognisable page.
    auto watch = [&](double t) { sim.at(t, [&] { pages.push_back(helpVisible(sim) ? pageShown(sim) : -2); }); };
    std::string title, heading, marker, helpItem;
    std::uint8_t titleAttr = 0, headingAttr = 0, textAttr = 0, markerAttr = 0;
    sim.key(2.0, KEY_F1);
    sim.at(2.5, [&] {
        title = sim.text(4, 36, 27);
        titleAttr = sim.attrAt(4, 36);
        heading = sim.text(TEXT_ROW, TEXT_COL, 48);
        headingAttr = sim.attrAt(TEXT_ROW, TEXT_COL);
        textAttr = sim.attrAt(TEXT_ROW + 2, TEXT_COL);
        marker = trim(sim.text(TEXT_ROW + 13, TEXT_COL, 49));
        markerAttr = sim.attrAt(TEXT_ROW + 13, TEXT_COL + 20);
        helpItem = sim.text(22, 3, 14);
    });
    watch(2.6);
    double t = 3.0;
    // PgUp on the first page, then forwards with every key that turns a page.
    for (std::uint16_t k : {KEY_PGUP, typedKey('N'), typedKey('n'), KEY_PGDN, typedKey('N'), typedKey('N'), KEY_ENTER, typedKey('N'), typedKey('p'), typedKey('N')}) {
        sim.key(t, k);
        watch(t + 0.2);
        t += 0.3;
    }
    // F1 inside the help neither reopens it nor goes back to page 0.
    sim.key(t, KEY_F1);
    watch(t + 0.5);
    // The addition also moves t itself, so the watches and the last key below count from this Esc.
    sim.key(t += 1.0, KEY_ESC);
    watch(t + 0.2);
    std::string timeItem;
    sim.at(t + 0.3, [&] { timeItem = sim.text(4, 3, 14); });
    // The first Esc only closed the help; this one, on the main menu, ends the program.
    sim.key(t + 2.0, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(title, "QUICK HELP REFERENCE SYSTEM");
    EXPECT_EQ(titleAttr, 0x74);
    EXPECT_EQ(heading, str("Welcome to the wonderful world of Temporix ◄► 16"_cp));
    EXPECT_EQ(headingAttr, 0x74);
    EXPECT_EQ(textAttr, 0x71);
    EXPECT_EQ(marker, "(1 OF 6)");
    EXPECT_EQ(markerAttr, 0x74);
    EXPECT_EQ(helpItem, str("►    Help    ◄"_cp));
    // In order: 0 on opening, 0 after PgUp, then 1 to 5 for N, n, PgDn, N, N. Enter stays on 5, N
    // gives 6, p gives 5, N gives 6, F1 leaves 6, and Esc closes the window.
    EXPECT_EQ(pages, (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 5, 6, 5, 6, 6, -2}));
    EXPECT_EQ(timeItem, str("►    Time    ◄"_cp));
}

// Keys typed ahead turn their pages as they came, within a couple of
// milliseconds, not one page a timer tick.
TEST(HelpScreen, KeysTypedAheadTurnTheirPagesAtOnce) {
    Simulation sim;
    answeredPs2(sim);
    sim.key(2.0, KEY_F1);
    // A spacing of 0.0 puts all five keys at the same instant.
    sim.keys(3.0, {KEY_PGDN, KEY_PGDN, KEY_PGDN, KEY_PGDN, KEY_PGDN}, 0.0);
    int soon = -1, later = -1;
    // A timer tick lasts about 55 ms, so five pages within 2 ms cannot have been turned one per
    // tick.
    sim.at(3.002, [&] { soon = pageShown(sim); });
    sim.at(3.5, [&] { later = pageShown(sim); });
    sim.key(4.0, KEY_ESC);
    sim.key(5.0, KEY_ESC);
    runProgram(sim);
    EXPECT_EQ(soon, 5);
    EXPECT_EQ(later, 5);
}

TEST(HelpScreen, NoPageBeforeTheFirstOrAfterTheLast) {
    HelpWindow w;
    std::vector<int> pages;
    w.watchPage(0.5, pages);
    w.sim.key(1.0, typedKey('n'));
    w.watchPage(1.2, pages);
    w.sim.key(1.5, KEY_PGDN);
    w.watchPage(1.7, pages);
    w.sim.key(2.0, typedKey('p'));
    w.watchPage(2.2, pages);
    w.sim.key(2.5, typedKey('Q'));
    EXPECT_TRUE(w.open(43));
    EXPECT_EQ(pages, (std::vector<int>{43, 43, 43, 42}));

    HelpWindow first;
    // The vector is shared with the first window, whose run is over, so its readings have to go.
    pages.clear();
    first.sim.key(1.0, typedKey('p'));
    first.watchPage(1.2, pages);
    first.sim.key(1.5, typedKey('N'));
    first.watchPage(1.7, pages);
    first.sim.key(2.0, KEY_ESC);
    EXPECT_TRUE(first.open(0));
    EXPECT_EQ(pages, (std::vector<int>{0, 1}));
}

TEST(HelpScreen, ClosingRestoresTheScreenAndTheCursorExactly) {
    HelpWindow w;
    setCursor(w.p, 0, 8, 27);
    const std::vector<std::uint16_t> before = w.cells();
    std::vector<std::uint16_t> during;
    std::uint8_t cursorRowDuring = 0;
    // From page 12 the keys lead to 13, 14 and back to 13, so the restore is tested after several
    // redraws and not just after the first.
    w.sim.keys(1.0, {typedKey('N'), typedKey('N'), typedKey('p')});
    w.sim.at(1.5, [&] {
        during = w.cells();
        cursorRowDuring = w.sim.machine->video.cursorRow.load();
    });
    w.sim.click(2.0, QUIT_COL + 6, BAR_ROW);
    EXPECT_TRUE(w.open(12));
    // Proves that the help really covered the screen; without it the comparison after closing
    // could pass with nothing ever drawn.
    EXPECT_NE(during, before);
    // The visible rows are 0 to 24, so row 25 hides the cursor while the window is open.
    EXPECT_EQ(cursorRowDuring, 25);
    EXPECT_EQ(w.cells(), before);
    EXPECT_EQ(w.sim.machine->video.cursorRow.load(), 8);
    EXPECT_EQ(w.sim.machine->video.cursorCol.load(), 27);
}

TEST(HelpScreen, GuardFlagsWhileOpenAndAfter) {
    HelpWindow w;
    ShellState& s = w.p.shell;
    // Each flag starts with the opposite of the value expected while the help is open, which makes
    // every change visible.
    s.timeBarsOn = ON;
    s.screenImageAllowed = OFF;
    s.imagePrintAllowed = ON;
    std::vector<std::uint16_t> during;
    w.sim.at(1.0, [&] { during = {s.helpOpen, s.timeBarsOn, s.screenImageAllowed, s.imagePrintAllowed}; });
    w.sim.key(1.5, KEY_ESC);
    EXPECT_TRUE(w.open(0));
    EXPECT_EQ(during, (std::vector<std::uint16_t>{ON, OFF, ON, OFF}));
    EXPECT_EQ(s.helpOpen, OFF);
    EXPECT_EQ(s.timeBarsOn, OFF);  // the caller redraws the Time screen
    EXPECT_EQ(s.screenImageAllowed, OFF);
    EXPECT_EQ(s.imagePrintAllowed, ON);

    // Already open: nothing is drawn and nothing is read.
    HelpWindow again;
    again.p.shell.helpOpen = ON;
    const std::vector<std::uint16_t> before = again.cells();
    again.sim.key(1.0, KEY_ESC);
    // Called directly and not through open(), so a wait that ran to the end of the script would
    // escape as an exception.
    openHelp(again.p, 0);
    // The clock has not reached the Esc at 1 s, so the call returned without waiting for it.
    EXPECT_LT(again.sim.backend.now(), Simulation::seconds(1.0));
    EXPECT_EQ(again.cells(), before);
}

TEST(HelpScreen, TheReleaseAfterARepeatTurnsNoPage) {
    // Every scripted event also wakes the input loop for a poll: a second
    // delay that never runs out keeps the hold at one turned page.
    HelpWindow w;
    w.p.shell.nextRepeatDelay = 100000;
    std::vector<int> pages;
    std::vector<std::uint8_t> shadow;
    auto watchShadow = [&](double t) { w.sim.at(t, [&] { shadow.push_back(w.sim.attrAt(BAR_ROW + 1, NEXT_COL + 1)); }); };
    w.sim.mouse(1.0, NEXT_COL + 4, BAR_ROW, true);
    w.watchPage(1.1, pages);  // within the first delay: still the first page
    watchShadow(1.1);
    // Just before the release: the first delay of 6 polls has run out long ago and turned one
    // page, and the release must not add another.
    w.watchPage(2.9999, pages);
    w.sim.mouse(3.0, NEXT_COL + 4, BAR_ROW, false);
    w.watchPage(3.5, pages);
    watchShadow(3.5);
    // A press on Next released on Previous turns one page back.
    w.sim.mouse(4.0, NEXT_COL, BAR_ROW, true);
    // The button is still down while the pointer moves to the other bar. The whole hold lasts 0.1
    // s, too short for a repeat, so the release alone decides.
    w.sim.mouse(4.05, PREVIOUS_COL + 11, BAR_ROW, true);
    w.sim.mouse(4.1, PREVIOUS_COL + 11, BAR_ROW, false);
    w.watchPage(4.5, pages);
    // A click off the bar row changes nothing; a click on Quit closes.
    w.sim.click(5.0, NEXT_COL + 4, BAR_ROW + 1);
    w.watchPage(5.5, pages);
    w.sim.click(6.0, QUIT_COL, BAR_ROW);
    EXPECT_TRUE(w.open(0));
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0], 0);
    EXPECT_EQ(pages[1], 1);
    EXPECT_EQ(pages[2], 1);
    // Relative to the page reached by the hold, so this checks the single step back by itself.
    EXPECT_EQ(pages[3], pages[1] - 1);
    EXPECT_EQ(pages[4], pages[3]);
    EXPECT_EQ(shadow, (std::vector<std::uint8_t>{PRESSED_SHADOW, NORMAL_SHADOW}));
}

TEST(HelpScreen, HoldingRepeatsAfterTheFirstDelayThenEveryNextDelay) {
    // The delays count polls, and polls come with the timer ticks and the
    // scripted watches alike; with both at a steady rate the time to the
    // first turn and the time between turns keep the ratio of the delays.
    HelpWindow w;
    w.p.shell.firstRepeatDelay = 20;
    w.p.shell.nextRepeatDelay = 4;
    std::vector<int> pages;
    // The period of the PC's timer interrupt: 65,536 counts at 1,193,182 Hz, about 54.9 ms.
    const double tick = 65536.0 / 1193182.0;
    constexpr int WATCHES = 50;
    w.sim.mouse(1.0, NEXT_COL + 2, BAR_ROW, true);
    for (int k = 1; k <= WATCHES; ++k) w.watchPage(1.0 + k * tick, pages);
    // One tick after the last watch, so the button is down for every reading.
    w.sim.mouse(1.0 + (WATCHES + 1) * tick, NEXT_COL + 2, BAR_ROW, false);
    w.sim.key(5.0, KEY_ESC);
    EXPECT_TRUE(w.open(0));
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(WATCHES));
    std::vector<int> turns;  // watch numbers at which a page had turned
    int last = 0;
    for (int k = 0; k < WATCHES; ++k) {
        if (pages[k] == last) continue;
        // A jump of two pages would mean a turn had been missed between watches, and the gaps
        // below would be wrong.
        EXPECT_EQ(pages[k], last + 1) << "watch " << k + 1;
        last = pages[k];
        turns.push_back(k + 1);
    }
    ASSERT_GE(turns.size(), 5u);
    int minGap = 1000, maxGap = 0;
    for (std::size_t i = 1; i < turns.size(); ++i) {
        minGap = std::min(minGap, turns[i] - turns[i - 1]);
        maxGap = std::max(maxGap, turns[i] - turns[i - 1]);
    }
    EXPECT_LE(maxGap - minGap, 1);
    const double meanGap = static_cast<double>(turns.back() - turns.front()) / static_cast<double>(turns.size() - 1);
    // 20 polls against 4 give a ratio of 5. Turns at watches 10, 12, 14, 16 and 18, for instance,
    // have a mean gap of 2, and 10 / 2 = 5. The tolerance allows for turns being seen only at
    // whole watches.
    EXPECT_NEAR(turns.front() / meanGap, 5.0, 0.75);
}

TEST(HelpScreen, TheEditionChoosesItsBook) {
    HelpWindow w(TPX32_EDITION);
    std::string heading;
    int page = -1;
    w.sim.at(0.5, [&] {
        heading = w.sim.text(TEXT_ROW, TEXT_COL, 48);
        // Searched in the 32-bit book: the first page of the other one has a different heading and
        // would not match.
        page = pageShown(w.sim, TPX32_EDITION);
    });
    w.sim.key(1.0, KEY_ESC);
    EXPECT_TRUE(w.open(0));
    EXPECT_EQ(page, 0);
    EXPECT_EQ(heading, str("Welcome to the wonderful world of Temporix ◄► 32"_cp));
}

}  // namespace
}  // namespace tpx
