// The dispatcher runs every interrupt in timestamp order, whatever the
// batching of wake-ups, and the masks and enable bits gate delivery.
#include <gtest/gtest.h>

#include "platform/sim/sim_backend.h"

namespace tpx {
namespace {

struct Counter {
    Machine* m;
    std::uint64_t ticks = 0;
    std::vector<std::uint64_t> atKey;
};

void startRtc(Machine& m, std::uint8_t rate) {
    m.out(0x70, 0x0A);
    m.out(0x71, static_cast<std::uint8_t>(0x20 | rate));
    m.out(0x70, 0x0B);
    m.out(0x71, static_cast<std::uint8_t>(m.rtc.regB | 0x40));
}

// Dispatches every event up to `end`, one wake-up per event (batch 0) or in
// wake-ups `batch` apart. Bounded, so a dispatcher that stops making progress
// fails the test at once instead of hanging it.
void dispatchInBatches(Machine& m, Nanos from, Nanos end, Nanos batch) {
    std::lock_guard<std::recursive_mutex> g(m.interruptLock());
    int wakeUps = 0;
    if (batch == 0) {
        while (m.nextEventTime() <= end) {
            ASSERT_LT(++wakeUps, 100'000) << "the dispatcher made no progress";
            const std::uint64_t before = m.activityCount();
            m.dispatchUntil(m.nextEventTime());
            ASSERT_NE(m.activityCount(), before) << "an event due now was not dispatched";
        }
    } else {
        for (Nanos t = from; t < end; t += batch) m.dispatchUntil(t);
    }
    m.dispatchUntil(end);
}

TEST(Dispatch, KeyBetweenTicksSeesExactlyTheTicksBeforeIt) {
    for (Nanos batch : {Nanos(0), Nanos(10'000'000), Nanos(1'000'000'000)}) {
        Simulation sim;
        Machine& m = *sim.machine;
        Counter c{&m, 0, {}};
        m.setVector(0x70, Handler::to<[](Counter& c, Regs&) {
                        c.m->in(0x71);
                        ++c.ticks;
                    }>(&c));
        m.setVector(0x09, Handler::to<[](Counter& c, Regs&) {
                        if (!(c.m->in(0x60) & 0x80)) c.atKey.push_back(c.ticks);
                    }>(&c));
        m.out(0x70, 0x0C);
        m.in(0x71);
        Nanos t0 = m.now();
        startRtc(m, 4);  // 4,096 Hz
        Nanos first = m.rtc.nextTickAfter(m.now());
        const Nanos period = NANOS_PER_SECOND / 4096;
        // A key a little after tick 100 and another just before tick 200.
        m.postKey(first + 99 * period + period / 2, ScanCode{0x1E}, 0x1E61);
        m.postKey(first + 199 * period + period - 10, ScanCode{0x1F}, 0x1F73);
        // The dispatcher wakes late, in one batch, or at every event.
        dispatchInBatches(m, t0, first + 300 * period, batch);
        ASSERT_EQ(c.atKey.size(), 2u) << batch;
        EXPECT_EQ(c.atKey[0], 100u);
        EXPECT_EQ(c.atKey[1], 200u);
    }
}

TEST(Dispatch, MasksAndEnableBitsGateTicksAndAStallOwesEveryTick) {
    Simulation sim;
    Machine& m = *sim.machine;
    Counter c{&m, 0, {}};
    m.setVector(0x70, Handler::to<[](Counter& c, Regs&) { ++c.ticks; }>(&c));
    startRtc(m, 11);  // 32 Hz
    Nanos t = m.now();
    {
        std::lock_guard<std::recursive_mutex> g(m.interruptLock());
        m.dispatchUntil(t + NANOS_PER_SECOND);  // one stalled wake-up
    }
    EXPECT_EQ(c.ticks, 32u);
    // Slave line 0 masked: one request is held and delivered on unmask.
    m.out(0xA1, static_cast<std::uint8_t>(m.pic.slaveMask | 0x01));
    {
        std::lock_guard<std::recursive_mutex> g(m.interruptLock());
        m.dispatchUntil(t + 2 * NANOS_PER_SECOND);
    }
    EXPECT_EQ(c.ticks, 32u);
    m.out(0xA1, static_cast<std::uint8_t>(m.pic.slaveMask & ~0x01));
    EXPECT_EQ(c.ticks, 33u);
    // Periodic enable bit off: no ticks.
    m.out(0x70, 0x0B);
    m.out(0x71, static_cast<std::uint8_t>(m.rtc.regB & ~0x40));
    {
        std::lock_guard<std::recursive_mutex> g(m.interruptLock());
        m.dispatchUntil(t + 3 * NANOS_PER_SECOND);
    }
    EXPECT_EQ(c.ticks, 33u);
}

// A key stamped at the very instant of a tick comes after that tick, so its
// snapshot holds it; for both tick sources, however the wake-ups fall.
TEST(Dispatch, AKeyAtATicksInstantComesAfterTheTick) {
    for (bool rtcTick : {true, false}) {
        for (Nanos batch : {Nanos(0), Nanos(1'000'000), Nanos(7'000'000), Nanos(1'000'000'000)}) {
            Simulation sim;
            Machine& m = *sim.machine;
            Counter c{&m, 0, {}};
            if (rtcTick) {
                m.setVector(0x70, Handler::to<[](Counter& c, Regs&) { ++c.ticks; }>(&c));
                startRtc(m, 11);  // 32 Hz
            } else {
                m.setVector(0x08, Handler::to<[](Counter& c, Regs&) { ++c.ticks; }>(&c));
            }
            m.setVector(0x09, Handler::to<[](Counter& c, Regs&) {
                            if (!(c.m->in(0x60) & 0x80)) c.atKey.push_back(c.ticks);
                        }>(&c));
            const Nanos t0 = m.now();
            {
                std::lock_guard<std::recursive_mutex> g(m.interruptLock());
                m.dispatchUntil(t0);
            }
            // The instant of the 5th tick from now.
            Nanos tick = t0;
            for (int i = 0; i < 5; ++i)
                tick = rtcTick ? m.rtc.nextTickAfter(tick)
                               : m.startTime() + SystemTimer::tickTime(m.timer.nextTick + i);
            const std::uint64_t before = c.ticks;
            m.postKey(tick, ScanCode{0x1E}, 0x1E61);
            // The batch boundary falls exactly on the key and the tick too.
            dispatchInBatches(m, t0, tick, batch);
            ASSERT_EQ(c.atKey.size(), 1u) << rtcTick << " " << batch;
            EXPECT_EQ(c.atKey[0] - before, 5u) << rtcTick << " " << batch;
            // Nothing after the boundary ran.
            EXPECT_EQ(c.ticks - before, 5u) << rtcTick << " " << batch;
        }
    }
}

TEST(Dispatch, InputsStampedAtOneInstantArriveInTheOrderPosted) {
    for (Nanos batch : {Nanos(0), Nanos(1'000'000'000)}) {
        Simulation sim;
        Machine& m = *sim.machine;
        struct Seen {
            Machine* m;
            std::vector<int> order;
        } seen{&m, {}};
        m.setVector(0x09, Handler::to<[](Seen& s, Regs&) { s.order.push_back(s.m->in(0x60)); }>(&seen));
        m.setVector(0x74, Handler::to<[](Seen& s, Regs&) { s.order.push_back(-1); }>(&seen));
        const Nanos t0 = m.now(), t = t0 + 3'000'000;
        m.postKey(t, ScanCode{0x30}, 0);
        m.postKey(t, ScanCode{0x1E}, 0);
        m.postMouse(t, MouseReport{1, 1, 0});
        m.postKey(t, ScanCode{0x1F}, 0);
        m.postKey(t - 1, ScanCode{0x10}, 0);  // earlier, though posted last
        dispatchInBatches(m, t0, t, batch);
        EXPECT_EQ(seen.order, (std::vector<int>{0x10, 0x30, 0x1E, -1, 0x1F})) << batch;
    }
}

// A masked line holds one request: unmasking delivers it once, and writing
// the mask again afterwards delivers nothing more; for the real-time clock's
// line and for the system timer's (whose BIOS tick count stands still).
TEST(Dispatch, AMaskedLineDeliversItsOneHeldRequestExactlyOnce) {
    struct Line {
        int irq;
        std::uint16_t port;
        std::uint8_t bit;
    };
    for (Line line : {Line{8, 0xA1, 0x01}, Line{0, 0x21, 0x01}}) {
        Simulation sim;
        Machine& m = *sim.machine;
        Counter c{&m, 0, {}};
        const std::uint8_t vector = InterruptControllers::vectorOf(line.irq);
        m.setVector(vector, Handler::to<[](Counter& c, Regs&) { ++c.ticks; }>(&c));
        if (line.irq == 8) startRtc(m, 11);
        const Nanos t0 = m.now();
        const std::uint8_t open = m.in(line.port);
        m.out(line.port, static_cast<std::uint8_t>(open | line.bit));
        dispatchInBatches(m, t0, t0 + NANOS_PER_SECOND, 10'000'000);
        EXPECT_EQ(c.ticks, 0u) << line.irq;
        EXPECT_NE(m.pic.pending & (1u << line.irq), 0u) << line.irq;
        m.out(line.port, open);
        EXPECT_EQ(c.ticks, 1u) << line.irq;
        m.out(line.port, open);
        m.out(line.port, static_cast<std::uint8_t>(open & ~0x02));
        m.out(line.port, open);
        EXPECT_EQ(c.ticks, 1u) << line.irq;
        EXPECT_EQ(m.pic.pending, 0u) << line.irq;
    }
}

// The simulation stops a program whose idle makes no progress, so a fault
// of the dispatcher fails a screen test at once instead of hanging it.
TEST(Dispatch, ASimulationThatStopsAdvancingEndsWithAnError) {
    Simulation sim;
    Machine& m = *sim.machine;
    sim.until(10);
    // An idle with a deadline already passed neither dispatches nor moves
    // time: a loop of them is a stall.
    EXPECT_THROW(
        for (int i = 0; i < 10'000'000; ++i) sim.backend.idleUntil(m, m.now() - 1), SimulationStalled);
}

// The wait for a new second ends when the second after the last reading of
// the clock begins, even when that second began before the wait.
TEST(Dispatch, TheWaitForANewSecondEndsAtTheSecondAfterTheLastReading) {
    for (Nanos fraction : {Nanos(500'000'000), Nanos(999'995'000)}) {
        Simulation sim;
        sim.setClock(2024, 5, 6, 10, 0, 0, fraction);
        Machine& m = *sim.machine;
        Regs r;
        r.setAh(0x02);
        m.interrupt(0x1A, r);
        ASSERT_EQ(r.dh(), 0x00);
        m.idleUntilNextSecond();
        const __int128 clock = m.rtc.clockNanos(m.now()) % (60 * NANOS_PER_SECOND);
        EXPECT_GE(clock, NANOS_PER_SECOND) << fraction;
        EXPECT_LT(clock, NANOS_PER_SECOND + 100'000) << fraction;
    }
}

TEST(Dispatch, AWatchedWordChangedOnTheWayIntoTheWaitEndsIt) {
    // The flag reads 0; a key that sets it is owed and dispatched by the
    // wait's own first access: the wait must not sleep on to its deadline.
    static std::atomic<std::uint16_t> flag{0};
    for (bool callerRead : {false, true}) {
        Simulation sim;
        Machine& m = *sim.machine;
        flag.store(0);
        m.setVector(0x09, Handler::to<[](Machine& m, Regs&) {
                        if (!(m.in(0x60) & 0x80)) flag.store(0xFFFF);
                        m.out(0x20, 0x20);
                    }>(&m));
        const WatchedWords seen = WatchedWords::of({&flag});
        m.postKey(m.now(), ScanCode{0x1F}, 0x1F73);
        sim.until(10);
        const Nanos before = m.now();
        if (callerRead) m.idleUntilChanged(seen, NANOS_PER_SECOND);
        else m.idleUntilChanged({&flag}, NANOS_PER_SECOND);
        EXPECT_EQ(flag.load(), 0xFFFF);
        EXPECT_LT(m.now() - before, NANOS_PER_SECOND / 100) << callerRead;
    }
}

TEST(Dispatch, RtcTicksAlignWithTheClockSecond) {
    Simulation sim;
    sim.setClock(2024, 5, 6, 10, 0, 0, 123'456'789);
    Machine& m = *sim.machine;
    startRtc(m, 4);
    // Of 4,096 consecutive ticks exactly one falls on a whole second.
    Nanos tick = m.now();
    int onSecond = 0;
    for (int i = 0; i < 4096; ++i) {
        tick = m.rtc.nextTickAfter(tick);
        if (m.rtc.clockNanos(tick) % NANOS_PER_SECOND == 0) ++onSecond;
    }
    EXPECT_EQ(onSecond, 1);
}

// The tickless halt: the system timer's ticks wake nothing while the
// foreground sleeps; when input ends the halt, every tick owed comes first,
// in order and each with its own stamp, and none comes twice.
struct TickLog {
    Machine* m;
    std::vector<Nanos> stamps;  // of the ticks, as dispatched
    std::vector<std::size_t> ticksAtKey;
    std::vector<Nanos> keyStamps;
};

void logTicksAndKeys(Machine& m, TickLog& log) {
    m.setVector(0x08, Handler::to<[](TickLog& l, Regs&) { l.stamps.push_back(l.m->eventStamp()); }>(&log));
    m.setVector(0x09, Handler::to<[](TickLog& l, Regs&) {
                    if (l.m->in(0x60) & 0x80) return;
                    l.ticksAtKey.push_back(l.stamps.size());
                    l.keyStamps.push_back(l.m->eventStamp());
                }>(&log));
}

// Every stamp is the next system tick's own instant: in order, none left out,
// none twice.
void expectConsecutiveTicks(const Machine& m, const std::vector<Nanos>& stamps) {
    for (std::size_t i = 0; i < stamps.size(); ++i)
        ASSERT_EQ(stamps[i], m.startTime() + SystemTimer::tickTime(static_cast<std::int64_t>(i) + 1)) << i;
}

TEST(Dispatch, TicksOwedAcrossALongHaltComeInOrderBeforeTheInputThatEndsIt) {
    Simulation sim;
    Machine& m = *sim.machine;
    TickLog log{&m, {}, {}, {}};
    logTicksAndKeys(m, log);
    sim.until(30);
    const Nanos key = m.now() + 3'300'000'000;
    m.postKey(key, ScanCode{0x1E}, 0x1E61);
    const std::uint64_t before = m.activityCount();
    m.haltUntil(m.now() + 20 * NANOS_PER_SECOND);
    // It woke for the key, not for any of the 60 ticks before it.
    EXPECT_GE(m.now(), key);
    EXPECT_LT(m.now() - key, 100'000);
    const std::size_t owed = static_cast<std::size_t>(SystemTimer::firstTickFrom(key + 1 - m.startTime()) - 1);
    EXPECT_EQ(owed, 60u);
    ASSERT_EQ(log.ticksAtKey.size(), 1u);
    EXPECT_EQ(log.ticksAtKey[0], owed);
    EXPECT_EQ(log.keyStamps[0], key);
    EXPECT_EQ(log.stamps.size(), owed);
    expectConsecutiveTicks(m, log.stamps);
    // One dispatch for each tick and for the key: nothing ran twice.
    EXPECT_EQ(m.activityCount() - before, owed + 1);
    EXPECT_EQ(m.biosTicks(), 0u) << "the BIOS handler was replaced";
}

TEST(Dispatch, ADeadlineEndsTheHaltAtItsTickAndTheBiosCountIsExactThen) {
    Simulation sim;
    Machine& m = *sim.machine;
    sim.until(30);
    // The BIOS handler stays: its count is read right after each halt.
    for (std::uint32_t n : {1u, 18u, 40u, 5u}) {
        const std::uint32_t ticks = m.biosTicks();
        const Nanos due = m.systemTickInstant(n);
        m.haltUntil(due);
        EXPECT_GE(m.now(), due) << n;
        EXPECT_LT(m.now() - due, 100'000) << n;
        EXPECT_EQ(m.biosTicks() - ticks, n) << n;
    }
    // A halt in pieces and a key: the ticks of all of them, once each.
    TickLog log{&m, {}, {}, {}};
    Simulation fresh;
    Machine& f = *fresh.machine;
    log.m = &f;
    logTicksAndKeys(f, log);
    fresh.until(30);
    f.haltUntil(f.systemTickInstant(10));
    f.haltUntil(f.systemTickFrom(f.now() + 700'000'000));
    const Nanos key = f.now() + 123'456'789;
    f.postKey(key, ScanCode{0x1F}, 0x1F73);
    f.haltUntil(f.now() + 10 * NANOS_PER_SECOND);
    f.haltUntil(f.systemTickInstant(3));
    expectConsecutiveTicks(f, log.stamps);
    ASSERT_EQ(log.keyStamps.size(), 1u);
    EXPECT_EQ(log.keyStamps[0], key);
    EXPECT_EQ(f.startTime() + SystemTimer::tickTime(static_cast<std::int64_t>(log.ticksAtKey[0])) <= key, true);
    EXPECT_GT(f.startTime() + SystemTimer::tickTime(static_cast<std::int64_t>(log.ticksAtKey[0]) + 1), key);
}

TEST(Rtc, BcdSetAndReadRoundTrip) {
    Simulation sim;
    Machine& m = *sim.machine;
    Regs r;
    r.setAh(0x05);
    r.setCh(0x21);
    r.setCl(0x99);
    r.setDh(0x12);
    r.setDl(0x31);
    m.interrupt(0x1A, r);
    r = Regs{};
    r.setAh(0x03);
    r.setCh(0x23);
    r.setCl(0x59);
    r.setDh(0x58);
    m.interrupt(0x1A, r);
    r = Regs{};
    r.setAh(0x04);
    m.interrupt(0x1A, r);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ch(), 0x21);
    EXPECT_EQ(r.cl(), 0x99);
    EXPECT_EQ(r.dh(), 0x12);
    EXPECT_EQ(r.dl(), 0x31);
    r = Regs{};
    r.setAh(0x02);
    m.interrupt(0x1A, r);
    EXPECT_EQ(r.ch(), 0x23);
    EXPECT_EQ(r.cl(), 0x59);
    EXPECT_EQ(r.dh(), 0x58);
}

// The next tick, reckoned from scratch: tick k stands at clock time
// ceil(k * 1e9 / rate).
Nanos nextTickReckoned(__int128 clockAt, __int128 offset, unsigned rate) {
    auto floorDiv = [](__int128 a, __int128 b) {
        __int128 q = a / b;
        if (a % b != 0 && ((a < 0) != (b < 0))) --q;
        return q;
    };
    const __int128 k = floorDiv(clockAt * rate, NANOS_PER_SECOND) + 1;
    return static_cast<Nanos>(-floorDiv(-k * NANOS_PER_SECOND, rate) - offset);
}

TEST(Rtc, TicksAgreeWithTheReckoningStepByStepAndAtAnyInstant) {
    // Clock times on both sides of 1970 and off any tick; every rate; a walk
    // from tick to tick (the dispatcher's way), instants between and before,
    // and a clock set anew in the middle.
    const __int128 day = static_cast<__int128>(86'400) * NANOS_PER_SECOND;
    for (const __int128 clock : {static_cast<__int128>(20'816) * day + 123'456'789, -static_cast<__int128>(3) * day - 7,
                                 static_cast<__int128>(0)}) {
        for (std::uint8_t rs = 1; rs <= 15; ++rs) {
            RealTimeClock rtc;
            rtc.regA = static_cast<std::uint8_t>(0x20 | rs);
            rtc.regB = 0x42;
            const unsigned rate = rtc.periodicRate();
            Nanos t = 1'000'000'007;
            rtc.setClockNanos(t, clock);
            __int128 offset = clock - t;
            for (int i = 0; i < 300; ++i) {
                if (i == 150) {
                    rtc.setClockNanos(t, clock + 999'999'999);
                    offset = clock + 999'999'999 - t;
                }
                // Every third step asks from an instant between ticks or
                // before the last answer.
                const Nanos at = i % 3 == 1 ? t - 1 : i % 3 == 2 ? t + 1 : t;
                const Nanos next = rtc.nextTickAfter(at);
                ASSERT_EQ(next, nextTickReckoned(static_cast<__int128>(at) + offset, offset, rate))
                    << "rate " << rate << " step " << i;
                ASSERT_GT(next, at);
                // The n-th tick after an instant is as many steps away.
                if (i % 50 == 0) {
                    Nanos step = at;
                    for (int n = 0; n < 7; ++n) step = nextTickReckoned(static_cast<__int128>(step) + offset, offset, rate);
                    ASSERT_EQ(rtc.tickAfter(at, 7), step) << "rate " << rate << " step " << i;
                    EXPECT_EQ(rtc.ticksBetween(at, step), 7u);
                    EXPECT_EQ(rtc.ticksBetween(at, step - 1), 6u);
                }
                if (i % 3 == 0) t = next;
                else t = rtc.nextTickAfter(t);
            }
        }
    }
}

}  // namespace
}  // namespace tpx
