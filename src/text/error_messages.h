// The message tables of the error reports.
#pragma once

#include <cstdint>

namespace tpx {

struct Edition;

// Message of an extended error code; the program's own codes 248-255 name the
// edition's files. 0 and codes above 255 read "Unknown Error Code".
const char* errorMessage(const Edition& edition, unsigned code);
// Name of a DOS (or BIOS) function for the function line of the report.
const char* functionName(std::uint8_t function, std::uint8_t subfunction);
const char* locusName(unsigned locus);
const char* className(unsigned errorClass);
const char* actionName(unsigned action);

}  // namespace tpx
