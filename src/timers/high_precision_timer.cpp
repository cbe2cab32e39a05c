/*
 * Times one event by counting passes of a tight loop between a start and a stop signal, then
 * turning the count into seconds with the calibrated seconds per pass. Each round draws the
 * window, takes an event name, arms the handlers, counts, and fills in the boxes afterwards,
 * because the screen shows no figures while the loop runs. The pass count travels from the
 * counting step to the results step in p.timing.loopCount. The run report is opened by the first
 * of these steps and closed by the second, so the two belong together and in that order.
 */
#include "timers/high_precision_timer.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "calibration/calibration_file.h"
#include "core/input.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "timers/run_display.h"
#include "timing/layouts.h"
#include "timing/run_status.h"
#include "timing/tick_engine.h"
#include "ui/field_editor.h"
#include "ui/panels.h"
#include "ui/screen.h"

namespace tpx {

namespace {

constexpr std::uint8_t PLAIN = RUN_LABEL_ATTR, PLAIN_MONO = RUN_LABEL_MONO;
constexpr std::uint8_t BOX_ATTR = 0x1E, BOX_MONO = 0x70;
constexpr std::uint8_t FIELD_FOREGROUND = 0x04, FIELD_BACKGROUND = 0x07;
constexpr std::uint8_t CHECK_MARK = 0xFB;  // √
constexpr std::uint64_t HIGH_START_VALUE = 18;

// Sized from the same four bounds that TIMER_WINDOW is given on the next line; change both
// together, or the buffer no longer matches the window it saves.
std::uint16_t timerWindowSave[saveBufferWords(3, 24, 22, 75, true)];
const TextWindow TIMER_WINDOW{timerWindowSave, 3, 24, 22, 75, 0x71, 0x71, SINGLE_FRAME};

constexpr auto START = "   S`71tart  "_cp;
constexpr auto STOP = "   S`71top   "_cp;
const CommandBar START_BAR{START, 16, 11, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar STOP_BAR{STOP, 16, 31, RUN_BAR_ATTR, RUN_BAR_WIDTH};
// These bars share row 17 with the escape bar of the name entry, so the row is blanked whenever
// one set replaces the other.
const CommandBar AFTER_RUN_BARS[3] = {{INFO_LABEL, 17, 6, RUN_BAR_ATTR, RUN_BAR_WIDTH},
                                      {DO_AGAIN_LABEL, 17, 21, RUN_BAR_ATTR, RUN_BAR_WIDTH},
                                      {ESCAPE_LABEL, 17, 36, RUN_BAR_ATTR, RUN_BAR_WIDTH}};

void text(Program& p, const void* s, int row, int col, std::uint8_t attr = PLAIN, std::uint8_t mono = PLAIN_MONO) {
    writeText(p, static_cast<AttrText>(s), &TIMER_WINDOW, static_cast<std::uint8_t>(row),
              static_cast<std::uint8_t>(col), attr, mono);
}

// A blank value box with a dark grey shadow; on a monochrome display a line
// of ▀ under it stands for the shadow.
void valueBox(Program& p, int row, int col, int width) {
    // Room for 31 columns and the terminating zero, so width must not exceed 31; the widest box
    // here is 30.
    std::uint8_t blanks[32];
    for (int i = 0; i < width; ++i) blanks[i] = ' ';
    blanks[width] = 0;
    drawCommandBar(p, blanks, TIMER_WINDOW, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col), BOX_ATTR,
                   SHADOW_PRESSED, BOX_MONO);
    if (!p.config.colour()) {
        // The terminator is still at width, so the ▀ line comes out as long as the box, one row
        // down and one column to the right.
        for (int i = 0; i < width; ++i) blanks[i] = 0xDF;
        text(p, blanks, row + 1, col + 1);
    }
}

// Fifty blanks from column 1 cover the inside of the window and leave its frame alone: columns 24
// to 75 are 52, less one for each side.
void blankRows(Program& p, int first, int last) {
    static constexpr auto BLANK50 = "                                                  "_cp;
    for (int row = first; row <= last; ++row) text(p, BLANK50, row, 1);
}

void drawTimerWindow(Program& p) {
    static constexpr auto EVENT = "Event:"_cp;
    static constexpr auto FIELD = "                                         "_cp;  // 41
    static constexpr auto TOTAL_TICKS = "Total  Ticks"_cp;
    static constexpr auto MULTIPLIED = "Multiplied  By"_cp;
    static constexpr auto PER_TICK = "Seconds per Tick"_cp;
    static constexpr auto EQUALS = "Equals"_cp;
    static constexpr auto TOTAL_SECONDS = "Total  Seconds"_cp;
    static constexpr auto HOURS = "Hours "_cp;
    static constexpr auto MINUTES = "Minutes "_cp;
    static constexpr auto SECONDS = "Seconds "_cp;
    clearWorkArea(p);
    openWindow(p, TIMER_WINDOW, true);
    text(p, EVENT, 1, 2);
    text(p, FIELD, 1, 9, 0x74, 0x07);
    text(p, TOTAL_TICKS, 3, 20);
    valueBox(p, 4, 11, 30);
    text(p, MULTIPLIED, 6, 19);
    text(p, PER_TICK, 7, 18);
    valueBox(p, 8, 16, 20);
    text(p, EQUALS, 10, 23);
    text(p, TOTAL_SECONDS, 11, 19);
    valueBox(p, 12, 12, 28);
    text(p, HOURS, 14, 7);
    text(p, MINUTES, 14, 23);
    text(p, SECONDS, 14, 39);
    LayoutState& l = p.layouts;
    // The digits pass through the shared scratch area, so each conversion must be formatted and
    // drawn before the next one starts. This factor comes from calibration, not from the run, and
    // can therefore be shown at once.
    countToDigits(l.scratch, p.calibration.secondsPerTick(HIGH), 20);
    text(p, formatFineFraction(l), 8, 18, BOX_ATTR, BOX_MONO);
}

// Edits the event name (help topic 6) with the escape bar at (17, 11).
void enterHighEventName(Program& p) {
    // Lives until the function returns, so it spans every pass of the edit loop. Escape ends the
    // entry just as Enter does; it does not abandon the timer. The moved escape bar position
    // outlasts this call and is reset only when the timer is left.
    const NameEntry entry(p, false);
    setEscapeBarPosition(p, static_cast<std::uint8_t>(TIMER_WINDOW.top + 17), static_cast<std::uint8_t>(TIMER_WINDOW.left + 11));
    drawEscapeBar(p, FIELD_BACKGROUND, Look::Normal);
    for (;;) {
        // The column comes before the row here, the reverse of text(): 9, 1 is the field drawn at
        // row 1, column 9.
        const EditResult r =
            editField(p, FIELD_FOREGROUND, FIELD_BACKGROUND, TIMER_WINDOW, 9, 1, 0, p.timers.highEventName);
        if (r.escaped || (r.key >> 8) == SCAN_ENTER) break;
    }
}

void drawAfterRunBars(Program& p) {
    for (const CommandBar& bar : AFTER_RUN_BARS) drawBar(p, TIMER_WINDOW, bar, Look::Normal);
}

// The timer for the window title and the live file: "running" while it
// counts, then its total.
void reportHigh(Program& p, const ChronoCount* total) {
    // A null total means the count is still going on, when there is no figure to give, so the word
    // "running" is sent instead.
    static constexpr auto TITLE = "High Precision Timer"_cp;
    const EditField<40>& name = p.timers.highEventName;
    if (total) reportFigure(p, 0, TITLE.data(), name.text(), name.length(), *total, false);
    else reportFigureText(p, 0, TITLE.data(), name.text(), name.length(), "running", true);
}

// From the armed check mark to the stop: S or the serial line start and
// stop the counting loop.
void countPasses(Program& p) {
    TimingState& t = p.timing;
    hideMouse(p);
    installKeyboardHandler(p, KeyHandler::StartStop);
    installHardwareStop(p);
    // The same signal serves for the start: cleared here, its first change to ON ends the wait
    // below. An ON left from an earlier run would otherwise start the count at once.
    t.stopSignal.store(0);
    for (;;) {
        // The word is sampled first and the sample is both tested and handed to the idle call, so
        // a change arriving between the test and the idling still counts as a change.
        const WatchedWords start = WatchedWords::of({&t.stopSignal});
        if (start.seen[0] == ON) break;
        p.m.idleUntilChanged(start);
    }
    // The check mark moves from beside the Start bar to beside the Stop bar, two columns left of
    // each, before counting begins.
    putChar(p, ' ', TIMER_WINDOW, 16, 9, PLAIN, PLAIN_MONO);
    putChar(p, CHECK_MARK, TIMER_WINDOW, 16, 29, RED_ON_GREY);
    // Its figures come after the stop, like the screen's.
    reportRunBegins(p);
    reportHigh(p, nullptr);
    runCountingLoop(p, HIGH_START_VALUE);
    // Undone in the reverse order of installation. The wait loop has no other way out, so these
    // restores run after every count.
    restoreHardwareStop(p);
    restoreKeyboard(p);
    restoreMasks(p);
}

void showResults(Program& p) {
    LayoutState& l = p.layouts;
    const std::uint64_t passes = p.timing.loopCount;
    countToDigits(l.scratch, passes, 20);
    text(p, formatGrouped20(l), 4, 13, BOX_ATTR, BOX_MONO);

    // T = floor(passes x seconds per pass / 10,000), in 10^-10 second.
    WideValue product{passes, 0};
    // Seconds per pass are in units of 10^-14, hence the division by 10,000. For example,
    // 1,000,000 passes at 50,000,000 units (0.5 microsecond) give 5,000,000,000, or 0.5 second.
    // The product needs the wide form: 10^12 passes at that rate make 5 x 10^19, beyond 64 bits.
    // Only the low word of the quotient is kept.
    multiplyWide(product, p.calibration.secondsPerTick(HIGH));
    std::uint64_t divisor = 10'000;
    divideWide(product, divisor);
    const ChronoCount total = product.low;

    countToDigits(l.scratch, total, 20);
    text(p, formatSeconds(l) + S10_WHOLE_FROM, 12, 14, BOX_ATTR, BOX_MONO);
    // Below one second, such as 5,000,000,000 units for 0.5 second, the whole part gets its single
    // zero from here.
    if (total < UNITS_PER_SECOND) text(p, "0", 12, 26, BOX_ATTR, BOX_MONO);

    // The setting is shared with the other timers, and the game timer sets it to 2, so it is set
    // again before the elapsed time is formatted.
    l.displayDecimals = MAX_DECIMALS;
    ElapsedText e;
    formatElapsed(l, total, e);
    text(p, e.hours, 15, 5);
    text(p, e.minutes, 15, 26);
    text(p, e.seconds, 15, 36);
    text(p, e.fraction, 15, 38);
    reportHigh(p, &total);
    reportRunEnds(p);
}

}  // namespace

void runHighPrecisionTimer(Program& p) {
    static constexpr auto VALUES_LATER = "Values Displayed after Timer is Stopped."_cp;
    // Both the factor shown in the window and the total depend on the High calibration, so nothing
    // is drawn without it.
    if (!requireCalibration(p, HIGH)) return;
    for (;;) {
        drawTimerWindow(p);
        p.timers.highEventName.clear();
        enterHighEventName(p);

        // Clears the escape bar of the name entry before the Start and Stop bars are drawn over
        // the same rows.
        blankRows(p, 16, 18);
        putChar(p, CHECK_MARK, TIMER_WINDOW, 16, 9, RED_ON_GREY);
        drawBar(p, TIMER_WINDOW, START_BAR, Look::Normal);
        drawBar(p, TIMER_WINDOW, STOP_BAR, Look::Normal);
        text(p, VALUES_LATER, 18, 6);
        countPasses(p);
        // The Start and Stop bars and the note make way for the after-run bars.
        blankRows(p, 16, 18);
        drawAfterRunBars(p);
        showResults(p);
        // Keys left over from the run must not be taken as an after-run choice.
        flushKeyboard(p);
        showMouse(p);

        for (;;) {
            const AfterRun choice = waitAfterRun(p, TIMER_WINDOW, AFTER_RUN_BARS);
            if (choice == AfterRun::Escape) {
                resetEscapeBarPosition(p);
                return;
            }
            if (choice == AfterRun::DoAgain) break;  // with a new event name
            // Info edits the name in place: only the bar rows are cleared, so the results above
            // stay on screen, and the bars are drawn again once the entry ends.
            blankRows(p, 17, 18);
            enterHighEventName(p);
            blankRows(p, 17, 18);
            drawAfterRunBars(p);
        }
    }
}

}  // namespace tpx
