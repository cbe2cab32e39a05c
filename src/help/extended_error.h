// The Extended Error Reporting System, and the usual handling of a DOS call's outcome.
#pragma once

#include <cstdint>

#include "core/services.h"
#include "platform/regs.h"

namespace tpx {

struct Program;

// The wrapper of DOS file calls itself, callDos, is in core/services.h.
// Asks DOS for the extended error of the last call and shows the report;
// with a function code the report shows that function.
void reportExtendedError(Program& p, int function = -1);
void reportProgramError(Program& p, std::uint16_t function, std::uint16_t code, std::uint8_t errorClass,
                        std::uint8_t action, std::uint8_t locus);
// The usual handling of an outcome: Abort ends the program (exit code 2), a
// DOS error is reported; true only on success.
bool dosSucceeded(Program& p, DosOutcome outcome);
// Sets reportFileName to the edition's stem and an extension (".CAL").
void setReportFileName(Program& p, const char* extension);

}  // namespace tpx
