// The screen image file (F6, F7) and Print Screen, on the simulated PC.
#include "print/screen_image.h"
#include "print/printer.h"
#include "printing_fixture.h"

namespace tpx {
namespace {

using testing::answeredPs2;
using testing::countOf;
using testing::KEY_C;
using testing::runProgram;
using testing::Shot;

// The bytes an image of this screen holds.
std::string imageOf(const Shot& s) {
    // Each row is 80 characters and a line end, 82 bytes, so an image is 25 * 82 = 2050 bytes.
    std::string image;
    for (const std::string& row : s.rows) image += row + "\r\n";
    return image;
}

// What F7 prints for one image: 4 empty lines, then each row translated.
std::string printedImage(const std::string& image) {
    // These 5 bytes come before the 2050 of the rows, so one printed image takes 2055 bytes.
    std::string out = "\r\n\n\n\n";
    for (int r = 0; r < 25; ++r) {
        // Only the 80 characters are translated. The line end stored in the file is skipped and
        // written afresh, because printableChar would turn its carriage return into a blank.
        for (int c = 0; c < 80; ++c) out.push_back(static_cast<char>(printableChar(static_cast<std::uint8_t>(image[r * 82 + c]))));
        out += "\r\n";
    }
    return out;
}

// The main program on the Calibrate item (its screen stands still).
struct OnCalibrate {
    Simulation sim;
    explicit OnCalibrate(MachineProfile profile = {}) : sim(std::move(profile)) {
        answeredPs2(sim);
        // Tests that use this screen schedule their own events after 1.0 s, when the program has
        // left the Time screen.
        sim.key(1.0, KEY_DOWN);
    }
};

TEST(ScreenImage, ThreeF6MakeThreeImagesAndF7PrintsThemTwoToAPageThenDeletesTheFile) {
    OnCalibrate run;
    Simulation& sim = run.sim;
    Shot shots[3];
    std::string file, kept;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the callback runs inside runProgram, long after
        // the loop has ended.
        sim.at(1.5 + i * 0.2, [&, i] { shots[i] = Shot::of(sim); });
        sim.key(1.5 + i * 0.2 + 0.01, KEY_F6);
    }
    // Must be read before F7 at 3.0 s, since a complete print deletes the file.
    sim.at(2.5, [&] { file = sim.file("TPX16.PRN"); });
    sim.key(3.0, KEY_F7);
    sim.until(5.0);
    runProgram(sim);
    ASSERT_EQ(file.size(), 6150u);
    for (int i = 0; i < 3; ++i) {
        const std::string image = file.substr(2050 * static_cast<std::size_t>(i), 2050);
        const std::string expected = imageOf(shots[i]);
        // The clock line may have turned a second between the shot and F6.
        for (int r = 0; r < 25; ++r) {
            if (r == 1) continue;
            EXPECT_EQ(image.substr(r * 82, 82), expected.substr(r * 82, 82)) << "image " << i << " row " << r;
        }
        // Row 1 holds the clock, so only its first 46 columns, which do not change, are compared.
        EXPECT_EQ(image.substr(82, 46), expected.substr(82, 46));
    }
    // The selected item's markers ► ◄ are in the file as they are on screen.
    EXPECT_EQ(file.substr(6 * 82 + 3, 14), "\x10 Calibrate  \x11");
    // The form feed follows the second image and then the third, because a page that is only half
    // full must be ejected too.
    const std::string expected = printedImage(file.substr(0, 2050)) + printedImage(file.substr(2050, 2050)) + "\f" +
                                 printedImage(file.substr(4100, 2050)) + "\f";
    EXPECT_EQ(sim.backend.printed, expected);
    // Skips the 5 leading bytes and six rows. The file keeps the codes 10H and 11H, and they
    // become > and < only on the way to the printer.
    EXPECT_EQ(sim.backend.printed.substr(5 + 6 * 82 + 3, 14), "> Calibrate  <");
    EXPECT_EQ(countOf(sim.backend.printed, "\f"), 2);
    EXPECT_FALSE(sim.fileExists("TPX16.PRN"));
}

// With no image printed there is no page to eject, so a form feed here would waste a blank sheet.
TEST(ScreenImage, AnEmptyFileIsDeletedWithoutAFormFeed) {
    OnCalibrate run;
    run.sim.writeFile("TPX16.PRN", "");
    run.sim.key(2.0, KEY_F7);
    run.sim.until(3.0);
    runProgram(run.sim);
    EXPECT_EQ(run.sim.backend.printed, "");
    EXPECT_FALSE(run.sim.fileExists("TPX16.PRN"));
}

// Three different keys stop the printing. The file is deleted only after a complete print, so a
// later F7 can start again from the first image.
TEST(ScreenImage, ACancelledF7KeepsTheWholeFile) {
    for (std::uint16_t stop : {KEY_ESC, KEY_ENTER, testing::KEY_Q}) {
        OnCalibrate run;
        run.sim.backend.accessCost = 100'000;  // slow enough to stop in the middle
        const std::string images = std::string(2050 * 3, 'A');
        run.sim.writeFile("TPX16.PRN", images);
        run.sim.key(2.0, KEY_F7);
        run.sim.key(3.0, stop);
        run.sim.until(4.0);
        runProgram(run.sim);
        EXPECT_GT(run.sim.backend.printed.size(), 0u);
        // The stop falls within the first page of two images (4110 bytes), so no form feed has
        // been sent yet.
        EXPECT_LT(run.sim.backend.printed.size(), 2 * 2055u);
        EXPECT_EQ(countOf(run.sim.backend.printed, "\f"), 0);
        EXPECT_EQ(run.sim.file("TPX16.PRN"), images);
    }
}

TEST(ScreenImage, WithPausePrintingF7WaitsAfterEachFullPage) {
    MachineProfile profile;
    // The command line option /P switches on the pause between pages.
    profile.commandTail = " /P";
    OnCalibrate run(profile);
    run.sim.writeFile("TPX16.PRN", std::string(2050 * 3, 'B'));
    Shot paused;
    std::size_t printedWhilePaused = 0;
    run.sim.key(2.0, KEY_F7);
    run.sim.at(4.0, [&] {
        paused = Shot::of(run.sim);
        printedWhilePaused = run.sim.backend.printed.size();
    });
    // Escape cancels a print that is running but must not end the pause. If it did, the third
    // image would be missing and the file would remain.
    run.sim.key(4.2, KEY_ESC);  // ignored by the pause
    run.sim.key(4.5, KEY_C);
    run.sim.until(6.0);
    runProgram(run.sim);
    EXPECT_EQ(paused.at(15, 58, 16), "Printing Paused.");
    // 2 * 2055 + 1 = 4111 bytes: the pause starts after the form feed, with the full page already
    // ejected.
    EXPECT_EQ(printedWhilePaused, 2 * 2055u + 1);  // two images and a form feed
    EXPECT_EQ(countOf(run.sim.backend.printed, "\f"), 2);
    EXPECT_FALSE(run.sim.fileExists("TPX16.PRN"));
}

// F7 meets a printer with status 0 and shows the printer report. After the cancel, the menu must
// be back without the printing box and the file must be unchanged.
TEST(ScreenImage, F7WithoutAPrinterShowsNotSelectedAndCancelKeepsTheFile) {
    OnCalibrate run;
    run.sim.backend.printerStatusByte = 0;
    run.sim.writeFile("TPX16.PRN", std::string(2050, 'C'));
    Shot report, after;
    run.sim.key(2.0, KEY_F7);
    run.sim.at(2.5, [&] { report = Shot::of(run.sim); });
    run.sim.key(3.0, KEY_C);
    run.sim.at(3.5, [&] { after = Shot::of(run.sim); });
    runProgram(run.sim);
    EXPECT_EQ(report.at(12, 45, 12), "NOT SELECTED");
    EXPECT_EQ(after.at(6, 3, 14), "\x10 Calibrate  \x11");
    EXPECT_NE(after.at(9, 45, 11), "Printing Of");  // the printing box is gone
    EXPECT_EQ(run.sim.file("TPX16.PRN"), std::string(2050, 'C'));
}

// F6 depends on the screen it is pressed on: on the Time screen it creates no file, while in the
// help it saves the help text as shown.
TEST(ScreenImage, F6DoesNothingOnTheTimeScreenAndWorksInTheHelp) {
    Simulation sim;
    answeredPs2(sim);
    sim.key(2.5, KEY_F6);  // the Time screen
    sim.until(3.0);
    runProgram(sim);
    EXPECT_FALSE(sim.fileExists("TPX16.PRN"));

    OnCalibrate run;
    run.sim.key(1.5, KEY_F1);
    run.sim.key(2.0, KEY_F6);
    run.sim.until(3.0);
    runProgram(run.sim);
    const std::string file = run.sim.file("TPX16.PRN");
    ASSERT_EQ(file.size(), 2050u);
    EXPECT_EQ(file.substr(4 * 82 + 36, 27), "QUICK HELP REFERENCE SYSTEM");
}

TEST(ScreenImage, AShortWriteLeavesOnlyWholeImagesAndIsReportedAsDiskFull) {
    OnCalibrate run;
    Simulation& sim = run.sim;
    std::string message, function, afterShort;
    sim.key(1.5, KEY_F6);
    // Room for 1000 of the second image's 2050 bytes, so its write starts but cannot finish.
    sim.at(1.8, [&] { sim.backend.diskRoom = 1000; });
    sim.key(2.0, KEY_F6);
    sim.at(2.5, [&] {
        message = sim.text(14, 25, 9);
        function = sim.text(10, 25, 16);
        // Read with the error box open: the broken second image has already been cut off, leaving
        // 2050 bytes. The third F6 then brings the file to 4100, two whole images.
        afterShort = sim.file("TPX16.PRN");
        sim.backend.diskRoom = -1;
    });
    sim.key(3.0, KEY_ENTER);
    sim.key(3.5, KEY_F6);
    sim.until(4.0);
    runProgram(sim);
    EXPECT_EQ(message, "Disk Full");
    EXPECT_EQ(function, "40H - Write File");
    EXPECT_EQ(afterShort.size(), 2050u);
    EXPECT_EQ(sim.file("TPX16.PRN").size(), 4100u);
}

TEST(ScreenImage, NoRoomToCreateTheFileIsReported) {
    OnCalibrate run;
    // One byte less than an image, the largest free space that must still be refused.
    run.sim.backend.freeSpace = 2049;
    std::string message;
    run.sim.key(1.5, KEY_F6);
    run.sim.at(2.0, [&] { message = run.sim.text(14, 25, 46); });
    run.sim.key(2.5, KEY_ENTER);
    runProgram(run.sim);
    EXPECT_EQ(message, "Insufficient Space on Disk to Create TPX16.PRN");
    EXPECT_FALSE(run.sim.fileExists("TPX16.PRN"));
}

// Codes such as 0DH and 0CH are glyphs on the screen but commands to a printer: a carriage return
// or form feed would break the page. Arrows become >, <, U or D, other control codes become
// blanks, and codes from 20H up pass unchanged.
TEST(ScreenImage, ControlGlyphsPrintAsLookAlikesOrSpaces) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {0x10, '>'}, {0x1A, '>'}, {0x11, '<'}, {0x1B, '<'}, {0x18, 'U'}, {0x1E, 'U'}, {0x19, 'D'}, {0x1F, 'D'},
        {0x00, ' '}, {0x01, ' '}, {0x0D, ' '}, {0x0C, ' '}, {0x20, ' '}, {'A', 'A'}, {0xC9, 0xC9}, {0xFF, 0xFF}};
    // The int conversion makes a failure show the code as a number instead of an unprintable
    // character.
    for (auto [c, sent] : cases) EXPECT_EQ(printableChar(c), sent) << int(c);
}

// ---- Print Screen ----------------------------------------------------------------

TEST(PrintScreen, PrintsTheScreenWithoutABoxOrFormFeed) {
    OnCalibrate run;
    Shot s;
    run.sim.at(1.8, [&] { s = Shot::of(run.sim); });
    run.sim.at(1.9, [&] { run.sim.machine->postPrintScreen(Simulation::seconds(1.95)); });
    run.sim.until(3.0);
    runProgram(run.sim);
    // Print Screen closes with the same 5 bytes it opens with, where F7 would send a form feed.
    // The total is 2055 + 5 = 2060 bytes.
    std::string expected = printedImage(imageOf(s)) + "\r\n\n\n\n";
    const std::string& printed = run.sim.backend.printed;
    ASSERT_EQ(printed.size(), expected.size());
    for (int r = 0; r < 25; ++r) {
        if (r == 1) continue;  // the clock line
        EXPECT_EQ(printed.substr(5 + r * 82, 82), expected.substr(5 + r * 82, 82)) << r;
    }
    EXPECT_EQ(printed.substr(printed.size() - 5), "\r\n\n\n\n");
    // Status 0 means that no print screen is in progress any more; left at 1, it would make later
    // requests be dropped.
    EXPECT_EQ(run.sim.machine->printScreenStatus, 0);
}

TEST(PrintScreen, IsIgnoredWhileThePrinterReportIsOpenAndDroppedWhileOneIsInProgress) {
    testing::PrintingProgram d;
    // Interrupt 05H is the PC's Print Screen interrupt. Its handler only sets a request, and
    // servePrintScreen does the printing later.
    d.p.m.setVector(0x05, Handler::to<&requestPrintScreen>(&d.p));
    d.sim.backend.printerStatusByte = 0;
    // Starts as ON so that the check for OFF can pass only if the callback really ran.
    std::uint16_t during = ON;
    d.sim.at(0.9, [&] { d.sim.machine->postPrintScreen(Simulation::seconds(1.0)); });
    d.sim.at(1.2, [&] { during = d.p.shell.printScreenRequest; });
    d.sim.key(1.5, KEY_C);
    // The character meets a printer with status 0 and opens the report, which stays until C at 1.5
    // s. Print Screen arrives at 1.0 s, in between, and must leave no request waiting.
    EXPECT_FALSE(printChar(d.p, 'x'));
    EXPECT_EQ(during, OFF);

    // Status byte 1: a print screen in progress; the request is dropped.
    testing::PrintingProgram busy;
    busy.sim.machine->printScreenStatus = 1;
    busy.p.shell.printScreenRequest = ON;
    servePrintScreen(busy.p);
    EXPECT_EQ(busy.printed(), "");
    // The request is cleared although nothing was printed; otherwise it would be served as soon as
    // the other print ended.
    EXPECT_EQ(busy.p.shell.printScreenRequest, OFF);
    EXPECT_EQ(busy.p.shell.printerIdle, ON);
}

}  // namespace
}  // namespace tpx

namespace tpx {
namespace {

// The report covers part of the running clock, so the screen before it is compared with the screen
// 2.5 s after the cancel, which leaves time for the redraw.
TEST(PrintScreen, OnTheTimeScreenThePrinterReportComesAndTheClockIsRedrawnAfterIt) {
    Simulation sim;
    testing::answeredPs2(sim);
    sim.backend.printerStatusByte = 0;
    Shot before, report, after;
    sim.at(2.0, [&] { before = Shot::of(sim); });
    sim.at(2.1, [&] { sim.machine->postPrintScreen(Simulation::seconds(2.2)); });
    sim.at(3.0, [&] { report = Shot::of(sim); });
    sim.key(3.5, testing::KEY_C);
    sim.at(6.0, [&] { after = Shot::of(sim); });
    testing::runProgram(sim);
    EXPECT_EQ(report.at(12, 45, 12), "NOT SELECTED");
    // The bar-graph clock's boxes are drawn again where the report was.
    for (int row = 7; row <= 18; ++row) EXPECT_EQ(after.at(row, 22, 58), before.at(row, 22, 58)) << row;
    EXPECT_EQ(sim.backend.printed, "");
}

}  // namespace
}  // namespace tpx
