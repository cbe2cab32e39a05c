/*
 * Supplies the screen and control steps that timer runs share: starting and abandoning a run,
 * polling keys during it, drawing its bars and times, and waiting for a choice afterwards. Command
 * bars live in one strip of the screen, which is saved before a name entry pad covers it and
 * restored after. The choice loops handle name entry, and for record runs also reports and files,
 * and return only when the caller has to act. While a run is going, the pieces meant for its loop
 * avoid blocking on the keyboard and copy the count with interrupts off.
 */
#include "timers/run_display.h"

#include "base/input_event.h"
#include "calibration/calibration_file.h"
#include "calibration/clock_sync.h"
#include "core/input.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "timing/layouts.h"
#include "timing/run_status.h"
#include "timing/tick_engine.h"
#include "ui/field_editor.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/setting_pad.h"

namespace tpx {

namespace {

// Sized for the same rectangle as COMMAND_STRIP; change both together. There is one buffer, so a
// second save before the restore overwrites the first.
std::uint16_t stripSave[saveBufferWords(19, 22, 24, 79, false)];

void value(Program& p, const char* s, std::uint8_t row, std::uint8_t column) {
    writeText(p, ascii(s), &WORK_AREA, row, column, RUN_VALUE_ATTR, RUN_VALUE_MONO);
}

}  // namespace

const TextWindow COMMAND_STRIP{stripSave, 19, 22, 24, 79, 0x17, 0x17, BLANK_FRAME};

void drawRunBar(Program& p, const CommandBar& bar, bool active) {
    drawBar(p, COMMAND_STRIP, bar, active ? Look::Normal : Look::Pressed);
}

void drawRunBars(Program& p, std::initializer_list<RunBarLook> bars) {
    for (const RunBarLook& b : bars) drawRunBar(p, b.bar, b.active);
}

void saveCommandStrip(Program& p) { saveUnder(p, COMMAND_STRIP, false); }
void restoreCommandStrip(Program& p) { restoreUnder(p, COMMAND_STRIP, false); }

namespace {

// A hit bar's index is cast straight to AfterRun, so the order of the bars must match the enum's
// values. The tracker lives across events because a press and its release arrive separately, and
// only the release chooses. R, F and P count only when all six bars are there. Keys are compared
// by scan code, so upper and lower case act alike.
AfterRun waitForBars(Program& p, const TextWindow& window, const CommandBar* bars, int count) {
    BarTracker tracker;
    for (;;) {
        const InputEvent e = waitEvent(p);
        std::uint8_t scan = e.scan();
        if (e.isMouse()) {
            // Keeps a mouse event from matching one of the key tests below.
            scan = 0;
            if (e.released()) {
                const int hit = trackRelease(p, tracker, window, bars, count, e.col, e.row);
                if (hit >= 0) return static_cast<AfterRun>(hit);
            } else {
                trackPress(p, tracker, window, bars, count, e.col, e.row);
            }
        }
        if (scan == SCAN_I) return AfterRun::Info;
        if (scan == SCAN_D) return AfterRun::DoAgain;
        if (scan == SCAN_ESC) return AfterRun::Escape;
        if (count == 6 && scan == SCAN_R) return AfterRun::Report;
        if (count == 6 && scan == SCAN_F) return AfterRun::File;
        if (count == 6 && scan == SCAN_P) return AfterRun::PrtFile;
    }
}

}  // namespace

AfterRun waitAfterRun(Program& p, const TextWindow& window, const CommandBar (&bars)[3]) {
    return waitForBars(p, window, bars, 3);
}

// Info is dealt with here and the wait starts again, so the caller never gets it back. The strip
// is saved before the pad is cleared and restored once the names are entered.
AfterRun afterRunChoice(Program& p, const CommandBar (&bars)[3], void (*enterNames)(Program&)) {
    for (;;) {
        const AfterRun choice = waitAfterRun(p, COMMAND_STRIP, bars);
        if (choice != AfterRun::Info) return choice;
        saveCommandStrip(p);
        clearPad(p);
        enterNames(p);
        restoreCommandStrip(p);
    }
}

// Returns only Escape or DoAgain; after another choice the loop waits again, so a user can report,
// file and print the same run in turn.
AfterRun afterRunChoice(Program& p, const RecordRunActions& actions) {
    for (;;) {
        const AfterRun choice = waitAfterRun(p, COMMAND_STRIP, RECORD_RUN_BARS);
        switch (choice) {
            case AfterRun::Escape:
            case AfterRun::DoAgain: return choice;
            case AfterRun::Report: actions.report(p); break;
            case AfterRun::File: actions.file(p); break;
            case AfterRun::PrtFile: actions.printFile(p); break;
            case AfterRun::Info:
                saveCommandStrip(p);
                clearPad(p);
                actions.enterNames(p);
                restoreCommandStrip(p);
                break;
        }
    }
}

// abandonRun undoes these steps, reporting the end of the run before it stops the tick interrupt.
void startTimerRun(Program& p) {
    startTickInterrupt(p);
    beginRun(p);
    reportRunBegins(p);
}

void startTimerRun(Program& p, TickHandler handler) {
    startTickInterrupt(p, handler);
    beginRun(p);
    reportRunBegins(p);
}

// The clock is synchronized only once the calibration is accepted. Escape and Quit prevent the
// run; other sync results let it go ahead.
bool readyToRun(Program& p, PrecisionLevel level) {
    if (!requireCalibration(p, level)) return false;
    const SyncResult sync = synchronizeClock(p);
    return sync != SyncResult::Escape && sync != SyncResult::Quit;
}

AfterRun waitAfterRun(Program& p, const TextWindow& window, const CommandBar (&bars)[6]) {
    return waitForBars(p, window, bars, 6);
}

// Start, Timeout and Stop stand at columns 7, 23 and 39 of row 1. Restart has the place of Stop,
// so drawing one covers the other.
const CommandBar STRIP_START_BAR{START_LABEL, 1, 7, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar STRIP_STOP_BAR{STOP_LABEL, 1, 39, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar STRIP_TIMEOUT_BAR{TIMEOUT_LABEL, 1, 23, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar STRIP_RESTART_BAR{RESTART_LABEL, 1, 39, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar STRIP_AFTER_RUN_BARS[3] = {{INFO_LABEL, 3, 7, RUN_BAR_ATTR, RUN_BAR_WIDTH},
                                            {DO_AGAIN_LABEL, 3, 23, RUN_BAR_ATTR, RUN_BAR_WIDTH},
                                            {ESCAPE_LABEL, 3, 39, RUN_BAR_ATTR, RUN_BAR_WIDTH}};

// The order is that of AfterRun, and drawRecordRunBars also relies on the first three being Info,
// Do Again and Escape. The last three take the row 1 places that Start, Timeout and Stop have
// during a run.
const CommandBar RECORD_RUN_BARS[6] = {
    {INFO_LABEL, 3, 7, RUN_BAR_ATTR, RUN_BAR_WIDTH},     {DO_AGAIN_LABEL, 3, 23, RUN_BAR_ATTR, RUN_BAR_WIDTH},
    {ESCAPE_LABEL, 3, 39, RUN_BAR_ATTR, RUN_BAR_WIDTH},  {REPORT_LABEL, 1, 7, RUN_BAR_ATTR, RUN_BAR_WIDTH},
    {FILE_LABEL, 1, 23, RUN_BAR_ATTR, RUN_BAR_WIDTH},    {PRT_FILE_LABEL, 1, 39, RUN_BAR_ATTR, RUN_BAR_WIDTH},
};

void drawRecordRunBars(Program& p, bool runEnded) {
    if (runEnded) {
        for (const CommandBar& bar : RECORD_RUN_BARS) drawRunBar(p, bar, true);
        return;
    }
    // Before the end of the run only Escape looks available, and the row 1 bars are left undrawn,
    // as their places belong to the run's own bars.
    drawRunBar(p, RECORD_RUN_BARS[0], false);
    drawRunBar(p, RECORD_RUN_BARS[1], false);
    drawRunBar(p, RECORD_RUN_BARS[2], true);
}

// Switches the help topic for as long as the object lives; the destructor puts the old one back on
// each way out of the scope. An escape bar drawn here is not removed by it.
NameEntry::NameEntry(Program& p, bool escapeBar) : p_(p), savedTopic_(p.shell.helpTopic) {
    p.shell.helpTopic = HELP_FIELD_EDITOR;
    if (!escapeBar) return;
    resetEscapeBarPosition(p);
    drawEscapeBar(p, NAME_BACKGROUND, Look::Normal);
}

NameEntry::~NameEntry() { p_.shell.helpTopic = savedTopic_; }

void workText(Program& p, AttrText text, int row, int column, std::uint8_t attr, std::uint8_t mono) {
    writeText(p, text, &WORK_AREA, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column), attr, mono);
}

void workValue(Program& p, const char* text, int row, int column) {
    workText(p, ascii(text), row, column, RUN_VALUE_ATTR, RUN_VALUE_MONO);
}

void drawIntroduction(Program& p, AttrText title, std::uint8_t titleColumn, AttrText lines, int count,
                      std::uint8_t attr, std::uint8_t mono) {
    clearWorkArea(p);
    writeText(p, title, &WORK_AREA, 1, titleColumn, RUN_VALUE_ATTR, RUN_VALUE_MONO);
    writeTextLines(p, lines, WORK_AREA, count, 3, 2, attr, mono);
}

void drawEventLabels(Program& p, int row, int column, std::uint8_t attr, std::uint8_t mono) {
    static constexpr auto EVENT = "Event:"_cp;
    static constexpr auto START_DATE = "Start Date:"_cp;
    static constexpr auto START_TIME = "Start Time:"_cp;
    auto at = [&](AttrText text, int r, int c) {
        writeText(p, text, &WORK_AREA, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(c), attr, mono);
    };
    // The 5 columns make the colons line up: 5 + 6 characters equal the 11 of "Start Date:".
    at(EVENT, row, column + 5);
    at(START_DATE, row + 1, column);
    at(START_TIME, row + 2, column);
}

void drawTimeCaptions(Program& p, int row, std::uint8_t attr, std::uint8_t mono) {
    static constexpr auto HOURS = "Hours"_cp;
    static constexpr auto MINUTES = "Minutes"_cp;
    static constexpr auto SECONDS = "Seconds"_cp;
    const auto r = static_cast<std::uint8_t>(row);
    writeText(p, HOURS, &WORK_AREA, r, 32, attr, mono);
    writeText(p, MINUTES, &WORK_AREA, r, 39, attr, mono);
    writeText(p, SECONDS, &WORK_AREA, r, 48, attr, mono);
}

// The keyboard is restored only if the run had installed its own. The tick interrupt is stopped
// before `putBack` runs, and the mouse is shown last, on the finished screen.
void abandonRun(Program& p, void (*putBack)(Program&), bool keyboardInstalled) {
    reportRunEnds(p);
    if (keyboardInstalled) restoreKeyboard(p);
    stopTickInterrupt(p);
    putBack(p);
    showMouse(p);
}

void drawSeparator(Program& p) {
    static constexpr auto SEPARATOR = "╠═╣"_cp;
    drawLine(p, SEPARATOR, WORK_AREA, 17, 0, 58);
}

// Draws over the same cells as drawSeparator, turning the junctions back into plain frame sides.
void eraseSeparator(Program& p) {
    static constexpr auto SIDES = "║ ║"_cp;
    drawLine(p, SIDES, WORK_AREA, 17, 0, 58);
}

// Returns 0 at once when no key waits, otherwise the scan code in the high byte and the character
// in the low one. BIOS function 01h only looks and leaves the key in the buffer; function 00h
// removes it but would wait for one, so it is called only after the look succeeded.
std::uint16_t pollRunKey(Program& p) {
    Regs r;
    r.setAh(0x01);
    p.m.interrupt(0x16, r);
    if (r.zero) return 0;
    r = Regs{};
    r.setAh(0x00);
    p.m.interrupt(0x16, r);
    return r.ax;
}

void idleAfterRunPoll(Program& p, bool runTicks) { idleAfterRunPollUntil(p, runTicks ? p.m.nextPeriodicTick() : NEVER); }

void idleAfterRunPollUntil(Program& p, Nanos wake) {
    const Nanos due = clockRefreshDue(p);
    // Sleeps to the earlier of the two times, so the clock is still refreshed when the caller
    // passes NEVER.
    p.m.haltUntil(wake < due ? wake : due);
}

ChronoCount copyCount(Program& p, const ChronoCount& count) {
    // Interrupts stay off during the copy so that a handler cannot change the count halfway
    // through it. They are switched on afterwards regardless of their earlier state, so do not
    // call this where they must stay off.
    p.m.disableInterrupts();
    const ChronoCount c = count;
    p.m.enableInterrupts();
    return c;
}

void writeElapsedLine(Program& p, std::uint8_t row, ChronoCount count) {
    ElapsedText e;
    formatElapsed(p.layouts, count, e);
    // One write of columns 30 on (the gaps are blank), as a running timer
    // redraws it many times a second.
    constexpr int FIRST = 30;
    char line[32];
    // Fields sit at screen columns less 30: minutes at 12, seconds at 19 with 2 decimals and 18
    // otherwise, the fraction two further on. The captions of drawTimeCaptions have fixed columns
    // to match, so move them together.
    const int secondsAt = (p.layouts.displayDecimals == 2 ? 49 : 48) - FIRST;
    int end = 0;
    auto put = [&](const char* field, int at) {
        while (end < at) line[end++] = ' ';
        for (const char* c = field; *c; ++c) line[end++] = *c;
    };
    put(e.hours, 0);
    put(e.minutes, 42 - FIRST);
    put(e.seconds, secondsAt);
    put(e.fraction, secondsAt + 2);
    line[end] = '\0';
    value(p, line, row, FIRST);
}

void writeMoment(Program& p, std::uint8_t row, std::uint8_t column, ChronoCount count) {
    MomentText m;
    formatMoment(p.layouts, count, m);
    value(p, m.date, row, column);
    value(p, m.time, static_cast<std::uint8_t>(row + 1), column);
}

}  // namespace tpx
