// Text video memory (the 64 KB window from B000:0000 to B000:FFFF, so both the
// monochrome segment B000h and the colour segment B800h are there), the CRT
// state and the VGA palette. Cells are relaxed atomics: the terminal thread
// reads them while the program writes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tpx {

class VideoDevice {
public:
    static constexpr std::uint32_t WINDOW_BASE = 0xB0000;
    static constexpr std::uint32_t WINDOW_SIZE = 0x10000;

    VideoDevice() { resetPalette(); }

    std::uint8_t read(std::uint16_t segment, std::uint16_t offset) const {
        return mem_[index(segment, offset)].load(std::memory_order_relaxed);
    }
    // Only the foreground writes; a write of the byte already there is no
    // change for the renderer.
    void write(std::uint16_t segment, std::uint16_t offset, std::uint8_t v) {
        std::atomic<std::uint8_t>& cell = mem_[index(segment, offset)];
        if (cell.load(std::memory_order_relaxed) == v) return;
        cell.store(v, std::memory_order_relaxed);
        const std::uint32_t chunk = index(segment, offset) / CHUNK;
        dirty_[chunk / 64].fetch_or(std::uint64_t{1} << (chunk % 64), std::memory_order_release);
        touch();
    }
    std::uint16_t readWord(std::uint16_t segment, std::uint16_t offset) const {
        return static_cast<std::uint16_t>(read(segment, offset) | (read(segment, static_cast<std::uint16_t>(offset + 1)) << 8));
    }
    void writeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t w) {
        write(segment, offset, static_cast<std::uint8_t>(w));
        write(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(w >> 8));
    }
    // The visible page's segment: monochrome modes use B000h.
    std::uint16_t activeSegment() const { return mode.load() == 7 ? 0xB000 : 0xB800; }
    // Cell (character, attribute) of the visible 80x25 page.
    std::uint16_t visibleCell(int row, int col) const {
        return readWord(activeSegment(), static_cast<std::uint16_t>(regenStart.load() + (row * 80 + col) * 2));
    }
    void touch() { generation.fetch_add(1, std::memory_order_release); }
    // Stores a CRT or palette value; marks the picture changed only when the
    // value really changed.
    template <typename T, typename V>
    void set(std::atomic<T>& field, V value) {
        const T v = static_cast<T>(value);
        if (field.load(std::memory_order_relaxed) == v) return;
        field.store(v, std::memory_order_relaxed);
        touch();
    }

    // A palette register or DAC value; a change also counts for the
    // renderer's palette.
    template <typename T, typename V>
    void setColour(std::atomic<T>& field, V value) {
        const T v = static_cast<T>(value);
        if (field.load(std::memory_order_relaxed) == v) return;
        field.store(v, std::memory_order_relaxed);
        paletteGeneration.fetch_add(1, std::memory_order_release);
        touch();
    }

    // The renderer's record of which parts of the window were written: a bit
    // for each CHUNK bytes, set by every change and taken (and cleared) by
    // the one renderer before it reads the cells.
    static constexpr std::uint32_t CHUNK = 256;
    using DirtyChunks = std::array<std::uint64_t, WINDOW_SIZE / CHUNK / 64>;
    DirtyChunks takeDirty() {
        DirtyChunks bits;
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = dirty_[i].exchange(0, std::memory_order_acquire);
        return bits;
    }
    // Whether the byte at segment:offset lies in a chunk the bits mark.
    static bool written(const DirtyChunks& bits, std::uint16_t segment, std::uint16_t offset) {
        const std::uint32_t chunk = index(segment, offset) / CHUNK;
        return (bits[chunk / 64] >> (chunk % 64)) & 1;
    }

    void resetPalette();
    // RGB (6 bits each) of a colour nibble through the attribute palette
    // register and the DAC.
    void colourOf(int nibble, std::uint8_t rgb[3]) const;

    std::atomic<std::uint32_t> generation{0};
    // Counts the palette's changes (setColour, resetPalette).
    std::atomic<std::uint32_t> paletteGeneration{0};
    // The mouse pointer's look (PointerLook::packed), published by the
    // driver with set() at each change: the renderer composes every frame
    // with the pointer of that moment, never a stale one.
    std::atomic<std::uint64_t> pointerLook{0};
    std::atomic<std::uint8_t> mode{3};
    std::atomic<std::uint16_t> regenStart{0};
    std::atomic<std::uint8_t> page{0};
    std::atomic<std::uint8_t> cursorRow{0}, cursorCol{0};
    std::atomic<std::uint16_t> cursorShape{0x0607};
    std::atomic<bool> blink{true};
    std::atomic<std::uint8_t> border{0};
    std::array<std::atomic<std::uint8_t>, 17> paletteRegs{};
    std::array<std::atomic<std::uint8_t>, 768> dac{};
    // Port-level DAC access state (3C7h, 3C8h, 3C9h).
    std::uint16_t dacWriteIndex = 0, dacReadIndex = 0;
    std::uint8_t scanLines = 2;  // 0 200, 1 350, 2 400

private:
    static std::uint32_t index(std::uint16_t segment, std::uint16_t offset) {
        std::uint32_t linear = (static_cast<std::uint32_t>(segment) << 4) + offset;
        return (linear - WINDOW_BASE) & (WINDOW_SIZE - 1);
    }
    std::array<std::atomic<std::uint8_t>, WINDOW_SIZE> mem_{};
    std::array<std::atomic<std::uint64_t>, WINDOW_SIZE / CHUNK / 64> dirty_{};
};

}  // namespace tpx
