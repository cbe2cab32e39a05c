// The tick sources, their interrupt handlers, and the protocol by which a
// run takes over the interrupt system and gives it back.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/handler.h"
#include "platform/machine.h"
#include "timing/precision.h"
#include "timing/wide_arithmetic.h"

namespace tpx {

struct Program;

// Which keyboard handler a run has installed on interrupt 09h.
enum class KeyHandler : std::uint8_t {
    StartStop,        // calibration runs and the High up timer: S stops
    UpBeforeStart,
    UpRunning,
    RaceBeforeStart,
    RaceRunning,
    // Down timers: the before-start keys of the up timer, then downRunKeys.
    // Both start only a timer that is in timersStartable, and each at most
    // once: a running timer cannot be stopped.
    DownBeforeStart,
    DownRunning,
    // Lap timer: lapPreStartKeys, then lapRunKeys from the start key.
    LapBeforeStart,
    LapRunning,
    // The run's last command is queued (Escape, the stop, the last lap or
    // finisher, the stop of the last running timer): no key is taken after
    // it, so nothing a run can no longer act on fills its queue.
    RunEnded,
};

// A command a run's keyboard handler delivered, with the key snapshots as
// they stood right after that key: each queued command keeps its own.
struct RunCommand {
    std::uint8_t command = 0;  // 0 none, 1 Escape, else the command's upper-case character
    ChronoCount totalAtKey1 = 0, totalAtKey2 = 0, timer1AtKey = 0, timer2AtKey = 0;
};

// The most laps a lap run takes.
inline constexpr std::uint16_t RUN_MAX_LAPS = 1024;

// Commands wait here until the screen takes them, so keys dispatched in one
// batch (finishers a tick apart, a fast typist, a burst of lap keys while the
// screen is held up) are all seen, in order. It holds every command a run can
// take, however late its screen looks: the handlers queue only commands the
// run can still act on, and a lap run, which takes the most, has its start
// and 1,024 laps (or 1,023 and the stop or Escape).
inline constexpr std::size_t RUN_COMMAND_QUEUE_LENGTH = 1 + RUN_MAX_LAPS;

// Which tick handler a run has installed on interrupt 70h.
// CountDown is downTick, Game is gameTick (the game clock, Low only).
// Split is splitTick (the split timer's two alternating events, Low only).
enum class TickHandler : std::uint8_t { UpCount, CountDown, Game, Split, Calibration };

// Shared by the interrupt handlers and the timer screens. Counts are changed
// only under the interrupt lock (handlers run under it; the foreground copies
// them inside disableInterrupts); flags the foreground polls are atomics.
struct TimingState {
    ChronoCount totalCount = 0, timer1Count = 0, timer2Count = 0, lapCount = 0;
    std::atomic<std::uint16_t> timer1Running{0}, timer2Running{0};
    std::atomic<std::uint16_t> redrawPending{0};
    std::atomic<std::uint16_t> timer1Expired{0}, timer2Expired{0};
    // Filled by the keyboard handlers, emptied by the screen, both under the
    // interrupt lock. A release or a key that is no command adds nothing.
    RunCommand commandQueue[RUN_COMMAND_QUEUE_LENGTH]{};
    std::uint16_t commandFirst = 0, commandCount = 0;
    // One more at every command queued (it wraps): the word a waiting screen
    // watches.
    std::atomic<std::uint16_t> commandsDelivered{0};
    std::uint8_t interceptScanCode = 0;
    ChronoCount totalAtKey1 = 0, totalAtKey2 = 0, timer1AtKey = 0, timer2AtKey = 0;
    std::uint64_t lowCalibrationTicks = 0, mediumCalibrationTicks = 0, loopCount = 0;
    std::atomic<std::uint16_t> stopSignal{0};
    PrecisionLevel selectedPrecision = LOW;
    // The screens' started flags and display states (15: never started).
    std::uint16_t timer1Started = 0, timer2Started = 0;
    std::uint16_t display1State = 15, display2State = 15;
    // Up and down timers whose start key may still start them (bit 0: timer
    // 1, bit 1: timer 2): both after resetTimers, the used ones for a down
    // run (its screen narrows them); cleared by the keys that start them.
    std::uint8_t timersStartable = 3;
    // The game clock: while timeoutFlag is on it does not count. The
    // two-minute warning (football only): in the 2nd and 4th quarters
    // (gameQuarter 1 and 3) the tick sets warningDue at 120 s or less.
    std::atomic<std::uint16_t> timeoutFlag{0};
    std::uint16_t warningEnabled = 0, gameQuarter = 0;
    std::atomic<std::uint16_t> warningDue{0};
    // Lap keys the lap run still accepts (RUN_MAX_LAPS at its start), and
    // the T keys the race still takes (one per finisher); set by the screen.
    std::uint16_t lapsLeft = 0, finishKeysLeft = 0;
    // The split clock: while splitCounting is on, each tick adds to
    // timer1Count (event 1) or timer2Count (event 2) as splitEvent says.
    // The screen changes both under the interrupt guard.
    std::atomic<std::uint16_t> splitCounting{0};
    std::atomic<std::uint8_t> splitEvent{1};

    KeyHandler keyHandler = KeyHandler::StartStop;
    TickHandler tickHandler = TickHandler::UpCount;
    Handler saved09, saved15, saved70, savedSerial;
    std::uint8_t savedSerialVector = 0;
};

void setRtcRate(Program& p, std::uint8_t rate);
void enableRtcInterrupt(Program& p, std::uint8_t bits);
void disableRtcInterrupts(Program& p);
// Low or Medium per selectedPrecision: masks, rate, the up-count handler.
void startTickInterrupt(Program& p);
// The same for another tick handler (count-down, calibration).
void startTickInterrupt(Program& p, TickHandler handler);
// The game and split clocks: Low rate, and the system timer stays open (master
// mask F8h) so that the clock line and the chime go on; no keyboard handler
// is installed, keys stay in the BIOS buffer.
void startClockTickInterrupt(Program& p, TickHandler handler);
void stopTickInterrupt(Program& p);
// Waits for a real-time-clock second boundary and starts the run there.
void beginRun(Program& p);
// Also empties the command queue; both timers may start again.
void resetTimers(Program& p);
// The oldest pending command of the run, removed from the queue; command 0
// when there is none.
RunCommand takeRunCommand(Program& p);
// What a run's screen waits for: a command, or a tick that advanced a running
// timer. Read it before looking at the queue and redrawPending, and hand it
// to Machine::idleUntilChanged when there was nothing to do.
WatchedWords runEvents(const TimingState& t);
// Every screen redraws a running timer 16 times a second, at Low (every
// second tick) as at Medium (every 256th): the digits move in even steps, a
// run costs about what sixteen small frames a second cost any program, and
// the times shown at a key, a lap or a zero come from their own tick or
// snapshot, not from this pace.
inline constexpr Nanos RUNNING_REDRAW_INTERVAL = 62'500'000;
// Until the redraw after the one at `lastRedraw` is due, or `end` if that
// comes first: only a change of `words` ends the wait sooner.
void waitForRedrawDue(Program& p, const WatchedWords& words, Nanos lastRedraw, Nanos end = NEVER);
// After a redraw: only a command (of those counted in `events`) ends the wait
// before the next redraw is due.
void waitAfterRedraw(Program& p, const WatchedWords& events);
void installKeyboardHandler(Program& p, KeyHandler handler);
// After the first start a screen changes the installed handler's actions.
// (The up and race before-start handlers already hand over to their running
// handler at the start key, so keys typed before the screen looks are read
// as running keys.)
void switchKeyboardHandler(Program& p, KeyHandler handler);
void installIntercept(Program& p);
void restoreKeyboard(Program& p);
// The High precision counting loop from a start value until stopSignal.
std::uint64_t runCountingLoop(Program& p, std::uint64_t startValue);
// The masks the High level runs with (calibration: keyboard only).
void maskForHighPrecision(Program& p);
// The High up timer's external stop: the serial line's interrupt (IRQ 3 when
// the mouse uses IRQ 4, else IRQ 4) goes to hardwareStop, and the masks open
// the keyboard and that line only.
void installHardwareStop(Program& p);
void restoreHardwareStop(Program& p);
// Puts back the interrupt-controller masks saved at start-up.
void restoreMasks(Program& p);
// True when the PS/2 answer says scan codes come through the BIOS intercept.
bool ps2Path(const Program& p);

}  // namespace tpx
