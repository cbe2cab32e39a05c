// System timer channel 0 (IRQ 0 at 1,193,182 / 65,536 Hz) and channel 2 with
// the speaker gate on port 61h.
#pragma once

#include <cstdint>

#include "platform/timeline.h"

namespace tpx {

struct SystemTimer {
    static constexpr std::int64_t INPUT_HZ = 1193182;
    // Instant of tick k counted from the machine's start.
    static Nanos tickTime(std::int64_t k) {
        return static_cast<Nanos>((static_cast<__int128>(k) * 65536 * NANOS_PER_SECOND + INPUT_HZ - 1) / INPUT_HZ);
    }
    // The first tick at or after instant t (counted from the start).
    static std::int64_t firstTickFrom(Nanos t) {
        if (t <= 0) return 0;
        std::int64_t k = static_cast<std::int64_t>(static_cast<__int128>(t) * INPUT_HZ / (65536 * NANOS_PER_SECOND));
        while (tickTime(k) < t) ++k;
        while (k > 0 && tickTime(k - 1) >= t) --k;
        return k;
    }
    std::int64_t nextTick = 1;

    // Channel 2.
    std::uint16_t divisor2 = 0;
    bool lowByteNext = true;
    std::uint8_t port61 = 0x00;
    bool speakerOn() const { return (port61 & 0x03) == 0x03; }
    std::uint32_t toneHz() const { return divisor2 ? static_cast<std::uint32_t>(INPUT_HZ / divisor2) : 0; }
};

}  // namespace tpx
