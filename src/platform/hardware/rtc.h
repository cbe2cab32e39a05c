// MC146818-compatible real-time clock on the machine's timeline: calendar time
// is the timeline plus an offset; periodic ticks fall on exact fractions of
// the clock's own seconds, so a second boundary and its ticks agree.
#pragma once

#include <cstdint>

#include "platform/timeline.h"

namespace tpx {

struct CivilTime {
    int year, month, day, hour, minute, second;
};

// Days since 1 January 1970 (proleptic Gregorian), and back.
std::int64_t daysFromCivil(int y, int m, int d);
void civilFromDays(std::int64_t z, int& y, int& m, int& d);

class RealTimeClock {
public:
    // Clock nanoseconds since 1970-01-01 00:00:00 local time, at timeline t.
    __int128 clockNanos(Nanos t) const { return static_cast<__int128>(t) + offset_; }
    void setClockNanos(Nanos t, __int128 clock) { offset_ = clock - t; }
    CivilTime civil(Nanos t) const;
    void setTime(Nanos t, int h, int m, int s);
    void setDate(Nanos t, int y, int mo, int d);

    std::uint8_t regA = 0x26, regB = 0x02, regC = 0x00;
    bool valid = true;
    std::uint8_t index = 0;  // port 70h selection

    // Periodic interrupt rate in Hz from register A (0 = off).
    unsigned periodicRate() const {
        unsigned r = regA & 0x0F;
        if (r == 0) return 0;
        if (r <= 2) r += 7;
        return 32768u >> (r - 1);
    }
    bool periodicEnabled() const { return (regB & 0x40) != 0 && periodicRate() != 0; }
    // Timeline instant of the first periodic tick strictly after t.
    Nanos nextTickAfter(Nanos t) const;
    // Timeline instant of the n-th periodic tick strictly after t (n >= 1).
    Nanos tickAfter(Nanos t, std::uint64_t n) const;
    // How many periodic ticks fall after `from` and at or before `to`.
    std::uint64_t ticksBetween(Nanos from, Nanos to) const;
    // Timeline instant at which the clock's next second after t begins.
    Nanos nextSecondAfter(Nanos t) const;

    std::uint8_t readRegister(Nanos t, std::uint8_t reg);
    void writeRegister(Nanos t, std::uint8_t reg, std::uint8_t v);

private:
    // The number of the last periodic tick at or before t (tick k stands at
    // clock time ceil(k * 1e9 / rate)), and the timeline instant of tick k.
    __int128 tickIndexAt(Nanos t, unsigned rate) const;
    Nanos tickInstant(__int128 k, unsigned rate) const;

    __int128 offset_ = 0;
    // The last answer of nextTickAfter: tick k stands at `at`, tick k + 1 at
    // `next`. A dispatcher asks from each tick for the next one, thousands of
    // times a second at 4,096 Hz: that step needs no division.
    struct TickMemo {
        unsigned rate = 0;
        __int128 offset = 0;
        __int128 k = 0;
        Nanos at = 0, next = 0;
    };
    mutable TickMemo memo_;
};

}  // namespace tpx
