// The calibration file: its bytes, files of any length or content, and the
// summary of the Calibrate screen.
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>

#include "calibration/calibration_file.h"
#include "program_fixture.h"

namespace tpx {
namespace {

using testing::runProgram;
using namespace std::string_literals;


std::string le(std::uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

TEST(CalibrationFile, LowAtExactly32HzAndTheSummary) {
    Simulation sim;
    // Low 320,000 / 312,500,000 calibrated on 1 January 2000; Medium and High not.
    std::string cal = le(320000, 8) + le(312500000, 8) + le(2451545, 4) + std::string(40, '\0') + le(0, 4);
    sim.writeFile("TPX16.CAL", cal);
    std::string low, medium, high, fileLine;
    sim.key(1.5, KEY_DOWN);  // Calibrate
    sim.at(3.0, [&] {
        low = sim.text(9, 24, 54);
        medium = sim.text(10, 24, 30);
        high = sim.text(11, 24, 30);
        fileLine = sim.text(19, 24, 40);
    });
    sim.key(3.5, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(low.substr(0, 4), "LOW:");
    EXPECT_EQ(low.substr(8, 19), std::string(12, ' ') + "32.0000");
    EXPECT_EQ(low.substr(30, 11), ".0312500000");
    EXPECT_EQ(low.substr(43, 13).substr(0, 11), "01 JAN 2000");
    EXPECT_EQ(medium, "MEDIUM:      Not Calibrated   ");
    EXPECT_EQ(high, "HIGH:        Not Calibrated   ");
    EXPECT_EQ(fileLine, "maintained in a file called TPX16.CAL.  ");
    // The first eight bytes, as stored.
    EXPECT_EQ(sim.file("TPX16.CAL").substr(0, 16), std::string("\x00\xE2\x04\x00\x00\x00\x00\x00", 8) +
                                                        std::string("\x20\x5F\xA0\x12\x00\x00\x00\x00", 8));
}

// High keeps its seconds per pass in 10^-14 s; the summary shows them in
// 10^-10 s like the other rows. A slow loop of 1,000 passes a second makes
// the digits visible: 10^11 (0.001 s) is shown as .0010000000.
TEST(CalibrationFile, TheHighRowShowsSecondsPerPassLikeTheOthers) {
    Simulation sim;
    std::string cal = std::string(40, '\0') + le(10000000, 8) + le(100000000000ull, 8) + le(2459613, 4) + le(0, 4);
    sim.writeFile("TPX16.CAL", cal);
    std::string high;
    sim.key(1.5, KEY_DOWN);  // Calibrate
    sim.at(3.0, [&] { high = sim.text(11, 24, 54); });
    sim.key(3.5, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(high.substr(0, 5), "HIGH:");
    EXPECT_EQ(high.substr(8, 19), std::string(9, ' ') + "1,000.0000");
    EXPECT_EQ(high.substr(30, 11), ".0010000000");
    EXPECT_EQ(high.substr(43, 11), "02 FEB 2022");
}

TEST(CalibrationFile, AnyLengthOrContentLoadsAndASaveWritesOnlyTheFirst64Bytes) {
    std::mt19937 rng(7);
    for (std::size_t length : {std::size_t{0}, std::size_t{7}, std::size_t{100}, std::size_t{4096}}) {
        Simulation sim;
        std::string bytes(length, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        if (length > 61) bytes[60] = bytes[61] = 0;  // answered: no question at start
        sim.writeFile("TPX16.CAL", bytes);
        sim.key(1.5, length > 61 ? KEY_UP : 0x316E);  // an empty or short file asks the question: n
        sim.key(2.0, KEY_UP);
        sim.key(2.5, KEY_UP);
        sim.key(3.0, KEY_F9);
        sim.key(3.5, 0x316E);  // n
        sim.key(4.5, KEY_ESC);
        auto r = runProgram(sim);
        EXPECT_EQ(r.exitCode, 0) << length;
        const std::string after = sim.file("TPX16.CAL");
        ASSERT_EQ(after.size(), std::max<std::size_t>(length, 64)) << length;
        // What the file held is loaded and written back; the tail is kept.
        const std::size_t kept = std::min<std::size_t>(length, 60);
        EXPECT_EQ(after.substr(0, kept), bytes.substr(0, kept)) << length;
        EXPECT_EQ(after[60], 0);
        EXPECT_EQ(after[61], 0);
        if (length > 64) {
            EXPECT_EQ(after.substr(64), bytes.substr(64)) << length;
        }
    }
}

TEST(CalibrationFile, Tpx32WritesA32BitAnswerWord) {
    MachineProfile profile;
    profile.programPath = "C:\\TPX32.EXE";
    Simulation sim(profile);
    sim.key(1.5, 0x1579);     // y
    sim.key(2.0, KEY_ENTER);  // the warning
    sim.key(3.0, KEY_ESC);
    auto r = runProgram(sim, TPX32_EDITION);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(sim.file("TPX32.CAL"), std::string(60, '\0') + "\xFF\xFF\xFF\xFF");
}

TEST(CalibrationFile, AShortWriteOfASaveIsReportedAsDiskFull) {
    Simulation sim;
    testing::answeredPs2(sim);
    std::string functionLine, message;
    sim.key(1.5, KEY_UP);
    sim.key(2.0, KEY_UP);  // About
    sim.at(2.2, [&] { sim.backend.injectFault(FileOp::Write, ENOSPC, 1); });
    sim.key(2.5, KEY_F9);
    sim.key(3.0, 0x316E);  // n
    sim.at(3.5, [&] {
        functionLine = sim.text(10, 25, 16);
        message = sim.text(14, 25, 9);
    });
    sim.key(4.0, KEY_ENTER);
    sim.key(4.5, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(functionLine, "40H - Write File");
    EXPECT_EQ(message, "Disk Full");
}

TEST(CalibrationFile, AFileThatCannotBeCreatedIsReportedAndEndsTheStartWithExitCode1) {
    struct Case {
        std::int64_t freeSpace;
        int writeFault;
        const char* message;
    };
    // No room for the file: program error 250. The record cannot be written
    // (a full disk, a file-size limit): Disk Full, and no empty file stays.
    for (const Case& c : {Case{63, 0, "Insufficient Space on Disk to Create TPX16.CAL"}, Case{-1, EFBIG, "Disk Full"}}) {
        Simulation sim;
        sim.backend.freeSpace = c.freeSpace;
        if (c.writeFault) sim.backend.injectFault(FileOp::Write, c.writeFault, 1);
        std::string message;
        const int length = static_cast<int>(std::strlen(c.message));
        sim.at(1.0, [&] { message = sim.text(14, 25, length); });
        sim.key(1.5, KEY_ENTER);
        auto r = runProgram(sim);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_FALSE(sim.fileExists("TPX16.CAL")) << c.message;
    }
}

// A Low calibration of ten seconds from the main menu; Continue at the end.
double calibrateLow(Simulation& sim) {
    testing::startCalibration(sim, LOW);
    sim.key(13.0, 0x1F73);  // s: stop
    const double t = testing::enterStop(sim, 13.5, 13) + 1.0;
    sim.key(t, 0x2E63);  // c: Continue
    return t;
}

TEST(CalibrationFile, TwoProgramsOnOneDriveKeepEachOthersEntries) {
    // B starts first and reads the file; A then calibrates Low and saves; B
    // answers F9 and saves: A's Low figures stay, B's answer is added.
    Simulation b;
    testing::answeredPs2(b);
    MachineProfile shared;
    shared.dataDirectory = b.dataDir;
    std::optional<int> aExit;
    std::string aLow, bLowBefore, bLowAfter;
    b.key(1.5, KEY_DOWN);  // Calibrate: F9 acts away from Time
    b.at(2.0, [&] {
        bLowBefore = b.text(9, 24, 30);
        Simulation a(shared);
        const double t = calibrateLow(a);
        a.key(t + 1.0, KEY_ESC);
        aExit = runProgram(a).exitCode;
        aLow = a.file("TPX16.CAL").substr(0, 20);
    });
    b.key(2.5, KEY_F9);
    b.key(3.0, 0x1579);     // y
    b.key(3.5, KEY_ENTER);  // the warning
    b.key(4.0, KEY_UP);
    b.key(5.0, KEY_DOWN);   // the summary drawn again
    b.at(5.5, [&] { bLowAfter = b.text(9, 24, 30); });
    b.key(6.0, KEY_ESC);
    auto r = runProgram(b);
    EXPECT_EQ(aExit, 0);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_NE(aLow, std::string(20, '\0'));
    const std::string file = b.file("TPX16.CAL");
    ASSERT_EQ(file.size(), 64u);
    EXPECT_EQ(file.substr(0, 20), aLow);
    EXPECT_EQ(file.substr(20, 40), std::string(40, '\0'));
    EXPECT_EQ(file.substr(60), "\xFF\xFF\x00\x00"s);
    // B now holds the figures the file holds.
    EXPECT_EQ(bLowBefore, "LOW:         Not Calibrated   ");
    EXPECT_NE(bLowAfter.find("32.0000"), std::string::npos) << bLowAfter;
}

TEST(CalibrationFile, AnAnswerSetOnlyInMemoryReachesTheFileAtTheNextSave) {
    // Without the keyboard intercept the answer is 0 in memory, whatever the
    // file says; the next save writes it.
    MachineProfile profile;
    profile.keyboardIntercept = false;
    Simulation sim(profile);
    sim.writeFile("TPX16.CAL", std::string(60, '\0') + "\x0F\x00\x00\x00"s);
    const double t = calibrateLow(sim);
    sim.key(t + 1.0, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    const std::string file = sim.file("TPX16.CAL");
    EXPECT_NE(file.substr(0, 8), std::string(8, '\0'));
    EXPECT_EQ(file.substr(60), std::string(4, '\0'));
}

}  // namespace
}  // namespace tpx
