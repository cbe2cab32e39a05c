/*
 * Derives the calendar clock and the periodic ticks from one number, the clock's nanoseconds since
 * 1970, instead of counting anything. A machine instant t becomes clock time by way of offset_, so
 * setting the time or date just moves that offset. Tick and second boundaries sit on clock time,
 * are found there and are then turned back into instants. Register reads build the date afresh
 * from t, while registers A, B and C are plain stored bytes.
 */
#include "platform/hardware/rtc.h"

#include "platform/regs.h"

namespace tpx {

namespace {
// Plain division truncates toward zero, which would put a clock just before 1970 in day 0 with a
// negative time of day. Here -1 ns gives day -1, and the remainder stays non-negative.
__int128 floorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
constexpr __int128 NS_PER_DAY = static_cast<__int128>(86400) * NANOS_PER_SECOND;
}  // namespace

std::int64_t daysFromCivil(int y, int m, int d) {
    // Years are counted from March, so the leap day comes last and month lengths follow one
    // formula. 1 January 1970 becomes year 1969, era 4, yoe 369, doy 306, and the result is 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153u * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing by 365. Day 1460, the leap day closing
    // the fourth year, gives 1459 / 365 = 3 and so stays in that year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

CivilTime RealTimeClock::civil(Nanos t) const {
    __int128 c = clockNanos(t);
    __int128 days = floorDiv(c, NS_PER_DAY);
    auto secOfDay = static_cast<std::int64_t>((c - days * NS_PER_DAY) / NANOS_PER_SECOND);
    CivilTime ct{};
    civilFromDays(static_cast<std::int64_t>(days), ct.year, ct.month, ct.day);
    ct.hour = static_cast<int>(secOfDay / 3600);
    ct.minute = static_cast<int>(secOfDay / 60 % 60);
    ct.second = static_cast<int>(secOfDay % 60);
    return ct;
}

// Keeps the date. The fields must be in range already: hour 24 would land on the next day.
void RealTimeClock::setTime(Nanos t, int h, int m, int s) {
    __int128 c = clockNanos(t);
    __int128 days = floorDiv(c, NS_PER_DAY);
    // Setting the time starts a fresh second, as the clock's divider reset does.
    setClockNanos(t, days * NS_PER_DAY + static_cast<__int128>((h * 3600 + m * 60 + s)) * NANOS_PER_SECOND);
}

void RealTimeClock::setDate(Nanos t, int y, int mo, int d) {
    __int128 c = clockNanos(t);
    __int128 days = floorDiv(c, NS_PER_DAY);
    // The time of day, fractions of a second included, carries over to the new date.
    __int128 within = c - days * NS_PER_DAY;
    setClockNanos(t, static_cast<__int128>(daysFromCivil(y, mo, d)) * NS_PER_DAY + within);
}

__int128 RealTimeClock::tickIndexAt(Nanos t, unsigned rate) const {
    return floorDiv(clockNanos(t) * rate, NANOS_PER_SECOND);
}

// Rounding up makes this the first nanosecond at which tickIndexAt returns k. At rate 1024, tick 1
// falls at 976562.5 ns, so it is placed at 976563. The rate must not be zero, which the callers
// check first.
Nanos RealTimeClock::tickInstant(__int128 k, unsigned rate) const {
    // The rates are powers of two: the ceiling is a shift (an arithmetic
    // shift floors negative values too).
    const int shift = __builtin_ctz(rate);
    const __int128 tickClock = (k * NANOS_PER_SECOND + (rate - 1)) >> shift;
    return static_cast<Nanos>(tickClock - offset_);
}

// The result is strictly later than t. The memo holds while rate and offset are unchanged, so
// setting the clock discards it.
Nanos RealTimeClock::nextTickAfter(Nanos t) const {
    const unsigned rate = periodicRate();
    if (rate == 0) return NEVER;
    TickMemo& m = memo_;
    if (m.rate == rate && m.offset == offset_) {
        // Asking again from the tick just reached moves one step on, without the wide division.
        if (t == m.next) {
            ++m.k;
            m.at = m.next;
            m.next = tickInstant(m.k + 1, rate);
        }
        if (t >= m.at && t < m.next) return m.next;
    }
    // The last tick at or before t, and the one after it.
    m.rate = rate;
    m.offset = offset_;
    m.k = tickIndexAt(t, rate);
    m.at = tickInstant(m.k, rate);
    m.next = tickInstant(m.k + 1, rate);
    return m.next;
}

Nanos RealTimeClock::tickAfter(Nanos t, std::uint64_t n) const {
    const unsigned rate = periodicRate();
    if (rate == 0) return NEVER;
    return tickInstant(tickIndexAt(t, rate) + n, rate);
}

// Counts ticks after from, up to and including to, so adjoining intervals never count one twice.
std::uint64_t RealTimeClock::ticksBetween(Nanos from, Nanos to) const {
    const unsigned rate = periodicRate();
    if (rate == 0 || to <= from) return 0;
    return static_cast<std::uint64_t>(tickIndexAt(to, rate) - tickIndexAt(from, rate));
}

Nanos RealTimeClock::nextSecondAfter(Nanos t) const {
    const __int128 second = floorDiv(clockNanos(t), NANOS_PER_SECOND) + 1;
    return static_cast<Nanos>(second * NANOS_PER_SECOND - offset_);
}

std::uint8_t RealTimeClock::readRegister(Nanos t, std::uint8_t reg) {
    // The status registers first: a tick handler reads C on every tick.
    switch (reg) {
        case 0x0A: return regA & 0x7F;
        case 0x0B: return regB;
        // Reading C clears it, so a second read returns 0 until flags are set again.
        case 0x0C: {
            std::uint8_t c = regC;
            regC = 0;
            return c;
        }
        case 0x0D: return valid ? 0x80 : 0x00;
        default: break;
    }
    CivilTime ct = civil(t);
    switch (reg) {
        case 0x00: return toBcd(static_cast<unsigned>(ct.second));
        case 0x02: return toBcd(static_cast<unsigned>(ct.minute));
        case 0x04: return toBcd(static_cast<unsigned>(ct.hour));
        // Sunday is 1. Day 0 was a Thursday: (0 + 4) % 7 + 1 = 5.
        case 0x06: return toBcd(static_cast<unsigned>((daysFromCivil(ct.year, ct.month, ct.day) + 4) % 7 + 1));
        case 0x07: return toBcd(static_cast<unsigned>(ct.day));
        case 0x08: return toBcd(static_cast<unsigned>(ct.month));
        case 0x09: return toBcd(static_cast<unsigned>(ct.year % 100));
        case 0x32: return toBcd(static_cast<unsigned>(ct.year / 100));
        default: return 0;
    }
}

// Only A and B take writes; the date and time change through setDate and setTime.
void RealTimeClock::writeRegister(Nanos, std::uint8_t reg, std::uint8_t v) {
    switch (reg) {
        case 0x0A: regA = v & 0x7F; break;
        case 0x0B: regB = v; break;
        default: break;
    }
}

}  // namespace tpx
