// The first parallel port as the BIOS sees it: a status byte and a sink.
#pragma once

#include <cstdint>

namespace tpx {

// BIOS printer status bits (INT 17h AH).
enum PrinterStatus : std::uint8_t {
    PRINTER_TIMEOUT = 0x01,
    PRINTER_IO_ERROR = 0x08,
    PRINTER_SELECTED = 0x10,
    PRINTER_OUT_OF_PAPER = 0x20,
    PRINTER_ACK = 0x40,
    PRINTER_NOT_BUSY = 0x80,
};

}  // namespace tpx
