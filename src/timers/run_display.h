// What the timer screens show of a run: the elapsed-time line and the date
// and time of a start or stop moment, at the places all of them share.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "text/cp437.h"
#include "timing/precision.h"
#include "timing/tick_engine.h"
#include "timing/wide_arithmetic.h"
#include "ui/screen.h"

namespace tpx {

struct Program;
struct InputEvent;

// The command strip under the work area (screen rows 19 to 24, columns 22 to
// 79), whose rows 1 and 3 hold a timer's command bars.
extern const TextWindow COMMAND_STRIP;
inline constexpr std::uint8_t RUN_BAR_ATTR = 0x74;  // hot key; the label switches to 71h
inline constexpr std::uint8_t RUN_BAR_WIDTH = 10;

// Active bars in the normal look, inactive ones pressed.
void drawRunBar(Program& p, const CommandBar& bar, bool active);
struct RunBarLook {
    const CommandBar& bar;
    bool active;
};
// The bars of one moment of a run, in order.
void drawRunBars(Program& p, std::initializer_list<RunBarLook> bars);
// The strip's cells, kept while a name entry uses it.
void saveCommandStrip(Program& p);
void restoreCommandStrip(Program& p);

// The after-run bars; waitAfterRun takes them in this order.
inline constexpr auto INFO_LABEL = "   I`71nfo   "_cp;
inline constexpr auto DO_AGAIN_LABEL = " D`71o Again "_cp;
inline constexpr auto ESCAPE_LABEL = "  Esc`71ape  "_cp;
// The up and down timers' start keys of timer 1, timer 2 and both.
inline constexpr auto START_1_LABEL = "  1`71 Start "_cp;
inline constexpr auto START_2_LABEL = "  2`71 Start "_cp;
inline constexpr auto BOTH_LABEL = "   B`71oth   "_cp;
// The lap and split timers add Report, File and Prt File.
inline constexpr auto REPORT_LABEL = "  R`71eport  "_cp;
inline constexpr auto FILE_LABEL = "   F`71ile   "_cp;
inline constexpr auto PRT_FILE_LABEL = " P`71rt File "_cp;
enum class AfterRun { Info, DoAgain, Escape, Report, File, PrtFile };
inline constexpr auto START_LABEL = "   S`71tart  "_cp;
inline constexpr auto STOP_LABEL = "   S`71top   "_cp;
inline constexpr auto TIMEOUT_LABEL = " T`71imeout  "_cp;
inline constexpr auto RESTART_LABEL = " R`71estart  "_cp;

// The bars the runs share on the strip's columns 7, 23 and 39: S Start (and
// S Stop at 39) on row 1, the game clocks' Timeout and Restart beside Start;
// after the run Info, Do Again and Escape on row 3, in waitAfterRun's order.
extern const CommandBar STRIP_START_BAR, STRIP_STOP_BAR, STRIP_TIMEOUT_BAR, STRIP_RESTART_BAR;
extern const CommandBar STRIP_AFTER_RUN_BARS[3];
inline constexpr const CommandBar& STRIP_INFO_BAR = STRIP_AFTER_RUN_BARS[0];
inline constexpr const CommandBar& STRIP_DO_AGAIN_BAR = STRIP_AFTER_RUN_BARS[1];
inline constexpr const CommandBar& STRIP_ESCAPE_BAR = STRIP_AFTER_RUN_BARS[2];

// The wait after a run: I, D or Escape, or a mouse release on one of the
// bars (of `window`), which show the pressed look while the button holds them.
AfterRun waitAfterRun(Program& p, const TextWindow& window, const CommandBar (&bars)[3]);
// The same with R, F and P and their bars after the first three.
AfterRun waitAfterRun(Program& p, const TextWindow& window, const CommandBar (&bars)[6]);

// Until Do Again or Escape, which it returns: Info takes the run's names
// again (`enterNames`) over the cleared command strip and puts the strip back.
AfterRun afterRunChoice(Program& p, const CommandBar (&bars)[3], void (*enterNames)(Program&));
// The lap and split runs' wait, on RECORD_RUN_BARS: Report, File and Prt File
// act and wait again.
struct RecordRunActions {
    void (*enterNames)(Program&);
    void (*report)(Program&);
    void (*file)(Program&);
    void (*printFile)(Program&);
};
AfterRun afterRunChoice(Program& p, const RecordRunActions& actions);

// The run's tick (at the selected level, or with the run's own handler)
// and its start at the clock's next second, which the status service hears.
void startTimerRun(Program& p);
void startTimerRun(Program& p, TickHandler handler);

// Before a timer's run: the level's calibration (without it, its program
// error) and the clock synchronisation; false when either ends the run.
bool readyToRun(Program& p, PrecisionLevel level);

// The lap and split timers' bars in the order waitAfterRun takes them: Info,
// Do Again and Escape on strip row 3, Report, File and Prt File on row 1, at
// columns 7, 23 and 39.
extern const CommandBar RECORD_RUN_BARS[6];
// Before the run ends (false): Info and Do Again inactive, Escape active;
// then (true) all six active, the record bars in place of the run's own.
void drawRecordRunBars(Program& p, bool runEnded);

// Values of a run on the blue work area, and its titles.
inline constexpr std::uint8_t RUN_VALUE_ATTR = 0x1E, RUN_VALUE_MONO = 0x0F;
// Labels in the work area's own attribute.
inline constexpr std::uint8_t RUN_LABEL_ATTR = 0xFF, RUN_LABEL_MONO = 0x07;

// A name entry of a run screen, for as long as it lives: the field
// editor's help topic (the screen's comes back at its end) and, unless the
// entry places its own, the "Escape to Quit Data Entry" bar in its usual
// place.
class NameEntry {
public:
    explicit NameEntry(Program& p, bool escapeBar = true);
    ~NameEntry();
    NameEntry(const NameEntry&) = delete;
    NameEntry& operator=(const NameEntry&) = delete;

private:
    Program& p_;
    std::uint16_t savedTopic_;
};

// Text at (row, column) of the work area: a label, in the area's own
// attribute unless told otherwise, or a run's value.
void workText(Program& p, AttrText text, int row, int column, std::uint8_t attr = RUN_LABEL_ATTR,
              std::uint8_t mono = RUN_LABEL_MONO);
void workValue(Program& p, const char* text, int row, int column);

// A top-menu screen's introduction: the work area cleared, its title on row
// 1 at `titleColumn` and `count` lines of text from row 3, column 2.
void drawIntroduction(Program& p, AttrText title, std::uint8_t titleColumn, AttrText lines, int count,
                      std::uint8_t attr = RUN_LABEL_ATTR, std::uint8_t mono = RUN_LABEL_MONO);
// The labels every run screen has: "Event:", "Start Date:" and "Start Time:"
// from `row` down, their colons in one column (the date's label at
// `column`); and "Hours", "Minutes" and "Seconds" over the figures of an
// elapsed line.
void drawEventLabels(Program& p, int row, int column, std::uint8_t attr = RUN_LABEL_ATTR,
                     std::uint8_t mono = RUN_LABEL_MONO);
void drawTimeCaptions(Program& p, int row, std::uint8_t attr = RUN_LABEL_ATTR, std::uint8_t mono = RUN_LABEL_MONO);

// Escape during a run: the run's keyboard handler (when it was installed)
// and tick go, `putBack` puts back what the screen lent the run (the status
// line, or the separator), the pointer shows again; the displays stay.
void abandonRun(Program& p, void (*putBack)(Program&), bool keyboardInstalled = true);

// The line between the work area and the command strip (work-area row 17),
// drawn while a timer's run screen stands, and its erasure.
void drawSeparator(Program& p);
void eraseSeparator(Program& p);

// The runs that leave keys in the BIOS buffer (game clocks, split timer):
// the next key without waiting, or 0.
std::uint16_t pollRunKey(Program& p);
// The game and split loops, after a poll (key, clock refresh, the run's
// flags) that found nothing: sleep until a key, the clock line's next
// refresh or, while the run's clock counts (`runTicks`), its next tick.
void idleAfterRunPoll(Program& p, bool runTicks);
// The same until a key, the clock line's next refresh or `wake`.
void idleAfterRunPollUntil(Program& p, Nanos wake);
// A key of that letter typed as a letter (upper or lower case), not an Alt
// combination or an extended key on the same scan code.
constexpr bool isLetterKey(std::uint16_t key, std::uint8_t scan) {
    return (key >> 8) == scan && (key & 0xFF) > 0x40;
}

// A running count copied under the interrupt guard, never torn.
ChronoCount copyCount(Program& p, const ChronoCount& count);

// Name fields: yellow on blue.
inline constexpr std::uint8_t NAME_FOREGROUND = 0x0E, NAME_BACKGROUND = 0x01;

// An elapsed time on `row` of the work area: hours right-aligned in columns
// 30 to 36 (a lone 0 at 36), minutes at 42, seconds at 49 with two decimals
// at the Low rate or at 48 with four at the Medium rate, cut, not rounded.
void writeElapsedLine(Program& p, std::uint8_t row, ChronoCount count);

// The moment `count` after the run's start: its date at (row, column) of the
// work area and its time at the same column on the row below.
void writeMoment(Program& p, std::uint8_t row, std::uint8_t column, ChronoCount count);

}  // namespace tpx
