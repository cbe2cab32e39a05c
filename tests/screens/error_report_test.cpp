// The extended error report and the critical error report, on the simulated PC.
#include <cerrno>
#include <filesystem>

#include "calibration/calibration_file.h"
#include "help/extended_error.h"
#include "program_fixture.h"

namespace tpx {
namespace {

using testing::answeredPs2;
using testing::runProgram;


// A program state with colour and a mouse, for calling the reports directly.
struct Direct : testing::DirectProgram {
    Direct() { std::snprintf(p.shell.reportFileName, sizeof p.shell.reportFileName, "TPX16.CAL"); }
    // Adding 7 to the row and 2 to the column turns box coordinates into screen coordinates: box
    // row 1, column 22 is screen cell (8, 24), whose attribute the first test reads.
    std::string row(int boxRow, int col, int len) const { return sim.text(7 + boxRow, 2 + col, len); }
};

TEST(ErrorReport, ProgramErrorForAnUncalibratedLowTimer) {
    Direct d;
    std::string lines[6], title;
    std::uint8_t titleAttr = 0;
    // The report waits for a key inside the call below, so the snapshot and the closing key have
    // to be scheduled first. At 1.0 the box is up, and Enter at 1.5 lets the call return.
    d.sim.at(1.0, [&] {
        for (int i = 0; i < 6; ++i) lines[i] = d.row(3 + i, 3, 60);
        title = d.row(1, 22, 31);
        titleAttr = d.sim.attrAt(8, 24);
    });
    d.sim.key(1.5, KEY_ENTER);
    EXPECT_FALSE(requireCalibration(d.p, LOW));
    // The lines were captured from box column 3, so offset 20 is box column 23, where the values
    // begin.
    EXPECT_EQ(lines[0].substr(20, 18), "3FH - Read File   ");
    EXPECT_EQ(lines[1].substr(20, 9), "TPX16.CAL");
    EXPECT_EQ(lines[2].substr(20, 12), "Block Device");
    EXPECT_EQ(lines[3].substr(20, 15), "Out of Resource");
    // A captured line is 60 characters wide, which leaves 40 after offset 20, so the expected
    // message breaks off in the middle of a word.
    EXPECT_EQ(lines[4].substr(20, 43 - 3), "No Calibration Data for Low Precision Ti");
    EXPECT_EQ(lines[5].substr(20, 25), "Correct Error, Then Retry");
    EXPECT_EQ(title, "Extended Error Reporting System");
    EXPECT_EQ(titleAttr, 0xE4);
}

TEST(ErrorReport, FunctionLinesNamesAndUnknownEntries) {
    struct Case {
        // The function number sits in the high byte: the loop shifts 0x3D00 down to 0x3D, shown as
        // 3DH, and drops the low byte.
        std::uint16_t function;
        std::uint16_t code;
        std::uint8_t cls, action, locus;
        // An empty name is expected to appear as N/A in the file line.
        const char* file;
        std::string functionLine, fileLine, locusLine, classLine, messageLine, actionLine;
    } cases[] = {
        {0x3D00, 2, 8, 3, 2, "TPX16.CAL", "3DH - Open File", "TPX16.CAL", "Block Device", "Not Found", "File Not Found",
         "Enter Correct Data"},
        {0x4000, 5, 3, 3, 2, "", "40H - Write File", "N/A", "Block Device", "Authorization", "Access Denied",
         "Enter Correct Data"},
        {0x5B00, 300, 26, 0x19, 6, "TPX16.LAP", "5BH - Create New File", "TPX16.LAP", "Unknown Locus Code",
         "Unknown Class Code", "Unknown Error Code", "Unknown Action Code"},
        {0x1600, 0, 0, 0, 0, "X", "16H - Keyboard Input", "X", "Unknown Locus Code", "Unknown Class Code",
         "Unknown Error Code", "Unknown Action Code"},
    };
    for (const Case& c : cases) {
        // A new simulation for each case lets the script times 1.0 and 1.5 be used again, with no
        // screen contents left from the case before.
        Direct d;
        std::snprintf(d.p.shell.reportFileName, sizeof d.p.shell.reportFileName, "%s", c.file);
        std::string lines[6];
        d.sim.at(1.0, [&] {
            for (int i = 0; i < 6; ++i) lines[i] = d.row(3 + i, 23, 40);
        });
        d.sim.key(1.5, KEY_ESC);
        reportProgramError(d.p, static_cast<std::uint16_t>(c.function >> 8), c.code, c.cls, c.action, c.locus);
        // On a blank line find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is
        // an empty string.
        auto trim = [](std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); };
        EXPECT_EQ(trim(lines[0]), c.functionLine);
        EXPECT_EQ(trim(lines[1]), c.fileLine);
        EXPECT_EQ(trim(lines[2]), c.locusLine);
        EXPECT_EQ(trim(lines[3]), c.classLine);
        EXPECT_EQ(trim(lines[4]), c.messageLine);
        EXPECT_EQ(trim(lines[5]), c.actionLine);
    }
}

TEST(ErrorReport, SubfunctionOf57IsShownAtItsColumns) {
    Direct d;
    std::string line;
    d.sim.at(1.0, [&] { line = d.row(3, 23, 40); });
    d.sim.key(1.5, KEY_ENTER);
    // The function now comes from the stored error state instead of an argument. Both bytes are
    // shown: 57H at box column 23 and 01H at column 28.
    d.p.errors.lastDosFunction = 0x5701;
    reportExtendedError(d.p);
    EXPECT_EQ(line.substr(0, 3), "57H");
    EXPECT_EQ(line.substr(5, 3), "01H");
    EXPECT_EQ(line.substr(9, 1), "-");
    EXPECT_EQ(line.substr(11, 22), "Set File Date and Time");
}

TEST(ErrorReport, ACalibrationFileTurnedIntoADirectoryIsReportedOnSave) {
    Simulation sim;
    answeredPs2(sim);
    std::string functionLine, message;
    sim.key(1.5, KEY_UP);
    sim.key(2.0, KEY_UP);  // About
    // The swap falls between start-up and the F9 that leads to the save. The file must go first,
    // because a directory cannot be created under a name that a file still holds. The save then
    // fails at the open, hence 3DH.
    sim.at(2.2, [&] {
        std::filesystem::remove(sim.dataDir + "/TPX16.CAL");
        std::filesystem::create_directory(sim.dataDir + "/TPX16.CAL");
    });
    sim.key(2.5, KEY_F9);
    sim.key(3.0, 0x316E);  // n
    sim.at(3.5, [&] {
        functionLine = sim.text(10, 25, 15);
        message = sim.text(14, 25, 13);
    });
    sim.key(4.0, KEY_ENTER);  // Ok
    std::string about;
    sim.at(4.5, [&] { about = sim.text(6, 44, 14); });
    sim.key(5.0, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(functionLine, "3DH - Open File");
    EXPECT_EQ(message, "Access Denied");
    EXPECT_EQ(about, "KESTRAVON (TM)");
    EXPECT_EQ(r.exitCode, 0);
}

struct CriticalCase {
    // A key word has the scan code in the high byte and the character in the low byte: 0x1372 ends
    // in 0x72, the letter r.
    std::uint16_t answer;  // key pressed in the report
    std::optional<int> exit;
    bool written;
};

TEST(CriticalError, RetryAfterTheFaultIsLiftedCancelQuietlyAbortEnds) {
    const CriticalCase cases[] = {
        {0x1372, {}, true},    // r: the write is repeated and succeeds
        {0x2E63, {}, false},   // c: back to the screen, nothing more
        {0x1E61, 2, false},    // a: the program ends through shutdown with 2
    };
    for (const CriticalCase& c : cases) {
        Simulation sim;
        answeredPs2(sim);
        std::string title, values[5];
        sim.key(1.5, KEY_UP);
        sim.key(2.0, KEY_UP);
        // Writes fail from here until the snapshot at 3.5 lifts the fault, while the report is
        // still waiting. The repeated write can then succeed, and after c or a an unchanged file
        // shows that no further write was made.
        sim.at(2.2, [&] { sim.backend.injectFault(FileOp::Write, EROFS, -1); });
        sim.key(2.5, KEY_F9);
        sim.key(3.0, 0x1579);  // y
        sim.at(3.5, [&] {
            title = sim.text(9, 24, 31);
            for (int i = 0; i < 5; ++i) values[i] = sim.text(11 + i, 33, 20);
            sim.backend.clearFault(FileOp::Write);
        });
        sim.key(4.0, KEY_ENTER);  // Enter does nothing in the report
        sim.key(4.5, c.answer);
        sim.key(5.0, KEY_ENTER);  // the PS/2 warning's Ok (if still there)
        sim.key(6.0, KEY_ESC);
        auto r = runProgram(sim);
        EXPECT_EQ(title, "Critical Error Reporting System");
        EXPECT_EQ(values[0].substr(0, 3), "Yes");
        EXPECT_EQ(values[1].substr(0, 5), "Write");
        EXPECT_EQ(values[2].substr(0, 4), "Data");
        EXPECT_EQ(values[3].substr(0, 3), "00H");
        EXPECT_EQ(values[4].substr(0, 20), "Disk Write Protected");
        // No value means a normal end with 0, reached through the Esc at 6.0; the abort has to
        // give 2.
        if (c.exit) EXPECT_EQ(r.exitCode, c.exit);
        else EXPECT_EQ(r.exitCode, 0);
        const std::string file = sim.file("TPX16.CAL");
        ASSERT_EQ(file.size(), 64u);
        // Without the cast, 0xFF would compare as -1 where char is signed.
        EXPECT_EQ(static_cast<std::uint8_t>(file[60]), c.written ? 0xFF : 0x00);
    }
}

}  // namespace
}  // namespace tpx
