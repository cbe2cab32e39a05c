// The lap and split records, their files and printed reports, on the
// simulated PC. The fixtures and the reports expected from them are made by
// tests/fixtures/make_record_fixtures.py from the record and report tables.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <vector>

#include "print/screen_image.h"
#include "printing_fixture.h"
#include "timers/lap_timer.h"
#include "timers/record_files.h"
#include "timers/records.h"

namespace tpx {
namespace {

using testing::countOf;
using testing::fixture;
using testing::KEY_C;
using testing::Shot;

using Direct = testing::PrintingProgram;

// Record times count in units of 0.1 ns, 10^10 to the second. A Low tick of 1/32 s is then the
// whole number 312,500,000.
constexpr std::uint64_t SECOND = 10'000'000'000ull;

// The length is passed because records hold NUL bytes, at which a plain C string conversion would
// stop.
std::string bytesOf(const std::uint8_t* b, std::size_t n) { return std::string(reinterpret_cast<const char*>(b), n); }

// Pins the file layout from both sides: a record built with the setters has to equal the stored
// one byte for byte, and single fields are then read at literal offsets. A moved field fails here
// before it can make existing lap files unreadable.
TEST(RecordLayouts, TheLapRecordHasItsFieldsAtTheirOffsets) {
    const std::string golden = fixture("lap_low_91.lap");
    ASSERT_EQ(golden.size(), 8327u);
    // The same record built through the accessors.
    LapRecord r = LapRecord::empty();
    // A lap is stored as the elapsed time at its end, not as its own length. Lap k lasts 61 s plus
    // k times 0.28125 s, which is nine Low ticks, so lap 1 is stored as 61.28125 s and lap 2 as
    // 122.84375 s.
    std::uint64_t total = 0;
    for (int k = 1; k <= 91; ++k) {
        total += 610'000'000'000ull + static_cast<std::uint64_t>(k) * 2'812'500'000ull;
        r.setLap(k, total);
    }
    r.setElapsedAtLastLap(total);
    // One past the last lap set; the reports take every lap below this number.
    r.setNextLap(92);
    r.setDecimals(2);
    r.setName("Track Day Laps", 14);
    r.putText(LapRecord::START_DATE, "24 DEC 2026", 11);
    r.putText(LapRecord::START_TIME, "09:15:00.00", 11);
    EXPECT_EQ(bytesOf(r.bytes, LapRecord::SIZE), golden);
    EXPECT_EQ(r.get(8, 4), 92u);
    // Lap k lies at byte 12 + 8k, so lap 91 is at 740.
    EXPECT_EQ(r.get(12 + 8 * 91, 8), total);
    EXPECT_EQ(r.get(8214, 2), 14u);
    // This NUL ends the 40 blanks that start at 8254.
    EXPECT_EQ(r.bytes[8294], 0);
    EXPECT_EQ(r.bytes[8306], 0);
    EXPECT_EQ(bytesOf(r.bytes + 8254, 40), std::string(40, ' '));
}

TEST(RecordLayouts, TheSplitRecordHasItsFieldsAtTheirOffsets) {
    const std::string golden = fixture("split_two_runs.swh");
    ASSERT_EQ(golden.size(), 2 * 8937u);
    SplitRecord r;
    // The file is records end to end without a header, so the second one begins at byte 8937.
    std::memcpy(r.bytes, golden.data() + 8937, SplitRecord::SIZE);
    // The second run: five segments from 07:00:00 on 24 December 2026.
    EXPECT_EQ(r.nextEntry(), 6u);
    EXPECT_EQ(bytesOf(r.bytes + 4, 22), "24 DEC 202607:00:00.00");
    // The field is 15 wide and padded with blanks, so the next one starts at 48 + 15 = 63.
    EXPECT_EQ(bytesOf(r.bytes + 48, 15), "00:43:30.85    ");
    EXPECT_EQ(r.get(63, 4), 7u);
    EXPECT_EQ(r.get(75, 4), 2461399u);
    // 600.5 s in record units: ten minutes and half a second.
    EXPECT_EQ(r.moment(1), 600 * SECOND + SECOND / 2);
    EXPECT_EQ(r.segmentCount(1), 3);
    EXPECT_EQ(r.bytes[8295], 3);
    EXPECT_EQ(r.totalCount(), 3u);
    // A text field is a two-byte length, least significant byte first, then the text padded with
    // blanks to its width, then a NUL: 2 + 11 + 1 = 14 bytes here. Passing 14 keeps the string
    // from ending at the zero in its second byte.
    EXPECT_EQ(bytesOf(r.bytes + 8811, 14), std::string("\x07\x00Network    \x00", 14));
    // The literal is in two parts because a hex escape takes in every hex digit after it, and the
    // A of Advertising is one. With 25 characters of text the field has 28 bytes and ends at 8937,
    // the end of the record.
    EXPECT_EQ(bytesOf(r.bytes + 8909, 28), std::string("\x0B\x00" "Advertising              \x00", 28));
    // setField writes the same layout.
    SplitRecord built;
    // Only the text is given; setField has to write the length, the padding and the closing NUL
    // itself for the bytes to match the fixture.
    built.setField(SplitRecord::SOURCE, SplitRecord::SHORT_FIELD, "Network");
    built.setField(SplitRecord::EVENT2_NAME, SplitRecord::NAME_FIELD, "Advertising");
    EXPECT_EQ(bytesOf(built.bytes + 8811, 14), bytesOf(r.bytes + 8811, 14));
    EXPECT_EQ(bytesOf(built.bytes + 8909, 28), bytesOf(r.bytes + 8909, 28));
}

// ---- appending ---------------------------------------------------------------

TEST(RecordFiles, FileAppendsWholeRecords) {
    Direct d;
    // The temporary string lives until the end of the whole statement, so its data pointer holds
    // through the copy.
    std::memcpy(d.p.records.lapRecord.bytes, fixture("lap_low_91.lap").data(), LapRecord::SIZE);
    appendLapRecord(d.p);
    appendLapRecord(d.p);
    const std::string lap = fixture("lap_low_91.lap");
    EXPECT_EQ(d.sim.file("TPX16.LAP"), lap + lap);
    // SIZE bytes take only the first of the fixture's two records.
    std::memcpy(d.p.records.splitRecord.bytes, fixture("split_two_runs.swh").data(), SplitRecord::SIZE);
    appendSplitRecord(d.p);
    EXPECT_EQ(d.sim.file("TPX16.SWH"), fixture("split_two_runs.swh").substr(0, 8937));
    EXPECT_EQ(std::string(d.p.shell.reportFileName), "TPX16.CAL");
    EXPECT_EQ(d.p.shell.screenImageAllowed, ON);
    // The guard off: nothing.
    d.p.shell.screenImageAllowed = OFF;
    // With the flag off the call has to leave the file at one record of 8937 bytes.
    appendSplitRecord(d.p);
    EXPECT_EQ(d.sim.file("TPX16.SWH").size(), 8937u);
}

// The free space is one byte less than a record, 8326 for 8327 and 8936 for 8937, which is the
// largest amount that must still be refused. The check comes before the file is created, so a
// refusal leaves no empty file behind.
TEST(RecordFiles, NoRoomToCreateAFileNamesTheFile) {
    struct Case {
        void (*append)(Program&);
        const char* file;
        std::int64_t free;
    } cases[] = {{&appendLapRecord, "TPX16.LAP", 8326}, {&appendSplitRecord, "TPX16.SWH", 8936}};
    for (const Case& c : cases) {
        Direct d;
        d.sim.backend.freeSpace = c.free;
        std::string message, function, name;
        d.sim.at(1.0, [&] {
            message = d.sim.text(14, 25, 46);
            function = d.sim.text(10, 25, 25);
            name = d.sim.text(11, 25, 9);
        });
        d.sim.key(1.5, KEY_ENTER);
        c.append(d.p);
        EXPECT_EQ(message, std::string("Insufficient Space on Disk to Create ") + c.file);
        EXPECT_EQ(function, "36H - Get Free Disk Space");
        EXPECT_EQ(name, c.file);
        EXPECT_FALSE(d.sim.fileExists(c.file));
    }
}

// Records have no marker between them, so a reader finds them by their fixed size alone. If 5000
// bytes of a torn record stayed, the next one would start at 13,327 instead of 8327 and be read
// out of step.
TEST(RecordFiles, AShortWriteIsCutBackSoThatLaterRecordsStayInStep) {
    Direct d;
    const std::string lap = fixture("lap_low_91.lap");
    std::memcpy(d.p.records.lapRecord.bytes, lap.data(), LapRecord::SIZE);
    appendLapRecord(d.p);
    d.sim.backend.diskRoom = 5000;  // the disk fills in the middle of the next record
    std::string message, afterShort;
    d.sim.at(1.0, [&] {
        message = d.sim.text(14, 25, 9);
        // Read while the message is still on the screen: the cut back to one record has already
        // happened by then, not only after Enter.
        afterShort = d.sim.file("TPX16.LAP");
        // Lifts the limit so that the last append below can succeed.
        d.sim.backend.diskRoom = -1;
    });
    d.sim.key(1.5, KEY_ENTER);
    appendLapRecord(d.p);
    EXPECT_EQ(message, "Disk Full");
    EXPECT_EQ(afterShort, lap);
    appendLapRecord(d.p);
    EXPECT_EQ(d.sim.file("TPX16.LAP"), lap + lap);
}

// Beyond 2 GiB, on the real file system (sparse files) under a file-size
// limit a little above or below the file: the rollback after a short write
// gives back the exact earlier length, a write that would take the file past
// 4 GiB - 1 is a short write too, and a file DOS cannot address (over 4 GiB)
// is refused at the move to its end, untouched.
TEST(RecordFiles, FilesBeyondTwoGigabytesKeepTheirExactLengthAfterTheDiskFullReport) {
    constexpr std::uint64_t GIB = 1ull << 30;
    struct Case {
        std::uint64_t size;
        std::int64_t limitAbove;  // the file-size limit minus the size; none when 0
        const char *function, *message;
    } cases[] = {
        {4'295'050'566ull, -4096, "42H - Move File Pointer", "Disk Full"},  // 4 GiB + 83,270
        {3 * GIB + 1234, 5000, "40H - Write File", "Disk Full"},            // a torn record without the rollback
        {4 * GIB - 100, 0, "40H - Write File", "Disk Full"},                // 99 bytes of room before 4 GiB - 1
    };
    for (const Case& c : cases) {
        Direct d;
        const std::string path = d.sim.dataDir + "/TPX16.LAP";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // The result is kept so that the descriptor is closed before the skip leaves the test.
        const bool sparse = ::ftruncate(fd, static_cast<off_t>(c.size)) == 0;
        ::close(fd);
        if (!sparse) GTEST_SKIP() << "the file system takes no sparse file of " << c.size << " bytes";
        std::memcpy(d.p.records.lapRecord.bytes, fixture("lap_low_91.lap").data(), LapRecord::SIZE);
        std::string function, message;
        d.sim.at(1.0, [&] {
            function = d.sim.text(10, 25, static_cast<int>(std::strlen(c.function)));
            message = d.sim.text(14, 25, 9);
        });
        d.sim.key(1.5, KEY_ENTER);
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        // A write beyond the file-size limit raises SIGXFSZ, whose default action ends the
        // process. Ignored, the signal lets the write fail with an error that the program can
        // report.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        if (c.limitAbove != 0) {
            // Only the soft limit is lowered; the hard limit stays, so the old value can be set
            // again afterwards.
            rlimit small = before;
            // Added as signed numbers because limitAbove can be negative: the first case gives
            // 4,295,050,566 - 4096 = 4,295,046,470.
            small.rlim_cur = static_cast<rlim_t>(static_cast<std::int64_t>(c.size) + c.limitAbove);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        // The limit and the signal setting belong to the whole process, so both are put back right
        // after this call and before the checks.
        appendLapRecord(d.p);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), c.size) << c.function;
        EXPECT_EQ(function, c.function) << c.size;
        EXPECT_EQ(message, c.message) << c.size;
        EXPECT_EQ(d.p.shell.screenImageAllowed, ON);
        ::unlink(path.c_str());
    }
}

TEST(RecordFiles, AFailedSeekOrWriteIsReportedAndTheFileIsClosed) {
    struct Case {
        FileOp op;
        const char* function;
    } cases[] = {{FileOp::Seek, "42H - Move File Pointer"}, {FileOp::Write, "40H - Write File"}};
    for (const Case& c : cases) {
        Direct d;
        const std::string lap = fixture("lap_low_91.lap");
        std::memcpy(d.p.records.lapRecord.bytes, lap.data(), LapRecord::SIZE);
        appendLapRecord(d.p);
        // Set only after the first append, so that the fault meets the second one. It is used up
        // there, which is why the third append succeeds.
        d.sim.backend.injectFault(c.op, EINVAL, 1);
        std::string function;
        d.sim.at(1.0, [&] { function = d.sim.text(10, 25, static_cast<int>(std::strlen(c.function))); });
        d.sim.key(1.5, KEY_ENTER);
        appendLapRecord(d.p);
        EXPECT_EQ(function, c.function);
        EXPECT_EQ(d.sim.file("TPX16.LAP"), lap) << c.function;
        // Closed: the next File opens it again (it denies all sharing while open).
        appendLapRecord(d.p);
        EXPECT_EQ(d.sim.file("TPX16.LAP"), lap + lap) << c.function;
    }
}

// ---- printing the files ------------------------------------------------------

TEST(RecordFiles, TheLapFilePrintsItsGoldenReportAndIsDeleted) {
    Direct d;
    d.sim.writeFile("TPX16.LAP", fixture("lap_low_91.lap"));
    Shot box;
    // No key holds this print up, so the shot is taken almost at once, while the printing box is
    // still open.
    d.sim.at(0.0001, [&] { box = Shot::of(d.sim); });
    printLapFile(d.p);
    const std::string expected = fixture("lap_low_91.report");
    // fixture returns an empty string for a file it cannot open; this stops the test there instead
    // of comparing with nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(d.printed(), expected);
    // 91 laps: two pages, lap 91 alone on the second.
    EXPECT_EQ(countOf(d.printed(), "Page  2 of  2"), 1);
    // One form feed ends each page, the last one included.
    EXPECT_EQ(countOf(d.printed(), "\f"), 2);
    EXPECT_FALSE(d.sim.fileExists("TPX16.LAP"));
    EXPECT_EQ(box.at(11, 46, 9), "TPX16.LAP");
    // The box showed TPX16.LAP from this same field during the print; the earlier name has to be
    // back afterwards.
    EXPECT_EQ(std::string(d.p.shell.reportFileName), "TPX16.CAL");
    EXPECT_EQ(d.p.shell.printerIdle, ON);
    EXPECT_EQ(d.p.shell.screenImageAllowed, ON);
    EXPECT_EQ(bytesOf(d.p.records.lapRecord.bytes, LapRecord::SIZE), fixture("lap_low_91.lap"));
}

TEST(RecordFiles, TheSplitFilePrintsBothRecordsOnlyFromTheGameAndSplitItem) {
    Direct d;
    d.sim.writeFile("TPX16.SWH", fixture("split_two_runs.swh"));
    // The fixture selects item 1, from which the call neither prints nor deletes.
    printSplitFile(d.p);  // item 1: nothing
    EXPECT_EQ(d.printed(), "");
    EXPECT_TRUE(d.sim.fileExists("TPX16.SWH"));
    d.p.shell.selectedItem = 5;
    // Starts at 4 so that the 2 found after the print can only have been set by it.
    d.p.layouts.displayDecimals = 4;
    printSplitFile(d.p);
    EXPECT_EQ(d.printed(), fixture("split_two_runs.report"));
    EXPECT_EQ(d.p.layouts.displayDecimals, 2);
    EXPECT_FALSE(d.sim.fileExists("TPX16.SWH"));
    // The record in memory is the last one read.
    EXPECT_EQ(bytesOf(d.p.records.splitRecord.bytes, SplitRecord::SIZE), fixture("split_two_runs.swh").substr(8937));
    // The second run's zero hours: "00", nothing left of the first run's "12".
    EXPECT_NE(d.printed().find("  Total Time:     00:40:00.50             Total Time:     00:03:30.35\r\n"),
              std::string::npos);
}

TEST(RecordFiles, ARecordOfNoLapsPrintsNothingButTheFileIsDeleted) {
    Direct d;
    LapRecord none = LapRecord::empty();
    // Laps are those numbered below the next lap, so 1 means that there are none.
    none.setNextLap(1);
    d.sim.writeFile("TPX16.LAP", bytesOf(none.bytes, LapRecord::SIZE));
    printLapFile(d.p);
    EXPECT_EQ(d.printed(), "");
    EXPECT_FALSE(d.sim.fileExists("TPX16.LAP"));
}

// A page holds 90 laps in two columns of 45, which puts lap 46 beside lap 1. Eleven pages take 990
// laps, and the remaining 34 make the twelfth.
TEST(RecordFiles, AThousandAndTwentyFourLapsTakeTwelvePages) {
    Direct d;
    LapRecord& r = d.p.records.lapRecord;
    // Each lap ends 4 s after the one before. The extra 1234 units are about 0.12 microseconds,
    // far below the four decimals printed, so lap 1 still shows 4.0000.
    for (int k = 1; k <= 1024; ++k) r.setLap(k, static_cast<std::uint64_t>(k) * 4 * SECOND + 1234);
    r.setElapsedAtLastLap(r.lap(1024));
    r.setNextLap(1025);
    r.setDecimals(4);
    EXPECT_TRUE(printLapReport(d.p));
    const std::string& out = d.printed();
    EXPECT_EQ(countOf(out, " of 12\r\n"), 12);
    EXPECT_EQ(countOf(out, "\f"), 12);
    EXPECT_EQ(countOf(out, "Page 12 of 12"), 1);
    // Medium: 18-character lap times ending at column 33; the last lap.
    const std::string time = "     00:00:04.0000";
    // Lap 1024 is the 34th on the last page and so stands in the left column; the 40 blanks are
    // the empty right column.
    EXPECT_NE(out.find("\r\n        1,024   " + time + std::string(40, ' ') + "\r\n\f"), std::string::npos);
    EXPECT_NE(out.find("\n            1   " + time + std::string(14, ' ') + "   46   " + time + "\r\n"),
              std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 1), "\f");
}

TEST(RecordFiles, TheLapReportPrintsEveryLapBelowTheNextLapNumber) {
    // An L in the start's own tick is a lap at elapsed 0; an entry past the
    // last lap (left in a file by another program) is none.
    Direct d;
    LapRecord& r = d.p.records.lapRecord;
    r.setLap(1, 0);
    // These entries are 0.5 s and 0.78125 s after the start, so lap 2 takes 0.50 s and lap 3 takes
    // 0.28125 s, printed as 0.28.
    r.setLap(2, 5'000'000'000);
    r.setLap(3, 7'812'500'000);
    // Filled in but not below the next lap number 4, so it must not appear in the report.
    r.setLap(4, 9 * SECOND);
    r.setElapsedAtLastLap(r.lap(3));
    r.setNextLap(4);
    r.setDecimals(2);
    EXPECT_TRUE(printLapReport(d.p));
    const std::string& out = d.printed();
    // Ten blanks and the 11 characters of a Low time fill 21 columns, the same as three blanks and
    // the 18-character Medium time.
    const std::string before = std::string(8, ' '), between = std::string(5, ' ') + std::string(5, ' ');
    EXPECT_NE(out.find("\n" + before + "    1" + between + "00:00:00.00" + std::string(40, ' ') + "\r\n"),
              std::string::npos);
    EXPECT_NE(out.find("\r\n" + before + "    2" + between + "00:00:00.50"), std::string::npos);
    EXPECT_NE(out.find("\r\n" + before + "    3" + between + "00:00:00.28"), std::string::npos);
    EXPECT_EQ(out.find("\r\n" + before + "    4"), std::string::npos);
    // The average is the elapsed time at the last lap divided by the laps: 0.78125 s / 3 = 0.2604
    // s.
    EXPECT_NE(out.find("Avg. Lap Time:      00:00:00.26"), std::string::npos);
    // The report ends after the last lap's line.
    EXPECT_EQ(out.substr(out.size() - 3), "\r\n\f");
    EXPECT_EQ(countOf(out, "\f"), 1);
}

TEST(RecordFiles, AMissingFileIsReportedAndTheRecordInMemoryStays) {
    Direct d;
    // Makes the record in memory differ from an empty one, so that a print which cleared it would
    // be noticed.
    d.p.records.lapRecord.setNextLap(7);
    const std::string before = bytesOf(d.p.records.lapRecord.bytes, LapRecord::SIZE);
    std::string function, message, name;
    d.sim.at(1.0, [&] {
        function = d.sim.text(10, 25, 15);
        name = d.sim.text(11, 25, 9);
        message = d.sim.text(14, 25, 14);
    });
    d.sim.key(1.5, KEY_ENTER);
    printLapFile(d.p);
    EXPECT_EQ(function, "3DH - Open File");
    EXPECT_EQ(name, "TPX16.LAP");
    EXPECT_EQ(message, "File Not Found");
    EXPECT_EQ(bytesOf(d.p.records.lapRecord.bytes, LapRecord::SIZE), before);
    EXPECT_EQ(d.printed(), "");
}

TEST(RecordFiles, ATrailingPieceShorterThanARecordIsIgnoredAndTheFileDeleted) {
    Direct d;
    d.sim.writeFile("TPX16.LAP", fixture("lap_low_91.lap") + std::string(100, '\x55'));
    printLapFile(d.p);
    EXPECT_EQ(d.printed(), fixture("lap_low_91.report"));
    EXPECT_FALSE(d.sim.fileExists("TPX16.LAP"));
    // The 100 stray bytes must not reach the record in memory, which stays the last whole one
    // read.
    EXPECT_EQ(bytesOf(d.p.records.lapRecord.bytes, LapRecord::SIZE), fixture("lap_low_91.lap"));
}

TEST(RecordFiles, AStopEndsTheReportAtOnceAndKeepsTheFile) {
    Direct d;
    d.sim.writeFile("TPX16.SWH", fixture("split_two_runs.swh"));
    d.p.shell.selectedItem = 5;
    d.sim.backend.printerStatusByte = 0;
    // One key only: if the print went on to the second record after this Cancel, another report
    // would open with nothing to answer it.
    d.sim.key(1.0, KEY_C);
    printSplitFile(d.p);
    EXPECT_EQ(d.printed(), "");
    EXPECT_EQ(d.sim.file("TPX16.SWH"), fixture("split_two_runs.swh"));
    // The Cancel does not outlast the print. checkPrinterStatus called alone leaves ANSWER_CANCEL,
    // but here the answer is ANSWER_RETRY again on return.
    EXPECT_EQ(d.p.print.printerAnswer, ANSWER_RETRY);
    EXPECT_EQ(d.p.shell.printerIdle, ON);
}

TEST(RecordFiles, F6AndF7DoNothingWhileAFilePrints) {
    Direct d;
    d.sim.backend.accessCost = 200'000;  // slow enough to press keys in the middle
    d.sim.writeFile("TPX16.LAP", fixture("lap_low_91.lap"));
    d.sim.writeFile("TPX16.PRN", std::string(2050, 'P'));
    d.sim.key(1.0, KEY_F6);
    d.sim.key(1.5, KEY_F7);
    printLapFile(d.p);
    // Shows that both keys fell within the print; on a faster machine it could be over before them
    // and the test would prove nothing.
    EXPECT_GT(d.sim.backend.now(), Simulation::seconds(1.5));
    EXPECT_EQ(d.printed(), fixture("lap_low_91.report"));
    // Unchanged means that F6 added no bytes and F7 did not print and delete the file.
    EXPECT_EQ(d.sim.file("TPX16.PRN"), std::string(2050, 'P'));
}

TEST(RecordFiles, UnderPauseTheLapReportWaitsAfterTheFirstPage) {
    Direct d;
    d.p.shell.pausePrinting = ON;
    std::memcpy(d.p.records.lapRecord.bytes, fixture("lap_low_91.lap").data(), LapRecord::SIZE);
    Shot paused;
    std::size_t printedWhilePaused = 0;
    d.sim.at(1.0, [&] {
        paused = Shot::of(d.sim);
        printedWhilePaused = d.printed().size();
    });
    // One C is enough for two pages, since there is no pause after the last.
    d.sim.key(1.5, KEY_C);
    EXPECT_TRUE(printLapReport(d.p));
    const std::string expected = fixture("lap_low_91.report");
    EXPECT_EQ(d.printed(), expected);
    EXPECT_EQ(paused.at(15, 58, 16), "Printing Paused.");
    // The form feed has gone out before the pause, so the finished page is already ejected while
    // the user is asked to continue.
    EXPECT_EQ(printedWhilePaused, expected.find('\f') + 1);
}

TEST(RecordFiles, F8PrintsTheFileOfTheSelectedItem) {
    struct Case {
        int downs;
        const char* file;
        const char* fixtureFile;
        const char* report;
    } cases[] = {{4, "TPX16.LAP", "lap_low_91.lap", "lap_low_91.report"},
                 {5, "TPX16.SWH", "split_two_runs.swh", "split_two_runs.report"}};
    for (const Case& c : cases) {
        // The whole program runs here instead of a direct call, so that F8 passes through the
        // normal key handling with the item reached by the Down keys.
        Simulation sim;
        testing::answeredPs2(sim);
        sim.writeFile(c.file, fixture(c.fixtureFile));
        // Apart: a timer screen discards keys typed ahead of it.
        for (int i = 0; i < c.downs; ++i) sim.key(1.0 + 0.5 * i, KEY_DOWN);
        // Five Downs at half-second steps end at 3.0 s, which leaves a second before F8 for the
        // longer case.
        sim.key(4.0, KEY_F8);
        sim.until(6.0);
        testing::runProgram(sim);
        EXPECT_EQ(sim.backend.printed, fixture(c.report)) << c.file;
        EXPECT_FALSE(sim.fileExists(c.file));
    }
}

}  // namespace
}  // namespace tpx

namespace tpx {
namespace {

using testing::KEY_C;
using testing::KEY_R;
using Direct = testing::PrintingProgram;

// One print is one job for the printer, and F7 and F8 delete their file only
// once the printer has taken the whole job: after a fault at its end the file
// stays when the user cancels and goes after a Retry that ends well; a job
// cancelled at a character keeps it too.
TEST(PrintJobs, F7AndF8DeleteTheirFileOnlyAfterAJobThatWasDone) {
    struct Print {
        const char* file;
        std::string bytes;
        void (*print)(Program&);
    } prints[] = {{"TPX16.PRN", std::string(2050 * 3, 'A'), &printImageFile},
                  {"TPX16.LAP", fixture("lap_low_91.lap"), &printLapFile},
                  {"TPX16.SWH", fixture("split_two_runs.swh"), &printSplitFile}};
    // The marks are the steps the simulated printer saw, in order: B begins a job, E ends it, F is
    // a fault at its end, R a Retry and D a dropped job. A file may be deleted only when the marks
    // finish with E.
    struct Outcome {
        const char* what;
        // Status bytes given back at the end of a job, each used once: with a single 0x18 the
        // first end fails and the one after Retry succeeds.
        std::vector<std::uint8_t> endFaults;
        bool noPrinter;
        std::uint16_t answer;
        const char* marks;
        bool deleted;
    } outcomes[] = {
        {"done", {}, false, 0, "BE", true},
        {"a command that failed, cancelled", {0x18}, false, KEY_C, "BFD", false},
        {"a command that failed, then worked on Retry", {0x18}, false, KEY_R, "BFRE", true},
        {"a time-out at the end, cancelled", {0x11}, false, KEY_C, "BFD", false},
        {"no printer, cancelled at the first character", {}, true, KEY_C, "BD", false},
    };
    for (const Print& pr : prints) {
        for (const Outcome& o : outcomes) {
            Direct d;
            d.p.shell.selectedItem = 5;  // the split file prints from Game/Split only
            d.sim.writeFile(pr.file, pr.bytes);
            d.sim.backend.endFaults = o.endFaults;
            if (o.noPrinter) d.sim.backend.printerStatusByte = 0;
            Shot report;
            // Between the fault and the answer at 2.5 s, so the shot finds the report open.
            d.sim.at(2.0, [&] { report = Shot::of(d.sim); });
            if (o.answer) d.sim.key(2.5, o.answer);
            pr.print(d.p);
            EXPECT_EQ(d.sim.backend.jobMarks, o.marks) << pr.file << ": " << o.what;
            EXPECT_EQ(d.sim.fileExists(pr.file), !o.deleted) << pr.file << ": " << o.what;
            if (!o.deleted) EXPECT_EQ(d.sim.file(pr.file), pr.bytes) << pr.file << ": " << o.what;
            if (o.answer) EXPECT_EQ(report.at(8, 36, 30), "Printer Error Reporting System") << pr.file << ": " << o.what;
            // Both flags have to be ON again however the print ended, or later prints and appends
            // would be refused.
            EXPECT_EQ(d.p.shell.printerIdle, ON);
            EXPECT_EQ(d.p.shell.screenImageAllowed, ON);
        }
    }
}

TEST(PrintJobs, AReportAndEachPrintScreenAreOneJobEach) {
    // The two-page lap report under /P: one job across the pause.
    Direct d;
    d.p.shell.pausePrinting = ON;
    std::memcpy(d.p.records.lapRecord.bytes, fixture("lap_low_91.lap").data(), LapRecord::SIZE);
    d.sim.key(1.5, KEY_C);
    // Called through printRecordReport because it puts the job around the report; printLapReport
    // supplies only the pages, and the pause between them must not split the job.
    printRecordReport(d.p, "  LAPS", &printLapReport);
    EXPECT_EQ(d.printed(), fixture("lap_low_91.report"));
    EXPECT_EQ(d.sim.backend.jobMarks, "BE");

    // Two Print Screens: two jobs.
    Simulation sim;
    testing::answeredPs2(sim);
    sim.key(1.0, KEY_DOWN);
    // Posted from a callback, so the request reaches the machine while the program is running.
    sim.at(1.9, [&] { sim.machine->postPrintScreen(Simulation::seconds(1.95)); });
    sim.at(3.7, [&] { sim.machine->postPrintScreen(Simulation::seconds(3.75)); });
    sim.until(5.0);
    testing::runProgram(sim);
    EXPECT_EQ(sim.backend.jobMarks, "BEBE");
    // Found twice, so each of the two jobs carried the screen's text.
    EXPECT_EQ(countOf(sim.backend.printed, "Calibrate provides"), 2);

    // A Print Screen whose printer fails at the end: Cancel drops the job.
    Simulation failing;
    testing::answeredPs2(failing);
    // The characters are all accepted and the fault comes only at the end of the job, so Cancel
    // has a complete job to drop.
    failing.backend.endFaults = {0x18};
    failing.at(1.9, [&] { failing.machine->postPrintScreen(Simulation::seconds(1.95)); });
    Shot report;
    failing.at(2.5, [&] { report = Shot::of(failing); });
    failing.key(3.0, KEY_C);
    failing.until(4.0);
    testing::runProgram(failing);
    EXPECT_EQ(failing.backend.jobMarks, "BFD");
    // Box cell (5, 13) of the report, which is 7 + 5 and 31 + 13 on the screen.
    EXPECT_EQ(report.at(12, 44, 9), "I/O ERROR");
}

}  // namespace
}  // namespace tpx
