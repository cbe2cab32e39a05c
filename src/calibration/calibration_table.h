// The 64-byte calibration record, identical in memory and in the file.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/byte_record.h"

namespace tpx {

struct CalibrationTable : ByteRecord<64> {
    static constexpr int PS2_OFFSET = 60;

    std::uint64_t ticksPerSecond(int level) const { return get(level * 20, 8); }
    std::uint64_t secondsPerTick(int level) const { return get(level * 20 + 8, 8); }
    std::uint32_t calibrationDate(int level) const { return static_cast<std::uint32_t>(get(level * 20 + 16, 4)); }
    void setTicksPerSecond(int level, std::uint64_t v) { put(level * 20, 8, v); }
    void setSecondsPerTick(int level, std::uint64_t v) { put(level * 20 + 8, 8, v); }
    void setCalibrationDate(int level, std::uint32_t v) { put(level * 20 + 16, 4, v); }
    // The PS/2 answer: 2 bytes in TPX16, 4 in TPX32.
    std::uint32_t ps2Keyboard(int width) const { return static_cast<std::uint32_t>(get(PS2_OFFSET, width)); }
    void setPs2Keyboard(int width, std::uint32_t v) { put(PS2_OFFSET, width, v); }

    // The built-in default: nothing calibrated, the question not yet asked.
    static CalibrationTable defaults() {
        CalibrationTable t;
        t.bytes[PS2_OFFSET] = 0x0F;
        return t;
    }
};
static_assert(sizeof(CalibrationTable) == 64);

}  // namespace tpx
