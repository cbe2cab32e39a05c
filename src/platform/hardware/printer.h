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

// Host functions of the printer service (INT 17h AH = F0h to F3h), through
// which the program's print routines say where a job starts and ends and
// how a fault was answered, so that one print is one job for the far end (a
// spooler). Not a BIOS function: no DOS program calls them.
enum class PrintJobStep : std::uint8_t { Begin = 0xF0, End = 0xF1, Retry = 0xF2, Drop = 0xF3 };

}  // namespace tpx
