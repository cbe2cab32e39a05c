// --export: the lap and split record files as CSV. The fixtures and the CSV
// expected from them are made by tests/fixtures/make_record_fixtures.py from
// the record tables, independently of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "screens/printing_fixture.h"
#include "timers/record_export.h"
#include "timers/records.h"

namespace tpx {
namespace {

using testing::fixture;

std::string record(const LapRecord& r) { return std::string(reinterpret_cast<const char*>(r.bytes), LapRecord::SIZE); }

TEST(RecordExport, TheFixturesGiveTheirCsvByteForByte) {
    struct Case {
        const char *file, *csv;
    } cases[] = {{"lap_low_91.lap", "lap_low_91.csv"}, {"split_two_runs.swh", "split_two_runs.csv"}};
    for (const Case& c : cases) {
        std::string csv, message;
        EXPECT_EQ(exportRecordFile(c.file, fixture(c.file), ':', csv, message), 0) << c.file << ": " << message;
        EXPECT_EQ(csv, fixture(c.csv)) << c.file;
        EXPECT_EQ(message, "");
        // Without a telling name, the size tells the kind.
        EXPECT_EQ(exportRecordFile("records.bin", fixture(c.file), ':', csv, message), 0) << c.file;
        EXPECT_EQ(csv, fixture(c.csv)) << c.file;
    }
}

// A trailing part: every whole record and a warning; a foreign file: an
// error and no rows at all.
TEST(RecordExport, ATruncatedOrForeignFileIsExitCodeOne) {
    const std::string splits = fixture("split_two_runs.swh");
    std::string csv, message;
    EXPECT_EQ(exportRecordFile("TPX16.SWH", splits.substr(0, splits.size() - 100), ':', csv, message), 1);
    const std::string expected = fixture("split_two_runs.csv");
    EXPECT_EQ(csv, expected.substr(0, expected.find("\n2,") + 1));  // the first run only
    EXPECT_EQ(message, "1 whole record was exported; the last 8837 bytes, less than a split record (8937 bytes), were not");

    std::string noise(2 * LapRecord::SIZE, '\0');
    std::uint32_t x = 12345;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"TPX16.LAP", noise, "not a lap record file: record 1 of 2: its "},
        {"noise.bin", noise.substr(0, 1000), "not a lap or split record file"},
        {"TPX16.LAP", noise.substr(0, 1000), "not a lap record file: 1000 bytes are less than one record"},
        {"TPX16.SWH", (fixture("lap_low_91.lap") + fixture("lap_low_91.lap")).substr(0, SplitRecord::SIZE),
         "not a split record file: record 1"},
    };
    for (const Case& c : cases) {
        message.clear();
        EXPECT_EQ(exportRecordFile(c.name, c.bytes, ':', csv, message), 1) << c.says;
        EXPECT_EQ(csv, "") << c.says;
        EXPECT_EQ(message.rfind(c.says, 0), 0u) << message;
    }
}

// Texts in UTF-8 from code page 437 (letters above U+00FF too), quoted
// where a spreadsheet needs it (a quote alone is enough); Medium keeps its
// four decimals; a run of no laps still has its row, with the lap columns
// empty.
TEST(RecordExport, TextsAreUtf8AndQuotedAndTheRunKeepsItsDecimals) {
    LapRecord r = LapRecord::empty();
    r.setName("Caf\x82, \"the\" 10K", 15);
    r.setDecimals(4);
    r.setNextLap(3);
    r.setLap(1, 612'345'678'901);
    r.setLap(2, 1'224'000'000'000);
    r.putText(LapRecord::START_DATE, "01 JAN 2027", 11);
    r.putText(LapRecord::START_TIME, "23.59.59.1234", 13);
    LapRecord none = r;
    none.setNextLap(1);
    none.setName("\"Fast\" Heat", 11);
    LapRecord greek = r;
    greek.setNextLap(2);
    greek.setName("\xE3r \xE4 \x9F(x)", 9);  // code page 437 for π, Σ, ƒ
    std::string csv, message;
    ASSERT_EQ(exportRecordFile("TPX32.LAP", record(r) + record(none) + record(greek), '.', csv, message), 0)
        << message;
    EXPECT_EQ(csv,
              "run,event,start_date,start_time,lap,lap_time,elapsed\n"
              "1,\"Café, \"\"the\"\" 10K\",01 JAN 2027,23.59.59.1234,1,61.2345,61.2345\n"
              "1,\"Café, \"\"the\"\" 10K\",01 JAN 2027,23.59.59.1234,2,61.1654,122.4000\n"
              "2,\"\"\"Fast\"\" Heat\",01 JAN 2027,23.59.59.1234,,,\n"
              "3,\xCF\x80r \xCE\xA3 \xC6\x92(x),01 JAN 2027,23.59.59.1234,1,61.2345,61.2345\n");
}

// The split CSV carries the record's total count, the true one, beside the
// segment's byte (255 for 301 items), on every row of the run; a run of no
// segments has one row.
TEST(RecordExport, EverySplitRowCarriesTheRunsTotalCount) {
    SplitRecord r;
    std::memcpy(r.bytes, fixture("split_two_runs.swh").data(), SplitRecord::SIZE);
    SplitRecord none = r;
    none.setNextEntry(1);
    none.setTotalCount(0);
    std::string csv, message;
    const std::string bytes(reinterpret_cast<const char*>(r.bytes), SplitRecord::SIZE);
    ASSERT_EQ(exportRecordFile("TPX16.SWH", bytes + std::string(reinterpret_cast<const char*>(none.bytes),
                                                                 SplitRecord::SIZE),
                               ':', csv, message),
              0)
        << message;
    EXPECT_EQ(r.segmentCount(1), 255);
    EXPECT_EQ(r.totalCount(), 313u);
    EXPECT_NE(csv.find(",2,2,23:00:00.00,1861.72,255,313\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",4,2,07:05:58.50,1861.68,12,313\n"), std::string::npos) << csv;
    const std::string header = "WKRP,WKRP-FM,1590 AM,Cincinnati,Ohio,Evening Programme,Commercial Breaks";
    EXPECT_NE(csv.find("\n2,23 DEC 2026,18:00:00.00,24 DEC 2026,07:37:00.18,13:37:00.18," + header + ",,,,,,0\n"),
              std::string::npos)
        << csv;
}

// A record at a time: a file far larger than memory is read no more than a
// record at a call and refused at its first bad record, before any row; a
// read error and a write error are exit code 1 with what failed.
TEST(RecordExport, TheFileIsReadARecordAtATimeAndFailuresAreReported) {
    std::size_t largest = 0, reads = 0, written = 0;
    const RecordReader zeros = [&](std::uint64_t, std::uint8_t* buffer, std::size_t n, std::string&) {
        largest = std::max(largest, n);
        ++reads;
        std::memset(buffer, 0, n);
        return static_cast<long long>(n);
    };
    const CsvWriter count = [&](const std::string& text, std::string&) {
        written += text.size();
        return true;
    };
    std::string message;
    EXPECT_EQ(exportRecords("HUGE.LAP", 15'000'000'000'000ull, zeros, count, ':', message), 1);
    EXPECT_EQ(message, "not a lap record file: record 1 of 1801369040: its lap count is not valid");
    EXPECT_EQ(largest, static_cast<std::size_t>(LapRecord::SIZE));
    EXPECT_EQ(reads, 1u);
    EXPECT_EQ(written, 0u);

    const std::string lap = fixture("lap_low_91.lap");
    const RecordReader fails = [](std::uint64_t, std::uint8_t*, std::size_t, std::string& error) {
        error = "Input/output error";
        return -1LL;
    };
    EXPECT_EQ(exportRecords("TPX16.LAP", lap.size(), fails, count, ':', message), 1);
    EXPECT_EQ(message, "cannot read record 1: Input/output error");
    const RecordReader fixtureBytes = [&](std::uint64_t offset, std::uint8_t* buffer, std::size_t n, std::string&) {
        std::memcpy(buffer, lap.data() + offset, n);
        return static_cast<long long>(n);
    };
    const CsvWriter full = [](const std::string&, std::string& error) {
        error = "No space left on device";
        return false;
    };
    EXPECT_EQ(exportRecords("TPX16.LAP", lap.size(), fixtureBytes, full, ':', message), 1);
    EXPECT_EQ(message, "cannot write the CSV: No space left on device");
}

}  // namespace
}  // namespace tpx
