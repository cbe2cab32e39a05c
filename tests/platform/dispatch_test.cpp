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
        m.postKey(first + 99 * period + period / 2, 0x1E, 0x1E61);
        m.postKey(first + 199 * period + period - 10, 0x1F, 0x1F73);
        // The dispatcher wakes late, in one batch, or at every event.
        std::lock_guard<std::recursive_mutex> g(m.interruptLock());
        if (batch == 0) {
            while (m.nextEventTime() < first + 300 * period) m.dispatchUntil(m.nextEventTime());
        } else {
            for (Nanos t = t0; t < first + 300 * period; t += batch) m.dispatchUntil(t);
        }
        m.dispatchUntil(first + 300 * period);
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

}  // namespace
}  // namespace tpx
