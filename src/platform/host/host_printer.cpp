#include "platform/host/host_printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include "platform/hardware/cp437_glyphs.h"

extern char** environ;

namespace tpx {

namespace {

// The UTF-8 form of one code page 437 character; CR, LF and form feed stay
// control characters.
void appendUtf8(std::string& out, std::uint8_t c) {
    if (c == 0x0D || c == 0x0A || c == 0x0C) {
        out.push_back(static_cast<char>(c));
        return;
    }
    const char32_t cp = CP437_TO_UNICODE[c];
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A write that cannot raise SIGPIPE in this process, whatever its signal
// settings: the signal is blocked for the call and a pending one taken away.
ssize_t writeNoSigpipe(int fd, const void* data, std::size_t n) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    const ssize_t w = ::write(fd, data, n);
    const int err = errno;
    if (w < 0 && err == EPIPE) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return w;
}

}  // namespace

PrinterTarget parsePrinterSetting(const std::string& setting) {
    PrinterTarget t;
    if (setting.empty()) return t;
    if (setting[0] == '|') {
        t.kind = PrinterTarget::Kind::Command;
        t.target = setting.substr(1);
        return t;
    }
    t.target = setting;
    struct stat st;
    t.kind = (::stat(setting.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) ? PrinterTarget::Kind::Device
                                                                          : PrinterTarget::Kind::File;
    return t;
}

bool rawPrinterSetting(const char* value) {
    if (!value) return false;
    const std::string v(value);
    return !(v.empty() || v == "0" || v == "no");
}

PrinterSink::PrinterSink(const std::string& setting, bool raw, std::chrono::milliseconds jobIdle)
    : target_(parsePrinterSetting(setting)), jobIdle_(jobIdle) {
    utf8_ = !raw && target_.kind != PrinterTarget::Kind::Device;
    if (target_.kind != PrinterTarget::Kind::None) watcher_ = std::thread([this] { watch(); });
}

PrinterSink::~PrinterSink() {
    {
        std::lock_guard<std::mutex> g(mu_);
        stopping_ = true;
    }
    cv_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    closeJob(true);
}

// Sleeps until a job may have gone idle; wakes only while a job is open.
void PrinterSink::watch() {
    std::unique_lock<std::mutex> lk(mu_);
    while (!stopping_) {
        // A job held by a fault waits for Retry: ending it would lose the
        // bytes it still owes and split the burst in two.
        if (fd_ < 0 || failure_) {
            cv_.wait(lk);
            continue;
        }
        const auto deadline = lastSend_ + jobIdle_;
        if (cv_.wait_until(lk, deadline, [&] { return stopping_; })) break;
        if (fd_ >= 0 && std::chrono::steady_clock::now() - lastSend_ >= jobIdle_) {
            lk.unlock();
            endJobIfIdle(std::chrono::steady_clock::now());
            lk.lock();
        }
    }
}

bool PrinterSink::endJobIfIdle(std::chrono::steady_clock::time_point now) {
    {
        std::lock_guard<std::mutex> g(mu_);
        if (fd_ < 0 || failure_ || now - lastSend_ < jobIdle_) return false;
    }
    closeJob(false);
    return true;
}

void PrinterSink::endJob() { closeJob(false); }

bool PrinterSink::open() {
    if (fd_ >= 0) return true;
    switch (target_.kind) {
        case PrinterTarget::Kind::None: return false;
        case PrinterTarget::Kind::File:
            fd_ = ::open(target_.target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            break;
        case PrinterTarget::Kind::Device:
            fd_ = ::open(target_.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            break;
        case PrinterTarget::Kind::Command: fd_ = spawnCommand(); break;
    }
    if (fd_ < 0) return false;
    lastSend_ = std::chrono::steady_clock::now();
    cv_.notify_all();
    return true;
}

// The command under /bin/sh with its standard input on a pipe, in a process
// group of its own (a hang-up of the terminal must not cut a job short); it
// gets the default signal handling, whatever this process blocks or ignores.
int PrinterSink::spawnCommand() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // Its messages would land in the middle of the full-screen picture.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const char* argv[] = {"/bin/sh", "-c", target_.target.c_str(), nullptr};
    pid_t pid = -1;
    int err = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[0]);
    if (err != 0) {
        ::close(fds[1]);
        errno = err;
        return -1;
    }
    // A command that stops reading must not stall the program: writes wait
    // a bounded time.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    child_ = pid;
    return fds[1];
}

// Closes the job's input, which hands the job to the command. Commands
// still taking their jobs are reaped later; the end of the sink waits for
// them a bounded time, so that the last job is complete when the program
// has ended.
void PrinterSink::closeJob(bool wait) {
    std::vector<int> children;
    {
        std::lock_guard<std::mutex> g(mu_);
        if (fd_ >= 0 && !pending_.empty()) flush();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        pending_.clear();
        if (child_ > 0) finishing_.push_back(child_);
        child_ = -1;
        reapFinished();
        if (!wait) return;
        children.swap(finishing_);
    }
    const auto until = std::chrono::steady_clock::now() + EXIT_WAIT;
    for (int child : children) {
        for (;;) {
            int st;
            const pid_t r = ::waitpid(child, &st, WNOHANG);
            if (r == child || (r < 0 && errno != EINTR)) break;
            if (std::chrono::steady_clock::now() >= until) return;
            const timespec pause{0, 20'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
}

void PrinterSink::reapFinished() {
    for (std::size_t i = 0; i < finishing_.size();) {
        int st;
        const pid_t r = ::waitpid(finishing_[i], &st, WNOHANG);
        if (r == finishing_[i] || (r < 0 && errno == ECHILD)) finishing_.erase(finishing_.begin() + static_cast<long>(i));
        else ++i;
    }
}

void PrinterSink::dropJob() {
    pending_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // The command is gone or has failed.
    if (child_ > 0) finishing_.push_back(child_);
    child_ = -1;
}

std::uint8_t PrinterSink::failureBits(int err) const {
    if (err == ENOSPC || err == EDQUOT) return NO_PAPER;
    if (err == EAGAIN || err == EBUSY || err == ETIMEDOUT) return TIMED_OUT;
    return IO_ERROR;
}

// Writes the pending bytes; what a full pipe or a busy device does not take
// within the time-out stays pending for the next send.
void PrinterSink::flush() {
    while (!pending_.empty()) {
        const ssize_t n = writeNoSigpipe(fd_, pending_.data(), pending_.size());
        if (n > 0) {
            pending_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            const int ready = ::poll(&p, 1, WRITE_TIMEOUT_MS);
            if (ready > 0 && !(p.revents & (POLLERR | POLLHUP))) continue;
            if (ready > 0) {
                failure_ = IO_ERROR;  // the reader has gone
                return;
            }
            failure_ = TIMED_OUT;
            return;
        }
        failure_ = failureBits(n < 0 ? errno : EIO);
        return;
    }
}

std::uint8_t PrinterSink::status() {
    std::lock_guard<std::mutex> g(mu_);
    if (target_.kind == PrinterTarget::Kind::None) return OFF_LINE;
    if (failure_) {
        const std::uint8_t f = failure_;
        failure_ = 0;
        // Anything but a full disk or a slow reader ends the job.
        if (f == IO_ERROR) {
            dropJob();
            return f;
        }
        // The fault stays for as long as the bytes owed still cannot go, so
        // that Retry shows the report again until it is lifted.
        if (fd_ >= 0 && !pending_.empty()) {
            flush();
            if (failure_) return failure_;
        }
        // The job goes on: its idle time counts from now.
        lastSend_ = std::chrono::steady_clock::now();
        cv_.notify_all();
    }
    if (!open()) return failureBits(errno);
    if (child_ > 0) {
        // A command that ended before its input did has lost the job.
        int st;
        if (::waitpid(child_, &st, WNOHANG) == child_) {
            child_ = -1;
            dropJob();
            return IO_ERROR;
        }
    }
    if (target_.kind == PrinterTarget::Kind::Device) {
        // A parallel port reports its status lines; the BIOS inverts the
        // acknowledge and error lines.
        int lines = 0;
        if (::ioctl(fd_, LPGETSTATUS, &lines) == 0) return static_cast<std::uint8_t>((lines & 0xF8) ^ 0x48);
    }
    return READY;
}

std::uint8_t PrinterSink::send(std::uint8_t ch) {
    std::lock_guard<std::mutex> g(mu_);
    if (target_.kind == PrinterTarget::Kind::None) return OFF_LINE | 0x01;
    if (failure_) return failure_;
    if (!open()) return failure_ = failureBits(errno);
    if (utf8_) appendUtf8(pending_, ch);
    else pending_.push_back(static_cast<char>(ch));
    lastSend_ = std::chrono::steady_clock::now();
    flush();
    return failure_ ? failure_ : READY;
}

}  // namespace tpx
