/*
 * Runs one or two elapsed-time event timers, from typing the event names to the choice offered
 * after the run. The keyboard and tick handlers of the tick engine do the exact timing: a key
 * switches a timer at once and queues a command with the counts at that key. The loops here take
 * those commands later and only bring the bars, moments, elapsed lines and status reports up to
 * date. Both sides share p.timing, so each run needs resetTimers before the names are typed and
 * the handlers installed before the first command is awaited. The High level and the race timer
 * are handed to their own functions.
 */
#include "timers/up_timer.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "calibration/calibration_file.h"
#include "calibration/clock_sync.h"
#include "clock/rtc_access.h"
#include "core/input.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "timers/high_precision_timer.h"
#include "timers/race_timer.h"
#include "timers/run_display.h"
#include "timing/run_status.h"
#include "timing/tick_engine.h"
#include "ui/field_editor.h"
#include "ui/panels.h"
#include "ui/question.h"
#include "ui/screen.h"
#include "ui/top_menu.h"
#include "ui/top_menu_screen.h"

namespace tpx {

namespace {

constexpr std::uint8_t HIGHLIGHT = RUN_VALUE_ATTR, HIGHLIGHT_MONO = RUN_VALUE_MONO;
constexpr std::uint8_t PLAIN = RUN_LABEL_ATTR, PLAIN_MONO = RUN_LABEL_MONO;
// The display state of a timer moves one way in a run, from 15 to 0 to FFFFh. The 15 has to match
// the value resetTimers stores, or no start moment would be written.
constexpr std::uint16_t NEVER_STARTED = 15, SHOWN_STARTED = 0, SHOWN_STOPPED = 0xFFFF;

constexpr auto STOP_1 = "  1`71 Stop  "_cp;
constexpr auto STOP_2 = "  2`71 Stop  "_cp;

const CommandBar START_1_BAR{START_1_LABEL, 1, 3, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar START_2_BAR{START_2_LABEL, 1, 17, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar BOTH_BAR{BOTH_LABEL, 1, 31, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar ESCAPE_BAR{ESCAPE_LABEL, 1, 45, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar STOP_1_BAR{STOP_1, 3, 3, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar STOP_2_BAR{STOP_2, 3, 17, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar INFO_BAR{INFO_LABEL, 3, 31, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar DO_AGAIN_BAR{DO_AGAIN_LABEL, 3, 45, RUN_BAR_ATTR, RUN_BAR_WIDTH};

// Copies three bars defined above, so it has to stay below them: objects at namespace scope in one
// source file are initialised in the order of their definitions.
const CommandBar AFTER_RUN_BARS[3] = {INFO_BAR, DO_AGAIN_BAR, ESCAPE_BAR};

void drawDescription(Program& p) {
    static constexpr auto TITLE = "UP TIMER"_cp;
    static constexpr auto LINES =
        "The Up Timer, or Elapsed Timer, measures time in three\0"
        "modes of precision: Low, Medium and High. In Low and\0"
        "Medium Precision Modes 1 or 2 Event Timers can be\0"
        "active at the same time. In High Precision Mode only\0"
        "1 timer is active. The Medium Precision Mode can also\0"
        "be selected as a Race Timer which provides for up to 8\0"
        "finish times. After the race is finished names may be\0"
        "entered alongside each finish time. An Up Timer may be\0"
        "used to time anything from how long it takes the pizza\0"
        "person to deliver your pizza to how long it takes to\0"
        "fly nonstop around the world."_cp;
    static constexpr auto CLOSING =
        "An Up Timer can time any event from fractions of a\0"
        "second to approximately 58.49 years in duration.\0"
        "\0"
        "Select the Help Button in the left menu for detailed\0"
        "instructions on using the Up Timers"_cp;
    static constexpr auto HOOK = "The High Precision Timer's Hardware INT Hook is IRQ ."_cp;
    // Whenever the screen is drawn, the Medium level starts without the race.
    p.timers.raceMode = OFF;
    clearWorkArea(p);
    workText(p, TITLE, 1, 25, HIGHLIGHT, HIGHLIGHT_MONO);
    // The 11 is the number of zero-separated lines in LINES and has to change with the text, as
    // the 5 below has to for CLOSING.
    writeTextLines(p, LINES, WORK_AREA, 11, 3, 2, PLAIN, PLAIN_MONO);
    // The blank before the full stop names the serial line start-up chose.
    std::uint8_t hook[sizeof HOOK.bytes];
    for (std::size_t i = 0; i < sizeof hook; ++i) hook[i] = HOOK.bytes[i];
    // Counted back from the end of the array: the terminating zero, the full stop, then the blank
    // to fill. A change to the end of the text would move this place.
    hook[sizeof hook - 3] = p.shell.serialIrqDigit;
    workText(p, hook, 15, 2, HIGHLIGHT, HIGHLIGHT_MONO);
    writeTextLines(p, CLOSING, WORK_AREA, 5, 17, 2, PLAIN, PLAIN_MONO);
}

void drawEventTimerScreen(Program& p) {
    static constexpr auto TIMER_1 = "Event Timer 1"_cp;
    static constexpr auto TIMER_2 = "Event Timer 2"_cp;
    static constexpr auto STOP_DATE = "Stop Date:"_cp;
    static constexpr auto STOP_TIME = "Stop Time:"_cp;
    static constexpr auto ELAPSED = "Elapsed Time:"_cp;
    clearWorkArea(p);
    for (int timer = 0; timer < 2; ++timer) {
        // Timer 2's block is timer 1's moved down nine rows, so its title is on row 10 and its
        // elapsed time on row 16. showMoment and showElapsed use the same offset.
        const int r = timer * 9;
        workText(p, timer == 0 ? TIMER_1.data() : TIMER_2.data(), 1 + r, 22, HIGHLIGHT, HIGHLIGHT_MONO);
        drawEventLabels(p, 2 + r, 4);
        workText(p, STOP_DATE, 5 + r, 5);
        workText(p, STOP_TIME, 6 + r, 5);
        drawTimeCaptions(p, 6 + r);
        workText(p, ELAPSED, 7 + r, 2);
    }
}

// The bars before the first start.
void drawArmedBars(Program& p) {
    drawRunBars(p, {{START_1_BAR, true}, {START_2_BAR, true}, {BOTH_BAR, true}, {ESCAPE_BAR, true}, {STOP_1_BAR, false},
                    {STOP_2_BAR, false}, {INFO_BAR, false}, {DO_AGAIN_BAR, false}});
}

// Timer 1 or 2 for the window title and the live file.
void reportTimer(Program& p, int timer, ChronoCount count, bool running) {
    static constexpr auto TITLE_1 = "Event Timer 1"_cp;
    static constexpr auto TITLE_2 = "Event Timer 2"_cp;
    const EditField<38>& name = timer == 1 ? p.timers.eventName1 : p.timers.eventName2;
    // Status lines count from 0 while timers count from 1. The name is passed even when blank,
    // because reportFigure then falls back to the title.
    reportFigure(p, timer - 1, timer == 1 ? TITLE_1.data() : TITLE_2.data(), name.text(), name.length(), count, running);
}

// Escape during a run: every handler goes, the displays stay as they are.
void abandonEvents(Program& p) { abandonRun(p, &redrawStatusLine); }

// Starts and stops of one command of the running handler for timer 1 or 2.
void runningCommand(Program& p, int timer, ChronoCount totalAtKey, ChronoCount timerAtKey) {
    // The handler has already switched the timer when this runs; timer1Started and timer2Started
    // are the display side's own record and follow one command at a time. Each branch changes that
    // record before showMoment, which compares it with the display state to decide which moment to
    // write. The counts are those of the key press, so a late redraw does not alter the times
    // shown.
    TimingState& t = p.timing;
    std::uint16_t& started = timer == 1 ? t.timer1Started : t.timer2Started;
    const std::uint16_t display = timer == 1 ? t.display1State : t.display2State;
    if (started == ON) {
        started = 0;
        drawRunBar(p, timer == 1 ? STOP_1_BAR : STOP_2_BAR, false);
        showMoment(p, totalAtKey);
        showElapsed(p, timer, timerAtKey);
        reportTimer(p, timer, timerAtKey, false);
    } else if (display == NEVER_STARTED) {
        started = ON;
        drawRunBar(p, timer == 1 ? START_1_BAR : START_2_BAR, false);
        drawRunBar(p, timer == 1 ? STOP_1_BAR : STOP_2_BAR, true);
        showMoment(p, totalAtKey);
        reportTimer(p, timer, timerAtKey, true);
    }
    // Otherwise the timer has had its one start and stop of the run.
}

// The running elapsed lines of the timers that run.
void redrawRunning(Program& p) {
    TimingState& t = p.timing;
    // Cleared before the counts are copied: a tick that arrives in between sets it again and
    // causes another redraw, where clearing it afterwards would lose that tick.
    t.redrawPending.store(0);
    // With interrupts off no tick can fall between or within the two 64-bit copies, so both counts
    // belong to the same tick.
    p.m.disableInterrupts();
    const ChronoCount c1 = t.timer1Count, c2 = t.timer2Count;
    p.m.enableInterrupts();
    if (t.timer1Started == ON) {
        showElapsed(p, 1, c1);
        reportTimer(p, 1, c1, true);
    }
    if (t.timer2Started == ON) {
        showElapsed(p, 2, c2);
        reportTimer(p, 2, c2, true);
    }
}

// One run from the armed bars to its end; false when Escape abandoned it.
bool timeEvents(Program& p) {
    // Expects resetTimers to have run, since the key handlers rely on its empty queue and on both
    // timers being startable. Returns true once every started timer has stopped; a timer that was
    // never started does not hold the run open.
    TimingState& t = p.timing;
    clearPad(p);
    hideMouse(p);
    startTimerRun(p);
    // The bars once the handler takes their keys: a key typed in the wait
    // for the clock's second found an empty pad and is dropped.
    installKeyboardHandler(p, KeyHandler::UpBeforeStart);
    drawArmedBars(p);

    // Armed: the first start key (or Escape).
    for (;;) {
        // Taken before the queue is read, so that a command delivered after the read still counts
        // as a change and ends the idle wait below.
        const WatchedWords events = runEvents(t);
        const RunCommand c = takeRunCommand(p);
        // Escape is queued as the number 1, which is not the character '1' of the timer 1 key.
        if (c.command == 1) {
            abandonEvents(p);
            return false;
        }
        if (c.command == '1' || c.command == '2' || c.command == 'B') {
            // B passes both tests and marks both timers; 1 and 2 each fail one of them.
            if (c.command != '2') t.timer1Started = ON;
            if (c.command != '1') t.timer2Started = ON;
            // The handler used before the first start stores the total in totalAtKey1 for
            // whichever key was pressed, so this is the right moment for timer 2 as well. With B,
            // one call writes the same moment for both timers.
            showMoment(p, c.totalAtKey1);
            if (t.timer1Started) reportTimer(p, 1, c.timer1AtKey, true);
            if (t.timer2Started) reportTimer(p, 2, c.timer2AtKey, true);
            switchKeyboardHandler(p, KeyHandler::UpRunning);
            t.redrawPending.store(0);
            drawRunBar(p, BOTH_BAR, false);
            if (t.timer1Started) {
                drawRunBar(p, START_1_BAR, false);
                drawRunBar(p, STOP_1_BAR, true);
            }
            if (t.timer2Started) {
                drawRunBar(p, START_2_BAR, false);
                drawRunBar(p, STOP_2_BAR, true);
            }
            break;
        }
        if (c.command == 0) p.m.idleUntilChanged(events);
    }

    // Running, until neither timer runs.
    for (;;) {
        const WatchedWords events = runEvents(t);
        const RunCommand c = takeRunCommand(p);
        if (c.command == 1) {
            abandonEvents(p);
            return false;
        }
        if (c.command == '1' || c.command == '2') {
            // Once running, each timer has its own pair of snapshots, so timer 2 reads totalAtKey2
            // here and no longer totalAtKey1.
            if (c.command == '1') runningCommand(p, 1, c.totalAtKey1, c.timer1AtKey);
            else runningCommand(p, 2, c.totalAtKey2, c.timer2AtKey);
            // With both timers running, stopping timer 1 leaves timer 2 on and the loop goes on;
            // stopping timer 2 then ends it. If only timer 1 was started, its stop ends the run at
            // once.
            if (t.timer1Started == 0 && t.timer2Started == 0) break;
            // Goes back for the next queued command first, so redraws wait until the queue is
            // empty.
            continue;
        }
        if (c.command != 0) continue;
        if (t.redrawPending.load() == ON) {
            redrawRunning(p);
            // Wakes for a new command but not for redrawPending. Ticks set that flag up to 4,096
            // times a second at Medium, and watching it here would defeat the pause between
            // redraws.
            waitAfterRedraw(p, events);
        } else {
            p.m.idleUntilChanged(events);
        }
    }

    restoreKeyboard(p);
    stopTickInterrupt(p);
    reportRunEnds(p);
    // The bar of a timer that did start was already switched off at its start; only an unused one
    // is still lit.
    if (t.display1State == NEVER_STARTED) drawRunBar(p, START_1_BAR, false);
    if (t.display2State == NEVER_STARTED) drawRunBar(p, START_2_BAR, false);
    drawRunBar(p, INFO_BAR, true);
    drawRunBar(p, DO_AGAIN_BAR, true);
    // Keys typed before the run's handler took the keyboard are stale now.
    flushKeyboard(p);
    showMouse(p);
    return true;
}

// Enter on an option: High or the event timers at the level.
void runUpTimerLevel(Program& p, int option) {
    // The option number is used directly as the level, so the menu has to list Low, Medium and
    // High in the order 0, 1, 2 of PrecisionLevel.
    const auto level = static_cast<PrecisionLevel>(option);
    if (level == HIGH) runHighPrecisionTimer(p);
    else runEventTimers(p, level);
}

}  // namespace

void showMoment(Program& p, ChronoCount count) {
    // Writes only on a change of state, so repeated calls are harmless. If timer 1 starts alone,
    // its moment goes to row 3 and its state to 0; at its stop the moment goes to row 5 and the
    // state to FFFFh, after which neither branch applies. In a race the stop is not written here
    // and the state stays at 0.
    TimingState& t = p.timing;
    const bool race = p.timers.raceMode == ON;
    for (int timer = 1; timer <= 2; ++timer) {
        const std::uint16_t started = timer == 1 ? t.timer1Started : t.timer2Started;
        std::uint16_t& display = timer == 1 ? t.display1State : t.display2State;
        const int r = timer == 1 ? 0 : 9;
        if (started == ON && display == NEVER_STARTED) {
            if (race) writeMoment(p, 4, 14, count);
            else writeMoment(p, static_cast<std::uint8_t>(3 + r), 16, count);
            display = SHOWN_STARTED;
        } else if (started == 0 && display == SHOWN_STARTED && !race) {
            writeMoment(p, static_cast<std::uint8_t>(5 + r), 16, count);
            display = SHOWN_STOPPED;
        }
    }
}

void showElapsed(Program& p, int timer, ChronoCount count) {
    // Timer 2 is tested first, so the race layout's row 6 can replace only timer 1's row 7.
    const std::uint8_t row = timer == 2 ? 16 : p.timers.raceMode == ON ? 6 : 7;
    writeElapsedLine(p, row, count);
}

void enterEventNames(Program& p, bool firstOnly) {
    TimersState& tm = p.timers;
    const NameEntry entry(p);
    int field = 1;
    for (;;) {
        if (field == 1) {
            const EditResult r =
                editField(p, NAME_FOREGROUND, NAME_BACKGROUND, WORK_AREA, 16, 2, 0, tm.eventName1);
            if (r.escaped) break;
            // Up in the first field has nowhere to go and edits the same field again. Any other
            // key that ends the edit moves to the second field, or finishes when there is only
            // one.
            if ((r.key >> 8) != SCAN_UP || (r.key & 0xFF) != 0) {
                if (firstOnly) break;
                field = 2;
            }
        } else {
            const EditResult r =
                editField(p, NAME_FOREGROUND, NAME_BACKGROUND, WORK_AREA, 16, 11, 0, tm.eventName2);
            // Escape ends only the typing of names; nothing is returned, so the caller goes on as
            // it does after Enter.
            if (r.escaped || (r.key >> 8) == SCAN_ENTER) break;
            if ((r.key >> 8) == SCAN_UP) field = 1;
        }
    }
}

void runEventTimers(Program& p, PrecisionLevel level) {
    TimingState& t = p.timing;
    TimersState& tm = p.timers;
    if (!readyToRun(p, level)) return;
    if (level == MEDIUM) {
        static constexpr auto QUESTION = "Use Race Timer?"_cp;
        openQuestionBox(p);
        writeText(p, QUESTION, &QUESTION_BOX, 3, 11, QUESTION_TEXT);
        const Answer a = askQuestion(p);
        if (a == Answer::Quit) {
            redrawStatusLine(p);
            return;
        }
        if (a == Answer::Yes) {
            tm.raceMode = ON;
            runRaceTimer(p);
            return;
        }
    }
    // The tick engine reads this when it starts, for the interrupt rate and for showing 2 decimals
    // at Low or 4 at Medium.
    t.selectedPrecision = level;
    for (;;) {
        drawEventTimerScreen(p);
        // Needed before every repeat: display states left at FFFFh by the last run would keep the
        // new start moments from being written.
        resetTimers(p);
        tm.eventName1.clear();
        tm.eventName2.clear();
        enterEventNames(p);
        if (!timeEvents(p)) return;

        // The lambda is needed because a function pointer does not carry the default for
        // firstOnly. Any choice but Escape starts again with cleared names and counts.
        if (afterRunChoice(p, AFTER_RUN_BARS, [](Program& q) { enterEventNames(q); }) == AfterRun::Escape) {
            redrawStatusLine(p);
            return;
        }
    }
}

InputEvent runUpTimerScreen(Program& p, int previous) {
    (void)previous;
    static const TopMenuScreen UP_TIMER_SCREEN{MENU_UP_TIMER,    &LEVEL_MENU,  HELP_UP_TIMER, &drawDescription,
                                               &runUpTimerLevel, TopMenuScreen::LEVELS | TopMenuScreen::TIMER};
    return runTopMenuScreen(p, UP_TIMER_SCREEN);
}

}  // namespace tpx
