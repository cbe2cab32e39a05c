// The serial line used as an external stop: a modem-status change raises IRQ 3
// (COM2) or IRQ 4 (COM1).
#pragma once

#include <cstdint>

namespace tpx {

struct SerialLine {
    std::uint8_t modemStatus = 0;  // bit 4 CTS, bit 7 DCD; bits 0-3 deltas
    std::uint8_t interruptEnable[2]{};  // per port (COM1 3F9h, COM2 2F9h)
    std::uint8_t modemControl[2]{};     // OUT2 (bit 3) gates the IRQ
};

}  // namespace tpx
