// What start-up learns of the machine, filled once.
#pragma once

#include <cstdint>

#include "base/flags.h"

namespace tpx {

// Filled once at start-up; 50 bytes in the system's own layout.
struct SystemConfig {
    std::uint8_t cpuClass;
    std::uint16_t regenStart;
    std::uint16_t videoSegment;
    std::uint8_t rows;
    std::uint8_t columns;
    std::uint8_t adapter;
    std::uint8_t monitor;
    std::uint8_t detectionMethod;
    std::uint8_t colourFlag;
    // The separators are read at byte offsets 7, 9 and 13, so the block has to keep the layout in
    // which the system fills it.
    std::uint8_t countryInfo[32];
    std::uint16_t mouseStatus;
    std::uint8_t mouseIrq;
    std::uint8_t mouseType;
    std::uint8_t mouseIrqMask;
    std::uint8_t startVideoMode;
    std::uint8_t dosMajor;

    char thousandsSeparator() const { return static_cast<char>(countryInfo[7]); }
    char decimalSeparator() const { return static_cast<char>(countryInfo[9]); }
    char timeSeparator() const { return static_cast<char>(countryInfo[13]); }
    bool colour() const { return colourFlag != 0; }
    // Holds for exactly FFFFh: any other nonzero status counts as no mouse, while colour() accepts
    // every nonzero flag.
    bool mouse() const { return mouseStatus == ON; }
};

// Values start at 1, so an adapter field still at zero matches none of them.
enum Adapter : std::uint8_t { VGA = 1, EGA = 2, CGA = 3, HERCULES = 4, MDA = 5, MCGA = 6, PGA = 7 };

}  // namespace tpx
