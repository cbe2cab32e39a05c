#include "timers/down_timer.h"

#include <algorithm>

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
#include "timers/run_display.h"
#include "timers/up_timer.h"
#include "timing/run_status.h"
#include "timing/tick_engine.h"
#include "ui/panels.h"
#include "ui/question.h"
#include "ui/screen.h"
#include "ui/setting_pad.h"
#include "ui/top_menu.h"
#include "ui/top_menu_screen.h"

namespace tpx {

namespace {

constexpr std::uint8_t TITLE_ATTR = 0x1E, TITLE_MONO = 0x0F;
constexpr std::uint8_t LABEL_ATTR = 0x1F, LABEL_MONO = 0x07;

// The value startFromCommand requires in display1State or display2State before it starts a timer.
// It then writes 0, so a timer that has reached zero, and whose started flag is OFF again, cannot
// be started a second time in the same run.
constexpr std::uint16_t NEVER_STARTED = 15;

const CommandBar START1_BAR{START_1_LABEL, 1, 7, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar START2_BAR{START_2_LABEL, 1, 23, RUN_BAR_ATTR, RUN_BAR_WIDTH};
const CommandBar BOTH_BAR{BOTH_LABEL, 1, 39, RUN_BAR_ATTR, RUN_BAR_WIDTH};
// Indexed by timer number, 0 or 1, in showStarted; the order must stay 1 Start, 2 Start.
const CommandBar START_BARS[2] = {START1_BAR, START2_BAR};

// Labels here are in 1Fh, not the work area's own attribute.
void label(Program& p, AttrText text, int row, int col, std::uint8_t attr = LABEL_ATTR, std::uint8_t mono = LABEL_MONO) {
    workText(p, text, row, col, attr, mono);
}

// drawSettingBox saves this rectangle and drawRunScreen puts it back, so both must get the same
// bounds and the same buffer, setUpSave.
TextWindow setUpArea(Program& p) {
    return TextWindow{p.timers.setUpSave, 2, 22, 19, 79, 0x17, 0x1F, DOUBLE_FRAME};
}

// ---- introduction screen ----------------------------------------------------

void drawIntroduction(Program& p) {
    static constexpr auto TITLE = "DOWN TIMER"_cp;
    static constexpr auto LINES =
        "The Down Timer operates in Low and Medium Precision\0"
        "modes and 1 or 2 Down Timers can be active at the\0"
        "same time. A Down Timer can be used for anything from\0"
        "timing your 3 minute eggs in the morning to timing a\0"
        "scientific experiment that requires a process to run\0"
        "for exactly 593 hours, 16 minutes, and 11 seconds.\0"
        "\0"
        "A Down Timer can be set in 1 second intervals to count\0"
        "down from anywhere up to 512,408 hours, 59 minutes,\0"
        "and 59 seconds.\0"
        "\0"
        "The Low Precision Mode can be selected for use as a\0"
        "Game Timer for games that do not have four 15 minute\0"
        "quarters. In the game timing mode only Down Timer 1\0"
        "is active and timeouts are enabled.\0"
        "\0"
        "Select the Help Button in the left menu for detailed\0"
        "instructions on using the Down Timers."_cp;
    drawIntroduction(p, TITLE, 24, LINES, 18, LABEL_ATTR, LABEL_MONO);
}

// ---- set-up -------------------------------------------------------------------

void drawSetUp(Program& p) {
    static constexpr auto TITLE1 = "Down Timer 1"_cp;
    static constexpr auto TITLE2 = "Down Timer 2"_cp;
    static constexpr auto COUNT_DOWN = "Count Down Time:"_cp;
    static constexpr auto REMAINING = "Time Remaining:"_cp;
    clearWorkArea(p);
    drawSeparator(p);
    for (int timer = 0; timer < 2; ++timer) {
        const int r = timer * 9;
        label(p, timer == 0 ? TITLE1.data() : TITLE2.data(), 1 + r, 23, TITLE_ATTR, TITLE_MONO);
        drawEventLabels(p, 2 + r, 4, LABEL_ATTR, LABEL_MONO);
        drawTimeCaptions(p, 5 + r, LABEL_ATTR, LABEL_MONO);
        label(p, COUNT_DOWN, 6 + r, 2);
        label(p, REMAINING, 7 + r, 3);
    }
}

// ---- the setting box ----------------------------------------------------------

constexpr std::uint8_t FIELD_ROWS[2] = {4, 8};

// The field (0 hours, 1 minutes, 2 seconds) of a timer in the box.
void drawSettingField(Program& p, int timer, int field, bool current) {
    const CountDownSetting& s = p.timers.countDown[timer];
    const std::uint8_t attr = current ? 0x1F : 0x1E, mono = current ? 0x0F : 0x07;
    char text[8];
    std::uint8_t col;
    if (field == 0) {
        // Hours get seven characters, room for six digits and a grouping mark as in 512,408, cut
        // out of the grouped text in p.layouts. For zero hours the last two are set to 00, so that
        // the field does not look empty.
        valueToDigits(p.layouts.scratch, s.hours, 6);
        const char* g = formatGrouped10(p.layouts);
        for (int i = 0; i < 7; ++i) text[i] = g[G10_HOURS_FROM + i];
        if (s.hours == 0) text[5] = text[6] = '0';
        text[7] = 0;
        col = 11;
    } else {
        formatTwoDigits(field == 1 ? s.minutes : s.seconds, text);
        text[2] = 0;
        // The fields leave columns 18 and 21 free for the time separators: hours fill 11 to 17,
        // minutes 19 and 20, seconds 22 and 23.
        col = field == 1 ? 19 : 22;
    }
    writeText(p, ascii(text), &QUESTION_BOX, FIELD_ROWS[timer], col, attr, mono);
}

void drawSettingBox(Program& p) {
    static constexpr auto TITLE = "Enter Count Down Times"_cp;
    static constexpr auto TIMER1 = "Down Timer 1"_cp;
    static constexpr auto TIMER2 = "Down Timer 2"_cp;
    static constexpr auto FIELD_BAR = "                 "_cp;
    // The set-up area is saved before the work area is cleared, since drawRunScreen later restores
    // it with the event names and labels on it. Clearing first would save a blank picture.
    saveUnder(p, setUpArea(p), false);
    clearWorkArea(p);
    drawSeparator(p);
    openQuestionBox(p);
    writeText(p, TITLE, &QUESTION_BOX, 1, 7, QUESTION_TEXT);
    writeText(p, TIMER1, &QUESTION_BOX, 3, 12, BLUE_ON_GREY);
    writeText(p, TIMER2, &QUESTION_BOX, 7, 12, BLUE_ON_GREY);
    char hms[9] = "00:00:00";
    hms[2] = hms[5] = p.config.timeSeparator();
    for (int timer = 0; timer < 2; ++timer) {
        drawCommandBar(p, FIELD_BAR, QUESTION_BOX, FIELD_ROWS[timer], 9, 0x1E, SHADOW_NORMAL, 0x00);
        // Starting at column 16 puts the two separators on columns 18 and 21, between the fields
        // that drawSettingField then writes over the zeros.
        writeText(p, ascii(hms), &QUESTION_BOX, FIELD_ROWS[timer], 16, YELLOW_ON_BLUE);
        for (int field = 0; field < 3; ++field) drawSettingField(p, timer, field, timer == 0 && field == 0);
    }
    showPad(p, PAD_ENTRY, PAD_PAGING_MODE);
}

// True on Enter with a setting that is not zero; false on Esc or Q.
bool setCountDownTimes(Program& p) {
    TimersState& d = p.timers;
    // Both settings go back to zero on each entry, so Do Again asks for new times instead of
    // offering those of the last run.
    d.countDown[0] = d.countDown[1] = CountDownSetting{};
    d.fieldCursor = 0;
    drawSettingBox(p);
    // With three fields the cursor cannot leave timer 1, which keeps the setting of timer 2 at
    // zero in game mode.
    const int fields = d.gameMode ? 3 : 6;
    for (;;) {
        const InputEvent e = padEvent(p, waitEvent(p));
        if (e.isMouse() || e.key == 0) continue;
        const std::uint8_t scan = e.scan();
        // The cursor counts through both timers: 0 to 2 are hours, minutes and seconds of timer 1,
        // 3 to 5 those of timer 2. Cursor 4, for example, gives timer 1 (the second one) and field
        // 1, its minutes.
        const int timer = d.fieldCursor / 3, field = d.fieldCursor % 3;
        if (scan == SCAN_LEFT || scan == SCAN_RIGHT) {
            drawSettingField(p, timer, field, false);
            // Left adds fields - 1 instead of subtracting 1, which keeps the sum from going below
            // zero: with six fields, left from 0 gives (0 + 5) % 6 = 5, and right from 5 gives 0.
            d.fieldCursor =
                static_cast<std::uint8_t>((d.fieldCursor + (scan == SCAN_LEFT ? fields - 1 : 1)) % fields);
            drawSettingField(p, d.fieldCursor / 3, d.fieldCursor % 3, true);
        } else if (scan == SCAN_UP || scan == SCAN_DOWN) {
            stepSetting(d.countDown[timer], field, scan == SCAN_UP ? 1 : -1);
            drawSettingField(p, timer, field, true);
        } else if (scan == SCAN_ESC || isLetterKey(e.key, SCAN_Q)) {
            eraseSeparator(p);
            return false;
        } else if (scan == SCAN_ENTER) {
            // Enter with nothing but zeros is ignored and the box stays open, so a run has at
            // least one timer to start.
            if (d.countDown[0].used() || (!d.gameMode && d.countDown[1].used())) return true;
        }
    }
}

// ---- the run --------------------------------------------------------------------

bool used(const Program& p, int timer) {
    // Game mode rules out timer 2 whatever its setting holds; the start bars, the start mask and
    // the count-down lines all ask here.
    const TimersState& d = p.timers;
    return d.countDown[timer].used() && (timer == 0 || !d.gameMode);
}

void drawRunScreen(Program& p) {
    clearWorkArea(p);
    drawSeparator(p);
    restoreUnder(p, setUpArea(p), false);
    // The start bars and Escape are usable once the run has begun (normalRun,
    // gameRun): a key typed in the wait for the clock's second is flushed.
    if (p.timers.gameMode) {
        for (const CommandBar& bar : {STRIP_START_BAR, STRIP_TIMEOUT_BAR, STRIP_RESTART_BAR}) drawRunBar(p, bar, false);
    } else {
        for (const CommandBar& bar : {START1_BAR, START2_BAR, BOTH_BAR}) drawRunBar(p, bar, false);
    }
    drawRunBar(p, STRIP_INFO_BAR, false);
    drawRunBar(p, STRIP_DO_AGAIN_BAR, false);
    drawRunBar(p, STRIP_ESCAPE_BAR, false);
    hideMouse(p);
}

// "Time Remaining:" row of a timer at zero.
void showZero(Program& p, int timer) {
    const int row = timer == 0 ? 7 : 16;
    const bool medium = p.layouts.displayDecimals == 4;
    workValue(p, "      0", row, 30);
    workValue(p, "00", row, 42);
    workValue(p, medium ? "00.0000" : "00.00", row, medium ? 48 : 49);
}

// The chime during a run: the system timer, whose ticks count its tones,
// is let through for as long as it sounds.
void chimeDuringRun(Program& p) {
    // Port 21h holds the mask of the first interrupt controller, where a set bit blocks a line.
    // F8h has bits 0 to 2 clear, so IRQ 0, the system timer, gets through; F9h sets bit 0 and
    // blocks it again. The second write has to follow the chime, or the system timer would go on
    // interrupting the run.
    p.m.out(0x21, 0xF8);
    chime(p);
    p.m.out(0x21, 0xF9);
}

// Ended leads on to the after-run choices; Abandoned makes runDownTimer return at once, since
// abandon has already cleaned up.
enum class RunEnd { Ended, Abandoned };

// A count-down is drawn at its last tick before zero and at its zero (the
// tick that takes it below zero), whatever the pace: the zero's report then
// carries the other timer as it stood at the tick before, as when every tick
// is drawn. The instant of the first such tick of both timers, NEVER when
// none runs; `now` tells whether the next tick is one.
struct ZeroApproach {
    Nanos at = NEVER;
    bool now = false;
};

ZeroApproach zeroApproach(Program& p) {
    TimingState& t = p.timing;
    const ChronoCount d = p.calibration.secondsPerTick(t.selectedPrecision == LOW ? LOW : MEDIUM);
    ZeroApproach z;
    if (d == 0) return z;
    p.m.disableInterrupts();
    for (int timer = 0; timer < 2; ++timer) {
        if ((timer == 0 ? t.timer1Running : t.timer2Running).load(std::memory_order_relaxed) != ON) continue;
        // After tick c / d the count is below one tick; tick c / d + 1
        // borrows.
        const ChronoCount whole = (timer == 0 ? t.timer1Count : t.timer2Count) / d;
        if (whole == 0) z.now = true;
        z.at = std::min(z.at, p.m.periodicTickInstant(whole == 0 ? 1 : whole));
    }
    p.m.enableInterrupts();
    return z;
}


// Timer 0 or 1 for the window title and the live file: its time remaining.
void reportTimer(Program& p, int timer, ChronoCount remaining, bool running) {
    static constexpr auto TITLE_1 = "Down Timer 1"_cp;
    static constexpr auto TITLE_2 = "Down Timer 2"_cp;
    const EditField<38>& name = timer == 0 ? p.timers.eventName1 : p.timers.eventName2;
    reportFigure(p, timer, timer == 0 ? TITLE_1.data() : TITLE_2.data(), name.text(), name.length(), remaining, running,
                 true);
}

// A timer at zero: its last figure, then the alarm command.
void reportZero(Program& p, int timer) {
    reportTimer(p, timer, 0, false);
    const EditField<38>& name = timer == 0 ? p.timers.eventName1 : p.timers.eventName2;
    // The alarm numbers the timers from 1, while the figure reported just before uses 0 and 1.
    raiseAlarm(p, AlarmKind::Zero, timer + 1, name.text(), name.length());
}

void abandon(Program& p, bool keyboardInstalled) { abandonRun(p, &eraseSeparator, keyboardInstalled); }

// Marks a timer shown running: its bar pressed, its start moment from the
// key's snapshot.
void showStarted(Program& p, int timer, const RunCommand& c) {
    TimingState& t = p.timing;
    (timer == 0 ? t.timer1Started : t.timer2Started) = ON;
    drawRunBar(p, START_BARS[timer], false);
    // The moment comes from the command and not from the present count, so drawing delays do not
    // shift it, and a B command shows the same start for both timers.
    writeMoment(p, timer == 0 ? 3 : 12, 16, c.totalAtKey1);
    reportTimer(p, timer, copyCount(p, timer == 0 ? t.timer1Count : t.timer2Count), true);
}

// Starts the timers a command names when they are used and not yet shown
// running; true when it started any.
bool startFromCommand(Program& p, const RunCommand& c) {
    TimingState& t = p.timing;
    bool any = false;
    for (int timer = 0; timer < 2; ++timer) {
        // A command is a character here: '1' + timer gives '1' for timer 0 and '2' for timer 1,
        // and 'B' names both.
        const bool named = c.command == 'B' || c.command == '1' + timer;
        const std::uint16_t started = timer == 0 ? t.timer1Started : t.timer2Started;
        if (!named || !used(p, timer) || started || (timer == 0 ? t.display1State : t.display2State) != NEVER_STARTED)
            continue;
        (timer == 0 ? t.display1State : t.display2State) = 0;
        showStarted(p, timer, c);
        any = true;
    }
    // Both makes sense only while neither timer has started, so the first start turns its bar off.
    if (any) drawRunBar(p, BOTH_BAR, false);
    return any;
}

RunEnd normalRun(Program& p) {
    TimingState& t = p.timing;
    p.m.disableInterrupts();
    t.timersStartable = static_cast<std::uint8_t>((used(p, 0) ? 1 : 0) | (used(p, 1) ? 2 : 0));
    p.m.enableInterrupts();
    // Keys typed while the run waited for the clock's second found the start
    // bars inactive; none of them is left to act after the run.
    flushKeyboard(p);
    installKeyboardHandler(p, KeyHandler::DownBeforeStart);
    drawRunBar(p, START1_BAR, used(p, 0));
    drawRunBar(p, START2_BAR, used(p, 1));
    drawRunBar(p, BOTH_BAR, used(p, 0) && used(p, 1));
    drawRunBar(p, STRIP_ESCAPE_BAR, true);
    // Waiting for the first start: the handler sets the running flags at the
    // key itself and hands over to downRunKeys.
    for (;;) {
        const WatchedWords events = runEvents(t);
        const RunCommand c = takeRunCommand(p);
        if (c.command == 1) {
            abandon(p, true);
            return RunEnd::Abandoned;
        }
        if (c.command != 0 && startFromCommand(p, c)) break;
        if (c.command == 0) p.m.idleUntilChanged(events);
    }
    switchKeyboardHandler(p, KeyHandler::DownRunning);
    Nanos lastRedraw = 0;
    for (;;) {
        const WatchedWords events = runEvents(t);
        const WatchedWords commandOrZero =
            WatchedWords::of({&t.commandsDelivered, &t.timer1Expired, &t.timer2Expired});
        const RunCommand c = takeRunCommand(p);
        if (c.command == 1) {
            abandon(p, true);
            return RunEnd::Abandoned;
        }
        if (c.command != 0) {
            startFromCommand(p, c);
            continue;
        }
        // The display follows at the pace of every running timer
        // (RUNNING_REDRAW_INTERVAL); a zero is shown at once.
        const bool zero = (t.timer1Started && t.timer1Expired.load(std::memory_order_relaxed) == ON) ||
                          (t.timer2Started && t.timer2Expired.load(std::memory_order_relaxed) == ON);
        if (t.redrawPending.load(std::memory_order_relaxed) != ON) {
            p.m.idleUntilChanged(events);
            continue;
        }
        const Nanos now = p.m.now();
        if (!zero && now - lastRedraw < RUNNING_REDRAW_INTERVAL) {
            // The last tick before a zero, and the zero, end the wait at
            // their ticks.
            const ZeroApproach approach = zeroApproach(p);
            if (!approach.now) {
                waitForRedrawDue(p, commandOrZero, lastRedraw, approach.at);
                continue;
            }
        }
        lastRedraw = now;
        t.redrawPending.store(0, std::memory_order_relaxed);
        // Both timers' figures first, the chimes after: the other timer's
        // figure, on screen and in the status report, is the one of the
        // zero's moment, not one held back for the length of a chime.
        int chimes = 0;
        for (int timer = 0; timer < 2; ++timer) {
            std::uint16_t& started = timer == 0 ? t.timer1Started : t.timer2Started;
            if (!started) continue;
            const bool expired = (timer == 0 ? t.timer1Expired : t.timer2Expired).load(std::memory_order_relaxed) == ON;
            if (expired) {
                started = OFF;
                showZero(p, timer);
                reportZero(p, timer);
                ++chimes;
            } else {
                const ChronoCount left = copyCount(p, timer == 0 ? t.timer1Count : t.timer2Count);
                writeElapsedLine(p, timer == 0 ? 7 : 16, left);
                reportTimer(p, timer, left, true);
            }
        }
        for (int i = 0; i < chimes; ++i) chimeDuringRun(p);
        if (!t.timer1Started && !t.timer2Started) break;
        // Until the next redraw is due only a command or a zero matters.
        waitForRedrawDue(p, commandOrZero, lastRedraw, zeroApproach(p).at);
    }
    restoreKeyboard(p);
    stopTickInterrupt(p);
    reportRunEnds(p);
    // Start bars of timers that never reached zero are no longer usable.
    if (t.timer1Expired.load() != ON) drawRunBar(p, START1_BAR, false);
    if (t.timer2Expired.load() != ON) drawRunBar(p, START2_BAR, false);
    return RunEnd::Ended;
}

void drawTimeoutSign(Program& p, bool on) {
    static constexpr auto SIGN = " Timeout "_cp;
    if (on) {
        drawCommandBar(p, SIGN, WORK_AREA, 7, 19, 0x74, SHADOW_NORMAL, MONO_NORMAL);
    } else {
        // Eleven blanks on two rows cover the nine-character sign together with its shadow.
        label(p, ascii("           "), 7, 19);
        label(p, ascii("           "), 8, 19);
    }
}

// Game mode: keys come from the BIOS buffer (no run handler is installed).
RunEnd gameRun(Program& p) {
    TimingState& t = p.timing;
    // An S typed while the run waited for the clock's second would start
    // the clock late, at the run's start.
    flushKeyboard(p);
    drawRunBars(p, {{STRIP_START_BAR, true}, {STRIP_ESCAPE_BAR, true}});
    for (;;) {
        const InputEvent e = waitEvent(p);
        if (e.isMouse()) continue;
        if (e.scan() == SCAN_ESC) {
            abandon(p, false);
            return RunEnd::Abandoned;
        }
        if (isLetterKey(e.key, SCAN_S)) break;
    }
    t.timer1Started = ON;
    p.m.disableInterrupts();
    t.timer1Expired.store(0);
    t.timeoutFlag.store(0);
    t.redrawPending.store(0);
    const ChronoCount now = t.totalCount;
    p.m.enableInterrupts();
    writeMoment(p, 3, 16, now);
    reportTimer(p, 0, copyCount(p, t.timer1Count), true);
    drawRunBar(p, STRIP_START_BAR, false);
    drawRunBar(p, STRIP_TIMEOUT_BAR, true);
    bool timeout = false;
    for (;;) {
        const std::uint16_t key = pollRunKey(p);
        if ((key >> 8) == SCAN_ESC) {
            abandon(p, false);
            return RunEnd::Abandoned;
        }
        if (isLetterKey(key, SCAN_R) && timeout) {
            t.timeoutFlag.store(0);
            timeout = false;
            drawTimeoutSign(p, false);
            drawRunBar(p, STRIP_TIMEOUT_BAR, true);
            drawRunBar(p, STRIP_RESTART_BAR, false);
        } else if (isLetterKey(key, SCAN_T) && !timeout) {
            t.timeoutFlag.store(ON);
            timeout = true;
            drawTimeoutSign(p, true);
            drawRunBar(p, STRIP_TIMEOUT_BAR, false);
            drawRunBar(p, STRIP_RESTART_BAR, true);
        }
        if (t.timer1Expired.load(std::memory_order_relaxed) == ON) {
            t.timeoutFlag.store(ON);
            stopTickInterrupt(p);
            t.timer1Started = OFF;
            workValue(p, "0", 7, 36);
            workValue(p, "00", 7, 42);
            workValue(p, "00.00", 7, 49);
            reportZero(p, 0);
            reportRunEnds(p);
            chime(p);
            drawRunBar(p, STRIP_TIMEOUT_BAR, false);
            return RunEnd::Ended;
        }
        if (t.redrawPending.load(std::memory_order_relaxed) == ON) {
            t.redrawPending.store(0, std::memory_order_relaxed);
            const ChronoCount left = copyCount(p, t.timer1Count);
            writeElapsedLine(p, 7, left);
            reportTimer(p, 0, left, true);
        } else if (key == 0) {
            p.m.idle();
        }
    }
}

// Loads the remaining times and shows the settings, then takes over the
// interrupts; the run starts at the next second of the clock.
void startRun(Program& p) {
    TimingState& t = p.timing;
    TimersState& d = p.timers;
    p.layouts.displayDecimals = t.selectedPrecision == LOW ? 2 : 4;
    p.m.disableInterrupts();
    t.timer1Count = remainingFromSetting(d.countDown[0]);
    t.timer2Count = d.gameMode ? 0 : remainingFromSetting(d.countDown[1]);
    p.m.enableInterrupts();
    for (int timer = 0; timer < 2; ++timer)
        if (used(p, timer)) writeElapsedLine(p, timer == 0 ? 6 : 15, remainingFromSetting(d.countDown[timer]));
    if (d.gameMode) {
        // The clock does not count before Start.
        t.timeoutFlag.store(ON);
        t.gameQuarter = 0;
        t.warningEnabled = OFF;
        t.warningDue.store(0);
    }
    startTimerRun(p, d.gameMode ? TickHandler::Game : TickHandler::CountDown);
}

// After the run: Info, Do Again or Escape. True for Do Again.
bool afterRun(Program& p) {
    drawRunBar(p, STRIP_INFO_BAR, true);
    drawRunBar(p, STRIP_DO_AGAIN_BAR, true);
    showMouse(p);
    if (afterRunChoice(p, STRIP_AFTER_RUN_BARS, [](Program& q) { enterEventNames(q, q.timers.gameMode); }) ==
        AfterRun::DoAgain)
        return true;
    eraseSeparator(p);
    return false;
}

void runLevel(Program& p, int option) { runDownTimer(p, static_cast<PrecisionLevel>(option)); }

}  // namespace

ChronoCount remainingFromSetting(const CountDownSetting& s) {
    // The result is in units of 10^-10 s: 3 minutes are 180 seconds, or 1,800,000,000,000. The
    // longest time the introduction names, 512,408:59:59, is 1,844,672,399 seconds, which fits 32
    // bits, and its product stays just below 2^64. A limit one hour higher would let 512,409:59:59
    // overflow, so the widening to ChronoCount must stay and the hour limit must not grow.
    const std::uint32_t seconds = s.hours * 3600u + s.minutes * 60u + s.seconds;
    return static_cast<ChronoCount>(seconds) * 10'000'000'000ull;
}

// Steps one field by one and wraps it without a carry: 59 minutes up gives 0 and leaves the hours
// alone, 0 hours down gives MAX_COUNTDOWN_HOURS. Only the sign of delta counts, not its size.
void stepSetting(CountDownSetting& s, int field, int delta) {
    if (field == 0) {
        if (delta > 0) s.hours = s.hours >= MAX_COUNTDOWN_HOURS ? 0 : s.hours + 1;
        else s.hours = s.hours == 0 ? MAX_COUNTDOWN_HOURS : s.hours - 1;
        return;
    }
    std::uint16_t& v = field == 1 ? s.minutes : s.seconds;
    if (delta > 0) v = v >= 59 ? 0 : static_cast<std::uint16_t>(v + 1);
    else v = v == 0 ? 59 : static_cast<std::uint16_t>(v - 1);
}

void runDownTimer(Program& p, PrecisionLevel level) {
    TimingState& t = p.timing;
    TimersState& d = p.timers;
    if (!readyToRun(p, level)) return;
    d.gameMode = OFF;
    if (level == LOW) {
        static constexpr auto LINE1 = "Use Down Timer 1"_cp;
        static constexpr auto LINE2 = "as a Game Timer?"_cp;
        openQuestionBox(p);
        writeText(p, LINE1, &QUESTION_BOX, 2, 10, QUESTION_TEXT);
        writeText(p, LINE2, &QUESTION_BOX, 3, 10, QUESTION_TEXT);
        const Answer a = askQuestion(p);
        if (a == Answer::Quit) return;
        d.gameMode = a == Answer::Yes ? ON : OFF;
    }
    t.selectedPrecision = level;
    for (;;) {
        drawSetUp(p);
        resetTimers(p);
        t.timer1Expired.store(0);
        t.timer2Expired.store(0);
        d.eventName1.clear();
        d.eventName2.clear();
        enterEventNames(p, d.gameMode);
        if (!setCountDownTimes(p)) return;
        drawRunScreen(p);
        startRun(p);
        if ((d.gameMode ? gameRun(p) : normalRun(p)) == RunEnd::Abandoned) return;
        if (!afterRun(p)) return;
    }
}

InputEvent runDownTimerScreen(Program& p, int previous) {
    (void)previous;
    static const TopMenuScreen DOWN_TIMER_SCREEN{MENU_DOWN_TIMER, &LOW_MEDIUM_MENU, HELP_DOWN_TIMER, &drawIntroduction, &runLevel,
                                         TopMenuScreen::FLUSH_ON_OPEN | TopMenuScreen::TIMER};
    return runTopMenuScreen(p, DOWN_TIMER_SCREEN);
}

}  // namespace tpx
