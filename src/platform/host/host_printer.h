// The printer port's far end on the host: a file appended to, a device node,
// or a command whose standard input takes the bytes ("|lp"). Real failures
// become the BIOS status bits a failing printer shows.
#pragma once

#include <cstdint>
#include <string>

namespace tpx {

class PrinterSink {
public:
    // setting: "" (no printer: off line), "|command", or a path.
    explicit PrinterSink(std::string setting);
    ~PrinterSink();
    PrinterSink(const PrinterSink&) = delete;
    PrinterSink& operator=(const PrinterSink&) = delete;

    // INT 17h function 02h.
    std::uint8_t status();
    // INT 17h function 00h: the status after sending.
    std::uint8_t send(std::uint8_t ch);

    static constexpr std::uint8_t READY = 0x90;      // not busy, selected
    static constexpr std::uint8_t OFF_LINE = 0x00;   // nothing answers: not selected
    static constexpr std::uint8_t IO_ERROR = 0x18;   // error, selected
    static constexpr std::uint8_t NO_PAPER = 0x30;   // out of paper, selected (a full disk)
    static constexpr std::uint8_t TIMED_OUT = 0x11;  // time-out, selected

private:
    enum class Kind { None, File, Device, Pipe };
    bool open();
    void close();
    std::uint8_t failureBits(int err) const;
    int spawnCommand();

    std::string target_;
    Kind kind_ = Kind::None;
    int fd_ = -1;
    int child_ = -1;  // the print command
    std::uint8_t failure_ = 0;  // reported by the next status, then retried
};

}  // namespace tpx
