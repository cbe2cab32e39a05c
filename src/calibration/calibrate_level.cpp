/*
 * Finds how many ticks, or High counting loop passes, fall in a second by counting over a long run
 * whose stop instant the user types in. calibrateLevel drives it: synchronize the clock, count
 * until the stop signal, copy the start instant to p.calibrationRun, then call enterStopInstant,
 * which adds the stop instant there. Only an accepted entry goes on to the computing, showing and
 * saving of figures; leaving earlier keeps the stored calibration as it was. The drawing helpers
 * share TIMER_WINDOW and take rows and columns within it.
 */
#include "calibration/calibrate_level.h"

#include <cstdio>
#include <cstring>

#include "base/flags.h"
#include "base/input_event.h"
#include "calibration/calibration_file.h"
#include "calibration/calibration_math.h"
#include "calibration/clock_sync.h"
#include "core/input.h"
#include "dates/date_entry.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"
#include "timing/run_status.h"
#include "timing/tick_engine.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/setting_pad.h"

namespace tpx {

namespace {

constexpr std::uint8_t HIGHLIGHT = 0x1E;
// Sized from the same four coordinates as TIMER_WINDOW and the same final false that saveUnder and
// restoreUnder get below; change them together or the saved screen no longer matches its buffer.
// It holds one saved picture at a time.
std::uint16_t timerWindowSave[saveBufferWords(3, 24, 22, 75, false)];
const TextWindow TIMER_WINDOW{timerWindowSave, 3, 24, 22, 75, 0x1F, 0x1F, BLANK_FRAME};

void text(Program& p, const char* s, int row, int col, std::uint8_t attr = 0x1F, std::uint8_t mono = 0x07) {
    writeText(p, ascii(s), &TIMER_WINDOW, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col), attr, mono);
}

// Seventeen reversed blanks, which also erase an older value. The box at column 26 covers 26 to
// 42, so the time that showInstant writes at 31 to 38 falls inside it.
void valueBox(Program& p, int row, int col) { text(p, "                 ", row, col, 0x70, 0x70); }

void twoDigits(Program& p, std::uint32_t v, int row, int col) {
    char two[3] = {0, 0, 0};
    formatTwoDigits(v, two);
    text(p, two, row, col, 0x70, 0x70);
}

// Date as day, month abbreviation and year; time over the "00:00:00" template.
void showInstant(Program& p, int row, std::uint32_t dayNumber, std::uint32_t h, std::uint32_t m, std::uint32_t s) {
    // Only the day number is stored, so day, month and year are worked out from it again here.
    DateRecord d{};
    d.dayNumber = dayNumber;
    dayNumberToDate(d);
    twoDigits(p, d.day, row, 8);
    // The range test keeps the index inside MONTH_ABBREVIATIONS; with a month outside 1 to 12 the
    // name is left blank.
    if (d.month >= 1 && d.month <= 12) writeText(p, MONTH_ABBREVIATIONS[d.month - 1], &TIMER_WINDOW, static_cast<std::uint8_t>(row), 12, 0x70, 0x70);
    char year[8];
    // The remainder holds the year to four digits, which fit both the buffer and the columns 17 to
    // 20.
    std::snprintf(year, sizeof year, "%04u", static_cast<unsigned>(d.year % 10000));
    text(p, year, row, 17, 0x70, 0x70);
    char sep[2] = {p.config.timeSeparator(), 0};
    twoDigits(p, h, row, 31);
    text(p, sep, row, 33, 0x70, 0x70);
    twoDigits(p, m, row, 34);
    text(p, sep, row, 36, 0x70, 0x70);
    twoDigits(p, s, row, 37);
}

// Indexed by PrecisionLevel, so the order must follow that enumeration. completion also passes the
// title to the alarm as the event's name.
const char* const TITLES[3] = {"Low Precision Calibration", "Medium Precision Calibration",
                               "High Precision Calibration"};

void drawCalibrationScreen(Program& p, PrecisionLevel level) {
    // Centres titles of 25, 28 and 26 characters: they fill columns 13 to 37, 11 to 38 and 12 to
    // 37. A reworded title needs a new column.
    static constexpr int TITLE_COLUMNS[3] = {13, 11, 12};
    clearWorkArea(p);
    text(p, TITLES[level], 1, TITLE_COLUMNS[level], HIGHLIGHT, 0x0F);
    text(p, "Start Date", 3, 10);
    text(p, "Start Time", 3, 30);
    valueBox(p, 4, 6);
    valueBox(p, 4, 26);
    text(p, "Stop  Date", 6, 10, HIGHLIGHT, 0x0F);
    text(p, "Stop  Time", 6, 30, HIGHLIGHT, 0x0F);
    valueBox(p, 7, 6);
    valueBox(p, 7, 26);
    text(p, "Ticks/Second", 9, 9);
    text(p, "Seconds/Tick", 9, 29);
    text(p, "Calibration should run for a minimum of 24 hours", 12, 2);
    text(p, "to ensure accurate results.", 13, 2);
    static constexpr auto PROGRESS = "Calibration in Progress ──►► "_cp;
    writeText(p, PROGRESS, &TIMER_WINDOW, 16, 2, HIGHLIGHT, 0x0F);
    static constexpr auto STOP = "  S`71top  "_cp;
    drawCommandBar(p, STOP, TIMER_WINDOW, 16, 35, 0x74, SHADOW_NORMAL, MONO_NORMAL);
    const RunStart& start = p.layouts.runStart;
    showInstant(p, 4, start.dayNumber, start.hour, start.minute, start.second);
}

// The figures under their captions, as stored.
void showFigures(Program& p, PrecisionLevel level) {
    // Both figures pass through the one scratch area, so the first must be on the screen before
    // the second is converted.
    LayoutState& l = p.layouts;
    countToDigits(l.scratch, p.calibration.ticksPerSecond(level), 20);
    writeText(p, ascii(formatTicksPerSecond(l) + T4_SHOWN_FROM), &TIMER_WINDOW, 10, 2, 0x1F, 0x07);
    std::uint64_t spt = p.calibration.secondsPerTick(level);
    // High keeps its seconds per tick 10,000 times finer than the other levels. Dividing brings it
    // to the scale that formatSeconds shows, where 312500000 stands for 0.03125 s; the digits
    // below that are dropped.
    if (level == HIGH) spt /= 10000;
    countToDigits(l.scratch, spt, 12);
    writeText(p, ascii(formatSeconds(l) + S10_DECIMAL_AT), &TIMER_WINDOW, 10, 30, 0x1F, 0x07);
}

void waitForContinue(Program& p) {
    static constexpr auto CONTINUE = "  C`71ontinue  "_cp;
    const CommandBar bar{CONTINUE, 17, 30, 0x74, 12};
    drawBar(p, TIMER_WINDOW, bar, Look::Normal);
    BarTracker tracker;
    // Drops keys typed before the bar appeared, so that a leftover Enter cannot dismiss the
    // figures unread.
    flushKeyboard(p);
    for (;;) {
        InputEvent e = waitEvent(p);
        if (e.isMouse()) {
            // A press only starts the tracking; the release decides, and a result of 0 means the
            // single bar in the list was chosen.
            if (e.pressed()) trackPress(p, tracker, TIMER_WINDOW, &bar, 1, e.col, e.row);
            else if (trackRelease(p, tracker, TIMER_WINDOW, &bar, 1, e.col, e.row) == 0) return;
            continue;
        }
        // Compares scan codes, so C works in either case.
        if (e.scan() == SCAN_ENTER || e.scan() == SCAN_ESC || e.scan() == SCAN_C) return;
    }
}

void completion(Program& p) {
    const CalibrationInstants& in = p.calibrationRun;
    // The run's notes and Stop bar (with its shadow) reach further right
    // than the lines that replace them.
    static constexpr char BLANK_LINE[] = "                                                 ";
    for (int row = 12; row <= 18; ++row) text(p, BLANK_LINE, row, 2);
    text(p, "The displayed calibration figures represent a", 12, 2);
    text(p, "minimum of 24 hours of work. It is highly    ", 13, 2);
    char line[64];
    std::snprintf(line, sizeof line, "recommended that a copy of %s.CAL be made", p.edition.stem);
    text(p, line, 14, 2);
    text(p, "and placed in a safe, secure place.", 15, 2);
    text(p, "Calibration Complete.", 17, 2, HIGHLIGHT, 0x0F);
    showInstant(p, 7, in.stopDay, in.stopHour, in.stopMinute, in.stopSecond);
    // Said only once it is true; after a failure the report has told the user.
    if (saveCalibrationFile(p)) {
        std::snprintf(line, sizeof line, "%s.CAL Updated.", p.edition.stem);
        text(p, line, 18, 2, HIGHLIGHT, 0x0F);
    }
    // The alarm command hears of it; the run's title stands for its event.
    const char* title = TITLES[p.timing.selectedPrecision];
    // Raised before the wait, so the alarm does not depend on someone pressing Continue, and
    // raised even when the save failed.
    raiseAlarm(p, AlarmKind::Calibration, 1, ascii(title), std::strlen(title));
    waitForContinue(p);
}

}  // namespace

// Asks for the stop instant until it is accepted or abandoned. First it gives back the mouse and
// keyboard that calibrateLevel took for the run. The start fields of p.calibrationRun must already
// be set, because the check compares against them. Each way out closes the dialog and restores the
// calibration screen.
StopEntry enterStopInstant(Program& p, std::uint64_t count) {
    showMouse(p);
    restoreKeyboard(p);
    setCursor(p, 0, 25, 0);
    saveUnder(p, TIMER_WINDOW, false);
    clearWorkArea(p);
    openDateEntryDialog(p);
    static constexpr auto TITLE = "Stop Date and Time"_cp;
    static constexpr auto DATE = "Date"_cp;
    static constexpr auto TIME = "Time"_cp;
    writeDialogTitle(p, TITLE, 8);
    writeDialogLabel(p, DATE, 3, 15);
    writeDialogLabel(p, TIME, 7, 15);
    showPad(p, PAD_ENTRY, PAD_DATE_MODE);
    p.dates.entryYearMode = OFF;
    std::uint16_t key = enterDateAndTime(p);
    for (;;) {
        if ((key >> 8) == SCAN_ESC || isCharacter(key, 'Q')) {
            closeDateEntryDialog(p);
            clearWorkArea(p);
            restoreUnder(p, TIMER_WINDOW, false);
            redrawStatusLine(p);
            return (key >> 8) == SCAN_ESC ? StopEntry::Escape : StopEntry::Quit;
        }
        if ((key >> 8) == SCAN_ENTER) {
            DateRecord d = p.dates.entryDate;
            // Tested before the conversion to a day number, so an impossible date such as 31
            // February gets its own message.
            if (!isValidDate(d.day, d.month, d.year)) {
                showDateMessage(p, DateMessage::DateInvalid);
            } else {
                dateToDayNumber(d);
                // Works on a copy: a refused entry leaves p.calibrationRun untouched, and the user
                // goes on editing.
                CalibrationInstants in = p.calibrationRun;
                in.stopDay = d.dayNumber;
                in.stopHour = p.dates.enteredTime.hours;
                in.stopMinute = p.dates.enteredTime.minutes;
                in.stopSecond = p.dates.enteredTime.seconds;
                const CalibrationRefusal refusal = checkCalibrationRun(in, count);
                if (refusal == CalibrationRefusal::None) {
                    p.calibrationRun = in;
                    closeDateEntryDialog(p);
                    clearWorkArea(p);
                    restoreUnder(p, TIMER_WINDOW, false);
                    return StopEntry::Enter;
                }
                showDateMessage(p, refusal == CalibrationRefusal::StopNotAfterStart ? DateMessage::StopNotAfterStart
                                                                                    : DateMessage::RunTooShort);
            }
        }
        key = continueDateAndTime(p);
    }
}

void calibrateLevel(Program& p, PrecisionLevel level) {
    TimingState& t = p.timing;
    const SyncResult sync = synchronizeClock(p);
    if (sync == SyncResult::Escape || sync == SyncResult::Quit) return;

    t.selectedPrecision = level;
    hideMouse(p);
    // Cleared before the key handler is installed; a signal left from an earlier run would end
    // this one at once, and clearing later could lose a new one.
    t.stopSignal.store(0);
    if (level == HIGH) {
        maskForHighPrecision(p);
    } else {
        startTickInterrupt(p, TickHandler::Calibration);
    }
    installKeyboardHandler(p, KeyHandler::StartStop);
    beginRun(p);
    drawCalibrationScreen(p, level);
    std::uint64_t count;
    if (level == HIGH) {
        count = runCountingLoop(p, p.config.cpuClass == 3 ? 600 : 1000);
        restoreMasks(p);
    } else {
        // Nothing changes on the screen until S: the foreground only waits.
        while (t.stopSignal.load(std::memory_order_relaxed) != ON) p.m.idleUntilChanged({&t.stopSignal});
        // Stopped before the counter is read, so that the count is final.
        stopTickInterrupt(p);
        count = level == LOW ? t.lowCalibrationTicks : t.mediumCalibrationTicks;
    }
    const RunStart& start = p.layouts.runStart;
    p.calibrationRun.startDay = start.dayNumber;
    p.calibrationRun.startHour = start.hour;
    p.calibrationRun.startMinute = start.minute;
    p.calibrationRun.startSecond = start.second;

    if (enterStopInstant(p, count) != StopEntry::Enter) return;
    // The accepted entry lies after the start, so the elapsed time is not zero. For example,
    // 2,764,800 Low ticks over 86,400 seconds make 32 a second.
    const std::uint32_t e = elapsedCalibrationSeconds(p.calibrationRun);
    const CalibrationFigures f = computeCalibration(level, count, e);
    p.calibration.setTicksPerSecond(level, f.ticksPerSecond);
    p.calibration.setSecondsPerTick(level, f.secondsPerTick);
    p.calibration.setCalibrationDate(level, p.calibrationRun.stopDay);
    showFigures(p, level);
    completion(p);
}

}  // namespace tpx
