// What the error reports keep between a DOS call and its report.
#pragma once

#include <cstdint>

namespace tpx {

enum criticalErrorOutcome : std::uint16_t { CRITICAL_NONE = 0, CRITICAL_CANCEL = 1, CRITICAL_ABORT = 2 };

struct ErrorState {
    std::uint16_t lastDosFunction = 0;
    std::uint16_t criticalErrorOutcome = CRITICAL_NONE;
};

}  // namespace tpx
