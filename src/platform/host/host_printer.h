// The printer port's far end on the host: a file appended to, a device node,
// or a command whose standard input takes the bytes ("|lp"). Real failures
// become the BIOS status bits a failing printer shows.
//
// Output comes in bursts (a report, a screen image file): a job ends after
// JOB_IDLE without a character, and when the program ends. Ending a job
// closes a command's input, which hands the job to it (lp submits on end of
// input), or closes the file; the next character starts a new job.
//
// Files and commands receive UTF-8 (the code page 437 glyphs, with CR, LF
// and form feed kept as they are) unless raw bytes are asked for; a device
// node always receives the raw code page 437 bytes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tpx {

// TPX_PRINTER read once, for the sink and for whoever checks the settings.
struct PrinterTarget {
    enum class Kind { None, File, Device, Command };
    Kind kind = Kind::None;
    std::string target;  // the path, or the command line for /bin/sh -c
};
// "" (no printer), "|command", a character device's path, or a file's path.
PrinterTarget parsePrinterSetting(const std::string& setting);
// TPX_PRINTER_RAW: any value but "", "0" and "no" sends the raw bytes.
bool rawPrinterSetting(const char* value);

class PrinterSink {
public:
    static constexpr std::chrono::milliseconds JOB_IDLE{3000};
    // How long a device or a command may refuse bytes before a time-out.
    static constexpr int WRITE_TIMEOUT_MS = 1000;
    // How long the end waits for a command to take its last job.
    static constexpr std::chrono::milliseconds EXIT_WAIT{10000};

    explicit PrinterSink(const std::string& setting, bool raw = false, std::chrono::milliseconds jobIdle = JOB_IDLE);
    ~PrinterSink();
    PrinterSink(const PrinterSink&) = delete;
    PrinterSink& operator=(const PrinterSink&) = delete;

    // INT 17h function 02h.
    std::uint8_t status();
    // INT 17h function 00h: the status after sending.
    std::uint8_t send(std::uint8_t ch);
    // Ends the job when nothing was sent for jobIdle before `now`; true when
    // a job ended. The sink's own thread calls it.
    bool endJobIfIdle(std::chrono::steady_clock::time_point now);
    // Ends the open job now.
    void endJob();

    static constexpr std::uint8_t READY = 0x90;      // not busy, selected
    static constexpr std::uint8_t OFF_LINE = 0x00;   // nothing answers: not selected
    static constexpr std::uint8_t IO_ERROR = 0x18;   // error, selected
    static constexpr std::uint8_t NO_PAPER = 0x30;   // out of paper, selected (a full disk)
    static constexpr std::uint8_t TIMED_OUT = 0x11;  // time-out, selected

private:
    bool open();
    void dropJob();  // the job cannot go on: pending bytes are lost
    void closeJob(bool wait);
    void reapFinished();
    void flush();
    std::uint8_t failureBits(int err) const;
    int spawnCommand();
    void watch();

    PrinterTarget target_;
    bool utf8_ = false;
    std::chrono::milliseconds jobIdle_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool stopping_ = false;
    int fd_ = -1;
    int child_ = -1;  // the print command of the open job
    std::vector<int> finishing_;  // commands of ended jobs, not yet reaped
    std::uint8_t failure_ = 0;  // shown by every status until the bytes owed go
    std::string pending_;       // bytes of sent characters not yet taken
    std::chrono::steady_clock::time_point lastSend_{};
    std::thread watcher_;
};

}  // namespace tpx
