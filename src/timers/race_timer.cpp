/*
 * Runs a race from the event name through the start and up to eight finish times to the naming of
 * the finishers, and round again for Do Again. runRaceTimer resets the counts and names, then
 * hands over to timeRace, which takes commands one at a time from the keyboard handler's pad and
 * works with the timer snapshot each command carries. The row and number of finishes left live in
 * p.timers: they are reset before each race and moved on by each T. The names are typed after the
 * race, when afterRunChoice calls enterFinisherNames.
 */
#include "timers/race_timer.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "core/input.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "timers/run_display.h"
#include "timers/up_timer.h"
#include "timing/layouts.h"
#include "timing/run_status.h"
#include "timing/tick_engine.h"
#include "ui/field_editor.h"
#include "ui/panels.h"
#include "ui/screen.h"

namespace tpx {

namespace {

constexpr std::uint8_t HIGHLIGHT = RUN_VALUE_ATTR, HIGHLIGHT_MONO = RUN_VALUE_MONO;
constexpr std::uint8_t PLAIN = RUN_LABEL_ATTR, PLAIN_MONO = RUN_LABEL_MONO;
// The place captions, the finish times and the name fields all count down from this row, so place
// n is on row 8 + n.
constexpr std::uint8_t FIRST_FINISH_ROW = 9;

constexpr auto TIME = "   T`71ime   "_cp;

const CommandBar TIME_BAR{TIME, 1, 23, RUN_BAR_ATTR, RUN_BAR_WIDTH};

void drawRaceScreen(Program& p) {
    static constexpr auto TITLE = "Race Timer"_cp;
    static constexpr auto FIELD = "                                         "_cp;  // 41
    static constexpr auto ELAPSED = "Elapsed Time:"_cp;
    static constexpr auto FINISH_TIMES = "Finish Times"_cp;
    static constexpr auto NAMES = "Names"_cp;
    static constexpr auto PLACES = "1st:\0" "2nd:\0" "3rd:\0" "4th:\0" "5th:\0" "6th:\0" "7th:\0" "8th:"_cp;
    clearWorkArea(p);
    workText(p, TITLE, 1, 24, HIGHLIGHT, HIGHLIGHT_MONO);
    drawEventLabels(p, 3, 2);
    workText(p, FIELD, 3, 14, 0x1E, 0x07);
    drawTimeCaptions(p, 5);
    workText(p, ELAPSED, 6, 2);
    workText(p, FINISH_TIMES, 8, 12);
    workText(p, NAMES, 8, 30);
    writeTextLines(p, PLACES, WORK_AREA, FINISHER_COUNT, FIRST_FINISH_ROW, 2, PLAIN, PLAIN_MONO);
}

// The event name, until Enter or Escape.
void enterRaceEventName(Program& p) {
    resetEscapeBarPosition(p);
    drawEscapeBar(p, NAME_BACKGROUND, Look::Normal);
    for (;;) {
        const EditResult r =
            editField(p, NAME_FOREGROUND, NAME_BACKGROUND, WORK_AREA, 14, 3, 0, p.timers.highEventName);
        // Enter and Escape leave the same way and the caller is not told which, so Escape here
        // does not give up the race.
        if (r.escaped || (r.key >> 8) == SCAN_ENTER) return;
    }
}

// The race's elapsed time for the window title and the live file.
void reportRace(Program& p, ChronoCount count, bool running) {
    static constexpr auto TITLE = "Race Timer"_cp;
    const EditField<40>& name = p.timers.highEventName;
    reportFigure(p, 0, TITLE.data(), name.text(), name.length(), count, running);
}

void abandonRace(Program& p) { abandonRun(p, &redrawStatusLine); }

// One race from the armed bars to its stop; false when Escape abandoned it.
bool timeRace(Program& p) {
    TimingState& t = p.timing;
    TimersState& tm = p.timers;
    clearPad(p);
    hideMouse(p);
    t.selectedPrecision = MEDIUM;
    startTimerRun(p);
    // The bars once the handler takes their keys: an S typed in the wait for
    // the clock's second found an empty pad and is dropped.
    p.m.disableInterrupts();
    // Set before the race handler is installed below, and with interrupts off, so that the handler
    // starts with the full number of finish keys.
    t.finishKeysLeft = FINISHER_COUNT;
    p.m.enableInterrupts();
    installKeyboardHandler(p, KeyHandler::RaceBeforeStart);
    drawRunBars(p, {{STRIP_START_BAR, true}, {TIME_BAR, false}, {STRIP_STOP_BAR, false}, {STRIP_INFO_BAR, false},
                    {STRIP_DO_AGAIN_BAR, false}, {STRIP_ESCAPE_BAR, true}});

    // Armed: T does nothing before the start.
    for (;;) {
        // Taken before the pad is read: a key that arrives between the two has then already
        // changed the watched words, and the idle call below does not sleep through it.
        const WatchedWords events = runEvents(t);
        const RunCommand c = takeRunCommand(p);
        if (c.command == 1) {
            abandonRace(p);
            return false;
        }
        if (c.command == 'S') {
            t.timer1Started = ON;
            showMoment(p, c.totalAtKey1);
            reportRace(p, c.timer1AtKey, true);
            switchKeyboardHandler(p, KeyHandler::RaceRunning);
            drawRunBar(p, STRIP_START_BAR, false);
            drawRunBar(p, TIME_BAR, true);
            drawRunBar(p, STRIP_STOP_BAR, true);
            break;
        }
        // Idles when the pad was empty; after a T, which is dropped here, the loop goes straight
        // to the next command.
        if (c.command == 0) p.m.idleUntilChanged(events);
    }

    bool finished = false;
    // Once anyone has finished, this is the race's final time, even if S comes later: finishes at
    // 10 s and 12 s with S at 15 s leave 12 s on the screen.
    ChronoCount lastFinish = 0;
    while (!finished) {
        const WatchedWords events = runEvents(t);
        const RunCommand c = takeRunCommand(p);
        if (c.command == 1) {
            abandonRace(p);
            return false;
        }
        if (c.command == 'T') {
            char finish[19];
            // The time is the count at the key, so a screen that is slow to get here does not make
            // the finisher slower.
            formatFinishTime(p.layouts, c.timer1AtKey, finish);
            workText(p, ascii(finish), tm.finishRow, 7, 0x1E, 0x0F);
            lastFinish = c.timer1AtKey;
            ++tm.finishRow;
            if (--tm.finishesLeft == 0) {
                // The eighth finisher ends the race: counting stops now.
                p.m.disableInterrupts();
                t.timer1Running.store(0);
                p.m.enableInterrupts();
                finished = true;
            }
        } else if (c.command == 'S') {
            finished = true;
        } else if (c.command == 0) {
            if (t.redrawPending.load() == ON) {
                // Cleared before the count is copied, so a redraw requested after this point stays
                // pending for the next round.
                t.redrawPending.store(0);
                p.m.disableInterrupts();
                // Copied with interrupts off, so that a tick cannot change the count halfway
                // through the copy.
                const ChronoCount running = t.timer1Count;
                p.m.enableInterrupts();
                showElapsed(p, 1, running);
                reportRace(p, running, true);
                waitAfterRedraw(p, events);
            } else {
                p.m.idleUntilChanged(events);
            }
        }
    }

    restoreKeyboard(p);
    stopTickInterrupt(p);
    // S stopped the count at its key; the running line is redrawn only a few
    // dozen times a second, so its last redraw may lag the stop.
    const ChronoCount shown = tm.finishesLeft < FINISHER_COUNT ? lastFinish : copyCount(p, t.timer1Count);
    showElapsed(p, 1, shown);
    reportRace(p, shown, false);
    reportRunEnds(p);
    drawRunBars(p, {{TIME_BAR, false}, {STRIP_STOP_BAR, false}, {STRIP_INFO_BAR, true}, {STRIP_DO_AGAIN_BAR, true}});
    flushKeyboard(p);
    showMouse(p);
    return true;
}

}  // namespace

// Seven characters of hours, seven of separators, minutes, seconds and the point, then four
// decimals make 18. With two decimals the text ends at 16 and two blanks fill it up, so every
// finish time covers the same columns. The buffer's last byte is the terminating zero.
void formatFinishTime(const LayoutState& layouts, ChronoCount count, char out[19]) {
    ElapsedText e;
    formatElapsed(layouts, count, e);
    const ElapsedParts parts = splitElapsed(count);
    const char sep = layouts.separators.time;
    std::size_t n = 0;
    for (int i = 0; i < 7; ++i) out[n++] = e.hours[i];
    // With hours of 3 the tens place is blank, and this turns the 3 into 03.
    if (out[5] == ' ') out[5] = '0';  // at least two digits of hours
    out[n++] = sep;
    out[n++] = e.minutes[0];
    out[n++] = e.minutes[1];
    out[n++] = sep;
    out[n++] = e.seconds[0];
    out[n++] = e.seconds[1];
    out[n++] = '.';
    const int decimals = layouts.displayDecimals == 2 ? 2 : 4;
    for (int i = 0; i < decimals; ++i) out[n++] = static_cast<char>('0' + parts.fractionDigits[i]);
    while (n < 18) out[n++] = ' ';
    out[n] = '\0';
}

void enterFinisherNames(Program& p) {
    const NameEntry entry(p, false);
    enterRaceEventName(p);
    int name = 0;
    for (;;) {
        const EditResult r = editField(p, NAME_FOREGROUND, NAME_BACKGROUND, WORK_AREA, 30,
                                       static_cast<std::uint8_t>(FIRST_FINISH_ROW + name), 0, p.timers.finisherNames[name]);
        if (r.escaped) break;
        // The character byte must be zero too: the keypad's 8 has the same scan code as Up, but
        // carries a character.
        const bool up = (r.key >> 8) == SCAN_UP && (r.key & 0xFF) == 0;
        const bool down = (r.key >> 8) == SCAN_DOWN && (r.key & 0xFF) == 0;
        if (up) {
            // Up on the first name stays there.
            if (name > 0) --name;
        } else if (down && name == FINISHER_COUNT - 1) {
            // Down on the last name stays there.
        } else if (++name == FINISHER_COUNT) {
            // Enter on the eighth name, or another key that ends the field, steps past the last
            // one and leaves. The check comes before the next editField, so the index stays within
            // the names.
            break;
        }
    }
}

void runRaceTimer(Program& p) {
    TimingState& t = p.timing;
    TimersState& tm = p.timers;
    for (;;) {
        drawRaceScreen(p);
        redrawStatusLine(p);
        resetTimers(p);
        // timeRace moves the row down and the number left towards zero without resetting either,
        // so both must be set again for each Do Again.
        tm.finishRow = FIRST_FINISH_ROW;
        tm.finishesLeft = FINISHER_COUNT;
        t.display2State = 0xFFFF;  // timer 2 is not used and never shows a moment
        tm.highEventName.clear();
        for (auto& name : tm.finisherNames) name.clear();
        {
            // The block ends this entry's lifetime before timeRace hides the mouse and installs
            // its own keyboard handler.
            const NameEntry entry(p, false);
            enterRaceEventName(p);
        }
        if (!timeRace(p)) return;

        // The names are a choice after the run, made through the callback; the loop goes round
        // again unless the choice was Escape.
        if (afterRunChoice(p, STRIP_AFTER_RUN_BARS, &enterFinisherNames) == AfterRun::Escape) {
            redrawStatusLine(p);
            return;
        }
    }
}

}  // namespace tpx
