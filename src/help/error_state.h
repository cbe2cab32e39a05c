// What the error reports keep between a DOS call and its report.
#pragma once

#include <cstdint>

namespace tpx {

enum CriticalErrorOutcome : std::uint16_t { CRITICAL_NONE = 0, CRITICAL_CANCEL = 1, CRITICAL_ABORT = 2 };

struct ErrorState {
    std::uint16_t LastDosFunction = 0;
    std::uint16_t CriticalErrorOutcome = CRITICAL_NONE;
};

}  // namespace tpx
