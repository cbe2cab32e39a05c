// The serial stop line on the host: a modem-status line (CTS or DCD) of a
// configured serial device, for a photogate or a foot switch.
#pragma once

#include <memory>
#include <string>

namespace tpx {

class Machine;
class HostBackend;

class SerialStopLine {
public:
    // Nothing happens when device is empty: the line never fires.
    SerialStopLine(Machine& m, HostBackend& backend, const std::string& device, const std::string& line);
    ~SerialStopLine();
    SerialStopLine(const SerialStopLine&) = delete;
    SerialStopLine& operator=(const SerialStopLine&) = delete;
    bool active() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

    struct Watch;

private:
    int fd_ = -1;
    std::string error_;
    // Shared with the watching thread, which may outlive this object while
    // it sleeps in the kernel; it posts nothing once stopped.
    std::shared_ptr<Watch> watch_;
};

}  // namespace tpx
