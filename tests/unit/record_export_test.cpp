// --export: the lap and split record files as CSV. The fixtures and the CSV
// expected from them are made by tests/fixtures/make_record_fixtures.py from
// the record tables, independently of the program.
#include <gtest/gtest.h>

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

// Texts in UTF-8 from code page 437, quoted where a spreadsheet needs it;
// Medium keeps its four decimals; a run of no laps gives no row.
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
    std::string csv, message;
    ASSERT_EQ(exportRecordFile("TPX32.LAP", record(r) + record(none), '.', csv, message), 0) << message;
    EXPECT_EQ(csv,
              "run,event,start_date,start_time,lap,lap_time,elapsed\n"
              "1,\"Café, \"\"the\"\" 10K\",01 JAN 2027,23.59.59.1234,1,61.2345,61.2345\n"
              "1,\"Café, \"\"the\"\" 10K\",01 JAN 2027,23.59.59.1234,2,61.1654,122.4000\n");
}

}  // namespace
}  // namespace tpx
