// The DOS services (INT 21h) and the critical-error call (INT 24h), over the
// backend's files. Drive C: is the data directory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/regs.h"

namespace tpx {

class Machine;

// DOS extended error information (function 59h).
struct ExtendedError {
    std::uint16_t code = 0;
    std::uint8_t errorClass = 0, action = 0, locus = 0;
};

class DosServices {
public:
    explicit DosServices(Machine& m);
    ~DosServices();
    void int21(Regs& r);

    // The emulated DOS clock (functions 2Ah-2Dh): an offset from the machine's
    // timeline, independent of the real-time clock.
    struct Clock {
        std::int64_t offsetSeconds = 0;
        bool set = false;
    };
    const ExtendedError& lastError() const { return lastError_; }
    // Host path of a DOS path on drive C:, or empty when it leaves the drive.
    std::string hostPath(const char* dosPath) const;

    static constexpr int MAX_HANDLES = 20;

private:
    void fail(Regs& r, int err);
    void succeed(Regs& r);
    Machine& m_;
    ExtendedError lastError_;
    Clock clock_;
    std::string currentDirectory_;  // without drive and leading backslash
    int fds_[MAX_HANDLES];
};

}  // namespace tpx
