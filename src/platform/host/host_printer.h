// The printer port's far end on the host: a file appended to, a device node,
// a FIFO, or a command whose standard input takes the bytes ("|lp"). Real
// failures become the BIOS status bits a failing printer shows.
//
// Jobs: the program's print routines say where a job starts and ends (the
// printer service's host functions, beginJob and endJob), so a Print Screen,
// a file print or a report is exactly one job whatever its pages and pauses.
// Output outside such a job comes in bursts: it ends after JOB_IDLE without
// a character, and when the program ends. Ending a job closes a command's
// input, which hands the job to it (lp submits on end of input), or closes
// the file; the next character starts a new job.
//
// A command's job is done only when the command has taken every byte and
// exited with status 0. One that cannot start, ends early or fails is an I/O
// error held until the program answers it: retry starts the command once
// more and sends the job again from its first byte (kept up to KEPT_LIMIT),
// dropJob gives the job up and sends nothing more of it. A command that takes
// nothing for WRITE_TIMEOUT_MS is a time-out, whatever the job's size (the
// bytes still in the pipe count as owed). Nothing here ever blocks the
// caller: writes are non-blocking, a device or FIFO is opened without
// waiting, and the sink's own thread moves what a slow reader takes later.
//
// A command's standard output and error are appended, with the time and the
// command line, to a log of bounded size (printerLogPath).
//
// Files, FIFOs and commands receive UTF-8 (the code page 437 glyphs, with
// CR, LF and form feed kept as they are) unless raw bytes are asked for; a
// device node always receives the raw code page 437 bytes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tpx {

// TPX_PRINTER read once, for the sink and for whoever checks the settings.
struct PrinterTarget {
    enum class Kind { None, File, Device, Fifo, Command };
    Kind kind = Kind::None;
    std::string target;  // the path, or the command line for /bin/sh -c
};
// "" (no printer), "|command", a character device's or a FIFO's path, or a
// file's path.
PrinterTarget parsePrinterSetting(const std::string& setting);
// TPX_PRINTER_RAW: any value but "", "0" and "no" sends the raw bytes.
bool rawPrinterSetting(const char* value);
// $XDG_STATE_HOME/temporix/printer.log, by default
// ~/.local/state/temporix/printer.log ("" when neither is known).
std::string printerLogPath();

class PrinterSink {
public:
    static constexpr std::chrono::milliseconds JOB_IDLE{3000};
    // How long a device, a FIFO or a command may take nothing of the bytes
    // owed before a time-out.
    static constexpr int WRITE_TIMEOUT_MS = 1000;
    // How long a command that has taken its whole job may take to exit
    // before the end of the job is a time-out.
    static constexpr std::chrono::milliseconds FINISH_WAIT{10000};
    // How long the end of the program waits for a command to take its job.
    static constexpr std::chrono::milliseconds EXIT_WAIT{10000};
    // A job is kept for Retry up to this size; beyond it, a command or FIFO
    // that fails cannot be sent the job again and only Cancel ends it.
    static constexpr std::size_t KEPT_LIMIT = 16u << 20;
    // The log is started afresh (the old one kept as printer.log.1) once it
    // is larger than this; one command writes at most LOG_COMMAND_LIMIT.
    static constexpr off_t LOG_LIMIT = 1 << 20;
    static constexpr std::size_t LOG_COMMAND_LIMIT = 64u << 10;

    // logPath: where a command's messages go ("": nowhere).
    explicit PrinterSink(const std::string& setting, bool raw = false, std::chrono::milliseconds jobIdle = JOB_IDLE,
                         std::string logPath = "");
    ~PrinterSink();
    PrinterSink(const PrinterSink&) = delete;
    PrinterSink& operator=(const PrinterSink&) = delete;

    // A bound other than KEPT_LIMIT on the bytes kept for Retry.
    void keepAtMost(std::size_t bytes) {
        std::lock_guard<std::mutex> g(mu_);
        keptLimit_ = bytes;
    }

    // INT 17h function 02h.
    std::uint8_t status();
    // INT 17h function 00h: the status after sending.
    std::uint8_t send(std::uint8_t ch);

    // The program's job marks. beginJob ends whatever output came before it.
    void beginJob();
    // READY once the job is done (every byte taken, a command exited with
    // status 0, the file closed); FINISHING while it is on its way; else
    // the fault, which status() shows too.
    std::uint8_t endJob();
    // After a fault: a command or FIFO is given the job again from its
    // first byte (a command started once more); a time-out gets another
    // WRITE_TIMEOUT_MS.
    void retry();
    // The job is given up: nothing more of it is sent, a command is stopped.
    void dropJob();

    // Ends output outside a marked job when nothing was sent for jobIdle
    // before `now`; true when a job ended. The sink's own thread calls it.
    bool endJobIfIdle(std::chrono::steady_clock::time_point now);
    // At the end of the program: waits up to `wait` for the commands still
    // taking their jobs, then stops the ones that have not finished; one
    // line for each of those, naming it and what it still owed.
    // `waiting` is called once when that takes longer than a moment.
    std::vector<std::string> finish(std::chrono::milliseconds wait = EXIT_WAIT,
                                    const std::function<void()>& waiting = {});

    static constexpr std::uint8_t READY = 0x90;      // not busy, selected
    static constexpr std::uint8_t FINISHING = 0x10;  // selected, busy: the job is on its way
    static constexpr std::uint8_t OFF_LINE = 0x00;   // nothing answers: not selected
    static constexpr std::uint8_t IO_ERROR = 0x18;   // error, selected
    static constexpr std::uint8_t NO_PAPER = 0x30;   // out of paper, selected (a full disk)
    static constexpr std::uint8_t TIMED_OUT = 0x11;  // time-out, selected

private:
    using Clock = std::chrono::steady_clock;
    // A print command, running or ended and not yet reaped.
    struct Command {
        pid_t pid = -1;
        int pidFd = -1;     // readable once it has exited
        int errFd = -1;     // its standard output and error
        std::size_t logged = 0;
        bool killed = false;
        Clock::time_point killAt{};  // SIGKILL after a stop that is not obeyed
    };

    bool open();
    bool pipeKind() const {
        return target_.kind == PrinterTarget::Kind::Command || target_.kind == PrinterTarget::Kind::Fifo;
    }
    bool spawnCommand();
    void retryLocked();
    void pump();
    void observe(Clock::time_point now);
    // pump and observe; then the bits of a fault (now shown) or of a passing
    // failure, or 0 when neither stands.
    std::uint8_t advance(Clock::time_point now);
    std::size_t owed() const;
    bool timedOut(Clock::time_point now) const;
    void holdFault(const std::string& why);
    void closeOutput();
    // The open job's command goes to the ended ones; stopped: it is killed.
    void releaseCommand(bool stop);
    void resetJob();
    void reapCommand(std::size_t i);
    void stopCommand(Command& c);
    void drainLog(Command& c);
    void log(const std::string& line);
    void logCommandLine();
    std::uint8_t failureBits(int err) const;
    void wakeWatcher();
    void watch();

    PrinterTarget target_;
    bool utf8_ = false;
    std::chrono::milliseconds jobIdle_;
    std::string logPath_;
    std::mutex mu_;
    bool stopping_ = false;
    bool watchingOutput_ = false;  // the watcher waits for the output to take more
    int fd_ = -1;
    int wakeFd_ = -1;
    std::uint64_t generation_ = 0;  // the descriptors the watcher polls changed
    Command current_;               // the open job's command
    int exitStatus_ = -1;           // of current_, once it has exited (waitpid status)
    bool exited_ = false;
    std::vector<Command> ended_;    // commands of ended jobs, not yet reaped
    bool marked_ = false;           // the program began this job
    bool ending_ = false;           // the program has ended it: no more bytes come
    bool closed_ = false;           // the job's output is closed (a command has its end of input)
    Clock::time_point closedAt_{};
    std::uint8_t fault_ = 0;        // held: every status shows it until retry or dropJob
    bool faultShown_ = false;
    std::uint8_t transient_ = 0;    // the last write's failure, tried again on each status
    bool blocked_ = false;          // the output took less than it was given (EAGAIN)
    std::string job_;               // the job's bytes from job_[0]; written up to written_
    std::size_t written_ = 0;
    bool kept_ = true;              // job_ starts at the job's first byte
    std::size_t keptLimit_ = KEPT_LIMIT;
    std::uint64_t sentTotal_ = 0;   // bytes written to this output
    std::uint64_t taken_ = 0;       // ... of which the reader has taken
    std::size_t unread_ = 0;        // bytes in the pipe not taken at the last look
    Clock::time_point progress_{};  // the reader last took something (or owed began)
    Clock::time_point lastSend_{};
    std::thread watcher_;
};

}  // namespace tpx
