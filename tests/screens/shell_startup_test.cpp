// Start-up: the checks and their messages, switches, paths and the
// calibration file of a first start.
#include <filesystem>

#include "platform/dos/dos.h"
#include "program_fixture.h"

#include "text/cp437.h"

namespace tpx {
namespace {

using testing::runProgram;

// Each case spoils a single field of a default profile, so the console text shows which check
// fired. A failed check has to end the program before the calibration file is written, which is
// why the absence of TPX16.CAL is tested for every case.
TEST(ShellStartup, EveryCheckPrintsItsMessageAndEndsWithExitCode1) {
    struct Case {
        const char* what;
        // A plain function pointer: the lambdas below convert to it only because they capture
        // nothing.
        void (*setUp)(MachineProfile&);
        std::string message;
    } cases[] = {
        {"dos2", [](MachineProfile& m) { m.dosMajor = 2; }, "Temporix \x11\x10 16 requires DOS 3.0 or above."},
        {"no monitor", [](MachineProfile& m) { m.displayCode = 0; }, "Temporix \x11\x10 16 requires a monitor."},
        {"rows", [](MachineProfile& m) { m.columns = 79; },
         "Temporix \x11\x10 16 needs to be in 25 rows by 80 columns Mode."},
        {"8086", [](MachineProfile& m) { m.cpuClass = 0; },
         "Sorry! An 80286 or above is required to execute Temporix \x11\x10 16."},
        {"cga", [](MachineProfile& m) { m.displayCode = 2; }, "Temporix \x11\x10 16 cannot run with a CGA Adapter."},
        {"config", [](MachineProfile& m) { m.configAvailable = false; },
         "Temporix \x11\x10 16 cannot determine system configuration parameters."},
        {"rtc", [](MachineProfile& m) { m.rtcPresent = false; }, "Temporix \x11\x10 16 requires a Dallas Real Time Clock."},
        {"pic", [](MachineProfile& m) { m.secondPic = false; }, "Temporix \x11\x10 16 requires a 2nd interrupt chip (PIC)."},
        {"rtc invalid", [](MachineProfile& m) { m.rtcValid = false; },
         "Temporix \x11\x10 16 cannot run with a nonfunctional Real Time Clock."},
        {"irq2", [](MachineProfile& m) { m.mouseIrq = 2; },
         "Mouse is using IRQ 2. IRQ 2 reserved for Real Time Clock in Temporix \x11\x10 16."},
        {"windows", [](MachineProfile& m) { m.windows1600 = 0x03; },
         "Temporix \x11\x10 16 will not execute under Windows or the DOS Task Switcher."},
        {"switcher", [](MachineProfile& m) { m.switcher4680 = 0x00; },
         "Temporix \x11\x10 16 will not execute under Windows or the DOS Task Switcher."},
    };
    for (const Case& c : cases) {
        // A fresh profile for each pass, so that no case inherits the fault of the one before it.
        // The fault must be in place before the Simulation is built from the profile.
        MachineProfile profile;
        c.setUp(profile);
        Simulation sim(profile);
        auto r = runProgram(sim);
        // Dereferencing an empty optional is undefined, so a run without an exit code has to leave
        // the test here.
        ASSERT_TRUE(r.exitCode.has_value()) << c.what;
        EXPECT_EQ(*r.exitCode, 1) << c.what;
        // The whole console is compared, so a second message after the first would fail the case
        // too.
        EXPECT_EQ(sim.backend.console, "\r\n" + c.message + "\r\n") << c.what;
        EXPECT_FALSE(sim.fileExists("TPX16.CAL")) << c.what;
    }
}

// With two faults at once only the DOS message may appear, which pins the processor check behind
// the DOS check.
TEST(ShellStartup, ProcessorCheckComesOnlyAfterTheFirstThreeAndNamesTheEdition) {
    MachineProfile both;
    both.cpuClass = 0;
    both.dosMajor = 2;
    Simulation a(both);
    runProgram(a);
    EXPECT_EQ(a.backend.console, "\r\nTemporix \x11\x10 16 requires DOS 3.0 or above.\r\n");

    // Processor class 2 is refused by the 32 edition, and the message names that edition's own
    // minimum and title.
    MachineProfile p286;
    p286.cpuClass = 2;
    p286.programPath = "C:\\TPX32.EXE";
    Simulation b(p286);
    auto r = runProgram(b, TPX32_EDITION);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(b.backend.console, "\r\nSorry! An 80386 or 80486 is required to execute Temporix \x11\x10 32.\r\n");
}

// The calibration file takes its name from the edition's stem, so both editions run with a
// matching program path.
TEST(ShellStartup, FirstStartWritesTheDefaultFileAndAsksThePs2Question) {
    for (const Edition* ed : {&TPX16_EDITION, &TPX32_EDITION}) {
        MachineProfile profile;
        profile.programPath = std::string("C:\\") + ed->stem + ".EXE";
        Simulation sim(profile);
        bool asked = false;
        sim.at(1.0, [&] { asked = sim.text(9, 41, 19) == "Is this an IBM PS/2"; });
        sim.key(1.5, 0x316E);  // n
        // The N has closed the question by now, so this Esc reaches the main screen and ends the
        // program. Taken by the question itself, it would leave 0Fh at offset 60.
        sim.key(3.0, KEY_ESC);
        auto r = runProgram(sim, *ed);
        EXPECT_TRUE(asked);
        EXPECT_EQ(r.exitCode, 0);
        std::string expected(64, '\0');
        // No: the answer word becomes 0; a quit would have kept 0Fh.
        EXPECT_EQ(sim.file(std::string(ed->stem) + ".CAL"), expected) << ed->stem;
    }
}

// The file with its default content is already on disk when the question appears, and quitting
// leaves it as it is. The exit code is 0, unlike that of a failed start-up check.
TEST(ShellStartup, QuittingThePs2QuestionEndsTheProgramAndKeepsTheDefault) {
    Simulation sim;
    sim.key(1.5, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    std::string expected(64, '\0');
    // Low byte of the answer word at offsets 60 and 61. The high byte stays 0, so the stored word
    // is 000Fh.
    expected[60] = 0x0F;
    EXPECT_EQ(sim.file("TPX16.CAL"), expected);
}

// The 40 bytes end before the answer word at offset 60, so the question comes up as on a first
// start. Saving then extends the file to 40 + 24 = 64 bytes and keeps the 40 that were read.
TEST(ShellStartup, ShortFileFillsOnlyWhatItHoldsAndStillAsks) {
    Simulation sim;
    std::string forty(40, '\x11');
    sim.writeFile("TPX16.CAL", forty);
    bool asked = false;
    sim.at(1.0, [&] { asked = sim.text(9, 41, 19) == "Is this an IBM PS/2"; });
    sim.key(1.5, 0x1579);  // y
    sim.key(2.5, KEY_ENTER);  // the warning's Ok
    sim.key(3.5, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_TRUE(asked);
    EXPECT_EQ(r.exitCode, 0);
    std::string expected = forty + std::string(24, '\0');
    expected[60] = '\xFF';
    expected[61] = '\xFF';
    EXPECT_EQ(sim.file("TPX16.CAL"), expected);
}

// The switches as typed after the program's name; the tail DOS builds from
// them starts with a space, which the 10-character window counts.
TEST(ShellStartup, SwitchesInTheFirstTenCharacters) {
    // The window in numbers: " 1234567/B" is 1 + 7 + 2 = 10 characters and counts, while with
    // "12345678/B" the B is the 11th and is missed. The space between two words counts as well: "
    // 123456 /b" is 10 long, " 1234567 /b" is 11.
    struct Case {
        std::vector<std::string> words;
        bool mono;
    } cases[] = {
        {{"/b"}, true},          {{"/B", "/p"}, true},        {{"/P"}, false},      {{"/X"}, false},
        {{"1234567/B"}, true},   {{"12345678/B"}, false},      {{"123456", "/b"}, true},
        {{"1234567", "/b"}, false}, {{}, false},
    };
    for (const Case& c : cases) {
        MachineProfile profile;
        profile.commandTail = dosCommandTail(c.words);
        Simulation sim(profile);
        testing::answeredPs2(sim);
        std::uint8_t titleAttr = 0;
        // The first title cell of the main screen tells the two looks apart: F0h in mono, 4Eh in
        // colour.
        sim.at(1.5, [&] { titleAttr = sim.attrAt(1, 2); });
        sim.key(2.0, KEY_ESC);
        runProgram(sim);
        EXPECT_EQ(titleAttr, c.mono ? 0xF0 : 0x4E) << profile.commandTail;
    }
}

TEST(ShellStartup, DataFilesFollowTheProgramsOwnDirectory) {
    MachineProfile profile;
    profile.programPath = "C:\\TOOLS\\TPX16.EXE";
    Simulation sim(profile);
    // C:\TOOLS corresponds to TOOLS below the data directory, and it is created before the run so
    // that the calibration file has a place to go.
    std::filesystem::create_directory(sim.dataDir + "/TOOLS");
    sim.key(1.5, 0x316E);
    sim.key(3.0, KEY_ESC);
    runProgram(sim);
    EXPECT_TRUE(sim.fileExists("TOOLS/TPX16.CAL"));
    EXPECT_FALSE(sim.fileExists("TPX16.CAL"));
}

}  // namespace
}  // namespace tpx
