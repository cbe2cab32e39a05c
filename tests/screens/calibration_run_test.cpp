// Calibration runs end to end on the simulated PC: the Calibrate screen, the
// synchronisation, the run, the stop instant, the figures and the file.
#include <cerrno>

#include "program_fixture.h"

namespace tpx {
namespace {

using testing::answeredPs2;
using testing::enterStop;
using testing::runProgram;
using testing::startCalibration;

std::string le(std::uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

TEST(CalibrationRun, LowOfExactlyADayStoresTheFiguresOfTheExample) {
    Simulation sim;
    answeredPs2(sim);
    sim.backend.limit = Simulation::seconds(90000);
    // The skip comes at 2.4 s; the run starts at the boundary of 00:00:03.
    double t = startCalibration(sim, 0);
    EXPECT_LT(t, 3.0);
    const double stop = 3.0 + 86400.0;
    sim.key(stop, 0x1F73);  // S stops the run
    std::string title;
    sim.at(stop - 1, [&] { title = sim.text(4, 24 + 13, 25); });
    t = enterStop(sim, stop + 0.5, 3);
    std::string figures, complete, notes, rightOfContinue;
    sim.at(t + 0.5, [&] {
        figures = sim.text(13, 26, 50);
        complete = sim.text(20, 26, 21);
        notes = sim.text(15, 26, 49);
        rightOfContinue = sim.text(20, 24 + 43, 8);
    });
    sim.key(t + 1.0, 0x2E63);  // c: Continue
    std::string summary;
    sim.at(t + 1.5, [&] { summary = sim.text(9, 24, 54); });
    sim.key(t + 2.0, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(title, "Low Precision Calibration");
    EXPECT_EQ(figures.substr(0, 19), std::string(12, ' ') + "32.0000");
    EXPECT_EQ(figures.substr(28, 11), ".0312500000");
    EXPECT_EQ(complete, "Calibration Complete.");
    // Nothing of the run's notes or of the Stop bar's shadow is left over.
    EXPECT_EQ(notes, "The displayed calibration figures represent a    ");
    EXPECT_EQ(rightOfContinue, std::string(8, ' '));
    EXPECT_EQ(summary.substr(43, 11), "02 JAN 2000");
    const std::string file = sim.file("TPX16.CAL");
    EXPECT_EQ(file.substr(0, 20), le(320000, 8) + le(312500000, 8) + le(2451546, 4));
    // The end of the run is an alarm, named by the run's title.
    ASSERT_EQ(sim.backend.alarms.size(), 1u);
    const Alarm& a = sim.backend.alarms[0].alarm;
    EXPECT_EQ(a.kind, AlarmKind::Calibration);
    EXPECT_EQ(testing::statusString(a.event), "Low Precision Calibration");
    EXPECT_GT(sim.backend.alarms[0].t, Simulation::seconds(t));
    EXPECT_LT(sim.backend.alarms[0].t, Simulation::seconds(t + 1.0));
}

TEST(CalibrationRun, EscapeAtTheStopEntryKeepsTheOldFigures) {
    Simulation sim;
    std::string old = le(320000, 8) + le(312500000, 8) + le(2451545, 4) + std::string(44, '\0');
    sim.writeFile("TPX16.CAL", old);
    startCalibration(sim, 0);
    sim.key(10.0, 0x1F73);
    sim.key(11.0, KEY_ESC);
    sim.key(12.0, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(sim.file("TPX16.CAL"), old);
}

TEST(CalibrationRun, AStopBeforeTheStartIsRefusedAndCanBeCorrected) {
    Simulation sim;
    answeredPs2(sim);
    sim.setClock(2024, 5, 1, 10, 0, 0);
    startCalibration(sim, 1);  // Medium; the run starts at 10:00:03
    sim.key(20.0, 0x1F73);
    // The dialog offers 00:00:00 of today: before the start.
    sim.key(20.5, KEY_ENTER);
    std::string refusal;
    sim.at(21.0, [&] { refusal = sim.text(9, 40, 22); });
    sim.key(21.5, KEY_ENTER);  // Ok
    // Correct the hour to 10 and the minute to 0, seconds to 20: 17 s.
    double t = 22.0;
    for (int i = 0; i < 3; ++i) sim.key(t += 0.1, KEY_RIGHT);
    for (int i = 0; i < 10; ++i) sim.key(t += 0.1, KEY_UP);
    sim.key(t += 0.1, KEY_RIGHT);
    sim.key(t += 0.1, KEY_RIGHT);
    for (int i = 0; i < 20; ++i) sim.key(t += 0.1, KEY_UP);
    sim.key(t += 0.2, KEY_ENTER);
    sim.key(t + 1.0, KEY_ENTER);  // Continue
    sim.key(t + 2.0, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(refusal, "Stop Must Follow Start");
    const std::string file = sim.file("TPX16.CAL");
    // 17 s at 4,096 Hz: 40,960,000 and 2,441,406.
    EXPECT_EQ(file.substr(20, 16), le(40960000, 8) + le(2441406, 8));
}

TEST(CalibrationRun, HighCountsFromItsStartValue) {
    for (std::uint8_t cpu : {std::uint8_t{3}, std::uint8_t{4}}) {
        MachineProfile profile;
        profile.cpuClass = cpu;
        Simulation sim(profile);
        answeredPs2(sim);
        sim.backend.passDuration = 1'000'000;  // 1,000 passes a second
        startCalibration(sim, 2);  // the run starts at 00:00:03
        sim.key(13.0, 0x1F73);     // 10 s: 10,000 passes plus the start value
        double t = enterStop(sim, 13.5, 13);
        std::string figures;
        sim.at(t + 0.5, [&] { figures = sim.text(13, 26, 50); });
        sim.key(t + 1.0, KEY_ENTER);
        sim.key(t + 2.0, KEY_ESC);
        runProgram(sim);
        // The loop starts once the screen is drawn, a pass after the boundary.
        const std::uint64_t passes = 10000 + (cpu == 3 ? 600 : 1000);
        const std::string file = sim.file("TPX16.CAL");
        std::uint64_t tps = 0;
        for (int i = 7; i >= 0; --i) tps = (tps << 8) | static_cast<std::uint8_t>(file[40 + i]);
        EXPECT_LE(tps, passes * 1000) << int(cpu);
        EXPECT_GE(tps, (passes - 1) * 1000) << int(cpu);
    }
}

// The level's label between its markers, and its attributes, on the menu bar.
struct LevelLabel {
    std::string text;
    std::uint8_t firstAttr = 0, lastAttr = 0;
    static LevelLabel of(const Simulation& sim, int column) {
        return {sim.text(1, 22 + column, 12), sim.attrAt(1, 22 + column), sim.attrAt(1, 22 + column + 11)};
    }
};

TEST(CalibrationRun, TheMarkersStayWhileTheLevelRunsAndGoWhenItReturns) {
    Simulation sim;
    answeredPs2(sim);
    const int MEDIUM_COLUMN = 23;
    const std::string marked = "\x10  Medium  \x11", plain = "   Medium   ";
    LevelLabel syncing, running, stopEntry, complete, after;
    auto label = [&](LevelLabel& l, double at) { sim.at(at, [&] { l = LevelLabel::of(sim, MEDIUM_COLUMN); }); };
    sim.key(1.5, KEY_DOWN);
    sim.key(1.8, KEY_RIGHT);
    sim.key(2.1, KEY_ENTER);
    label(syncing, 2.4);
    sim.key(2.6, 0x1F73);  // s: skip; the run starts at 00:00:03
    label(running, 6.0);
    sim.key(13.0, 0x1F73);  // S: 10 s
    label(stopEntry, 13.3);
    const double t = enterStop(sim, 13.5, 13);
    label(complete, t + 0.5);
    sim.key(t + 1.0, KEY_ENTER);  // Continue
    label(after, t + 1.5);
    sim.key(t + 2.0, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    for (const LevelLabel* l : {&syncing, &running, &stopEntry, &complete}) {
        EXPECT_EQ(l->text, marked);
        EXPECT_EQ(l->firstAttr, 0xF4);
        EXPECT_EQ(l->lastAttr, 0xF4);
    }
    EXPECT_EQ(after.text, plain);
    EXPECT_EQ(after.firstAttr, 0x71);
    EXPECT_EQ(sim.file("TPX16.CAL").substr(20, 16), le(40960000, 8) + le(2441406, 8));
}

TEST(CalibrationRun, EscapeAtTheSynchronisationTakesTheMarkersAway) {
    Simulation sim;
    answeredPs2(sim);
    LevelLabel syncing, after;
    sim.key(1.5, KEY_DOWN);
    sim.key(2.0, KEY_ENTER);
    sim.at(2.4, [&] { syncing = LevelLabel::of(sim, 5); });
    sim.key(2.6, KEY_ESC);
    sim.at(3.0, [&] { after = LevelLabel::of(sim, 5); });
    sim.key(3.5, KEY_ESC);
    auto r = runProgram(sim);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(syncing.text, "\x10   Low    \x11");
    EXPECT_EQ(after.text, "    Low     ");
    EXPECT_EQ(after.firstAttr, 0x71);
}

// "TPX16.CAL Updated." only once the file holds the figures: after a failed
// save the line stays empty (the report has already said what went wrong).
TEST(CalibrationRun, UpdatedIsShownOnlyAfterTheFileWasWritten) {
    struct Case {
        const char* name;
        FileOp op;
        int err;                       // 0: no fault
        std::uint16_t answer;          // the key that closes the report
        std::string reportTitle;
    } cases[] = {
        {"written", FileOp::Open, 0, 0, ""},
        {"read-only file", FileOp::Open, EACCES, KEY_ENTER, "Extended Error Reporting System"},
        {"write protected, Cancel", FileOp::Write, EROFS, 0x2E63, "Critical Error Reporting System"},
    };
    for (const Case& c : cases) {
        Simulation sim;
        std::string old = std::string(60, '\0') + std::string(4, '\0');
        sim.writeFile("TPX16.CAL", old);
        double t = startCalibration(sim, 0);  // Low; the run starts at 00:00:03
        sim.key(13.0, 0x1F73);
        if (c.err) sim.at(13.2, [&] { sim.backend.injectFault(c.op, c.err, 1); });
        t = enterStop(sim, 13.5, 13);
        std::string report, complete, updated;
        sim.at(t + 0.5, [&] { report = sim.text(8, 24, 31) + sim.text(9, 24, 31); });
        if (c.answer) sim.key(t + 1.0, c.answer);
        sim.at(t + 1.5, [&] {
            complete = sim.text(20, 26, 21);
            updated = sim.text(21, 26, 21);
        });
        sim.key(t + 2.0, KEY_ENTER);  // Continue
        sim.key(t + 2.5, KEY_ESC);
        auto r = runProgram(sim);
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(complete, "Calibration Complete.") << c.name;
        if (c.err) {
            EXPECT_NE(report.find(c.reportTitle), std::string::npos) << c.name << ": " << report;
            EXPECT_EQ(updated, std::string(21, ' ')) << c.name;
            EXPECT_EQ(sim.file("TPX16.CAL"), old) << c.name;
        } else {
            EXPECT_EQ(updated, "TPX16.CAL Updated.   ") << c.name;
            EXPECT_EQ(sim.file("TPX16.CAL").substr(0, 8), le(320000, 8)) << c.name;
        }
    }
}

}  // namespace
}  // namespace tpx
