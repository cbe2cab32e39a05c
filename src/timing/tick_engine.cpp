#include "timing/tick_engine.h"

#include "base/flags.h"
#include "program.h"

namespace tpx {

namespace {

std::uint8_t readRtcRegister(Program& p, std::uint8_t reg) {
    p.m.out(0x70, reg);
    p.m.in(0x80);  // short I/O delay
    return p.m.in(0x71);
}

void writeRtcRegister(Program& p, std::uint8_t reg, std::uint8_t v) {
    p.m.out(0x70, reg);
    p.m.in(0x80);
    p.m.out(0x71, v);
}

// Acknowledge the periodic interrupt and end it on both controllers.
void endRtcInterrupt(Program& p) {
    // Reading register C clears the clock's interrupt flags; without it the clock raises no
    // further interrupt. IRQ 8 arrives through the slave controller, so both controllers need the
    // end-of-interrupt command.
    readRtcRegister(p, 0x0C);
    p.m.out(0xA0, 0x20);
    p.m.out(0x20, 0x20);
}

ChronoCount secondsPerTick(const Program& p) {
    return p.calibration.secondsPerTick(p.timing.selectedPrecision == LOW ? LOW : MEDIUM);
}

// The up-count handler's work for `ticks` ticks in a row: the counts grow by
// as many durations (modulo 2^64, as tick by tick).
void upCountTicks(Program& p, std::uint64_t ticks) {
    TimingState& t = p.timing;
    const ChronoCount d = secondsPerTick(p) * ticks;
    t.totalCount = addCount(t.totalCount, d);
    if (t.timer1Running.load(std::memory_order_relaxed) == ON) {
        t.timer1Count = addCount(t.timer1Count, d);
        t.redrawPending.store(ON, std::memory_order_relaxed);
    }
    if (t.timer2Running.load(std::memory_order_relaxed) == ON) {
        t.timer2Count = addCount(t.timer2Count, d);
        t.lapCount = addCount(t.lapCount, d);
        t.redrawPending.store(ON, std::memory_order_relaxed);
    }
    endRtcInterrupt(p);
}

void upCountTick(Program& p, Regs&) { upCountTicks(p, 1); }

// One timer counting down `ticks` ticks: the tick that borrows (the count
// went below zero) expires it and stops it; the ticks after it leave it.
void countDownOne(TimingState& t, ChronoCount& count, std::atomic<std::uint16_t>& running,
                  std::atomic<std::uint16_t>& expired, ChronoCount d, std::uint64_t ticks) {
    if (running.load(std::memory_order_relaxed) != ON) return;
    t.redrawPending.store(ON, std::memory_order_relaxed);
    // Ticks before the borrowing one (a zero duration never borrows).
    const std::uint64_t whole = d == 0 ? ~std::uint64_t{0} : count / d;
    if (ticks <= whole) {
        count = subtractCount(count, d * ticks).value;
        return;
    }
    // The borrowing tick's difference, modulo 2^64 as tick by tick.
    count = count - d * (whole + 1);
    expired.store(ON, std::memory_order_relaxed);
    running.store(0, std::memory_order_relaxed);
}

void downTicks(Program& p, std::uint64_t ticks) {
    TimingState& t = p.timing;
    const ChronoCount d = secondsPerTick(p);
    t.totalCount = addCount(t.totalCount, d * ticks);
    countDownOne(t, t.timer1Count, t.timer1Running, t.timer1Expired, d, ticks);
    countDownOne(t, t.timer2Count, t.timer2Running, t.timer2Expired, d, ticks);
    endRtcInterrupt(p);
}

void downTick(Program& p, Regs&) { downTicks(p, 1); }

// Two minutes in ChronoCount units.
constexpr ChronoCount TWO_MINUTES = 1'200'000'000'000;

// timeoutFlag alone holds this clock: timer1Running is not looked at, and a borrow sets
// timer1Expired without stopping the count.
void gameTick(Program& p, Regs&) {
    TimingState& t = p.timing;
    // The Pause key cannot hold the program.
    p.m.bda[0x18] &= static_cast<std::uint8_t>(~0x08);
    const ChronoCount d = p.calibration.secondsPerTick(LOW);
    t.totalCount = addCount(t.totalCount, d);
    if (t.timeoutFlag.load(std::memory_order_relaxed) != ON) {
        t.redrawPending.store(ON, std::memory_order_relaxed);
        const CountDifference r = subtractCount(t.timer1Count, d);
        t.timer1Count = r.value;
        if (r.borrow) {
            t.timer1Expired.store(ON, std::memory_order_relaxed);
        } else if (t.warningEnabled && (t.gameQuarter == 1 || t.gameQuarter == 3) &&
                   t.warningDue.load(std::memory_order_relaxed) != ON && t.timer1Count <= TWO_MINUTES) {
            // At 10,000,000,000 units a second, 120 s is 1,200,000,000,000. The test is "at or
            // below" because a tick may step over the exact limit; a warningDue still ON is not
            // set again.
            t.warningDue.store(ON, std::memory_order_relaxed);
        }
    }
    endRtcInterrupt(p);
}

void splitTick(Program& p, Regs&) {
    TimingState& t = p.timing;
    p.m.bda[0x18] &= static_cast<std::uint8_t>(~0x08);  // no Pause either
    const ChronoCount d = p.calibration.secondsPerTick(LOW);
    t.totalCount = addCount(t.totalCount, d);
    if (t.splitCounting.load(std::memory_order_relaxed) == ON) {
        t.redrawPending.store(ON, std::memory_order_relaxed);
        ChronoCount& total = t.splitEvent.load(std::memory_order_relaxed) == 1 ? t.timer1Count : t.timer2Count;
        total = addCount(total, d);
    }
    endRtcInterrupt(p);
}

void calibrationTicks(Program& p, std::uint64_t ticks) {
    TimingState& t = p.timing;
    if (t.selectedPrecision == LOW) t.lowCalibrationTicks += ticks;
    else t.mediumCalibrationTicks += ticks;
    endRtcInterrupt(p);
}

void calibrationTick(Program& p, Regs&) { calibrationTicks(p, 1); }

// A Handler's tick run: F(*obj, ticks).
template <auto F>
Machine::TickRun tickRunOf(Handler tick, Program* p) {
    return Machine::TickRun{tick, [](void* c, std::uint64_t ticks) { F(*static_cast<Program*>(c), ticks); }, p};
}

std::uint16_t toggled(const std::atomic<std::uint16_t>& f) {
    return f.load(std::memory_order_relaxed) == ON ? OFF : ON;
}

// Only make codes match; a release has bit 7 set (82h for 1). The separate End key sends E0h and
// then 4Fh, so it counts as keypad 1 too.
bool isKey1(std::uint8_t code) { return code == 0x02 || code == 0x4F; }  // 1 or keypad 1
bool isKey2(std::uint8_t code) { return code == 0x03 || code == 0x50; }  // 2 or keypad 2

// Queues a command with the snapshots as the key left them.
void deliver(TimingState& t, std::uint8_t command) {
    // The caller must have checked for a free slot and set the snapshots first. The slot wraps:
    // with commandFirst 62 and 5 waiting, (62 + 5) % 64 is 3.
    RunCommand& c = t.commandQueue[(t.commandFirst + t.commandCount) % RUN_COMMAND_QUEUE_LENGTH];
    c.command = command;
    c.totalAtKey1 = t.totalAtKey1;
    c.totalAtKey2 = t.totalAtKey2;
    c.timer1AtKey = t.timer1AtKey;
    c.timer2AtKey = t.timer2AtKey;
    ++t.commandCount;
    t.commandsDelivered.store(static_cast<std::uint16_t>(t.commandsDelivered.load(std::memory_order_relaxed) + 1),
                              std::memory_order_relaxed);
}

void toggle(std::atomic<std::uint16_t>& f) { f.store(toggled(f), std::memory_order_relaxed); }

// Escape: the run is abandoned at this command.
void deliverEscape(TimingState& t) {
    deliver(t, 1);
    t.keyHandler = KeyHandler::RunEnded;
}

// Takes timer n (bit 1 << (n - 1) of timersStartable) off the timers that
// may still start; false when it had had its start.
bool takeStart(TimingState& t, std::uint8_t bit) {
    if (!(t.timersStartable & bit)) return false;
    t.timersStartable = static_cast<std::uint8_t>(t.timersStartable & ~bit);
    return true;
}

// Starts down timer n at this key, once.
bool startDownTimer(TimingState& t, std::uint8_t bit, std::atomic<std::uint16_t>& running) {
    if (!takeStart(t, bit)) return false;
    running.store(ON, std::memory_order_relaxed);
    return true;
}

// The down timer's keys after the first start: 1 and 2 start a timer that
// has not started yet (still copying into totalAtKey1); nothing toggles.
void downRunKeys(TimingState& t, std::uint8_t code) {
    if (code == 0x01) {
        deliverEscape(t);
    } else if (isKey1(code) && startDownTimer(t, 1, t.timer1Running)) {
        t.totalAtKey1 = t.totalCount;
        deliver(t, '1');
    } else if (isKey2(code) && startDownTimer(t, 2, t.timer2Running)) {
        t.totalAtKey1 = t.totalCount;
        deliver(t, '2');
    }
}

// Before the first start: B starts both when both can start, 1 or 2 its
// timer; the start key hands over to downRunKeys.
void downBeforeStartKeys(TimingState& t, std::uint8_t code) {
    t.totalAtKey1 = t.totalCount;
    std::uint8_t command = 0;
    if (code == 0x01) {
        deliverEscape(t);
    } else if (code == 0x30 && t.timersStartable == 3) {
        startDownTimer(t, 1, t.timer1Running);
        startDownTimer(t, 2, t.timer2Running);
        command = 'B';
    } else if (isKey1(code) && startDownTimer(t, 1, t.timer1Running)) {
        command = '1';
    } else if (isKey2(code) && startDownTimer(t, 2, t.timer2Running)) {
        command = '2';
    }
    if (command == 0) return;
    deliver(t, command);
    t.keyHandler = KeyHandler::DownRunning;
}

// The up timer before its first start: B starts both, 1 or 2 its timer, at
// the key; the start key hands over to upRunKeys.
void upBeforeStartKeys(TimingState& t, std::uint8_t code) {
    t.totalAtKey1 = t.totalCount;
    std::uint8_t command = 0;
    if (code == 0x01) {
        deliverEscape(t);
    } else if (code == 0x30) {
        toggle(t.timer1Running);
        toggle(t.timer2Running);
        command = 'B';
    } else if (isKey1(code)) {
        toggle(t.timer1Running);
        command = '1';
    } else if (isKey2(code)) {
        toggle(t.timer2Running);
        command = '2';
    }
    if (command == 0) return;
    if (command != '2') takeStart(t, 1);
    if (command != '1') takeStart(t, 2);
    deliver(t, command);
    t.keyHandler = KeyHandler::UpRunning;
}

// A running up timer's key stops it; one never started starts; one that has
// had its start and stop takes the key no more. The run ends with the stop
// that leaves no timer running.
void upRunKey(TimingState& t, std::uint8_t bit, std::atomic<std::uint16_t>& running, ChronoCount& totalAtKey,
              ChronoCount& timerAtKey, const ChronoCount& count, std::uint8_t command) {
    const bool stop = running.load(std::memory_order_relaxed) == ON;
    if (!stop && !takeStart(t, bit)) return;
    totalAtKey = t.totalCount;
    timerAtKey = count;
    toggle(running);
    deliver(t, command);
    if (stop && t.timer1Running.load(std::memory_order_relaxed) != ON &&
        t.timer2Running.load(std::memory_order_relaxed) != ON)
        t.keyHandler = KeyHandler::RunEnded;
}

void upRunKeys(TimingState& t, std::uint8_t code) {
    if (code == 0x01) {
        deliverEscape(t);
    } else if (isKey1(code)) {
        upRunKey(t, 1, t.timer1Running, t.totalAtKey1, t.timer1AtKey, t.timer1Count, '1');
    } else if (isKey2(code)) {
        upRunKey(t, 2, t.timer2Running, t.totalAtKey2, t.timer2AtKey, t.timer2Count, '2');
    }
}

void raceBeforeStartKeys(TimingState& t, std::uint8_t code) {
    t.totalAtKey1 = t.totalCount;
    if (code == 0x01) {
        deliverEscape(t);
    } else if (code == 0x1F) {
        toggle(t.timer1Running);
        deliver(t, 'S');
        t.keyHandler = KeyHandler::RaceRunning;
    }
}

// Each T keeps its own snapshot; the last finisher's T or S ends the race.
void raceRunKeys(TimingState& t, std::uint8_t code) {
    if (code == 0x01) {
        deliverEscape(t);
    } else if (code == 0x14 && t.finishKeysLeft > 0) {
        t.timer1AtKey = t.timer1Count;
        deliver(t, 'T');
        if (--t.finishKeysLeft == 0) t.keyHandler = KeyHandler::RunEnded;
    } else if (code == 0x1F) {
        toggle(t.timer1Running);
        deliver(t, 'S');
        t.keyHandler = KeyHandler::RunEnded;
    }
}

// The lap timer before its start: S starts the elapsed time at the key and
// hands over to lapRunKeys.
void lapPreStartKeys(TimingState& t, std::uint8_t code) {
    t.totalAtKey1 = t.totalCount;
    if (code == 0x01) {
        deliverEscape(t);
    } else if (code == 0x1F) {
        t.lapCount = 0;
        toggle(t.timer2Running);
        deliver(t, 'S');
        t.keyHandler = KeyHandler::LapRunning;
    }
}

// Each L keeps its own snapshot in its command; the 1,024th lap stops the
// elapsed time at its key, as S would, and no key is taken after it.
void lapRunKeys(TimingState& t, std::uint8_t code) {
    if (code == 0x01) {
        deliverEscape(t);
    } else if (code == 0x26) {
        t.timer2AtKey = t.timer2Count;
        t.lapCount = 0;
        if (--t.lapsLeft == 0) {
            t.timer2Running.store(0, std::memory_order_relaxed);
            t.keyHandler = KeyHandler::RunEnded;
        }
        deliver(t, 'L');
    } else if (code == 0x1F) {
        toggle(t.timer2Running);
        deliver(t, 'S');
        t.keyHandler = KeyHandler::RunEnded;
    }
}

void actOnScanCode(Program& p, std::uint8_t code) {
    TimingState& t = p.timing;
    // The queue holds every command a run can take (RUN_COMMAND_QUEUE_LENGTH);
    // this only keeps a fault elsewhere from writing past it.
    if (t.commandCount == RUN_COMMAND_QUEUE_LENGTH) return;
    switch (t.keyHandler) {
        case KeyHandler::StartStop:
            if (code == 0x1F) t.stopSignal.store(ON, std::memory_order_relaxed);
            return;
        case KeyHandler::UpBeforeStart: upBeforeStartKeys(t, code); return;
        case KeyHandler::UpRunning: upRunKeys(t, code); return;
        case KeyHandler::RaceBeforeStart: raceBeforeStartKeys(t, code); return;
        case KeyHandler::RaceRunning: raceRunKeys(t, code); return;
        case KeyHandler::DownBeforeStart: downBeforeStartKeys(t, code); return;
        case KeyHandler::DownRunning: downRunKeys(t, code); return;
        case KeyHandler::LapBeforeStart: lapPreStartKeys(t, code); return;
        case KeyHandler::LapRunning: lapRunKeys(t, code); return;
        case KeyHandler::RunEnded: return;
    }
}

// Interrupt 09h while a run is in progress: no key reaches the BIOS buffer.
void keyboardFrame(Program& p, Regs& r) {
    TimingState& t = p.timing;
    std::uint8_t code;
    const bool viaBios = ps2Path(p);
    if (viaBios) {
        // If the BIOS makes no intercept call, the code stays 0, which matches no key in
        // actOnScanCode.
        t.interceptScanCode = 0;
        Regs bios = r;
        t.saved09(bios);  // the BIOS hands the code to keyboardIntercept
        code = t.interceptScanCode;
    } else {
        code = p.m.in(0x60);
    }
    actOnScanCode(p, code);
    // The BIOS handler has already acknowledged the keyboard and ended the interrupt. The direct
    // path must do both: pulse bit 7 of port 61h, then end IRQ 1 at the master controller.
    if (!viaBios) {
        const std::uint8_t b = p.m.in(0x61);
        p.m.out(0x61, static_cast<std::uint8_t>(b | 0x80));
        p.m.out(0x61, b);
        p.m.out(0x20, 0x20);
    }
}

void hardwareStop(Program& p, Regs&) {
    p.timing.stopSignal.store(ON, std::memory_order_relaxed);
    p.m.out(0x20, 0x20);
}

void keyboardIntercept(Program& p, Regs& r) {
    if (r.ah() == 0x4F) {
        p.timing.interceptScanCode = r.al();
        r.carry = false;  // the BIOS discards the key
        return;
    }
    // Other interrupt 15h functions are answered as unsupported (AH 86h, carry set), not passed on
    // to saved15.
    r.setAh(0x86);
    r.carry = true;
}

}  // namespace

bool ps2Path(const Program& p) {
    // The answer means yes when all its bits are set, so the comparison value must have its width:
    // 32 bits for 4 bytes, else 16.
    return p.calibration.ps2Keyboard(p.edition.ps2AnswerBytes) == (p.edition.ps2AnswerBytes == 4 ? 0xFFFFFFFFu : 0xFFFFu);
}

void setRtcRate(Program& p, std::uint8_t rate) {
    // The upper half of register A, with the clock's divider setting, is kept. rate is not masked
    // and must be 0 to 15: 26h with rate 11 becomes 2Bh.
    writeRtcRegister(p, 0x0A, static_cast<std::uint8_t>((readRtcRegister(p, 0x0A) & 0xF0) | rate));
}

void enableRtcInterrupt(Program& p, std::uint8_t bits) {
    // 8Fh clears the three interrupt-enable bits 4 to 6, so the sources in bits replace those
    // enabled before: 02h with 40h becomes 42h.
    writeRtcRegister(p, 0x0B, static_cast<std::uint8_t>((readRtcRegister(p, 0x0B) & 0x8F) | bits));
}

void disableRtcInterrupts(Program& p) {
    writeRtcRegister(p, 0x0B, static_cast<std::uint8_t>(readRtcRegister(p, 0x0B) & 0x8F));
}

void startTickInterrupt(Program& p) { startTickInterrupt(p, TickHandler::UpCount); }

void startTickInterrupt(Program& p, TickHandler handler) {
    TimingState& t = p.timing;
    p.m.out(0x21, 0xF9);
    p.m.out(0xA1, 0xFE);
    const bool low = t.selectedPrecision == LOW;
    p.layouts.displayDecimals = low ? 2 : 4;
    setRtcRate(p, low ? 11 : 4);
    t.saved70 = p.m.getVector(0x70);
    t.tickHandler = handler;
    // The counting handlers take the ticks between two events in one step
    // (4,096 a second at Medium); the game and split ones, at 32 a second
    // between system-timer ticks, one by one.
    Handler tick;
    Machine::TickRun run;
    switch (handler) {
        case TickHandler::UpCount:
            tick = Handler::to<&upCountTick>(&p);
            run = tickRunOf<&upCountTicks>(tick, &p);
            break;
        case TickHandler::CountDown:
            tick = Handler::to<&downTick>(&p);
            run = tickRunOf<&downTicks>(tick, &p);
            break;
        case TickHandler::Game: tick = Handler::to<&gameTick>(&p); break;
        case TickHandler::Split: tick = Handler::to<&splitTick>(&p); break;
        case TickHandler::Calibration:
            tick = Handler::to<&calibrationTick>(&p);
            run = tickRunOf<&calibrationTicks>(tick, &p);
            break;
    }
    p.m.setTickRun(run);
    p.m.setVector(0x70, tick);
    enableRtcInterrupt(p, 0x40);
}

void startClockTickInterrupt(Program& p, TickHandler handler) {
    // Must be set before the call, which takes the rate and decimals from it. The mask follows the
    // call because the call writes F9h; F8h opens IRQ 0 as well.
    p.timing.selectedPrecision = LOW;
    startTickInterrupt(p, handler);
    p.m.out(0x21, 0xF8);
}

void restoreMasks(Program& p) {
    p.m.out(0x21, p.shell.savedMasterMask);
    p.m.out(0xA1, p.shell.savedSlaveMask);
}

void stopTickInterrupt(Program& p) {
    restoreMasks(p);
    // The periodic interrupt goes off before the saved vector returns, so that handler is not left
    // receiving ticks.
    disableRtcInterrupts(p);
    p.m.setVector(0x70, p.timing.saved70);
}

void beginRun(Program& p) {
    TimingState& t = p.timing;
    RunStart& start = p.layouts.runStart;
    start.hour = start.minute = start.second = 0;
    Regs r;
    r.setAh(0x02);
    p.m.interrupt(0x1A, r);
    const std::uint8_t first = r.dh();
    do {
        // Nothing this loop reads changes before the clock's next second.
        p.m.idleUntilNextSecond();
        // A call that returns carry gave no valid time, so the loop reads again even if DH
        // differs.
        r = Regs{};
        r.setAh(0x02);
        p.m.interrupt(0x1A, r);
    } while (r.carry || r.dh() == first);
    // Zeroed straight after the boundary, before the date work, so totalCount starts at the second
    // stored in runStart. The lock keeps a tick from falling between the three.
    p.m.disableInterrupts();
    t.lowCalibrationTicks = 0;
    t.mediumCalibrationTicks = 0;
    t.totalCount = 0;
    p.m.enableInterrupts();
    start.hour = fromBcd(r.ch());
    start.minute = fromBcd(r.cl());
    start.second = fromBcd(r.dh());
    readRtcDate(p);
    dateToDayNumber(p.clock.todayDate);
    start.dayNumber = p.clock.todayDate.dayNumber;
}

void resetTimers(Program& p) {
    TimingState& t = p.timing;
    p.m.disableInterrupts();
    t.totalCount = t.timer1Count = t.timer2Count = 0;
    t.timer1Running.store(0);
    t.timer2Running.store(0);
    t.timer1Started = t.timer2Started = 0;
    t.commandFirst = t.commandCount = 0;
    t.display1State = t.display2State = 15;
    t.timersStartable = 3;
    p.m.enableInterrupts();
}

RunCommand takeRunCommand(Program& p) {
    TimingState& t = p.timing;
    RunCommand c;
    p.m.disableInterrupts();
    if (t.commandCount > 0) {
        c = t.commandQueue[t.commandFirst];
        t.commandFirst = static_cast<std::uint16_t>((t.commandFirst + 1) % RUN_COMMAND_QUEUE_LENGTH);
        --t.commandCount;
    }
    p.m.enableInterrupts();
    return c;
}

// commandsDelivered must stay first: waitAfterRedraw cuts the list to one word.
WatchedWords runEvents(const TimingState& t) { return WatchedWords::of({&t.commandsDelivered, &t.redrawPending}); }

void waitForRedrawDue(Program& p, const WatchedWords& words, Nanos lastRedraw, Nanos end) {
    const Nanos now = p.m.now();
    const Nanos due = lastRedraw + RUNNING_REDRAW_INTERVAL;
    if (end > due) end = due;
    if (end > now) p.m.idleUntilChanged(words, end - now);
}

void waitAfterRedraw(Program& p, const WatchedWords& events) {
    WatchedWords commands = events;
    commands.count = 1;  // commandsDelivered alone
    waitForRedrawDue(p, commands, p.m.now());
}

void installIntercept(Program& p) {
    if (!ps2Path(p)) return;
    p.timing.saved15 = p.m.getVector(0x15);
    p.m.setVector(0x15, Handler::to<&keyboardIntercept>(&p));
}

void installKeyboardHandler(Program& p, KeyHandler handler) {
    // The intercept, saved09 and keyHandler must be ready before the vector changes, since the
    // next key may use all three.
    installIntercept(p);
    p.timing.saved09 = p.m.getVector(0x09);
    p.timing.keyHandler = handler;
    p.m.setVector(0x09, Handler::to<&keyboardFrame>(&p));
}

void switchKeyboardHandler(Program& p, KeyHandler handler) {
    p.m.disableInterrupts();
    p.timing.keyHandler = handler;
    p.m.enableInterrupts();
}

void restoreKeyboard(Program& p) {
    // installIntercept fills saved15 only when ps2Path is true, so the same test guards its
    // return.
    if (ps2Path(p)) p.m.setVector(0x15, p.timing.saved15);
    p.m.setVector(0x09, p.timing.saved09);
    p.shell.printScreenRequest = OFF;
}

void maskForHighPrecision(Program& p) {
    // Only IRQ 1 is open, so neither clock ticks nor the system timer interrupt the counting loop.
    p.m.out(0x21, 0xFD);
    p.m.out(0xA1, 0xFF);
}

void installHardwareStop(Program& p) {
    TimingState& t = p.timing;
    const bool irq3 = p.config.mouse() && p.config.mouseIrq == 4;
    // IRQ n of the master uses vector 8 + n. The number is stored so that restoreHardwareStop puts
    // back the same vector.
    t.savedSerialVector = irq3 ? 0x0B : 0x0C;
    t.savedSerial = p.m.getVector(t.savedSerialVector);
    p.m.setVector(t.savedSerialVector, Handler::to<&hardwareStop>(&p));
    // F5h opens IRQ 1 and 3, EDh opens IRQ 1 and 4.
    p.m.out(0x21, irq3 ? 0xF5 : 0xED);
    p.m.out(0xA1, 0xFF);
}

void restoreHardwareStop(Program& p) {
    p.m.setVector(p.timing.savedSerialVector, p.timing.savedSerial);
}

std::uint64_t runCountingLoop(Program& p, std::uint64_t startValue) {
    TimingState& t = p.timing;
    t.loopCount = startValue;
    // Cleared before the loop, so a stop left from an earlier run does not end this one at once.
    t.stopSignal.store(0, std::memory_order_relaxed);
    p.m.countingLoop(t.stopSignal, t.loopCount);
    return t.loopCount;
}

}  // namespace tpx
