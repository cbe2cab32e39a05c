// The one wrapper of DOS file calls, and the Extended Error Reporting System.
#pragma once

#include <cstdint>

#include "platform/regs.h"

namespace tpx {

struct Program;

enum class DosOutcome { Success, DosError, Cancelled, Aborted };

// Records the function, makes the call, and folds a critical error's outcome
// into the result.
DosOutcome callDos(Program& p, Regs& r);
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
