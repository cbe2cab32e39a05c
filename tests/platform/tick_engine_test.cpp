// The tick engine on the simulated PC: handlers, keyboard paths, snapshots
// and the counting loop.
#include <gtest/gtest.h>

#include "platform/sim/sim_backend.h"
#include "shell/program.h"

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
        p.calibration.setPs2Keyboard(2, ps2 ? 0xFFFF : 0);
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
        e.sim.machine->postKey(e.sim.backend.now() + 1000, 0x82, 0);
        e.sim.machine->postKeystroke(e.sim.backend.now() + 2000, 0x2D78, 0x2D);
        e.idleUntil(0.5 + e.sim.backend.now() / 1e9);
        EXPECT_EQ(p.timing.timer1Running.load(), 0) << ps2;
        e.sim.machine->postKeystroke(e.sim.backend.now() + 1000, 0x0231, 0x02);
        e.idleUntil(0.01 + e.sim.backend.now() / 1e9);
        EXPECT_EQ(p.timing.timer1Running.load(), TRUE_FLAG) << ps2;
        EXPECT_EQ(p.timing.timerCommand.load(), '1');
        // As the screen does after the first start; the key's release follows.
        switchKeyboardHandler(p, KeyHandler::UpRunning);
        e.idleUntil(0.5 + e.sim.backend.now() / 1e9);
        EXPECT_EQ(p.timing.timer1Running.load(), TRUE_FLAG) << ps2;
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
    e.sim.machine->postKeystroke(start + NANOS_PER_SECOND / 2, 0x0332, 0x03);  // timer 2 starts
    e.idleUntil((start + NANOS_PER_SECOND / 2 + 1'000'000) / 1e9);
    ASSERT_EQ(p.timing.timerCommand.load(), '2');
    switchKeyboardHandler(p, KeyHandler::UpRunning);
    e.sim.machine->postKeystroke(start + 3 * NANOS_PER_SECOND / 2, 0x0231, 0x02);  // timer 1 toggles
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

TEST(TickEngine, CountDownSmallerThanATickExpiresOnTheNextTick) {
    Engine e;
    Program& p = e.p;
    p.timing.selectedPrecision = LOW;
    p.timing.timer1Count = 1000;  // far less than 1/32 s
    p.timing.timer1Running.store(TRUE_FLAG);
    startTickInterrupt(p, TickHandler::CountDown);
    const Nanos t0 = e.sim.backend.now();
    const Nanos tick = e.sim.machine->rtc.nextTickAfter(t0);
    e.idleUntil((tick + 1) / 1e9);
    stopTickInterrupt(p);
    EXPECT_EQ(p.timing.timer1Expired.load(), TRUE_FLAG);
    EXPECT_EQ(p.timing.timer1Running.load(), 0);
}

TEST(TickEngine, CountingLoopStartsFromItsStartValueAndStopsOnS) {
    for (bool ps2 : {false, true}) {
        Engine e(ps2);
        Program& p = e.p;
        e.sim.backend.passDuration = 1000;  // a microsecond a pass
        maskForHighPrecision(p);
        installKeyboardHandler(p, KeyHandler::StartStop);
        e.sim.machine->postKeystroke(e.sim.backend.now() + NANOS_PER_SECOND / 10, 0x1F73, 0x1F);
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
    e.sim.machine->postKeystroke(e.sim.backend.now() + NANOS_PER_SECOND / 10, 0x1F73, 0x1F);
    e.sim.until(1);
    const std::uint64_t n = runCountingLoop(p, 18);
    restoreHardwareStop(p);
    restoreKeyboard(p);
    restoreMasks(p);
    EXPECT_NEAR(static_cast<double>(n), 18 + 1'000'000, 2);
}

}  // namespace
}  // namespace tpx
