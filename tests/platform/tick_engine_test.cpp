// The tick engine on the simulated PC: handlers, keyboard paths, snapshots
// and the counting loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/flags.h"
#include "platform/sim/sim_backend.h"
#include "program.h"

namespace tpx {
namespace {

struct Engine {
    Simulation sim;
    Program p{*sim.machine, TPX16_EDITION};
    explicit Engine(bool ps2 = false) {
        p.shell.savedMasterMask = sim.machine->pic.masterMask;
        p.shell.savedSlaveMask = sim.machine->pic.slaveMask;
        p.calibration.setTicksPerSecond(LOW, 320000);
        p.calibration.setSecondsPerTick(LOW, 312500000);
        p.calibration.setTicksPerSecond(MEDIUM, 40960000);
        p.calibration.setSecondsPerTick(MEDIUM, 2441406);
        p.calibration.setPs2Keyboard(2, ps2 ? ON : OFF);
    }
    // Runs the foreground until virtual time t, idling as a run screen does.
    void idleUntil(double t) {
        sim.until(t + 1);
        while (sim.backend.now() < Simulation::seconds(t)) sim.machine->idle();
    }
    bool bufferEmpty() {
        Regs r;
        r.setAh(0x01);
        sim.machine->interrupt(0x16, r);
        return r.zero;
    }
};

TEST(TickEngine, KeysOfARunNeverReachTheBiosBufferAndReleasesStartNothing) {
    for (bool ps2 : {false, true}) {
        Engine e(ps2);
        Program& p = e.p;
        p.timing.selectedPrecision = LOW;
        startTickInterrupt(p);
        beginRun(p);
        installKeyboardHandler(p, KeyHandler::UpBeforeStart);
        // A release code of "1" alone, then the key "x", then "1" pressed.
        e.sim.machine->postKey(e.sim.backend.now() + 1000, ScanCode{0x82}, 0);
        e.sim.machine->postKeystroke(e.sim.backend.now() + 2000, ScanCode{0x2D}, 0x2D78);
        e.idleUntil(0.5 + e.sim.backend.now() / 1e9);
        EXPECT_EQ(p.timing.timer1Running.load(), 0) << ps2;
        e.sim.machine->postKeystroke(e.sim.backend.now() + 1000, ScanCode{0x02}, 0x0231);
        e.idleUntil(0.01 + e.sim.backend.now() / 1e9);
        EXPECT_EQ(p.timing.timer1Running.load(), ON) << ps2;
        EXPECT_EQ(takeRunCommand(p).command, '1');
        // The handler is the running one now; the key's release follows.
        e.idleUntil(0.5 + e.sim.backend.now() / 1e9);
        EXPECT_EQ(p.timing.timer1Running.load(), ON) << ps2;
        if (ps2) {
            Regs r;
            r.setAh(0x88);
            e.sim.machine->interrupt(0x15, r);
            EXPECT_TRUE(r.carry);
            EXPECT_EQ(r.ah(), 0x86);
        }
        restoreKeyboard(p);
        stopTickInterrupt(p);
        EXPECT_TRUE(e.bufferEmpty()) << ps2;
        EXPECT_EQ(e.sim.machine->pic.masterMask, p.shell.savedMasterMask);
    }
}

TEST(TickEngine, MediumRunCountsEveryTickAndSnapshotsAtTheKey) {
    Engine e;
    Program& p = e.p;
    p.timing.selectedPrecision = MEDIUM;
    startTickInterrupt(p);
    EXPECT_EQ(p.layouts.displayDecimals, 4);
    beginRun(p);
    // The run starts on a clock second boundary.
    EXPECT_EQ(e.sim.machine->rtc.clockNanos(e.sim.backend.now()) % NANOS_PER_SECOND < 100'000, true);
    const Nanos start = e.sim.backend.now();
    installKeyboardHandler(p, KeyHandler::UpBeforeStart);
    e.sim.machine->postKeystroke(start + NANOS_PER_SECOND / 2, ScanCode{0x03}, 0x0332);  // timer 2 starts
    e.idleUntil((start + NANOS_PER_SECOND / 2 + 1'000'000) / 1e9);
    ASSERT_EQ(takeRunCommand(p).command, '2');
    e.sim.machine->postKeystroke(start + 3 * NANOS_PER_SECOND / 2, ScanCode{0x02}, 0x0231);  // timer 1 toggles
    e.idleUntil((start + 2 * NANOS_PER_SECOND) / 1e9);
    restoreKeyboard(p);
    stopTickInterrupt(p);
    // 2 s of ticks (within the access cost), lap and timer 2 in step.
    const std::uint64_t ticks = p.timing.totalCount / 2441406;
    EXPECT_NEAR(static_cast<double>(ticks), 8192, 1);
    EXPECT_EQ(p.timing.lapCount, p.timing.timer2Count);
    EXPECT_EQ(p.timing.timer2Count % 2441406, 0u);
    // The snapshot at the second key holds exactly the ticks before it.
    EXPECT_EQ(p.timing.totalAtKey1 / 2441406, 4096u * 3 / 2);
}

constexpr ChronoCount MEDIUM_TICK = 2441406;

// A Medium run started on a clock second, with the laps and finishers of
// the lap and race screens; returns the instant of the start.
Nanos startMediumRun(Engine& e, KeyHandler handler) {
    e.p.timing.selectedPrecision = MEDIUM;
    resetTimers(e.p);
    e.p.timing.lapsLeft = RUN_MAX_LAPS;
    e.p.timing.finishKeysLeft = 8;
    startTickInterrupt(e.p);
    beginRun(e.p);
    installKeyboardHandler(e.p, handler);
    return e.sim.backend.now();
}

// Keys at the given instants after t0, then one stall over all of them:
// they reach the handlers in one dispatch batch, with ticks between them.
void keysInOneBatch(Engine& e, Nanos t0, std::initializer_list<std::pair<double, std::uint8_t>> keys,
                    bool withRelease) {
    double last = 0;
    for (auto [at, scan] : keys) {
        const Nanos t = t0 + Simulation::seconds(at);
        e.sim.machine->postKey(t, ScanCode{scan}, 0);
        if (withRelease) e.sim.machine->postKey(t + 1000, ScanCode{static_cast<std::uint8_t>(scan | 0x80)}, 0);
        last = at;
    }
    e.sim.backend.stall(t0 + Simulation::seconds(last + 0.001) - e.sim.backend.now());
    e.sim.machine->disableInterrupts();  // one access: the batch runs
    e.sim.machine->enableInterrupts();
}

TEST(TickEngine, NoCommandOfOneBatchIsLostAndEachKeepsItsSnapshot) {
    // 1 then 2 (each with its release) in one batch: both start, in order,
    // each with the moment of its own key.
    {
        Engine e;
        const Nanos t0 = startMediumRun(e, KeyHandler::UpBeforeStart);
        keysInOneBatch(e, t0, {{0.25, 0x02}, {0.5, 0x03}}, true);
        const RunCommand one = takeRunCommand(e.p), two = takeRunCommand(e.p);
        EXPECT_EQ(one.command, '1');
        EXPECT_EQ(one.totalAtKey1, 1024 * MEDIUM_TICK);
        EXPECT_EQ(two.command, '2');
        EXPECT_EQ(two.totalAtKey2, 2048 * MEDIUM_TICK);
        EXPECT_EQ(two.timer2AtKey, 0u);
        EXPECT_EQ(takeRunCommand(e.p).command, 0);
        EXPECT_EQ(e.p.timing.timer1Running.load(), ON);
        EXPECT_EQ(e.p.timing.timer2Running.load(), ON);
        restoreKeyboard(e.p);
        stopTickInterrupt(e.p);
    }
    // Two T presses a tick apart in one batch: two different finish times.
    {
        Engine e;
        const Nanos t0 = startMediumRun(e, KeyHandler::RaceBeforeStart);
        const double tick = 1.0 / 4096;
        keysInOneBatch(e, t0, {{0.125, 0x1F}, {0.25 + tick / 2, 0x14}, {0.25 + 3 * tick / 2, 0x14}}, false);
        EXPECT_EQ(takeRunCommand(e.p).command, 'S');
        const RunCommand first = takeRunCommand(e.p), second = takeRunCommand(e.p);
        EXPECT_EQ(first.command, 'T');
        EXPECT_EQ(second.command, 'T');
        EXPECT_EQ(first.timer1AtKey, 512 * MEDIUM_TICK);
        EXPECT_EQ(second.timer1AtKey, 513 * MEDIUM_TICK);
        restoreKeyboard(e.p);
        stopTickInterrupt(e.p);
    }
    // A command and its release before the screen looks; other keys after.
    {
        Engine e;
        const Nanos t0 = startMediumRun(e, KeyHandler::UpBeforeStart);
        keysInOneBatch(e, t0, {{0.25, 0x30}, {0.3, 0x2D}, {0.35, 0x1C}}, true);
        EXPECT_EQ(takeRunCommand(e.p).command, 'B');
        EXPECT_EQ(takeRunCommand(e.p).command, 0);
        restoreKeyboard(e.p);
        stopTickInterrupt(e.p);
    }
}

TEST(TickEngine, RunningKeyTwoSnapshotsTimerTwoOnly) {
    Engine e;
    const Nanos t0 = startMediumRun(e, KeyHandler::UpBeforeStart);
    keysInOneBatch(e, t0, {{0.25, 0x30}}, false);  // B: both start at tick 1024
    ASSERT_EQ(takeRunCommand(e.p).command, 'B');
    keysInOneBatch(e, t0, {{0.5, 0x02}}, false);  // 1 stops timer 1 at tick 2048
    ASSERT_EQ(takeRunCommand(e.p).command, '1');
    keysInOneBatch(e, t0, {{0.75, 0x50}}, false);  // keypad 2 stops timer 2 at tick 3072
    const RunCommand two = takeRunCommand(e.p);
    ASSERT_EQ(two.command, '2');
    const TimingState& t = e.p.timing;
    EXPECT_EQ(t.totalAtKey1, 2048 * MEDIUM_TICK);
    EXPECT_EQ(t.timer1AtKey, 1024 * MEDIUM_TICK);
    EXPECT_EQ(t.totalAtKey2, 3072 * MEDIUM_TICK);
    EXPECT_EQ(t.timer2AtKey, 2048 * MEDIUM_TICK);
    EXPECT_EQ(two.totalAtKey2, t.totalAtKey2);
    EXPECT_EQ(two.timer2AtKey, t.timer2AtKey);
    EXPECT_EQ(t.timer2Running.load(), 0);
    restoreKeyboard(e.p);
    stopTickInterrupt(e.p);
}

// However late the screen looks, the queue holds every command a run can
// still take, and a handler takes no key the run can no longer act on.
TEST(TickEngine, EveryCommandARunCanTakeIsQueuedAndNoKeyAfterItsLast) {
    struct Case {
        const char* run;
        KeyHandler handler;
        std::vector<std::uint8_t> keys;
        std::string queued;
    };
    const Case cases[] = {
        // Start, 1,024 laps (the last stops the run), then L, S and Esc.
        {"lap", KeyHandler::LapBeforeStart,
         [] {
             std::vector<std::uint8_t> k{0x1F};
             k.insert(k.end(), 1025, 0x26);
             k.push_back(0x1F);
             k.push_back(0x01);
             return k;
         }(),
         "S" + std::string(1024, 'L')},
        // Eight finishers end the race: a ninth T and the S find no race.
        {"race", KeyHandler::RaceBeforeStart, {0x1F, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x1F},
         "S" + std::string(8, 'T')},
        // Each timer starts and stops once; the stop of the last running
        // one ends the run.
        {"up, both", KeyHandler::UpBeforeStart, {0x30, 0x02, 0x02, 0x4F, 0x03, 0x01}, "B12"},
        {"up, timer 2 alone", KeyHandler::UpBeforeStart, {0x03, 0x50, 0x02, 0x01}, "22"},
        {"up, one after the other", KeyHandler::UpBeforeStart, {0x02, 0x03, 0x02, 0x02, 0x03, 0x03}, "1212"},
        // Escape (E) abandons the run: nothing after it.
        {"lap, Escape", KeyHandler::LapBeforeStart, {0x1F, 0x26, 0x01, 0x26, 0x01, 0x1F}, "SLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        Engine e;
        const Nanos t0 = startMediumRun(e, c.handler);
        // One key every two ticks, all in one batch.
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            e.sim.machine->postKeystroke(t0 + static_cast<Nanos>(i + 1) * 488'281, ScanCode{c.keys[i]}, 0);
        e.sim.backend.stall(t0 + static_cast<Nanos>(c.keys.size() + 1) * 488'281 - e.sim.backend.now());
        e.sim.machine->disableInterrupts();
        e.sim.machine->enableInterrupts();
        std::string queued;
        ChronoCount last = 0;
        bool inOrder = true;
        for (RunCommand r = takeRunCommand(e.p); r.command != 0; r = takeRunCommand(e.p)) {
            queued += r.command == 1 ? 'E' : static_cast<char>(r.command);  // E: Escape
            if (r.command == 'L') {
                inOrder = inOrder && r.timer2AtKey > last;
                last = r.timer2AtKey;
            }
        }
        EXPECT_EQ(queued, c.queued);
        EXPECT_TRUE(inOrder);  // each lap with its own, later snapshot
        restoreKeyboard(e.p);
        stopTickInterrupt(e.p);
    }
}

// What the counting handlers leave, read after each stall: the same whether
// the ticks between two events reach them one by one or in one call. Count-
// downs expire inside a stall, one of them exactly on a tick; a key toggles
// timer 2 between stalls; the last stall holds thousands of ticks.
TEST(TickEngine, TicksInOneCallLeaveWhatTheyLeaveOneByOne) {
    struct Seen {
        ChronoCount total, timer1, timer2, lap;
        std::uint16_t running1, running2, expired1, expired2, redraw;
        std::uint64_t lowTicks, mediumTicks;
        RunCommand command;
        bool operator==(const Seen& o) const {
            return total == o.total && timer1 == o.timer1 && timer2 == o.timer2 && lap == o.lap &&
                   running1 == o.running1 && running2 == o.running2 && expired1 == o.expired1 &&
                   expired2 == o.expired2 && redraw == o.redraw && lowTicks == o.lowTicks &&
                   mediumTicks == o.mediumTicks && command.command == o.command.command &&
                   command.totalAtKey2 == o.command.totalAtKey2 && command.timer2AtKey == o.command.timer2AtKey;
        }
    };
    auto run = [](TickHandler handler, PrecisionLevel level, bool oneByOne) {
        Engine e;
        Program& p = e.p;
        TimingState& t = p.timing;
        Machine& m = *e.sim.machine;
        t.selectedPrecision = level;
        resetTimers(p);
        const ChronoCount d = level == LOW ? 312'500'000 : MEDIUM_TICK;
        const double period = level == LOW ? 1.0 / 32 : 1.0 / 4096;
        t.timer1Count = 20 * d;     // borrows at tick 21
        t.timer2Count = 45 * d + 1; // at tick 46 of its own counting
        t.timer1Running.store(ON);
        t.timer2Running.store(ON);
        startTickInterrupt(p, handler);
        if (oneByOne) m.setTickRun({});
        installKeyboardHandler(p, handler == TickHandler::CountDown ? KeyHandler::DownRunning : KeyHandler::UpRunning);
        const Nanos t0 = m.rtc.nextTickAfter(e.sim.backend.now()) - 1;
        std::vector<Seen> seen;
        for (const double at : {10.5, 25.3, 30.2, 60.5, 100.7, 5000.0}) {
            const Nanos when = t0 + Simulation::seconds(at * period);
            if (at == 25.3 || at == 60.5) {
                m.postKey(when, ScanCode{0x03}, 0);
                m.postKey(when + 1000, ScanCode{0x83}, 0);
            }
            e.sim.backend.stall(when + 2000 - e.sim.backend.now());
            m.disableInterrupts();  // one access: the stall's ticks run
            seen.push_back(Seen{t.totalCount, t.timer1Count, t.timer2Count, t.lapCount, t.timer1Running.load(),
                                t.timer2Running.load(), t.timer1Expired.load(), t.timer2Expired.load(),
                                t.redrawPending.load(), t.lowCalibrationTicks, t.mediumCalibrationTicks, RunCommand{}});
            t.redrawPending.store(0);
            m.enableInterrupts();
            seen.back().command = takeRunCommand(p);
        }
        restoreKeyboard(p);
        stopTickInterrupt(p);
        return seen;
    };
    for (TickHandler h : {TickHandler::UpCount, TickHandler::CountDown, TickHandler::Calibration}) {
        for (PrecisionLevel level : {LOW, MEDIUM}) {
            const std::vector<Seen> single = run(h, level, true), batched = run(h, level, false);
            ASSERT_EQ(single.size(), batched.size());
            for (std::size_t i = 0; i < single.size(); ++i)
                EXPECT_TRUE(single[i] == batched[i]) << "handler " << int(h) << " level " << level << " stall " << i;
            // The run did what it was meant to: the first count-down expired
            // inside a stall, the key reached timer 2.
            if (h == TickHandler::CountDown) {
                EXPECT_EQ(single[1].expired1, ON);
                const ChronoCount d = level == LOW ? 312'500'000 : MEDIUM_TICK;
                EXPECT_EQ(single[1].timer1, 20 * d - 21 * d);  // the borrowing tick's difference
            }
            EXPECT_EQ(single[1].command.command, '2');
            auto counted = [](const Seen& x) { return x.total + x.lowTicks + x.mediumTicks; };
            EXPECT_GT(counted(single.back()), counted(single[4]));
        }
    }
}

TEST(TickEngine, CountDownSmallerThanATickExpiresOnTheNextTick) {
    Engine e;
    Program& p = e.p;
    p.timing.selectedPrecision = LOW;
    p.timing.timer1Count = 1000;  // far less than 1/32 s
    p.timing.timer1Running.store(ON);
    startTickInterrupt(p, TickHandler::CountDown);
    const Nanos t0 = e.sim.backend.now();
    const Nanos tick = e.sim.machine->rtc.nextTickAfter(t0);
    e.idleUntil((tick + 1) / 1e9);
    stopTickInterrupt(p);
    EXPECT_EQ(p.timing.timer1Expired.load(), ON);
    EXPECT_EQ(p.timing.timer1Running.load(), 0);
}

TEST(TickEngine, CountingLoopStartsFromItsStartValueAndStopsOnS) {
    for (bool ps2 : {false, true}) {
        Engine e(ps2);
        Program& p = e.p;
        e.sim.backend.passDuration = 1000;  // a microsecond a pass
        maskForHighPrecision(p);
        installKeyboardHandler(p, KeyHandler::StartStop);
        e.sim.machine->postKeystroke(e.sim.backend.now() + NANOS_PER_SECOND / 10, ScanCode{0x1F}, 0x1F73);
        e.sim.until(1);
        const std::uint64_t n = runCountingLoop(p, 600);
        restoreKeyboard(p);
        restoreMasks(p);
        EXPECT_NEAR(static_cast<double>(n), 600 + 100000, 2) << ps2;
        EXPECT_TRUE(e.bufferEmpty());
    }
}

TEST(TickEngine, TheSerialStopLineEndsTheCountingLoopOnlyWhenHooked) {
    for (std::uint8_t mouseIrq : {std::uint8_t{12}, std::uint8_t{4}}) {
        Engine e;
        Program& p = e.p;
        p.config.mouseStatus = ON;
        p.config.mouseIrq = mouseIrq;
        installKeyboardHandler(p, KeyHandler::StartStop);
        installHardwareStop(p);
        EXPECT_EQ(e.sim.machine->pic.masterMask, mouseIrq == 4 ? 0xF5 : 0xED);
        e.sim.machine->postSerial(e.sim.backend.now() + NANOS_PER_SECOND / 2, 0x10);  // CTS rises
        e.sim.until(2);
        const std::uint64_t n = runCountingLoop(p, 18);
        restoreHardwareStop(p);
        restoreKeyboard(p);
        restoreMasks(p);
        EXPECT_NEAR(static_cast<double>(n), 18 + 5'000'000, 2) << int(mouseIrq);
    }
    // Unhooked and masked, a line change is dropped: it stops nothing later.
    Engine e;
    Program& p = e.p;
    e.sim.machine->postSerial(e.sim.backend.now() + 1000, 0x10);
    e.idleUntil(0.1);
    installKeyboardHandler(p, KeyHandler::StartStop);
    installHardwareStop(p);
    e.sim.machine->postKeystroke(e.sim.backend.now() + NANOS_PER_SECOND / 10, ScanCode{0x1F}, 0x1F73);
    e.sim.until(1);
    const std::uint64_t n = runCountingLoop(p, 18);
    restoreHardwareStop(p);
    restoreKeyboard(p);
    restoreMasks(p);
    EXPECT_NEAR(static_cast<double>(n), 18 + 1'000'000, 2);
}

}  // namespace
}  // namespace tpx
