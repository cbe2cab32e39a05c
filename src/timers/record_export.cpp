/*
 * Turns a file of lap or split records into CSV, one row per lap or segment. exportRecords settles
 * the kind of file from its name or size, then goes through it twice by way of the caller's
 * reader: the first pass checks each record, the second builds its rows and hands them to the
 * caller's writer. The row builders rely on the checks for their lengths, table bounds and rising
 * times, so they must not be given an unchecked record. exportRecordFile does the same for a file
 * held in a string.
 */
#include "timers/record_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "clock/calendar.h"
#include "platform/hardware/cp437_glyphs.h"
#include "timers/records.h"
#include "timing/layouts.h"

namespace tpx {

namespace {

// Code page 437 as UTF-8, the glyphs the screen shows.
std::string utf8(const std::uint8_t* s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // Below 0x80 one byte is enough, below 0x800 two, and the rest take three, which covers
        // the whole code page. Byte 0x82, an e with an acute accent, is 0xE9 in Unicode and comes
        // out as 0xC3 0xA9.
        const char32_t c = CP437_TO_UNICODE[s[i]];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A field as RFC 4180 quotes it: in quotes when it holds a comma, a quote,
// a line break or blanks at an end, quotes doubled.
void field(std::string& row, const std::string& text) {
    // An empty row is taken to mean the first field, so a row must begin with a field that is not
    // empty; both row builders begin with the run number.
    if (!row.empty()) row += ',';
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        row += text;
        return;
    }
    row += '"';
    for (char c : text) {
        if (c == '"') row += '"';
        row += c;
    }
    row += '"';
}

void field(std::string& row, std::uint64_t n) { field(row, std::to_string(n)); }

// A count in seconds with `decimals` digits, cut.
std::string seconds(ChronoCount count, int decimals) {
    char frac[16];
    // Padding to ten digits keeps the leading zeros: a remainder of 500000000 becomes 0500000000,
    // which two decimals cut to 05. At most ten decimals can be asked for.
    std::snprintf(frac, sizeof frac, "%010llu", static_cast<unsigned long long>(count % UNITS_PER_SECOND));
    return std::to_string(count / UNITS_PER_SECOND) + "." + std::string(frac, static_cast<std::size_t>(decimals));
}

bool digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// "24 DEC 2026".
bool momentDate(const std::uint8_t* s) {
    static constexpr const char* MONTHS = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    bool month = false;
    // Steps of three compare whole months, so letters that straddle two names, such as ANF, do not
    // match.
    for (int m = 0; m < 12; ++m) month = month || std::memcmp(s + 3, MONTHS + 3 * m, 3) == 0;
    return digit(s[0]) && digit(s[1]) && s[2] == ' ' && month && s[6] == ' ' && digit(s[7]) && digit(s[8]) &&
           digit(s[9]) && digit(s[10]);
}

// "09:15:00.00" with `decimals` digits after the point.
bool momentTime(const std::uint8_t* s, int decimals) {
    // Positions 2 and 5 are left out because the time separator there depends on the country.
    for (int i : {0, 1, 3, 4, 6, 7})
        if (!digit(s[i])) return false;
    if (s[8] != '.') return false;
    for (int i = 0; i < decimals; ++i)
        if (!digit(s[9 + i])) return false;
    return true;
}

// For fixed-width fields that store no length: the blanks and zero bytes at the end are filling
// and are dropped.
std::string text(const std::uint8_t* s, std::size_t n) {
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == 0)) --n;
    return utf8(s, n);
}

// ---- laps ---------------------------------------------------------------------------

const char* lapFault(const LapRecord& r) {
    // The number the next lap would get: 1 means no laps, and one more than MAX_LAPS means a full
    // table. It is checked first because it bounds the walk through the table below.
    const std::uint32_t next = r.nextLap();
    if (next < 1 || next > LapRecord::MAX_LAPS + 1) return "lap count";
    if (r.decimals() != 2 && r.decimals() != 4) return "decimals field";
    // lapRows reads as many name bytes as this length says, so it must fit the field.
    if (r.nameLength() > LapRecord::NAME_SIZE) return "event name";
    if (!momentDate(r.bytes + LapRecord::START_DATE)) return "start date";
    if (!momentTime(r.bytes + LapRecord::START_TIME, r.decimals())) return "start time";
    // Entry 0 is the start and the others are elapsed times, not lap times. Since none is below
    // the one before it, the subtraction in lapRows cannot go below zero; equal neighbours pass as
    // a lap of no time.
    if (r.lap(0) != 0) return "lap table";
    for (std::uint32_t k = 1; k < next; ++k)
        if (r.lap(static_cast<int>(k)) < r.lap(static_cast<int>(k) - 1)) return "lap table";
    return nullptr;
}

void lapRows(const LapRecord& r, std::size_t run, std::string& csv) {
    const int decimals = r.decimals();
    std::string head;
    field(head, run);
    field(head, utf8(r.bytes + LapRecord::NAME, r.nameLength()));
    field(head, utf8(r.bytes + LapRecord::START_DATE, 11));
    // Nine characters reach through the point after the seconds, and the record's own decimals
    // follow.
    field(head, utf8(r.bytes + LapRecord::START_TIME, 9 + static_cast<std::size_t>(decimals)));
    // A run of no laps still has its row, so it does not vanish from the sheet.
    if (r.nextLap() <= 1) csv += head + ",,,\n";
    for (std::uint32_t k = 1; k < r.nextLap(); ++k) {
        // With entries of 12.5 s and 27 s, lap 2 gets a lap time of 14.50 and an elapsed time of
        // 27.00 at two decimals.
        const ChronoCount at = r.lap(static_cast<int>(k)), before = r.lap(static_cast<int>(k) - 1);
        std::string row = head;
        field(row, k);
        field(row, seconds(at - before, decimals));
        field(row, seconds(at, decimals));
        csv += row + "\n";
    }
}

// ---- splits -------------------------------------------------------------------------

constexpr int SHORT_FIELDS[5] = {SplitRecord::SOURCE, SplitRecord::CALL_LETTERS, SplitRecord::FREQUENCY,
                                 SplitRecord::CITY, SplitRecord::STATE};
// Like the short fields, each offset leads to a two-byte length with the text right behind it. The
// order in both tables is also the order of the CSV columns.
constexpr int NAME_FIELDS[2] = {SplitRecord::EVENT1_NAME, SplitRecord::EVENT2_NAME};

const char* splitFault(const SplitRecord& r) {
    const std::uint32_t next = r.nextEntry();
    if (next < 1 || next > SplitRecord::MAX_MOMENTS + 1) return "entry count";
    if (!momentDate(r.bytes + SplitRecord::START_DATE) || !momentTime(r.bytes + SplitRecord::START_TIME, 2))
        return "start date and time";
    // These parts and the day below become the run start from which splitRows works out each
    // segment's time of day, so they must be a real time.
    if (r.get(SplitRecord::RUN_HOUR, 4) > 23 || r.get(SplitRecord::RUN_MINUTE, 4) > 59 ||
        r.get(SplitRecord::RUN_SECOND, 4) > 59)
        return "start second";
    const std::uint64_t day = r.get(SplitRecord::RUN_DAY, 4);
    if (day < FIRST_DAY_NUMBER || day > LAST_DAY_NUMBER) return "start day";
    // The lengths decide how many bytes splitRows reads, so each is held to its field's size.
    for (int at : SHORT_FIELDS)
        if (r.get(at, 2) > SplitRecord::SHORT_FIELD) return "header field";
    for (int at : NAME_FIELDS)
        if (r.get(at, 2) > SplitRecord::NAME_FIELD) return "event name";
    for (std::uint32_t k = 1; k < next; ++k)
        if (r.moment(static_cast<int>(k)) < r.moment(static_cast<int>(k) - 1)) return "moment table";
    return nullptr;
}

void splitRows(const SplitRecord& r, std::size_t run, char timeSeparator, std::string& csv) {
    // The header fields, the same on each of the run's rows.
    std::string header;
    field(header, run);
    for (int at : {SplitRecord::START_DATE, SplitRecord::START_TIME, SplitRecord::STOP_DATE, SplitRecord::STOP_TIME})
        field(header, text(r.bytes + at, SplitRecord::MOMENT_FIELD));
    field(header, text(r.bytes + SplitRecord::TOTAL_TIME, SplitRecord::TOTAL_FIELD));
    for (int at : SHORT_FIELDS) field(header, utf8(r.bytes + at + 2, r.get(at, 2)));
    for (int at : NAME_FIELDS) field(header, utf8(r.bytes + at + 2, r.get(at, 2)));

    // Segment start times as the report prints them: from the run's own start.
    LayoutState layouts;
    CountrySeparators separators;
    separators.time = timeSeparator;
    applyCountrySeparators(layouts, separators);
    layouts.displayDecimals = 2;
    layouts.runStart.hour = static_cast<std::uint32_t>(r.get(SplitRecord::RUN_HOUR, 4));
    layouts.runStart.minute = static_cast<std::uint32_t>(r.get(SplitRecord::RUN_MINUTE, 4));
    layouts.runStart.second = static_cast<std::uint32_t>(r.get(SplitRecord::RUN_SECOND, 4));
    layouts.runStart.dayNumber = static_cast<JulianDayNumber>(r.get(SplitRecord::RUN_DAY, 4));
    // The record keeps one byte per segment (255 for more); the run's true
    // total is on each of its rows. A run of no segments has one row.
    const std::string total = std::to_string(r.totalCount());
    // The header holds thirteen fields; the six commas leave segment to count empty and put the
    // total in the nineteenth column.
    if (r.nextEntry() <= 1) csv += header + ",,,,,," + total + "\n";
    // A segment lies between two neighbouring moments, so a next entry of 4 means moments 0 to 3
    // and three segments.
    for (std::uint32_t e = 0; e + 1 < r.nextEntry(); ++e) {
        const ChronoCount from = r.moment(static_cast<int>(e)), to = r.moment(static_cast<int>(e) + 1);
        MomentText m;
        formatMoment(layouts, from, m);
        std::string row = header;
        field(row, e + 1);
        // The segments alternate between the two events, beginning with event 1.
        field(row, 1 + e % 2);
        field(row, std::string(m.time));
        field(row, seconds(to - from, 2));
        // Event 2 segments carry the count of items; segment 2j - 1 is the j-th.
        const std::uint32_t j = (e + 1) / 2;
        if (e % 2 == 1 && j <= SplitRecord::MAX_SEGMENT_COUNTS) field(row, r.segmentCount(static_cast<int>(j)));
        else field(row, std::string());
        field(row, total);
        csv += row + "\n";
    }
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
}

}  // namespace

// Returns 0 when the whole file was exported and otherwise 1 with the reason in message, which is
// left untouched on success.
int exportRecords(const std::string& name, std::uint64_t size, const RecordReader& read, const CsvWriter& write,
                  char timeSeparator, std::string& message) {
    // A dot before the last slash belongs to a directory, so such a name has no extension.
    const std::size_t dot = name.rfind('.'), slash = name.rfind('/');
    const std::string extension = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                      ? std::string()
                                      : upper(name.substr(dot + 1));
    // The extension decides whatever the size; without a known one, the size must be a multiple of
    // exactly one of the two record sizes. An empty file can therefore be placed by its name
    // alone.
    bool lap;
    if (extension == "LAP") lap = true;
    else if (extension == "SWH") lap = false;
    else if (size > 0 && size % LapRecord::SIZE == 0 && size % SplitRecord::SIZE != 0) lap = true;
    else if (size > 0 && size % SplitRecord::SIZE == 0 && size % LapRecord::SIZE != 0) lap = false;
    else {
        message = "not a lap or split record file: its name ends in neither .LAP nor .SWH, and its size (" +
                  std::to_string(size) + " bytes) is a whole number of neither lap records (" +
                  std::to_string(LapRecord::SIZE) + " bytes) nor split records (" +
                  std::to_string(SplitRecord::SIZE) + " bytes)";
        return 1;
    }
    const std::size_t recordSize = lap ? LapRecord::SIZE : SplitRecord::SIZE;
    const std::uint64_t records = size / recordSize, rest = size % recordSize;
    const char* kind = lap ? "lap" : "split";
    // An empty file with a known extension passes this test and gives a CSV of just the heading
    // line.
    if (records == 0 && rest > 0) {
        message = "not a " + std::string(kind) + " record file: " + std::to_string(size) +
                  " bytes are less than one record (" + std::to_string(recordSize) + " bytes)";
        return 1;
    }
    // One record in memory at a time.
    LapRecord lapRecord;
    SplitRecord splitRecord;
    // Points into whichever record suits the file, so one reader serves both kinds and the checks
    // see the bytes just read.
    std::uint8_t* buffer = lap ? lapRecord.bytes : splitRecord.bytes;
    auto readRecord = [&](std::uint64_t i) {
        std::string error;
        const long long n = read(i * recordSize, buffer, recordSize, error);
        // The reader returns the number of bytes it got, or a negative number with its own error
        // text. Anything short of a full record counts as a failure.
        if (n == static_cast<long long>(recordSize)) return true;
        message = "cannot read record " + std::to_string(i + 1) + ": " +
                  (n < 0 ? error : std::string("the file became shorter while it was read"));
        return false;
    };
    // Every record is checked before anything is written: a foreign file
    // gives no rows at all.
    for (std::uint64_t i = 0; i < records; ++i) {
        if (!readRecord(i)) return 1;
        if (const char* fault = lap ? lapFault(lapRecord) : splitFault(splitRecord)) {
            message = "not a " + std::string(kind) + " record file: record " + std::to_string(i + 1) + " of " +
                      std::to_string(records) + ": its " + fault + " is not valid";
            return 1;
        }
    }
    std::string out = lap ? "run,event,start_date,start_time,lap,lap_time,elapsed\n"
                          : "run,start_date,start_time,stop_date,stop_time,total_time,source,call_letters,frequency,"
                            "city,state,event_1,event_2,segment,event,segment_start,duration,count,total_count\n";
    // Each round writes what the round before prepared, so two records take three writes: the
    // heading, the first run's rows and the second's. The way out therefore comes after the write.
    for (std::uint64_t i = 0;; ++i) {
        std::string error;
        if (!write(out, error)) {
            message = "cannot write the CSV: " + error;
            return 1;
        }
        if (i == records) break;
        out.clear();
        // The records are read a second time, since just one is kept. A failure here comes when
        // the heading and the earlier runs are already written.
        if (!readRecord(i)) return 1;
        if (lap) lapRows(lapRecord, i + 1, out);
        else splitRows(splitRecord, i + 1, timeSeparator, out);
    }
    if (rest == 0) return 0;
    // The whole records have been written by now; the 1 tells the caller that the end of the file
    // was left out.
    message = std::to_string(records) + (records == 1 ? " whole record was" : " whole records were") +
              " exported; the last " + std::to_string(rest) + " bytes, less than a " + kind + " record (" +
              std::to_string(recordSize) + " bytes), were not";
    return 1;
}

// csv receives whatever was written even when the result is 1, so a file with some bytes left over
// still yields its whole records.
int exportRecordFile(const std::string& name, const std::string& bytes, char timeSeparator, std::string& csv,
                     std::string& message) {
    csv.clear();
    std::string out;
    const RecordReader read = [&](std::uint64_t offset, std::uint8_t* buffer, std::size_t n, std::string&) {
        // Keeps the subtraction below from wrapping. The LL matters: the lambda's return type is
        // deduced, so both returns must have the same type.
        if (offset >= bytes.size()) return 0LL;
        const std::size_t got = std::min<std::size_t>(n, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, got);
        return static_cast<long long>(got);
    };
    const CsvWriter write = [&](const std::string& text, std::string&) {
        out += text;
        return true;
    };
    const int code = exportRecords(name, bytes.size(), read, write, timeSeparator, message);
    csv = std::move(out);
    return code;
}

}  // namespace tpx
