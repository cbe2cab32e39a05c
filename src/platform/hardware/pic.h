// The two 8259 interrupt controllers: masks and one held request per line.
#pragma once

#include <cstdint>

namespace tpx {

struct InterruptControllers {
    std::uint8_t masterMask = 0xB8;  // IRQ 0, 1, 2 and 6 open
    std::uint8_t slaveMask = 0xEC;   // IRQ 8, 9 and 12 open
    std::uint16_t pending = 0;       // a masked line holds at most one request

    bool isOpen(int irq) const {
        if (irq < 8) return !(masterMask & (1u << irq));
        return !(slaveMask & (1u << (irq - 8))) && !(masterMask & 0x04);
    }
    static std::uint8_t vectorOf(int irq) {
        return static_cast<std::uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + irq - 8);
    }
};

}  // namespace tpx
