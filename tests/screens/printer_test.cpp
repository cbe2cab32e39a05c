// Printer output, the Printer Error Reporting System, the printing box and
// the pause between pages, on the simulated PC.
#include "core/input.h"
#include "print/printer.h"
#include "printing_fixture.h"

namespace tpx {
namespace {

using testing::KEY_C;
using testing::KEY_H;
using testing::KEY_Q;
using testing::KEY_BIG_Q;
using testing::KEY_R;
using testing::Shot;

using Direct = testing::PrintingProgram;

// The report box at (7, 31): box-relative cells.
std::string reportText(const Shot& s, int row, int col, int len) { return s.at(7 + row, 31 + col, len); }
// Only the title is compared: box cell (1, 5) is screen cell (8, 36).
bool reportShown(const Shot& s) { return reportText(s, 1, 5, 30) == "Printer Error Reporting System"; }

// Each case starts a new program with a fixed BIOS status byte. The call blocks in the report, so
// a callback takes the screen at 1.0 s and C at 1.5 s lets the call return. In the byte, bit 0 is
// time-out, bit 3 I/O error, bit 4 selected, bit 5 out of paper and bit 7 not busy, so 0x10 alone
// is a selected printer that is still busy.
TEST(Printer, EachStatusShowsTheFirstConditionThatHolds) {
    struct Case {
        std::uint8_t status;
        const char* text;
        int column;
    } cases[] = {
        {0x00, "NOT SELECTED", 14},                  // no printer at all
        {0x31, "TIMEOUT", 15},                       // time-out and out of paper: time-out wins
        {0x18, "I/O ERROR", 13},
        {0x30, "OUT OF PAPER", 14},
        {0x10, "BUSY", 17},
    };
    for (const Case& c : cases) {
        Direct d;
        d.sim.backend.printerStatusByte = c.status;
        Shot s;
        d.sim.at(1.0, [&] { s = Shot::of(d.sim); });
        d.sim.key(1.5, KEY_C);
        checkPrinterStatus(d.p);
        EXPECT_EQ(d.p.print.printerAnswer, ANSWER_CANCEL) << c.text;
        EXPECT_TRUE(reportShown(s)) << c.text;
        EXPECT_EQ(reportText(s, 3, 9, 21), "Printer [LPT1] Status");
        EXPECT_EQ(reportText(s, 5, c.column, static_cast<int>(std::strlen(c.text))), c.text);
        EXPECT_EQ(s.attrs[7 + 5][31 + c.column], 0x4E);
        EXPECT_EQ(reportText(s, 8, 3, 10), "  Retry   ");
        EXPECT_EQ(reportText(s, 8, 15, 10), "  Cancel  ");
        EXPECT_EQ(reportText(s, 8, 27, 10), "   Help   ");
        // Box row 8 is screen row 15, and the Retry bar starts at column 31 + 3 = 34. Two blanks
        // lead the word, so R is at 36; it differs from the next letter in its text colour nibble
        // only.
        EXPECT_EQ(s.attrs[15][34 + 2], 0xF4);  // the hot letter R
        EXPECT_EQ(s.attrs[15][34 + 3], 0xF1);
        EXPECT_EQ(d.p.shell.printerErrorShown, OFF);
    }
    // A printer that shows no fault: no report, answer 4.
    Direct ready;
    // No key is scheduled, so the call has to come back without waiting for an answer.
    checkPrinterStatus(ready.p);
    EXPECT_EQ(ready.p.print.printerAnswer, ANSWER_READY);
}

TEST(Printer, NoPrinterBringsTheReportOnTheFirstCharacterAndCancelStops) {
    Direct d;
    d.sim.backend.printerStatusByte = 0;
    const auto before = testing::screenCells(d.sim);
    Shot s;
    std::uint16_t shown = 0, topic = 0;
    // The flag and the help topic are read inside the callback because they have these values
    // while the report is open; the topic is 0 again once printString has returned.
    d.sim.at(1.0, [&] {
        s = Shot::of(d.sim);
        shown = d.p.shell.printerErrorShown;
        topic = d.p.shell.helpTopic;
    });
    d.sim.key(1.5, KEY_C);
    static constexpr std::uint8_t TEXT[] = "AB";
    EXPECT_FALSE(printString(d.p, TEXT));
    EXPECT_EQ(reportText(s, 5, 14, 12), "NOT SELECTED");
    EXPECT_EQ(shown, ON);
    EXPECT_EQ(topic, 12);
    EXPECT_EQ(d.printed(), "");
    EXPECT_EQ(testing::screenCells(d.sim), before);
    EXPECT_EQ(d.p.shell.helpTopic, 0);
}

TEST(Printer, RetryBringsTheReportBackUntilThePaperIsInThenTheSameCharacterGoes) {
    Direct d;
    d.sim.backend.printerStatusByte = 0x30;  // out of paper
    Shot again, after;
    // This R comes while the paper is still out, so the report has to reopen. The R at 2.5 s
    // follows the status 0x90, selected and not busy, and lets the waiting A go.
    d.sim.key(1.0, KEY_R);
    d.sim.at(1.5, [&] { again = Shot::of(d.sim); });
    d.printerStatus(2.0, 0x90);
    d.sim.key(2.5, KEY_R);
    static constexpr std::uint8_t TEXT[] = "AB\r\n";
    EXPECT_TRUE(printString(d.p, TEXT));
    EXPECT_TRUE(reportShown(again));
    EXPECT_EQ(reportText(again, 5, 14, 12), "OUT OF PAPER");
    EXPECT_EQ(d.printed(), "AB\r\n");  // nothing lost, nothing twice
    EXPECT_EQ(d.p.shell.printerErrorShown, OFF);
}

TEST(Printer, EscAndEnterDoNothingAndTheHelpReturnsToTheReport) {
    Direct d;
    d.sim.backend.printerStatusByte = 0;
    Shot afterKeys, help, afterHelp;
    d.sim.key(1.0, KEY_ESC);
    d.sim.key(1.2, KEY_ENTER);
    d.sim.at(1.5, [&] { afterKeys = Shot::of(d.sim); });
    d.sim.key(2.0, KEY_H);
    d.sim.at(2.5, [&] { help = Shot::of(d.sim); });
    d.sim.key(3.0, KEY_ESC);  // closes the help
    d.sim.at(3.5, [&] { afterHelp = Shot::of(d.sim); });
    // The mouse: Help bar, then Cancel bar (box row 8).
    d.sim.click(4.0, 31 + 30, 15);
    // This shot replaces the one of 2.5 s, so the checks below see the help opened by the mouse:
    // column 61 is box column 30, inside the Help bar at 27 to 36.
    d.sim.at(4.5, [&] { help = Shot::of(d.sim); });
    d.sim.key(5.0, KEY_Q);
    d.sim.click(5.5, 31 + 18, 15);
    EXPECT_FALSE(printChar(d.p, 'x'));
    EXPECT_TRUE(reportShown(afterKeys));
    EXPECT_TRUE(reportShown(afterHelp));
    EXPECT_EQ(help.at(4, 36, 27), "QUICK HELP REFERENCE SYSTEM");
    EXPECT_EQ(help.at(6, 26, 38), "Printer Error Reporting System (PERS):");
    EXPECT_EQ(d.printed(), "");
}

TEST(Printer, AClickOnRetryAfterTheFaultIsLiftedResumes) {
    Direct d;
    d.sim.backend.printerStatusByte = 0x18;
    d.printerStatus(1.0, 0x90);
    // Pressed on Cancel, then dragged onto Retry and released there.
    d.sim.mouse(1.5, 31 + 18, 15, true);
    // The place of the release decides, not that of the press: column 49 is in the Cancel bar,
    // column 37 in Retry. If the press decided, printChar would return false.
    d.sim.mouse(1.6, 31 + 6, 15, true);
    d.sim.mouse(1.7, 31 + 6, 15, false);
    EXPECT_TRUE(printChar(d.p, 'z'));
    EXPECT_EQ(d.printed(), "z");
}

TEST(Printer, QuitInThePrintingBoxCancelsBetweenTwoCharacters) {
    struct Case {
        const char* name;
        std::uint16_t key;  // 0: a click on the Quit bar
    } cases[] = {{"Esc", KEY_ESC}, {"q", KEY_Q}, {"Q", KEY_BIG_Q}, {"click", 0}};
    for (const Case& c : cases) {
        Direct d;
        d.sim.backend.accessCost = 200'000;  // a slow machine: the text takes seconds
        std::snprintf(d.p.shell.reportFileName, sizeof d.p.shell.reportFileName, "  LAPS");
        Shot box;
        d.sim.at(0.5, [&] { box = Shot::of(d.sim); });
        if (c.key) d.sim.key(1.0, c.key);
        else d.sim.click(1.0, 33 + 15, 15);
        // Static storage starts as zeros and 2000 of the 2001 bytes are filled, so text[2000]
        // stays the NUL that ends the string.
        static std::uint8_t text[2001];
        std::memset(text, 'x', 2000);
        openPrintingBox(d.p);
        EXPECT_FALSE(printString(d.p, text)) << c.name;
        closePrintingBox(d.p);
        // More than none and fewer than 2000 shows that the stop came in the middle of the text;
        // the comparison with x shows that what went out before it was intact.
        EXPECT_GT(d.printed().size(), 0u) << c.name;
        EXPECT_LT(d.printed().size(), 2000u) << c.name;
        EXPECT_EQ(d.printed(), std::string(d.printed().size(), 'x')) << c.name;
        EXPECT_EQ(box.at(9, 45, 11), "Printing Of");
        EXPECT_EQ(box.at(11, 46, 6), "  LAPS");
        EXPECT_EQ(box.at(13, 45, 11), "In Progress");
        EXPECT_EQ(box.at(15, 45, 12), "    Quit    ");
        EXPECT_EQ(box.attrs[15][49], 0x1E);
        EXPECT_EQ(box.attrs[15][50], 0x1F);
    }
    // Enter does not stop a report.
    Direct d;
    d.sim.key(0.5, KEY_ENTER);
    d.sim.until(1.0);
    static constexpr std::uint8_t SHORT[] = "abc";
    EXPECT_TRUE(printString(d.p, SHORT));
}

// Esc, Enter and x have to leave the pause standing, which the shot at 1.6 s shows. Then C, or a
// click at column 63 inside the Continue bar at 60 to 71, ends it.
TEST(Printer, ThePauseWaitsForContinue) {
    for (bool click : {false, true}) {
        Direct d;
        Shot s;
        d.sim.key(1.0, KEY_ESC);
        d.sim.key(1.2, KEY_ENTER);
        d.sim.key(1.4, 0x2D78);  // x
        d.sim.at(1.6, [&] { s = Shot::of(d.sim); });
        if (click) d.sim.click(2.0, 55 + 8, 17);
        else d.sim.key(2.0, KEY_C);
        d.sim.until(3.0);
        const auto before = testing::screenCells(d.sim);
        showPrintingPaused(d.p);
        EXPECT_GE(d.sim.backend.now(), Simulation::seconds(2.0));
        EXPECT_EQ(s.at(15, 58, 16), "Printing Paused.");
        EXPECT_EQ(s.attrs[15][58], 0xE4);
        EXPECT_EQ(s.at(17, 60, 12), "  Continue  ");
        // Fatal on a mismatch, because the next lines index the vector.
        ASSERT_EQ(d.sim.backend.tones.size(), 3u);
        EXPECT_EQ(d.sim.backend.tones[0].hz, 1175u);
        EXPECT_EQ(d.sim.backend.tones[1].hz, 1397u);
        EXPECT_EQ(testing::screenCells(d.sim), before);
    }
}

TEST(Printer, LineEndsAndTheFileCallsReportTheirFailures) {
    Direct d;
    // The count is of line feeds: 4 gives one carriage return and four line feeds, not four pairs.
    EXPECT_TRUE(printLineEnd(d.p, 4));
    EXPECT_EQ(d.printed(), "\r\n\n\n\n");
    // Deleting a file that is not there: the extended error report.
    std::string message;
    d.sim.at(1.0, [&] { message = d.sim.text(14, 25, 14); });
    // deleteFile keeps the error box open until this Enter and then returns DosError, so the
    // message is read before it.
    d.sim.key(1.5, KEY_ENTER);
    EXPECT_EQ(deleteFile(d.p, "C:\\NONE.TXT"), DosOutcome::DosError);
    EXPECT_EQ(message, "File Not Found");
}

}  // namespace
}  // namespace tpx
