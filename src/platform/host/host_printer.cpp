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

extern char** environ;

namespace tpx {

namespace {
// How long a device may stay busy before the send reports a time-out.
constexpr int DEVICE_TIMEOUT_MS = 1000;
}  // namespace

PrinterSink::PrinterSink(std::string setting) {
    if (setting.empty()) return;
    if (setting[0] == '|') {
        kind_ = Kind::Pipe;
        target_ = setting.substr(1);
        return;
    }
    target_ = std::move(setting);
    struct stat st;
    kind_ = (::stat(target_.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) ? Kind::Device : Kind::File;
}

PrinterSink::~PrinterSink() { close(); }

bool PrinterSink::open() {
    if (fd_ >= 0) return true;
    switch (kind_) {
        case Kind::None: return false;
        case Kind::File: fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); break;
        case Kind::Device: fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); break;
        case Kind::Pipe: fd_ = spawnCommand(); break;
    }
    return fd_ >= 0;
}

// The command under /bin/sh with its standard input on a pipe; it gets the
// default signal handling, whatever this process blocks or ignores.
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
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {"/bin/sh", "-c", target_.c_str(), nullptr};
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
    child_ = pid;
    return fds[1];
}

void PrinterSink::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (child_ > 0) {
        int st;
        while (::waitpid(child_, &st, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
}

std::uint8_t PrinterSink::failureBits(int err) const {
    if (err == ENOSPC || err == EDQUOT) return NO_PAPER;
    if (err == EAGAIN || err == EBUSY || err == ETIMEDOUT) return TIMED_OUT;
    return IO_ERROR;
}

std::uint8_t PrinterSink::status() {
    if (kind_ == Kind::None) return OFF_LINE;
    if (failure_) {
        std::uint8_t f = failure_;
        failure_ = 0;
        close();  // the next status or send tries again
        return f;
    }
    if (!open()) return failureBits(errno);
    if (kind_ == Kind::Device) {
        // A parallel port reports its status lines; the BIOS inverts the
        // acknowledge and error lines.
        int lines = 0;
        if (::ioctl(fd_, LPGETSTATUS, &lines) == 0) return static_cast<std::uint8_t>((lines & 0xF8) ^ 0x48);
    }
    return READY;
}

std::uint8_t PrinterSink::send(std::uint8_t ch) {
    if (kind_ == Kind::None) return OFF_LINE | 0x01;
    if (failure_) return failure_;
    if (!open()) return failure_ = failureBits(errno);
    for (;;) {
        ssize_t n = ::write(fd_, &ch, 1);
        if (n == 1) return READY;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, DEVICE_TIMEOUT_MS) > 0) continue;
        }
        return failure_ = failureBits(n < 0 ? errno : EIO);
    }
}

}  // namespace tpx
