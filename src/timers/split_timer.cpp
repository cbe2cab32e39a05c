#include "timers/split_timer.h"

#include <algorithm>
#include <cstring>

#include "base/flags.h"
#include "base/input_event.h"
#include "calibration/calibration_file.h"
#include "calibration/clock_sync.h"
#include "core/input.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "timers/lap_timer.h"
#include "timers/record_files.h"
#include "timers/run_display.h"
#include "timing/layouts.h"
#include "timing/run_status.h"
#include "timing/tick_engine.h"
#include "ui/field_editor.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/setting_pad.h"

namespace tpx {

namespace {

constexpr std::uint8_t TITLE_ATTR = 0x1E, TITLE_MONO = 0x0F;
constexpr std::uint8_t PLAIN = RUN_LABEL_ATTR, PLAIN_MONO = RUN_LABEL_MONO;
constexpr std::uint8_t BOX_ATTR = 0x74, BOX_MONO = MONO_NORMAL;
// The start is entry 0 and the switches are entries 1 to MAX_SWITCHES, so the moment table needs
// room for one entry more than this limit.
constexpr int MAX_SWITCHES = SplitRecord::MAX_MOMENTS;

constexpr auto L_COUNT = "   C`71ount  "_cp;
constexpr auto L_SWITCH = "  S`71witch  "_cp;
constexpr auto L_HALT = "   H`71alt   "_cp;

const CommandBar COUNT_BAR{L_COUNT, 1, 7, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar SWITCH_BAR{L_SWITCH, 1, 23, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar HALT_BAR{L_HALT, 1, 39, RUN_BAR_ATTR, RUN_BAR_WIDTH};

// The header fields in the order of their entry, straight in the record.
struct HeaderField {
    // offset counts bytes from the start of the record; row and column are work-area positions
    // handed to editField.
    int offset, width;
    std::uint8_t row, column;
};
// enterHeader takes index 6 for the last field, so a row added or removed here needs that test
// changed too.
constexpr HeaderField HEADER_FIELDS[7] = {
    {SplitRecord::SOURCE, SplitRecord::SHORT_FIELD, 3, 44},
    {SplitRecord::CALL_LETTERS, SplitRecord::SHORT_FIELD, 4, 44},
    {SplitRecord::FREQUENCY, SplitRecord::SHORT_FIELD, 5, 44},
    {SplitRecord::CITY, SplitRecord::SHORT_FIELD, 6, 44},
    {SplitRecord::STATE, SplitRecord::SHORT_FIELD, 7, 44},
    {SplitRecord::EVENT1_NAME, SplitRecord::NAME_FIELD, 10, 2},
    {SplitRecord::EVENT2_NAME, SplitRecord::NAME_FIELD, 10, 30},
};

void boxText(Program& p, const char* text, int row, int col) {
    workText(p, ascii(text), row, col, BOX_ATTR, BOX_MONO);
}

// Redrawing the empty box also wipes the digits that showSegmentCount and storeMoment put in
// columns 49 to 51.
void drawCountBox(Program& p) {
    static constexpr auto BLANK7 = "       "_cp;
    drawCommandBar(p, BLANK7, WORK_AREA, 12, 47, BOX_ATTR, SHADOW_NORMAL, MONO_NORMAL);
}

// Writes five characters each time, enough for 1,024 with its separator, so a shorter number also
// covers the old digits.
void showSwitchesLeft(Program& p, int left) {
    if (left == 0) {
        boxText(p, "    0", 12, 19);
        return;
    }
    // valueToDigits fills the scratch digits from which formatGrouped10 builds its text, so the
    // two calls belong together in this order.
    valueToDigits(p.layouts.scratch, static_cast<std::uint32_t>(left), 10);
    boxText(p, formatGrouped10(p.layouts) + G10_WIDTH - 5, 12, 19);
}

// The count of the current event 2 segment: its last three digits.
void showSegmentCount(Program& p, std::uint16_t count) {
    // Digits are set from the right until the count runs out or three places are filled: 7 gives
    // two blanks and 7, 1234 gives 234, and 1005 gives 005.
    char text[4] = {' ', ' ', ' ', 0};
    for (int i = 2; i >= 0 && count != 0; --i, count = static_cast<std::uint16_t>(count / 10))
        text[i] = static_cast<char>('0' + count % 10);
    boxText(p, text, 12, 49);
}

void drawSplitScreen(Program& p) {
    static constexpr auto TITLE = "Split Timer"_cp;
    static constexpr auto LEFT =
        "Start Date:\0"
        "Start Time:\0"
        " Stop Date:\0"
        " Stop Time:\0"
        "Total Time:"_cp;
    static constexpr auto SOURCE = "Source:"_cp;
    static constexpr auto CALL_LETTERS = "Call Letters:"_cp;
    static constexpr auto FREQUENCY = "Frequency:"_cp;
    static constexpr auto CITY = "City:"_cp;
    static constexpr auto STATE = "State:"_cp;
    static constexpr auto EVENT1 = "Event No. 1"_cp;
    static constexpr auto EVENT2 = "Event No. 2"_cp;
    static constexpr auto SWITCHES_LEFT = "Switches Left:"_cp;
    static constexpr auto EVENT2_COUNT = "Event No. 2 Cnt:"_cp;
    static constexpr auto HOURS = "Hours"_cp;
    static constexpr auto MINUTES = "Minutes"_cp;
    static constexpr auto SECONDS = "Seconds"_cp;
    static constexpr auto SWITCHES_BOX = "         "_cp;
    clearWorkArea(p);
    drawSeparator(p);
    workText(p, TITLE, 1, 23, TITLE_ATTR, TITLE_MONO);
    writeTextLines(p, LEFT, WORK_AREA, 5, 3, 2, PLAIN, PLAIN_MONO);
    workText(p, SOURCE, 3, 36);
    workText(p, CALL_LETTERS, 4, 30);
    workText(p, FREQUENCY, 5, 33);
    workText(p, CITY, 6, 38);
    workText(p, STATE, 7, 37);
    workText(p, EVENT1, 9, 2);
    workText(p, EVENT2, 9, 30);
    workText(p, SWITCHES_LEFT, 12, 2);
    workText(p, EVENT2_COUNT, 12, 30);
    for (int col : {2, 30}) {
        workText(p, HOURS, 14, col);
        workText(p, MINUTES, 14, col + 7);
        workText(p, SECONDS, 14, col + 16);
    }
    drawCommandBar(p, SWITCHES_BOX, WORK_AREA, 12, 17, BOX_ATTR, SHADOW_NORMAL, MONO_NORMAL);
    showSwitchesLeft(p, MAX_SWITCHES);
    drawCountBox(p);
}

// Event 1 or 2's total on row 15: hours in 6 characters, minutes, seconds
// and 2 decimals.
void showEventTotal(Program& p, int event, ChronoCount total) {
    ElapsedText e;
    formatElapsed(p.layouts, total, e);
    const int col = event == 1 ? 1 : 29;
    workValue(p, e.hours + 1, 15, col);
    workValue(p, e.minutes, 15, col + 11);
    workValue(p, e.seconds, 15, col + 18);
    workValue(p, e.fraction, 15, col + 20);
}

// The record's fields blank, no moments, no counts.
void resetRecord(SplitRecord& rec) {
    // The whole record is cleared first, because the lines below lay their blanks over it. The
    // next entry begins at 1 since entry 0 is kept for the start moment.
    rec = SplitRecord{};
    rec.setNextEntry(1);
    std::memset(rec.bytes + SplitRecord::TOTAL_TIME, ' ', SplitRecord::TOTAL_FIELD);
    for (const HeaderField& f : HEADER_FIELDS) rec.setField(f.offset, f.width, "");
}

// Up goes back a field (Source stays), Escape ends, any other ending key
// goes on; Enter in the last field ends too.
void enterHeader(Program& p) {
    const NameEntry entry(p);
    int field = 0;
    for (;;) {
        const HeaderField& f = HEADER_FIELDS[field];
        const EditResult r = editField(p, NAME_FOREGROUND, NAME_BACKGROUND, WORK_AREA, f.column, f.row, 0,
                                       static_cast<std::uint8_t>(f.width), p.records.splitRecord.bytes + f.offset);
        if (r.escaped) break;
        const bool last = field == 6;
        if ((r.key >> 8) == SCAN_UP && (r.key & 0xFF) == 0) {
            if (field > 0) --field;
        } else if (last) {
            if ((r.key >> 8) == SCAN_ENTER) break;
        } else {
            ++field;
        }
    }
}

// Ends a run without a result: the stop moment, event totals and total time are not filled in.
// timeSplits returns false right after it, and runSplitTimer then leaves without offering the
// after-run commands.
void abandon(Program& p) {
    reportRunEnds(p);
    stopTickInterrupt(p);
    showMouse(p);
}

// An event's total for the window title and the live file, under the
// event's name when one was typed.
void reportEvent(Program& p, int event, ChronoCount total, bool running) {
    static constexpr auto TITLE_1 = "Event No. 1"_cp;
    static constexpr auto TITLE_2 = "Event No. 2"_cp;
    const SplitRecord& rec = p.records.splitRecord;
    const int at = event == 1 ? SplitRecord::EVENT1_NAME : SplitRecord::EVENT2_NAME;
    // A name field begins with a two-byte length and its text follows, hence the step of 2.
    // Figures are numbered from 0, so event 2 is figure 1.
    reportFigure(p, event - 1, event == 1 ? TITLE_1.data() : TITLE_2.data(), rec.bytes + at + 2,
                 static_cast<std::size_t>(rec.get(at, 2)), total, running);
}

// The moment and texts of a start or stop into the record and on screen.
void showRunMoment(Program& p, ChronoCount moment, int row, int dateOffset, int timeOffset) {
    SplitRecord& rec = p.records.splitRecord;
    MomentText m;
    formatMoment(p.layouts, moment, m);
    workValue(p, m.date, row, 14);
    workValue(p, m.time, row + 1, 14);
    rec.putText(dateOffset, m.date, SplitRecord::MOMENT_FIELD);
    rec.putText(timeOffset, m.time, SplitRecord::MOMENT_FIELD);
}

// The run's total time: hours right-aligned in 6 characters ("00" for none),
// the time separators, "." and 2 decimals, shown from its first character
// and kept left-aligned.
void showTotalTime(Program& p, ChronoCount total) {
    SplitRecord& rec = p.records.splitRecord;
    const ElapsedParts parts = splitElapsed(total);
    char text[SplitRecord::TOTAL_FIELD + 1];
    valueToDigits(p.layouts.scratch, parts.hours, 6);
    std::memcpy(text, formatGrouped10(p.layouts) + G10_WIDTH - 6, 6);
    if (parts.hours == 0) text[4] = text[5] = '0';
    text[6] = p.layouts.separators.time;
    formatTwoDigits(parts.minutes, text + 7);
    text[9] = p.layouts.separators.time;
    formatTwoDigits(parts.seconds, text + 10);
    text[12] = '.';
    text[13] = static_cast<char>('0' + parts.fractionDigits[0]);
    text[14] = static_cast<char>('0' + parts.fractionDigits[1]);
    text[15] = 0;
    const char* shown = text;
    while (*shown == ' ') ++shown;
    workValue(p, shown, 7, 14);
    const std::size_t n = std::strlen(shown);
    std::memset(rec.bytes + SplitRecord::TOTAL_TIME, ' ', SplitRecord::TOTAL_FIELD);
    rec.putText(SplitRecord::TOTAL_TIME, shown, static_cast<int>(n));
}

// The state of one split run on top of the record.
struct SplitRun {
    // event is 1 or 2. segmentCount rests at 1 while event 1 runs, because the switch into event 2
    // already counts the first item.
    int event = 1;
    std::uint16_t segmentCount = 1;
    std::uint32_t totalCount = 0;
    int switchesLeft = MAX_SWITCHES;
};

// Stores the moment that ends the current segment (a switch or the halt).
void storeMoment(Program& p, SplitRun& run, ChronoCount moment) {
    // Entry 0 is the start, so odd entries end a segment of event 1 and even entries one of event
    // 2. Entry 1 opens the first event 2 segment, entry 2 closes it and files its count under 2 /
    // 2 = 1, and entry 4 files the next one under 2.
    SplitRecord& rec = p.records.splitRecord;
    const std::uint32_t n = rec.nextEntry();
    rec.setMoment(static_cast<int>(n), moment);
    if (n % 2 == 0) {
        // An event 2 segment ended: its count.
        run.totalCount += run.segmentCount;
        rec.setTotalCount(run.totalCount);
        // The total takes the full count while the segment keeps a single byte: 300 items add 300
        // to the total but are kept as 255 here.
        rec.setSegmentCount(static_cast<int>(n / 2), segmentCountByte(run.segmentCount));
        run.segmentCount = 1;
        drawCountBox(p);
        drawRunBar(p, COUNT_BAR, false);
    } else {
        // An event 2 segment begins with its first item counted.
        boxText(p, "1", 12, 51);
        drawRunBar(p, COUNT_BAR, true);
    }
    // nextEntry stays one past the last stored moment. timeSplits relies on that for the switch
    // limit and to learn whether event 2 took place.
    rec.setNextEntry(n + 1);
    showSwitchesLeft(p, --run.switchesLeft);
}

// From the armed bars to the halt or the last switch; false when Escape
// abandoned the run.
bool timeSplits(Program& p) {
    TimingState& t = p.timing;
    SplitRecord& rec = p.records.splitRecord;
    clearPad(p);
    // Start is usable once the run has begun (an S typed in the wait for
    // the clock's second waits for it in the keyboard buffer); Escape is
    // usable throughout, since an Esc typed in the wait waits there too and
    // abandons the run as it begins.
    drawRunBar(p, STRIP_START_BAR, false);
    drawRunBar(p, SWITCH_BAR, false);
    drawRunBar(p, HALT_BAR, false);
    drawRecordRunBars(p, false);
    hideMouse(p);
    p.m.disableInterrupts();
    t.splitCounting.store(0);
    t.splitEvent.store(1);
    p.m.enableInterrupts();
    startClockTickInterrupt(p, TickHandler::Split);
    beginRun(p);
    reportRunBegins(p);
    const RunStart& start = p.layouts.runStart;
    rec.put(SplitRecord::RUN_HOUR, 4, start.hour);
    rec.put(SplitRecord::RUN_MINUTE, 4, start.minute);
    rec.put(SplitRecord::RUN_SECOND, 4, start.second);
    rec.put(SplitRecord::RUN_DAY, 4, start.dayNumber);
    drawRunBar(p, STRIP_START_BAR, true);

    for (;;) {
        const std::uint16_t key = pollRunKey(p);
        if ((key >> 8) == SCAN_ESC) {
            abandon(p);
            return false;
        }
        if (isLetterKey(key, SCAN_S)) break;
        if (key == 0 && !clockRefresh(p)) idleAfterRunPoll(p, false);
    }
    SplitRun run;
    p.layouts.displayDecimals = 2;
    p.m.disableInterrupts();
    t.timer1Count = t.timer2Count = 0;
    const ChronoCount startMoment = t.totalCount;
    t.redrawPending.store(0);
    t.splitCounting.store(ON);
    p.m.enableInterrupts();
    rec.setMoment(0, startMoment);
    rec.setTotalCount(0);
    showRunMoment(p, startMoment, 3, SplitRecord::START_DATE, SplitRecord::START_TIME);
    drawRunBar(p, COUNT_BAR, false);
    drawRunBar(p, SWITCH_BAR, true);
    drawRunBar(p, HALT_BAR, true);
    reportEvent(p, 1, 0, true);

    ChronoCount stopMoment = startMoment;
    Nanos lastRedraw = 0;
    for (;;) {
        const std::uint16_t key = pollRunKey(p);
        if ((key >> 8) == SCAN_ESC) {
            abandon(p);
            return false;
        }
        if (isLetterKey(key, SCAN_H) || isLetterKey(key, SCAN_S)) {
            const bool halt = isLetterKey(key, SCAN_H);
            const bool last = halt || rec.nextEntry() == MAX_SWITCHES;
            // The moment and the change of event (or the end of the run's
            // counting) are one step for the tick.
            p.m.disableInterrupts();
            stopMoment = t.totalCount;
            if (last) t.splitCounting.store(0);
            else t.splitEvent.store(static_cast<std::uint8_t>(3 - run.event));
            const ChronoCount ended = run.event == 1 ? t.timer1Count : t.timer2Count;
            p.m.enableInterrupts();
            showEventTotal(p, run.event, ended);
            reportEvent(p, run.event, ended, false);
            storeMoment(p, run, stopMoment);
            if (halt) {
                boxText(p, " ", 12, 51);
                break;
            }
            if (last) break;
            run.event = 3 - run.event;
            reportEvent(p, run.event, copyCount(p, run.event == 1 ? t.timer1Count : t.timer2Count), true);
        } else if (isLetterKey(key, SCAN_C) && run.event == 2) {
            ++run.segmentCount;
            showSegmentCount(p, run.segmentCount);
        }
        bool busy = clockRefresh(p);
        // The running total follows at the pace of every running timer
        // (RUNNING_REDRAW_INTERVAL).
        const Nanos redrawDue = lastRedraw + RUNNING_REDRAW_INTERVAL;
        const bool pending = t.redrawPending.load() == ON;
        if (pending && p.m.now() >= redrawDue) {
            t.redrawPending.store(0);
            lastRedraw = p.m.now();
            const ChronoCount total = copyCount(p, run.event == 1 ? t.timer1Count : t.timer2Count);
            showEventTotal(p, run.event, total);
            reportEvent(p, run.event, total, true);
            busy = true;
        }
        // Asleep until a key, the clock line's refresh, or the redraw: when
        // it is due if a tick has come since the last, else at the first
        // tick after that.
        if (key == 0 && !busy) idleAfterRunPollUntil(p, pending ? redrawDue : std::max(redrawDue, p.m.nextPeriodicTick()));
    }

    p.shell.printScreenRequest = OFF;
    stopTickInterrupt(p);
    showMouse(p);
    drawRecordRunBars(p, true);
    rec.setEventTotals(t.timer1Count, t.timer2Count);
    reportEvent(p, 1, t.timer1Count, false);
    if (rec.nextEntry() > 2) reportEvent(p, 2, t.timer2Count, false);
    reportRunEnds(p);
    showRunMoment(p, stopMoment, 5, SplitRecord::STOP_DATE, SplitRecord::STOP_TIME);
    showTotalTime(p, stopMoment - startMoment);
    return true;
}

// Report, File, Prt File, Info; true for Do Again, false for Escape.
bool afterRun(Program& p) {
    static constexpr RecordRunActions ACTIONS{&enterHeader,
                                              [](Program& q) { printRecordReport(q, "  SPLITS", &printSplitReport); },
                                              &appendSplitRecord, &printSplitFile};
    return afterRunChoice(p, ACTIONS) == AfterRun::DoAgain;
}

}  // namespace

void runSplitTimer(Program& p) {
    drawTitleLine(p);
    p.shell.clockLineOn = ON;
    p.ui.redrawStatusLine = &drawTitleLine;
    p.shell.helpTopic = HELP_SPLIT_TIMER;
    if (!readyToRun(p, LOW)) return;
    for (;;) {
        drawSplitScreen(p);
        resetRecord(p.records.splitRecord);
        enterHeader(p);
        if (!timeSplits(p)) return;
        if (!afterRun(p)) return;
    }
}

}  // namespace tpx
