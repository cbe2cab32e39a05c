#include "timers/game_timer.h"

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
#include "timers/split_timer.h"
#include "timing/layouts.h"
#include "timing/run_status.h"
#include "timing/tick_engine.h"
#include "ui/field_editor.h"
#include "ui/panels.h"
#include "ui/question.h"
#include "ui/screen.h"
#include "ui/setting_pad.h"
#include "ui/top_menu.h"
#include "ui/top_menu_screen.h"

namespace tpx {

namespace {

constexpr std::uint8_t TITLE_ATTR = 0x1E, TITLE_MONO = 0x0F;
constexpr std::uint8_t PLAIN = RUN_LABEL_ATTR, PLAIN_MONO = RUN_LABEL_MONO;
// Both count units of 10^-10 second: 900 s x 10^10 is the quarter and 120 s x 10^10 the warning
// point.
constexpr ChronoCount QUARTER = 9'000'000'000'000, TWO_MINUTES = 1'200'000'000'000;

constexpr auto L_GAME = "    Game     "_cp;
constexpr auto L_SPLIT = "    Split    "_cp;
const std::uint8_t* const GAME_SPLIT_LABELS[2] = {L_GAME, L_SPLIT};
constexpr std::uint8_t GAME_SPLIT_COLUMNS[2] = {11, 34};
const TopMenu GAME_SPLIT_MENU{GAME_SPLIT_LABELS, GAME_SPLIT_COLUMNS, 2, 13, 0xF1, 0x1F, 0xF0, 0x0F};

constexpr auto L_PREVIOUS = "   ◄◄──   "_cp;
constexpr auto L_NEXT = "   ──►►   "_cp;
constexpr auto L_ENTER = "   ◄──┘   "_cp;

// The starting-quarter choice: back, forward (both repeat while held), on,
// and Escape.
const CommandBar QUARTER_BARS[4] = {{L_PREVIOUS, 3, 3, 0x71, 10},
                                    {L_NEXT, 3, 17, 0x71, 10},
                                    {L_ENTER, 3, 31, 0x71, 10},
                                    {ESCAPE_LABEL, 3, 45, RUN_BAR_ATTR, RUN_BAR_WIDTH}};
// Entry i is the key that a click on QUARTER_BARS[i] stands for, so the two arrays must keep the
// same order. The stepping bars have to stay at 0 and 1, because chooseStartingQuarter lets a held
// bar repeat if its index is below 2.
constexpr std::uint16_t QUARTER_KEYS[4] = {KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_ESC};

// ---- the introduction screen ---------------------------------------------------

void drawIntroduction(Program& p) {
    static constexpr auto GAME_TITLE = "GAME TIMER"_cp;
    static constexpr auto SPLIT_TITLE = "SPLIT TIMER"_cp;
    static constexpr auto LINES =
        "The Game Timer is primarily for timing college and\0"
        "professional football games. Each quarter has its own\0"
        "area on screen and its own 15 minute count down timer.\0"
        "The starting quarter may be selected and a two minute\0"
        "warning at the end of the 2nd and 4th quarters may be\0"
        "enabled.\0"
        "\0"
        "\0"
        "\0"
        "The Split Timer can be used to time two alternating\0"
        "events. An example would be a television or radio\0"
        "program which the Split Timer was specifically\0"
        "designed for. The two alternating events would be the\0"
        "show and the commercials. A separate counter is also\0"
        "provided to count and record the number of commercials\0"
        "in each commercial segment.\0"
        "\0"
        "Select the Help Button in the Left Menu for detailed\0"
        "instructions on running the Game and Split Timers."_cp;
    drawIntroduction(p, GAME_TITLE, 22, LINES, 19);
    workText(p, SPLIT_TITLE, 10, 21, TITLE_ATTR, TITLE_MONO);
    // Every clock reading counts as new while this item is open.
    p.clock.skipUnchangedSeconds = OFF;
}

// ---- the game screen -------------------------------------------------------------

struct QuarterPlace {
    std::uint8_t row, column;  // of its title; its values at column + 13 (14 or 42)
};
constexpr QuarterPlace QUARTERS[4] = {{3, 1}, {3, 29}, {8, 1}, {8, 29}};

// A title in F1h when its quarter is current; at the game's end the 4th goes
// back to the plain text (monochrome 07h).
void drawQuarterTitle(Program& p, int quarter, bool current, std::uint8_t plainMono = 0x0F) {
    static constexpr auto TITLES = " 1st Quarter \0 2nd Quarter \0 3rd Quarter \0 4th Quarter "_cp;
    const QuarterPlace q = QUARTERS[quarter];
    workText(p, TITLES.data() + 14 * quarter, q.row, q.column, current ? 0xF1 : PLAIN, current ? 0xF0 : plainMono);
}

void drawGameScreen(Program& p) {
    static constexpr auto TITLE = "Game Timer"_cp;
    static constexpr auto START_TIME = "Start Time:"_cp;
    static constexpr auto STOP_TIME = "Stop Time:"_cp;
    static constexpr auto TOTAL_TIME = "Total Time:"_cp;
    static constexpr auto GAME = "Game:"_cp;
    static constexpr auto REMAINING = "Time Remaining:"_cp;
    static constexpr auto MINUTES = "Minutes"_cp;
    static constexpr auto SECONDS = "Seconds"_cp;
    clearWorkArea(p);
    drawSeparator(p);
    workText(p, TITLE, 1, 23, TITLE_ATTR, TITLE_MONO);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const QuarterPlace q = QUARTERS[quarter];
        drawQuarterTitle(p, quarter, quarter == 0);
        workText(p, START_TIME, q.row + 1, q.column + 1);
        workText(p, STOP_TIME, q.row + 2, q.column + 2);
        workText(p, TOTAL_TIME, q.row + 3, q.column + 1);
    }
    workText(p, GAME, 13, 2);
    workText(p, REMAINING, 15, 2);
    workText(p, MINUTES, 15, 19);
    workText(p, SECONDS, 15, 28);
}

// Minutes, seconds and decimals of the game clock on row 16.
void showRemaining(Program& p, ChronoCount remaining) {
    ElapsedText e;
    formatElapsed(p.layouts, remaining, e);
    workValue(p, e.minutes, 16, 22);
    workValue(p, e.seconds, 16, 29);
    workValue(p, e.fraction, 16, 31);
}

// A quarter's start, stop or total value (line 1, 2, 3 under its title).
void showQuarterValue(Program& p, int quarter, int line, const char* text) {
    const QuarterPlace q = QUARTERS[quarter];
    workValue(p, text, q.row + line, q.column + 13);
}

void showQuarterMoment(Program& p, int quarter, int line, ChronoCount moment) {
    MomentText m;
    formatMoment(p.layouts, moment, m);
    showQuarterValue(p, quarter, line, m.time);
}

void enterGameName(Program& p) {
    const NameEntry entry(p);
    for (;;) {
        const EditResult r = editField(p, NAME_FOREGROUND, NAME_BACKGROUND, WORK_AREA, 8, 13, 0, p.timers.gameName);
        if (r.escaped || (r.key >> 8) == SCAN_ENTER) break;
    }
}

// Moves the highlight of the current quarter.
void selectQuarter(Program& p, int& current, int next) {
    // The old title must be drawn before current changes, since current is a reference to the
    // caller's variable and afterwards the old number is gone.
    drawQuarterTitle(p, current, false);
    current = next;
    drawQuarterTitle(p, current, true);
}

// The starting quarter; false on Escape.
bool chooseStartingQuarter(Program& p, int& quarter) {
    static constexpr auto SELECT = "  Select Starting Quarter  "_cp;
    clearPad(p);
    drawCommandBar(p, SELECT, COMMAND_STRIP, 1, 16, 0x74, SHADOW_NORMAL, MONO_NORMAL);
    for (const CommandBar& bar : QUARTER_BARS) drawBar(p, COMMAND_STRIP, bar, Look::Normal);
    resetRepeat(p);
    BarTracker tracker;
    for (;;) {
        const InputEvent e = waitEvent(p);
        std::uint16_t key = e.key;
        if (e.isMouse()) {
            key = 0;
            if (e.released()) {
                // A release normally acts as the click. After a hold that has already stepped it
                // must not step once more, so the hold is looked at before the release is used.
                const bool repeated = holdHadRepeated(p);
                const int hit = trackRelease(p, tracker, COMMAND_STRIP, QUARTER_BARS, 4, e.col, e.row);
                if (!repeated && hit >= 0) key = QUARTER_KEYS[hit];
            } else if (e.pressed()) {
                // The state before trackPress changes it: a step by holding needs the button
                // already down on the same bar, so the first press just marks the bar and the
                // release or the repeat does the work.
                const bool held = tracker.pressed;
                const int before = tracker.tracked;
                trackPress(p, tracker, COMMAND_STRIP, QUARTER_BARS, 4, e.col, e.row);
                // The stepping bars repeat while the button stays on them.
                if (held && tracker.pressed && tracker.tracked == before && before < 2 && repeatOnHold(p))
                    key = QUARTER_KEYS[before];
            }
        }
        // Adding 3 is one step back modulo 4 without a negative value: 0 becomes (0 + 3) % 4 = 3.
        // Forward, 3 becomes (3 + 1) % 4 = 0.
        if (key == KEY_LEFT) selectQuarter(p, quarter, (quarter + 3) % 4);
        else if (key == KEY_RIGHT) selectQuarter(p, quarter, (quarter + 1) % 4);
        else if ((key >> 8) == SCAN_ENTER) return true;
        else if ((key >> 8) == SCAN_ESC) return false;
    }
}

// Loads a full quarter on the clock, stopped.
void loadQuarter(Program& p) {
    TimingState& t = p.timing;
    // The count and its two flags change as one step for the tick interrupt. An expiry flag left
    // from the last quarter would end the next one on the first pass of its loop.
    p.m.disableInterrupts();
    t.timer1Count = QUARTER;
    t.timer1Expired.store(0);
    t.redrawPending.store(0);
    p.m.enableInterrupts();
    showRemaining(p, QUARTER);
}

// Undoes what playGame set up before the first S. The Escape paths of playGame go through here, so
// that no tick handler stays installed once the game is left.
void abandon(Program& p) {
    reportRunEnds(p);
    stopTickInterrupt(p);
    showMouse(p);
}

// The quarter's remaining time for the window title and the live file,
// under the game's name when one was typed.
void reportQuarter(Program& p, int quarter, ChronoCount remaining, bool playing) {
    static constexpr auto TITLES = "1st Quarter\0002nd Quarter\0003rd Quarter\0004th Quarter"_cp;
    const auto& name = p.timers.gameName;
    reportFigure(p, 0, TITLES.data() + 12 * quarter, name.text(), name.length(), remaining, playing, true);
}

// The end of a quarter or the two-minute warning for the alarm command.
void quarterAlarm(Program& p, AlarmKind kind) {
    const auto& name = p.timers.gameName;
    raiseAlarm(p, kind, 1, name.text(), name.length());
}

// Esc or S from the BIOS buffer, with the clock line going on meanwhile;
// true for S.
bool waitForQuarterStart(Program& p) {
    for (;;) {
        const std::uint16_t key = pollRunKey(p);
        if ((key >> 8) == SCAN_ESC) return false;
        if (isLetterKey(key, SCAN_S)) return true;
        if (key == 0 && !clockRefresh(p)) idleAfterRunPoll(p, false);
    }
}

void drawTimeoutBars(Program& p, bool inTimeout) {
    drawRunBar(p, STRIP_TIMEOUT_BAR, !inTimeout);
    drawRunBar(p, STRIP_RESTART_BAR, inTimeout);
}

void eraseSign(Program& p) {
    static constexpr auto BLANK19 = "                   "_cp;
    workText(p, BLANK19, 15, 37);
    workText(p, BLANK19, 16, 37);
}

// A game run's own moments. Whether the 1st quarter was played is kept
// apart from its start moment, which may well be 0 (S already waiting when
// the run began).
struct Game {
    bool started = false;
    ChronoCount start = 0, lastStop = 0;
};

// One quarter from its S to the end of its time; false when Escape
// abandoned the game.
bool playQuarter(Program& p, int quarter, Game& game) {
    static constexpr auto TIMEOUT_SIGN = " Timeout "_cp;
    static constexpr auto WARNING_SIGN = " Two Min. Warning "_cp;
    TimingState& t = p.timing;
    p.layouts.displayDecimals = 2;
    p.m.disableInterrupts();
    t.gameQuarter = static_cast<std::uint16_t>(quarter);
    t.warningDue.store(0);
    const ChronoCount quarterStart = t.totalCount;
    t.redrawPending.store(0);
    t.timeoutFlag.store(0);
    p.m.enableInterrupts();
    bool warningHandled = false, inTimeout = false;
    if (quarter == 0) {
        game.started = true;
        game.start = quarterStart;
    }
    showQuarterMoment(p, quarter, 1, quarterStart);
    drawRunBar(p, STRIP_START_BAR, false);
    drawRunBar(p, STRIP_TIMEOUT_BAR, true);
    reportQuarter(p, quarter, copyCount(p, t.timer1Count), true);

    for (;;) {
        const std::uint16_t key = pollRunKey(p);
        if ((key >> 8) == SCAN_ESC) return false;
        if (isLetterKey(key, SCAN_R) && inTimeout) {
            t.timeoutFlag.store(0);
            inTimeout = false;
            eraseSign(p);
            drawTimeoutBars(p, false);
        } else if (isLetterKey(key, SCAN_T) && !inTimeout) {
            t.timeoutFlag.store(ON);
            inTimeout = true;
            drawTimeoutBars(p, true);
            drawCommandBar(p, TIMEOUT_SIGN, WORK_AREA, 15, 40, 0x74, SHADOW_NORMAL, MONO_NORMAL);
        }
        bool busy = clockRefresh(p);
        if (t.timer1Expired.load() == ON) break;
        if (t.redrawPending.load() == ON) {
            t.redrawPending.store(0);
            const ChronoCount left = copyCount(p, t.timer1Count);
            showRemaining(p, left);
            reportQuarter(p, quarter, left, true);
            busy = true;
        }
        if (t.warningDue.load() == ON && !warningHandled) {
            // The clock stops at the first tick at or below 2:00 and starts
            // again from exactly 2:00.00 with R.
            p.m.disableInterrupts();
            t.timeoutFlag.store(ON);
            t.timer1Count = TWO_MINUTES;
            p.m.enableInterrupts();
            warningHandled = inTimeout = true;
            showRemaining(p, TWO_MINUTES);
            drawTimeoutBars(p, true);
            drawCommandBar(p, WARNING_SIGN, WORK_AREA, 15, 37, 0x74, SHADOW_NORMAL, MONO_NORMAL);
            reportQuarter(p, quarter, TWO_MINUTES, true);
            quarterAlarm(p, AlarmKind::Warning);
            chime(p);
            busy = true;
        }
        if (key == 0 && !busy) idleAfterRunPoll(p, true);
    }

    p.m.disableInterrupts();
    t.timeoutFlag.store(ON);
    const ChronoCount quarterStop = t.totalCount;
    p.m.enableInterrupts();
    reportQuarter(p, quarter, 0, false);
    quarterAlarm(p, AlarmKind::Quarter);
    chime(p);
    showQuarterMoment(p, quarter, 2, quarterStop);
    char total[14];
    formatShortTime(p.layouts, quarterStop - quarterStart, 2, total);
    showQuarterValue(p, quarter, 3, total);
    game.lastStop = quarterStop;
    return true;
}

// From the starting quarter to the end of the 4th; false when Escape
// abandoned the game.
bool playGame(Program& p, int quarter) {
    static constexpr auto TOTAL_GAME_TIME = "Total Game Time"_cp;
    static constexpr auto NOT_AVAILABLE = "Not Available"_cp;
    clearPad(p);
    // Start is usable once the run has begun (an S typed in the wait for
    // the clock's second waits for it in the keyboard buffer); Escape is
    // usable throughout, since an Esc typed in the wait waits there too and
    // abandons the run as it begins.
    drawRunBars(p, {{STRIP_START_BAR, false}, {STRIP_TIMEOUT_BAR, false}, {STRIP_RESTART_BAR, false},
                    {STRIP_INFO_BAR, false}, {STRIP_DO_AGAIN_BAR, false}, {STRIP_ESCAPE_BAR, true}});
    hideMouse(p);
    startClockTickInterrupt(p, TickHandler::Game);
    beginRun(p);
    reportRunBegins(p);
    drawRunBar(p, STRIP_START_BAR, true);

    Game game;
    if (!waitForQuarterStart(p)) {
        abandon(p);
        return false;
    }
    for (;;) {
        if (!playQuarter(p, quarter, game)) {
            abandon(p);
            return false;
        }
        if (quarter == 3) break;
        p.shell.printScreenRequest = OFF;
        drawRunBar(p, STRIP_START_BAR, true);
        drawRunBar(p, STRIP_TIMEOUT_BAR, false);
        selectQuarter(p, quarter, quarter + 1);
        loadQuarter(p);
        // Between quarters the input loop waits, with the function keys.
        for (;;) {
            const InputEvent e = waitEvent(p);
            if (e.isMouse()) continue;
            if (e.scan() == SCAN_ESC) {
                abandon(p);
                return false;
            }
            if (isLetterKey(e.key, SCAN_S)) break;
        }
    }

    stopTickInterrupt(p);
    reportRunEnds(p);
    drawQuarterTitle(p, 3, false, 0x07);
    workText(p, TOTAL_GAME_TIME, 15, 38, 0x1E, 0x0F);
    showRemaining(p, 0);
    if (!game.started) {
        workText(p, NOT_AVAILABLE, 16, 39, RUN_VALUE_ATTR, RUN_VALUE_MONO);
    } else {
        char total[14];
        formatShortTime(p.layouts, game.lastStop - game.start, 2, total);
        workValue(p, total, 16, 40);
    }
    drawRunBar(p, STRIP_TIMEOUT_BAR, false);
    drawRunBar(p, STRIP_INFO_BAR, true);
    drawRunBar(p, STRIP_DO_AGAIN_BAR, true);
    p.shell.printScreenRequest = OFF;
    showMouse(p);
    return true;
}

// Info, Do Again or Escape after the 4th quarter; true for Do Again.
bool afterGame(Program& p) { return afterRunChoice(p, STRIP_AFTER_RUN_BARS, &enterGameName) == AfterRun::DoAgain; }

void runGameOrSplit(Program& p, int option) {
    if (option == 0) runGameTimer(p);
    else runSplitTimer(p);
    // The options again in place of the title line.
    openTopMenu(p, GAME_SPLIT_MENU, p.ui.topMenuSelected);
    p.ui.redrawStatusLine = &drawTopMenu;
    p.shell.clockLineOn = OFF;
    eraseSeparator(p);
    p.shell.printScreenRequest = OFF;
}

}  // namespace

void runGameTimer(Program& p) {
    TimingState& t = p.timing;
    drawTitleLine(p);
    p.shell.clockLineOn = ON;
    p.ui.redrawStatusLine = &drawTitleLine;
    if (!readyToRun(p, LOW)) return;
    for (;;) {
        const Answer a = askTwoMinuteWarning(p);
        if (a == Answer::Quit) return;
        t.warningEnabled = a == Answer::Yes ? ON : OFF;
        // The game clock runs at Low: two decimals from the first figure on,
        // whatever ran before.
        p.layouts.displayDecimals = 2;
        drawGameScreen(p);
        loadQuarter(p);
        p.m.disableInterrupts();
        t.timeoutFlag.store(ON);
        t.totalCount = 0;
        p.m.enableInterrupts();
        p.timers.gameName.clear();
        enterGameName(p);
        int quarter = 0;
        if (!chooseStartingQuarter(p, quarter)) return;
        if (!playGame(p, quarter)) return;
        if (!afterGame(p)) return;
        clearWorkArea(p);
        eraseSeparator(p);
    }
}

InputEvent runGameSplitScreen(Program& p, int previous) {
    (void)previous;
    static const TopMenuScreen GAME_SPLIT_SCREEN{
        MENU_GAME_SPLIT, &GAME_SPLIT_MENU, HELP_GAME_TIMER, &drawIntroduction, &runGameOrSplit,
        TopMenuScreen::FLUSH_ON_OPEN | TopMenuScreen::RECORD_FILE | TopMenuScreen::TIMER};
    return runTopMenuScreen(p, GAME_SPLIT_SCREEN);
}

}  // namespace tpx
