#include "timers/lap_timer.h"

#include <cstdio>
#include <cstring>

#include "base/flags.h"
#include "base/input_event.h"
#include "calibration/calibration_file.h"
#include "calibration/clock_sync.h"
#include "clock/rtc_access.h"
#include "core/input.h"
#include "help/extended_error.h"
#include "platform/bios/key_codes.h"
#include "print/print_state.h"
#include "print/printer.h"
#include "program.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "timers/record_files.h"
#include "timers/run_display.h"
#include "timing/layouts.h"
#include "timing/run_status.h"
#include "timing/tick_engine.h"
#include "ui/field_editor.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/top_menu.h"
#include "ui/top_menu_screen.h"

namespace tpx {

namespace {

constexpr std::uint8_t TITLE_ATTR = 0x1E, TITLE_MONO = 0x0F;
constexpr std::uint8_t PLAIN = RUN_LABEL_ATTR, PLAIN_MONO = RUN_LABEL_MONO;

// The lap keys a run takes are the laps its record holds.
static_assert(LapRecord::MAX_LAPS == RUN_MAX_LAPS);

// The current-lap box, and the eight lines of the lap list whose top line is
// work-area row 9 (the list is only scrolled, never framed).
const TextWindow CURRENT_LAP_BOX{nullptr, 11, 24, 17, 40, 0x74, 0x74, SINGLE_FRAME};
// The rows between 10 and 19 are the eight lines of the list. recordLap scrolls this area but
// writes into it with work-area positions, so a change of place concerns both.
const TextWindow LAP_LIST{nullptr, 10, 45, 19, 79, 0x17, 0x17, BLANK_FRAME};

constexpr auto L_LAP = "    L`71ap   "_cp;

const CommandBar LAP_BAR{L_LAP, 1, 23, RUN_BAR_ATTR, RUN_BAR_WIDTH};

void drawIntroduction(Program& p) {
    static constexpr auto TITLE = "LAP TIMER"_cp;
    static constexpr auto LINES =
        "The Lap Timer operates in Low and Medium precision\0"
        "modes. Up to 1,024 laps can be recorded for printing\0"
        "or saving to a disk file for printing at a later date.\0"
        "\0"
        "You can use a Lap Timer to measure and record laps for\0"
        "swim and track teams, stock car races, airplane races,\0"
        "or even the Indy 500.\0"
        "\0"
        "The Lap Timer display shows total elapsed time, the\0"
        "last eight lap times, the current lap time, and a\0"
        "running average of all the lap times.\0"
        "\0"
        "Total elapsed time for all 1,024 laps may not exceed\0"
        "approximately 58.49 years.\0"
        "\0"
        "Select the Help Button in the left menu for detailed\0"
        "instructions on using the Lap Timer."_cp;
    drawIntroduction(p, TITLE, 24, LINES, 17);
}

void drawLapScreen(Program& p) {
    static constexpr auto TITLE = "Lap Timer"_cp;
    static constexpr auto ELAPSED = "Elapsed Time:"_cp;
    static constexpr auto LAP_INFORMATION = "Lap Information"_cp;
    static constexpr auto NUMBER = "Number"_cp;
    clearWorkArea(p);
    workText(p, TITLE, 1, 25, TITLE_ATTR, TITLE_MONO);
    drawEventLabels(p, 2, 4);
    for (int row : {4, 8}) drawTimeCaptions(p, row);
    workText(p, ELAPSED, 5, 2);
    workText(p, LAP_INFORMATION, 7, 32);
    workText(p, NUMBER, 8, 23);
    drawSeparator(p);
}

// A time in the current-lap box (row 2: the current lap, row 5: the
// average): two digits of hours, minutes, seconds and the run's decimals.
void showBoxTime(Program& p, std::uint8_t row, ChronoCount count) {
    const bool low = p.layouts.displayDecimals == 2;
    // Fits the longer form, hh:mm:ss with four decimals: 13 characters and the closing zero. That
    // form starts at column 2 and the 11 characters of the two-decimal form at column 3, which
    // centres both in the 15 columns inside the box.
    char text[14];
    formatShortTime(p.layouts, count, p.layouts.displayDecimals, text);
    writeText(p, ascii(text), &CURRENT_LAP_BOX, row, low ? 3 : 2, PLAIN, PLAIN_MONO);
}

void openCurrentLapBox(Program& p) {
    static constexpr auto CURRENT_LAP = "Current Lap"_cp;
    static constexpr auto AVERAGE = "Avg. Lap Time"_cp;
    openWindow(p, CURRENT_LAP_BOX, true);
    writeText(p, CURRENT_LAP, &CURRENT_LAP_BOX, 1, 3, 0x71, PLAIN_MONO);
    writeText(p, AVERAGE, &CURRENT_LAP_BOX, 4, 2, 0x71, PLAIN_MONO);
    showBoxTime(p, 2, 0);
    showBoxTime(p, 5, 0);
}

// The event name straight into the lap record, until Enter or Escape.
void enterEventName(Program& p) {
    const NameEntry entry(p);
    for (;;) {
        const EditResult r = editField(p, NAME_FOREGROUND, NAME_BACKGROUND, WORK_AREA, 16, 2, 0,
                                       LapRecord::NAME_SIZE, p.records.lapRecord.bytes + LapRecord::NAME_LENGTH);
        if (r.escaped || (r.key >> 8) == SCAN_ENTER) break;
    }
}

// The run for the window title and the live file: the elapsed time, and
// under it the last lap.
void reportElapsed(Program& p, ChronoCount elapsed, bool running) {
    static constexpr auto TITLE = "Lap Timer"_cp;
    const LapRecord& rec = p.records.lapRecord;
    reportFigure(p, 0, TITLE.data(), rec.bytes + LapRecord::NAME, rec.nameLength(), elapsed, running);
}

void reportLap(Program& p, std::uint32_t n, ChronoCount lapTime) {
    char title[16];
    // Lap 12 is reported under the title "Lap 12" as figure 1, beside the elapsed time, which is
    // figure 0.
    std::snprintf(title, sizeof title, "Lap %u", static_cast<unsigned>(n));
    reportFigure(p, 1, ascii(title), nullptr, 0, lapTime, false);
}

// Stores lap n at its key's snapshot and shows it on top of the list; true
// when it was the last lap the table holds.
bool recordLap(Program& p, ChronoCount atKey) {
    LapRecord& rec = p.records.lapRecord;
    const std::uint32_t n = rec.nextLap();
    scrollInterior(p, LAP_LIST, 0x0701);
    rec.setLap(static_cast<int>(n), atKey);
    rec.setElapsedAtLastLap(atKey);
    writeElapsedLine(p, 9, atKey - rec.lap(static_cast<int>(n) - 1));
    reportLap(p, n, atKey - rec.lap(static_cast<int>(n) - 1));
    showBoxTime(p, 2, copyCount(p, p.timing.lapCount));
    showBoxTime(p, 5, atKey / n);
    valueToDigits(p.layouts.scratch, n, 10);
    const char* grouped = formatGrouped10(p.layouts);
    workText(p, ascii(grouped + G10_WIDTH - 5), 9, 24, RUN_VALUE_ATTR, PLAIN_MONO);
    rec.setNextLap(n + 1);
    return n == LapRecord::MAX_LAPS;
}

void abandon(Program& p) { abandonRun(p, &eraseSeparator); }

// From the armed bars to the stop; false when Escape abandoned the run.
bool timeLaps(Program& p) {
    TimingState& t = p.timing;
    LapRecord& rec = p.records.lapRecord;
    clearPad(p);
    // Start and Escape are usable once the run has begun and its handler
    // takes their keys: an S or Esc typed in the wait for the clock's second
    // is dropped.
    drawRunBars(p, {{STRIP_START_BAR, false}, {LAP_BAR, false}, {STRIP_STOP_BAR, false}, {RECORD_RUN_BARS[0], false},
                    {RECORD_RUN_BARS[1], false}, {RECORD_RUN_BARS[2], false}});
    hideMouse(p);
    startTimerRun(p);
    p.m.disableInterrupts();
    t.lapsLeft = RUN_MAX_LAPS;
    p.m.enableInterrupts();
    installKeyboardHandler(p, KeyHandler::LapBeforeStart);
    drawRunBars(p, {{STRIP_START_BAR, true}, {RECORD_RUN_BARS[2], true}});

    RunCommand c;
    for (;;) {
        const WatchedWords events = runEvents(t);
        c = takeRunCommand(p);
        if (c.command == 1) {
            abandon(p);
            return false;
        }
        if (c.command == 'S') break;
        p.m.idleUntilChanged(events);
    }
    MomentText start;
    formatMoment(p.layouts, c.totalAtKey1, start);
    writeMoment(p, 3, 16, c.totalAtKey1);
    rec.putText(LapRecord::START_DATE, start.date, MOMENT_DATE_LENGTH);
    rec.putText(LapRecord::START_TIME, start.time, LapRecord::START_TIME_SIZE);
    drawRunBar(p, STRIP_START_BAR, false);
    drawRunBar(p, LAP_BAR, true);
    drawRunBar(p, STRIP_STOP_BAR, true);
    reportElapsed(p, c.timer2AtKey, true);

    // Laps and the stop in the order of their keys, each from its own
    // snapshot, however late the screen looks.
    Nanos lastRedraw = 0;
    ChronoCount shown = 0;
    for (;;) {
        const WatchedWords events = runEvents(t);
        c = takeRunCommand(p);
        if (c.command == 1) {
            abandon(p);
            return false;
        }
        if (c.command == 'L') {
            if (recordLap(p, c.timer2AtKey)) break;
            continue;
        }
        if (c.command == 'S') break;
        if (t.redrawPending.load() != ON) {
            p.m.idleUntilChanged(events);
            continue;
        }
        // The running display follows at the pace of every running timer
        // (RUNNING_REDRAW_INTERVAL); a key wakes us sooner.
        const Nanos now = p.m.now();
        if (now - lastRedraw < RUNNING_REDRAW_INTERVAL) {
            waitForRedrawDue(p, WatchedWords::of({&t.commandsDelivered}), lastRedraw);
            continue;
        }
        p.m.disableInterrupts();
        const ChronoCount elapsed = t.timer2Count, lap = t.lapCount;
        p.m.enableInterrupts();
        t.redrawPending.store(0);
        lastRedraw = now;
        writeElapsedLine(p, 5, elapsed);
        showBoxTime(p, 2, lap);
        reportElapsed(p, shown = elapsed, true);
        // Until the next redraw only a key matters.
        waitAfterRedraw(p, events);
    }

    restoreKeyboard(p);
    stopTickInterrupt(p);
    showMouse(p);
    // What is kept and reported ends at the last lap.
    if (rec.nextLap() > 1) writeElapsedLine(p, 5, shown = rec.elapsedAtLastLap());
    reportElapsed(p, shown, false);
    reportRunEnds(p);
    showBoxTime(p, 2, 0);
    drawRecordRunBars(p, true);
    flushKeyboard(p);
    return true;
}

// Report, File, Prt File, Info; true for Do Again, false for Escape.
bool afterRun(Program& p) {
    static constexpr RecordRunActions ACTIONS{&enterEventName,
                                              [](Program& q) { printRecordReport(q, "  LAPS", &printLapReport); },
                                              &appendLapRecord, &printLapFile};
    if (afterRunChoice(p, ACTIONS) == AfterRun::DoAgain) return true;
    eraseSeparator(p);
    return false;
}

void runLevel(Program& p, int option) { runLapTimer(p, static_cast<PrecisionLevel>(option)); }

}  // namespace

void printRecordReport(Program& p, const char* boxName, bool (*report)(Program&)) {
    ShellState& s = p.shell;
    if (!s.printerIdle) return;
    s.printerIdle = OFF;
    std::snprintf(s.reportFileName, sizeof s.reportFileName, "%s", boxName);
    openPrintingBox(p);
    const std::uint16_t imageAllowed = s.screenImageAllowed;
    s.screenImageAllowed = OFF;
    beginPrintJob(p);  // the whole report is one job
    if (!(report(p) && endPrintJob(p, true))) dropPrintJob(p);
    closePrintingBox(p);
    setReportFileName(p, ".CAL");
    s.screenImageAllowed = imageAllowed;
    s.printerIdle = ON;
    s.printScreenRequest = OFF;
    p.print.printerAnswer = ANSWER_RETRY;
}

void runLapTimer(Program& p, PrecisionLevel level) {
    TimingState& t = p.timing;
    LapRecord& rec = p.records.lapRecord;
    if (!readyToRun(p, level)) return;
    t.selectedPrecision = level;
    p.layouts.displayDecimals = level == LOW ? 2 : 4;
    for (;;) {
        drawLapScreen(p);
        rec = LapRecord::empty();
        rec.setNextLap(1);
        rec.setDecimals(p.layouts.displayDecimals);
        openCurrentLapBox(p);
        resetTimers(p);
        p.m.disableInterrupts();
        t.lapCount = 0;
        p.m.enableInterrupts();
        enterEventName(p);
        if (!timeLaps(p)) return;
        if (!afterRun(p)) return;
    }
}

InputEvent runLapTimerScreen(Program& p, int previous) {
    (void)previous;
    static const TopMenuScreen LAP_TIMER_SCREEN{MENU_LAP_TIMER, &LOW_MEDIUM_MENU, HELP_LAP_TIMER, &drawIntroduction, &runLevel,
                                         TopMenuScreen::FLUSH_ON_OPEN | TopMenuScreen::RECORD_FILE | TopMenuScreen::TIMER};
    return runTopMenuScreen(p, LAP_TIMER_SCREEN);
}

}  // namespace tpx
