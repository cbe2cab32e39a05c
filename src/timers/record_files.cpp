/*
 * Appends the lap or split record in memory to its file, and lays records out as text pages for
 * the printer. The print routines share one shape: a Line is blanked, filled at fixed columns and
 * sent through printString, and a false return from a step travels up and ends the report.
 * Printing a file copies one record at a time into p.records and calls the same function that
 * prints the record in memory, so a report takes no record argument. Appending and file printing
 * both switch screenImageAllowed off while they work and set the report file name to .CAL
 * afterwards.
 */
#include "timers/record_files.h"

#include <cstring>
#include <type_traits>

#include "core/input.h"
#include "core/services.h"
#include "help/extended_error.h"
#include "print/print_state.h"
#include "print/printer.h"
#include "program.h"
#include "text/error_messages.h"
#include "timing/layouts.h"
#include "ui/panels.h"

namespace tpx {

namespace {

// ---- appending ----------------------------------------------------------------

struct RecordFile {
    int pathIndex;          // in dataFilePaths
    const char* extension;  // for reportFileName
    std::uint16_t noRoomCode;
};
constexpr RecordFile LAP_FILE_INFO{LAP_FILE, ".LAP", ERROR_NO_ROOM_FOR_LAP};
constexpr RecordFile SPLIT_FILE_INFO{SWH_FILE, ".SWH", ERROR_NO_ROOM_FOR_SWH};

// screenImageAllowed doubles as a busy flag: when it is off, the call returns without writing and
// without telling the caller. The name and the flag are put back by the last two lines, so an
// early return added between would leave both changed.
void appendRecord(Program& p, const RecordFile& f, const std::uint8_t* record, std::uint16_t size) {
    ShellState& s = p.shell;
    if (!s.screenImageAllowed) return;
    s.screenImageAllowed = OFF;
    setReportFileName(p, f.extension);
    appendToDataFile(p, f.pathIndex, record, size, f.noRoomCode);
    setReportFileName(p, ".CAL");
    s.screenImageAllowed = ON;
}

// ---- report texts ---------------------------------------------------------------

// A report line being built: characters at columns, then printed.
struct Line {
    // Nothing checks this bound. Callers must stay within 95 characters, since print() needs one
    // more byte for the NUL. The longest line built here, the split event names, has 80 columns
    // plus CR, LF, LF, which makes 83.
    std::uint8_t text[96];
    int length = 0;
    void blank(int width) {
        std::memset(text, ' ', static_cast<std::size_t>(width));
        length = width;
    }
    // Characters at a column; NUL bytes of a record field print as spaces.
    void put(int column, const char* s, int n) {
        // A write inside the current length overlays the blanks and leaves the length alone; one
        // that runs past it extends the line. Starting beyond the length would leave the bytes
        // between unset, so lines are blanked or spaced out first.
        for (int i = 0; i < n; ++i) text[column + i] = s[i] ? static_cast<std::uint8_t>(s[i]) : ' ';
        if (column + n > length) length = column + n;
    }
    void put(int column, const char* s) { put(column, s, static_cast<int>(std::strlen(s))); }
    void append(const char* s) { put(length, s); }
    void spaces(int n) {
        std::memset(text + length, ' ', static_cast<std::size_t>(n));
        length += n;
    }
    bool print(Program& p) {
        // The NUL is not counted in the length, so the same Line can be blanked and filled again
        // for the next row.
        text[length] = 0;
        return printString(p, text);
    }
};

const char* recordText(const std::uint8_t* bytes) { return reinterpret_cast<const char*>(bytes); }

// The last `width` characters of a number grouped with the thousands
// separator, blank for 0.
void grouped(const LayoutState& l, std::uint32_t value, int width, char* out) {
    // The digits go through a scratch state, which leaves the shared layout state alone. The tail
    // of the right-aligned text is copied, so the units stay in the last place: 1024 in 5
    // characters is "1,024" when the separator is a comma. A number too long for `width` loses its
    // leading characters, and `out` needs width + 1 bytes.
    NumberScratch scratch;
    valueToDigits(scratch, value, 10);
    LayoutState copy;
    copy.separators = l.separators;
    copy.scratch = scratch;
    const char* text = formatGrouped10(copy);
    std::memcpy(out, text + G10_WIDTH - width, static_cast<std::size_t>(width));
    out[width] = 0;
}

// Elapsed text of a report: hours in 7 characters with at least two digits,
// the country's time separators, "." and 2 or 4 decimals.
int reportElapsed(const LayoutState& l, ChronoCount count, int decimals, char* out) {
    // The text is 16 characters long with 2 decimals and 18 with 4, plus the NUL. With colons as
    // separators, 3 h 4 min 5.67 s becomes five blanks and 03:04:05.67.
    const ElapsedParts parts = splitElapsed(count);
    grouped(l, parts.hours, 7, out);
    // grouped leaves 0 hours blank and gives 1 to 9 a single digit, so both places are written
    // here: 0 becomes 00 and 7 becomes 07.
    if (parts.hours < 10) {
        out[5] = '0';
        out[6] = static_cast<char>('0' + parts.hours);
    }
    out[7] = l.separators.time;
    formatTwoDigits(parts.minutes, out + 8);
    out[10] = l.separators.time;
    formatTwoDigits(parts.seconds, out + 11);
    out[13] = '.';
    // The leading fraction digits are taken as they are, without rounding: .6789 prints as .67
    // with 2 decimals.
    for (int i = 0; i < decimals; ++i) out[14 + i] = static_cast<char>('0' + parts.fractionDigits[i]);
    out[14 + decimals] = 0;
    return 14 + decimals;
}

// 7 gives a blank and 7, 12 gives 12; hundreds are dropped. Page numbers fit, as 1,024 laps need
// 12 pages and 1,024 split segments 13.
void twoDigitField(std::uint32_t value, char out[3]) {
    out[0] = value >= 10 ? static_cast<char>('0' + value / 10 % 10) : ' ';
    out[1] = static_cast<char>('0' + value % 10);
    out[2] = 0;
}

// The title of a report page: indent, title, gap, "Page pp of PP", an empty line.
bool printTitleLine(Program& p, int indent, const char* title, int gap, int page, int pages) {
    Line line;
    char number[3];
    line.blank(indent);
    line.append(title);
    line.spaces(gap);
    line.append("Page ");
    twoDigitField(static_cast<std::uint32_t>(page), number);
    line.append(number);
    line.append(" of ");
    twoDigitField(static_cast<std::uint32_t>(pages), number);
    line.append(number);
    line.append("\r\n\n");
    return line.print(p);
}

bool formFeed(Program& p) {
    static constexpr std::uint8_t FF[2] = {0x0C, 0};
    return printString(p, FF);
}

// A form feed between pages, then the pause under /P.
bool pageBreak(Program& p) {
    // When the form feed fails the job is being stopped, so the pause box is not shown.
    if (!formFeed(p)) return false;
    if (p.shell.pausePrinting) showPrintingPaused(p);
    return true;
}

// ---- lap report -------------------------------------------------------------------

constexpr int LAPS_PER_COLUMN = 45, LAPS_PER_PAGE = 90;

// Needs a record with at least one lap, because the average divides by the lap count;
// printLapReport returns early for others. `decimals` is 2 or 4 and sets the width of the start
// time and of both elapsed times.
bool printLapHeader(Program& p, const LapRecord& rec, int page, int pages, int decimals) {
    const LayoutState& l = p.layouts;
    static constexpr std::uint8_t TOP[] = "\r\n\n\n\n";
    if (!printString(p, TOP)) return false;
    if (!printTitleLine(p, 35, "Lap  Timer", 20, page, pages)) return false;
    Line line;

    // The length comes from the record, possibly read from a file, so it is capped at the 38 bytes
    // the field really has. Bytes of the field past the length are not printed.
    int nameLength = rec.nameLength();
    if (nameLength > LapRecord::NAME_SIZE) nameLength = LapRecord::NAME_SIZE;
    line.blank(10);
    line.append("Event:");
    line.spaces(6);
    const int nameAt = line.length;
    line.spaces(LapRecord::NAME_SIZE);
    line.put(nameAt, recordText(rec.bytes + LapRecord::NAME), nameLength);
    line.append("\r\n");
    if (!line.print(p)) return false;

    line.blank(5);
    line.append("Start Date:");
    line.spaces(6);
    line.put(line.length, recordText(rec.bytes + LapRecord::START_DATE), 11);
    line.spaces(2);
    line.append("\r\n");
    if (!line.print(p)) return false;

    line.blank(5);
    line.append("Start Time:");
    line.spaces(6);
    const int timeAt = line.length;
    line.spaces(13);
    line.put(timeAt, recordText(rec.bytes + LapRecord::START_TIME), decimals == 4 ? 13 : 11);
    line.append("\r\n");
    if (!line.print(p)) return false;

    char elapsed[24];
    const std::uint32_t laps = rec.nextLap() - 1;
    line.blank(3);
    line.append("Elapsed Time:");
    line.spaces(1);
    line.spaces(18);
    reportElapsed(l, rec.elapsedAtLastLap(), decimals, elapsed);
    // The time is laid over the start of 18 blanks already in the line. A 16-character time thus
    // leaves two blanks behind it, and the average's label keeps its column with 2 decimals as
    // with 4.
    line.put(line.length - 18, elapsed);
    line.spaces(7);
    line.append("Avg. Lap Time:");
    line.spaces(1);
    line.spaces(18);
    // Integer division drops the remainder: 90 s over 4 laps gives 22.5 s, and a part smaller than
    // one count is lost.
    reportElapsed(l, rec.elapsedAtLastLap() / laps, decimals, elapsed);
    line.put(line.length - 18, elapsed);
    line.spaces(2);
    line.append("\r\n\n");
    if (!line.print(p)) return false;

    static constexpr std::uint8_t TITLES[] =
        "      Lap Number          Lap Time            Lap Number          Lap Time\r\n\n";
    return printString(p, TITLES);
}

// Lap number and lap time of one column into the detail line; false when
// the column stays empty. Every lap below the next lap number is one, also
// a lap at elapsed 0 (an L within the tick of the start).
bool lapColumn(const LayoutState& l, const LapRecord& rec, std::uint32_t lap, int numberAt, int timeEnd,
               int decimals, Line& line) {
    // The table ends at entry 1,024, so the first test keeps a larger next lap number in a record
    // from reading past it.
    if (lap > static_cast<std::uint32_t>(LapRecord::MAX_LAPS) || lap >= rec.nextLap()) return false;
    char number[8];
    grouped(l, lap, 5, number);
    line.put(numberAt, number, 5);
    char time[24];
    // The table holds running totals with entry 0 at 0, so a lap time is the difference of
    // neighbours: entries 0, 10 s and 25 s make lap 1 10 s and lap 2 15 s.
    const int n = reportElapsed(l, rec.lap(static_cast<int>(lap)) - rec.lap(static_cast<int>(lap) - 1), decimals, time);
    // `timeEnd` is the column of the last character, so times of either length end flush: with 33,
    // a 16-character time starts at 18 and an 18-character one at 16.
    line.put(timeEnd + 1 - n, time, n);
    return true;
}

// ---- split report -----------------------------------------------------------------

constexpr int SEGMENTS_PER_PAGE = 80, SPLIT_LINES_PER_PAGE = 40;

// Event total: hours in 6 characters ("00" for none), ":", minutes, ":",
// seconds, "." and 2 decimals.
void eventTotal(const LayoutState& l, ChronoCount count, char* out) {
    // The result is 15 characters plus the NUL. Unlike reportElapsed it pads only 0 hours to 00,
    // so 7 hours show as a single 7, and it uses fixed colons in place of the country's
    // separators.
    const ElapsedParts parts = splitElapsed(count);
    grouped(l, parts.hours, 6, out);
    if (parts.hours == 0) out[4] = out[5] = '0';
    out[6] = ':';
    formatTwoDigits(parts.minutes, out + 7);
    out[9] = ':';
    formatTwoDigits(parts.seconds, out + 10);
    out[12] = '.';
    out[13] = static_cast<char>('0' + parts.fractionDigits[0]);
    out[14] = static_cast<char>('0' + parts.fractionDigits[1]);
    out[15] = 0;
}

bool printSplitHeader(Program& p, const SplitRecord& rec, int page, int pages) {
    const LayoutState& l = p.layouts;
    static constexpr std::uint8_t TOP[] = "\r\n\n";
    if (!printString(p, TOP)) return false;
    if (!printTitleLine(p, 32, "SWITCH TIMER", 18, page, pages)) return false;
    Line line;

    struct Row {
        int indent;
        const char* label;
        int field, fieldWidth, gap;
        const char* rightLabel;
        int rightField;
        const char* end;
    };
    // The indents and gaps make the right-hand labels end flush. "Source:" ends after
    // 2+11+1+11+23+7 = 55 characters and "State:" after 2+11+1+15+20+6 = 55. A changed label or
    // field width needs its gap adjusted by the same amount.
    static constexpr Row ROWS[5] = {
        {2, "Start Date:", SplitRecord::START_DATE, 11, 23, "Source:", SplitRecord::SOURCE, "\r\n"},
        {2, "Start Time:", SplitRecord::START_TIME, 11, 17, "Call Letters:", SplitRecord::CALL_LETTERS, "\r\n"},
        {3, "Stop Date:", SplitRecord::STOP_DATE, 11, 20, "Frequency:", SplitRecord::FREQUENCY, "\r\n"},
        {3, "Stop Time:", SplitRecord::STOP_TIME, 11, 25, "City:", SplitRecord::CITY, "\r\n"},
        {2, "Total Time:", SplitRecord::TOTAL_TIME, 15, 20, "State:", SplitRecord::STATE, "\r\n\n"},
    };
    for (const Row& row : ROWS) {
        line.blank(row.indent);
        line.append(row.label);
        line.spaces(1);
        line.put(line.length, recordText(rec.bytes + row.field), row.fieldWidth);
        line.spaces(row.gap);
        line.append(row.rightLabel);
        line.spaces(1);
        // The + 2 skips the field's 16-bit length. The whole fixed width is printed whatever that
        // length says, with NUL bytes as blanks.
        line.put(line.length, recordText(rec.bytes + row.rightField + 2), SplitRecord::SHORT_FIELD);
        line.append(row.end);
        if (!line.print(p)) return false;
    }

    // The widths add up to 2+12+1+25+2 = 42, the column where the right half of the detail lines
    // starts. The totals line below reaches the same column with 2+11+1+15+13.
    line.blank(2);
    line.append("Event No. 1:");
    line.spaces(1);
    line.put(line.length, recordText(rec.bytes + SplitRecord::EVENT1_NAME + 2), SplitRecord::NAME_FIELD);
    line.spaces(2);
    line.append("Event No. 2:");
    line.spaces(1);
    line.put(line.length, recordText(rec.bytes + SplitRecord::EVENT2_NAME + 2), SplitRecord::NAME_FIELD);
    line.append("\r\n\n");
    if (!line.print(p)) return false;

    char total[16];
    line.blank(2);
    line.append("Total Time:");
    line.spaces(1);
    eventTotal(l, rec.event1Total(), total);
    line.append(total);
    line.spaces(13);
    line.append("Total Time:");
    line.spaces(1);
    eventTotal(l, rec.event2Total(), total);
    line.append(total);
    line.append("\r\n\n");
    if (!line.print(p)) return false;

    static constexpr std::uint8_t TITLES[] =
        "   Start Time        Duration              Start Time        Duration    Count\r\n\n";
    return printString(p, TITLES);
}

// Start time and duration of segment e at the given columns.
void splitColumn(const LayoutState& l, const SplitRecord& rec, int e, int startAt, int durationAt, Line& line) {
    // Segment e runs from moment e to moment e + 1, so the last one, 1023, reads entry 1024, the
    // end of the table. The start is formatted through the layout state, which must hold the run
    // start of this record; the duration needs only the two counts.
    MomentText moment;
    formatMoment(l, rec.moment(e), moment);
    line.put(startAt, moment.time, 11);
    char duration[24];
    reportElapsed(l, rec.moment(e + 1) - rec.moment(e), 2, duration);
    line.put(durationAt, duration, 16);
}

// ---- printing a file ------------------------------------------------------------

// Prints every record of the file; true once its end was reached and the
// file closed, false when the job stopped (the file closed and kept).
template <typename Record>
bool printFileBody(Program& p, const RecordFile& f, Record& inMemory, bool (*report)(Program&)) {
    // `inMemory` must be the record that `report` reads from p.records, as the report function
    // gets nothing but the program.
    const char* path = p.shell.dataFilePaths[f.pathIndex];
    Regs r;
    r.ax = 0x3DA0;  // read, denying writes by others
    r.input = path;
    if (!dosSucceeded(p, callDos(p, r))) return false;
    const std::uint16_t handle = r.ax;
    // A trailing piece shorter than a record must not overwrite the record
    // in memory, which a later Report prints.
    std::uint8_t buffer[Record::SIZE];
    for (;;) {
        r = Regs{};
        r.setAh(0x3F);
        r.bx = handle;
        r.cx = Record::SIZE;
        r.buffer = buffer;
        if (!dosSucceeded(p, callDos(p, r))) break;
        // A short read, 0 bytes included, marks the end of the file. A lap file of 16,654 bytes
        // gives two full reads of 8,327 and then 0. A failed close returns false, so the caller
        // does not delete the file.
        if (r.ax < Record::SIZE) return closeFile(p, handle) == DosOutcome::Success;
        std::memcpy(inMemory.bytes, buffer, Record::SIZE);
        // Split moments are counts from the start of their run, so the layout state takes over
        // each record's own start before the report formats them. The lap report prints its start
        // texts straight from the record and needs none of this.
        if constexpr (std::is_same_v<Record, SplitRecord>) {
            RunStart& start = p.layouts.runStart;
            start.hour = static_cast<std::uint32_t>(inMemory.get(SplitRecord::RUN_HOUR, 4));
            start.minute = static_cast<std::uint32_t>(inMemory.get(SplitRecord::RUN_MINUTE, 4));
            start.second = static_cast<std::uint32_t>(inMemory.get(SplitRecord::RUN_SECOND, 4));
            start.dayNumber = static_cast<JulianDayNumber>(inMemory.get(SplitRecord::RUN_DAY, 4));
        }
        if (!report(p)) break;  // stopped: the file stays for another time
    }
    closeFile(p, handle);
    return false;
}

// Does nothing while either flag is off. Past that test each path runs through the clean-up at the
// end, which sets the flags on again, so a new early return must not skip it.
template <typename Record>
void printFile(Program& p, const RecordFile& f, Record& inMemory, bool (*report)(Program&)) {
    ShellState& s = p.shell;
    if (!s.screenImageAllowed || !s.printerIdle) return;
    s.screenImageAllowed = OFF;
    s.printerIdle = OFF;
    setReportFileName(p, f.extension);
    // Split moments are printed as 11 characters, the length of a time with 2 decimals. The lap
    // report passes its own number of decimals along and does not depend on this setting.
    if constexpr (std::is_same_v<Record, SplitRecord>) p.layouts.displayDecimals = 2;
    openPrintingBox(p);
    // One job for the whole file; the file goes only once the printer has
    // taken all of it.
    beginPrintJob(p);
    // The order of the conditions protects the data: the job is ended only after the whole file
    // was read and closed, and the file is deleted only if ending the job succeeded too. A failure
    // at either step drops the job and keeps the file.
    if (printFileBody(p, f, inMemory, report) && endPrintJob(p, true)) deleteFile(p, s.dataFilePaths[f.pathIndex]);
    else dropPrintJob(p);
    setReportFileName(p, ".CAL");
    s.screenImageAllowed = ON;
    s.printerIdle = ON;
    // Clears a request raised during the job, and the next line resets the printer answer, so that
    // neither carries over into the next job.
    s.printScreenRequest = OFF;
    p.print.printerAnswer = ANSWER_RETRY;
    closePrintingBox(p);
}

}  // namespace

void appendLapRecord(Program& p) { appendRecord(p, LAP_FILE_INFO, p.records.lapRecord.bytes, LapRecord::SIZE); }

void appendSplitRecord(Program& p) {
    appendRecord(p, SPLIT_FILE_INFO, p.records.splitRecord.bytes, SplitRecord::SIZE);
}

// A record without laps counts as completed and prints nothing, not even a form feed, so a file
// being printed goes on to its next record. A `decimals` field other than 4 is taken as 2.
bool printLapReport(Program& p) {
    const LapRecord& rec = p.records.lapRecord;
    const LayoutState& l = p.layouts;
    if (rec.nextLap() <= 1) return true;
    const int decimals = rec.decimals() == 4 ? 4 : 2;
    std::uint32_t laps = rec.nextLap() - 1;
    if (laps > LapRecord::MAX_LAPS) laps = LapRecord::MAX_LAPS;
    // Rounds up: 90 laps give 179 / 90 = 1 page, 91 laps give 180 / 90 = 2.
    const int pages = static_cast<int>((laps + LAPS_PER_PAGE - 1) / LAPS_PER_PAGE);
    // Low: 16-character times from column 18 and 58; Medium: 18 from 16 and 56.
    bool lapsLeft = true;
    for (int page = 1; page <= pages && lapsLeft; ++page) {
        if (!printLapHeader(p, rec, page, pages, decimals)) return false;
        for (int i = 1; i <= LAPS_PER_COLUMN; ++i) {
            // Laps run down the left column and then down the right: page 1 has 1 to 45 beside 46
            // to 90, and page 2 starts with 91 beside 136.
            const std::uint32_t left = static_cast<std::uint32_t>(LAPS_PER_PAGE * (page - 1) + i);
            Line line;
            line.blank(74);
            // An empty left column ends the page and the whole report.
            if (!lapColumn(l, rec, left, 8, 33, decimals, line)) {
                lapsLeft = false;
                break;
            }
            // The result is ignored because an empty right column is normal: with 50 laps, only
            // the first five lines have one.
            lapColumn(l, rec, left + LAPS_PER_COLUMN, 48, 73, decimals, line);
            line.append("\r\n");
            if (!line.print(p)) return false;
        }
        // Only a page with another after it gets the pause; the last page is ejected by the plain
        // form feed below.
        if (lapsLeft && page < pages && !pageBreak(p)) return false;
    }
    return formFeed(p);
}

bool printSplitReport(Program& p) {
    const SplitRecord& rec = p.records.splitRecord;
    const LayoutState& l = p.layouts;
    if (rec.nextEntry() <= 1) return true;
    int segments = static_cast<int>(rec.nextEntry() - 1);
    if (segments > SplitRecord::MAX_MOMENTS) segments = SplitRecord::MAX_MOMENTS;
    const int pages = (segments + SEGMENTS_PER_PAGE - 1) / SEGMENTS_PER_PAGE;
    for (int page = 1; page <= pages; ++page) {
        if (!printSplitHeader(p, rec, page, pages)) return false;
        for (int i = 0; i < SPLIT_LINES_PER_PAGE; ++i) {
            // Segments run across the line, unlike the laps: even ones go left and odd ones right.
            // Page 2 starts with segments 80 and 81.
            const int e = SEGMENTS_PER_PAGE * (page - 1) + 2 * i;
            Line line;
            line.blank(79);
            splitColumn(l, rec, e, 2, 13, line);
            const bool right = e + 1 < segments;
            if (right) {
                splitColumn(l, rec, e + 1, 42, 53, line);
                // Numbers the right-hand segments from 1: e = 0 gives 1, and e = 1022 gives 512,
                // the last count stored. A count of 0 leaves the column blank.
                const int j = (e + 2) / 2;
                if (j <= SplitRecord::MAX_SEGMENT_COUNTS && rec.segmentCount(j) != 0) {
                    char count[8];
                    grouped(l, rec.segmentCount(j), 3, count);
                    line.put(75, count, 3);
                }
            }
            line.append("\r\n");
            if (!line.print(p)) return false;
            // With 5 segments the third line has e = 4 and no right half, with 6 it has e = 4 and
            // a right half; both match here. The report therefore ends inside the loop, and the
            // page break below is reached only when more segments follow.
            if (e + (right ? 1 : 0) == segments - 1) {
                // The last segment: a blank line, the total count, a form feed.
                static constexpr std::uint8_t EMPTY[] = "\r\n";
                if (!printString(p, EMPTY)) return false;
                line.blank(79);
                line.put(50, "Total Count Equals:");
                char total[8];
                // 512 counts of at most 255 add up to 130,560, which just fills the 7 characters.
                // The field ends in the same column as the counts above it.
                grouped(l, rec.totalCount(), 7, total);
                line.put(71, total, 7);
                line.append("\r\n");
                if (!line.print(p)) return false;
                return formFeed(p);
            }
        }
        if (!pageBreak(p)) return false;
    }
    return true;
}

void printLapFile(Program& p) { printFile(p, LAP_FILE_INFO, p.records.lapRecord, &printLapReport); }

// Also tests the selected item itself, so passing the split item to printRecordFile prints only
// while that item is selected.
void printSplitFile(Program& p) {
    if (p.shell.selectedItem != MENU_GAME_SPLIT) return;
    printFile(p, SPLIT_FILE_INFO, p.records.splitRecord, &printSplitReport);
}

void printRecordFile(Program& p, int item) {
    if (item == MENU_LAP_TIMER) printLapFile(p);
    else if (item == MENU_GAME_SPLIT) printSplitFile(p);
}

}  // namespace tpx
