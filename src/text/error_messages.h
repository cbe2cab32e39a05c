// The message tables of the error reports.
#pragma once

#include <cstdint>

namespace tpx {

struct Edition;

// Error codes of the reports: DOS's extended errors the program raises itself,
// and the program's own (248-255, the ones that name the edition's files).
enum ErrorCode : std::uint16_t {
    ERROR_DISK_FULL = 39,
    ERROR_EXE_NOT_FOUND = 248,
    ERROR_NO_ROOM_FOR_SWH = 249,
    ERROR_NO_ROOM_FOR_CAL = 250,
    ERROR_NO_LOW_CALIBRATION = 251,  // + the precision level
    ERROR_NO_MEDIUM_CALIBRATION = 252,
    ERROR_NO_HIGH_CALIBRATION = 253,
    ERROR_NO_ROOM_FOR_PRN = 254,
    ERROR_NO_ROOM_FOR_LAP = 255,
};
// The class, suggested action and locus that go with them.
enum ErrorClass : std::uint8_t { CLASS_OUT_OF_RESOURCE = 1 };
enum ErrorAction : std::uint8_t { ACTION_ABORT_WITH_CLEANUP = 4, ACTION_CORRECT_THEN_RETRY = 7 };
enum ErrorLocus : std::uint8_t { LOCUS_BLOCK_DEVICE = 2 };

// Message of an extended error code; the program's own codes 248-255 name the
// edition's files. 0 and codes above 255 read "Unknown Error Code".
const char* errorMessage(const Edition& edition, unsigned code);
// Name of a DOS (or BIOS) function for the function line of the report.
const char* functionName(std::uint8_t function, std::uint8_t subfunction);
const char* locusName(unsigned locus);
const char* className(unsigned errorClass);
const char* actionName(unsigned action);

}  // namespace tpx
