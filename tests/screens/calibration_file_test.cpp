// The calibration file: its bytes, files of any length or content, and the
// summary of the Calibrate screen.
#include <cerrno>
#include <random>

#include "calibration/calibration_file.h"
#include "program_fixture.h"

namespace tpx {
namespace {

using testing::runProgram;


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

TEST(CalibrationFile, NoRoomForTheFileIsProgramError250) {
    Simulation sim;
    sim.backend.freeSpace = 63;
    std::string message;
    sim.at(1.0, [&] { message = sim.text(14, 25, 46); });
    sim.key(1.5, KEY_ENTER);
    auto r = runProgram(sim);
    EXPECT_EQ(message, "Insufficient Space on Disk to Create TPX16.CAL");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(sim.fileExists("TPX16.CAL"));
}

}  // namespace
}  // namespace tpx
