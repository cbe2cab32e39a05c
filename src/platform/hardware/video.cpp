/*
 * Loads the default palette registers and DAC, and resolves a colour nibble to RGB through those
 * two tables in turn.
 */
#include "platform/hardware/video.h"

namespace tpx {

void VideoDevice::resetPalette() {
    static constexpr std::uint8_t DEFAULT_REGS[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                      0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (int i = 0; i < 16; ++i) paletteRegs[i].store(DEFAULT_REGS[i]);
    paletteRegs[16].store(0);
    // The 64-colour text palette: bits 0-2 are the 2/3 components, bits 3-5
    // the 1/3 components (rgbRGB); repeated over all 256 entries.
    for (int i = 0; i < 256; ++i) {
        int e = i & 0x3F;
        // Gives 0, 21, 42 or 63: entry 0x14 has bits 2 and 4 set, so red 42, green 21, blue 0.
        auto comp = [&](int hi, int lo) { return static_cast<std::uint8_t>(((e >> hi) & 1) * 42 + ((e >> lo) & 1) * 21); };
        dac[i * 3 + 0].store(comp(2, 5));
        dac[i * 3 + 1].store(comp(1, 4));
        dac[i * 3 + 2].store(comp(0, 3));
    }
    // Raised after the stores, so a reader acquiring the new count sees them.
    paletteGeneration.fetch_add(1, std::memory_order_release);
}

void VideoDevice::colourOf(int nibble, std::uint8_t rgb[3]) const {
    // A register byte is at most 255, which keeps entry * 3 + 2 within the 768 DAC bytes.
    int entry = paletteRegs[nibble & 15].load(std::memory_order_relaxed);
    for (int c = 0; c < 3; ++c) rgb[c] = dac[entry * 3 + c].load(std::memory_order_relaxed);
}

}  // namespace tpx
