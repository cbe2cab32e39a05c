// The two deliverables from one source: everything that differs between them.
#pragma once

#include <cstdint>

namespace tpx {

struct Edition {
    int bits;                   // 16 or 32
    const char* stem;           // "TPX16"
    const std::uint8_t* productName;  // "Temporix ◄► 16" in code page 437
    const std::uint8_t* editionMark;  // "◄► 16"
    std::uint8_t minimumCpuClass;     // 2 (80286) or 3 (80386)
    int ps2AnswerBytes;               // width of the PS/2 answer word in the calibration file
};

extern const Edition TPX16_EDITION;
extern const Edition TPX32_EDITION;

}  // namespace tpx
