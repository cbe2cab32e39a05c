// The serial stop line on the host: a modem-status line (CTS or DCD) of a
// configured serial device, for a photogate or a foot switch.
#pragma once

#include <memory>
#include <string>

namespace tpx {

class Machine;
class HostBackend;

// Opens the serial device and checks that it has modem-status lines, before
// the program starts: -1 with a message otherwise.
int openSerialDevice(const std::string& device, std::string& error);

class SerialStopLine {
public:
    // Watches `line` ("CTS" or "DCD") of the open device fd and takes it
    // over. Nothing happens when fd is -1: the line never fires.
    SerialStopLine(Machine& m, HostBackend& backend, int fd, const std::string& line);
    ~SerialStopLine();
    SerialStopLine(const SerialStopLine&) = delete;
    SerialStopLine& operator=(const SerialStopLine&) = delete;
    bool active() const { return fd_ >= 0; }

    struct Watch;

private:
    int fd_ = -1;
    // Shared with the watching thread, which may outlive this object while
    // it sleeps in the kernel; it posts nothing once stopped.
    std::shared_ptr<Watch> watch_;
};

}  // namespace tpx
