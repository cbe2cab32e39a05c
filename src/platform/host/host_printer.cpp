#include "platform/host/host_printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/hardware/cp437_glyphs.h"

extern char** environ;

namespace tpx {

namespace {

using Clock = std::chrono::steady_clock;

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

std::string localTime() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// 12345 as "12,345".
std::string grouped(std::uint64_t n) {
    std::string s = std::to_string(n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ",");
    return s;
}

std::string bytes(std::uint64_t n) { return grouped(n) + (n == 1 ? " byte" : " bytes"); }

std::string exitText(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("ended by signal ") + std::to_string(WTERMSIG(status));
    return "ended";
}

// Every directory on the way to the file's, as the user's own.
void makeParents(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0700);
}

int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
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
    t.kind = PrinterTarget::Kind::File;
    if (::stat(setting.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode)) t.kind = PrinterTarget::Kind::Device;
        else if (S_ISFIFO(st.st_mode)) t.kind = PrinterTarget::Kind::Fifo;
    }
    return t;
}

bool rawPrinterSetting(const char* value) {
    if (!value) return false;
    const std::string v(value);
    return !(v.empty() || v == "0" || v == "no");
}

std::string printerLogPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        return "";
    }
    return base + "/temporix/printer.log";
}

PrinterSink::PrinterSink(const std::string& setting, bool raw, std::chrono::milliseconds jobIdle, std::string logPath)
    : target_(parsePrinterSetting(setting)), jobIdle_(jobIdle), logPath_(std::move(logPath)) {
    utf8_ = !raw && target_.kind != PrinterTarget::Kind::Device;
    if (target_.kind == PrinterTarget::Kind::None) return;
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    watcher_ = std::thread([this] { watch(); });
}

PrinterSink::~PrinterSink() {
    finish();
    closeFd(wakeFd_);
}

// ---- the output ---------------------------------------------------------------------

bool PrinterSink::open() {
    if (fd_ >= 0) return true;
    switch (target_.kind) {
        case PrinterTarget::Kind::None: return false;
        case PrinterTarget::Kind::File:
        case PrinterTarget::Kind::Fifo:
            // Never waits: a FIFO without a reader fails at once (ENXIO).
            fd_ = ::open(target_.target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
            if (fd_ >= 0) {
                struct stat st;
                if (::fstat(fd_, &st) == 0 && S_ISFIFO(st.st_mode)) target_.kind = PrinterTarget::Kind::Fifo;
            }
            break;
        case PrinterTarget::Kind::Device:
            fd_ = ::open(target_.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            break;
        case PrinterTarget::Kind::Command:
            if (!spawnCommand()) return false;
            break;
    }
    if (fd_ < 0) return false;
    sentTotal_ = taken_ = 0;
    unread_ = 0;
    closed_ = false;
    progress_ = Clock::now();
    wakeWatcher();
    return true;
}

// The command under /bin/sh with its standard input on a pipe and its
// output into the log, in a process group of its own (a hang-up of the
// terminal must not cut a job short, and a stop reaches all it started); it
// gets the default signal handling, whatever this process blocks or ignores.
bool PrinterSink::spawnCommand() {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    int out[2] = {-1, -1};
    if (!logPath_.empty() && ::pipe2(out, O_CLOEXEC) != 0) out[0] = out[1] = -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    if (out[1] >= 0) posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Its messages would land in the middle of the full-screen picture.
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
    logCommandLine();
    const int err = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    closeFd(out[1]);
    if (err != 0) {
        ::close(in[1]);
        closeFd(out[0]);
        log("cannot start /bin/sh: " + std::string(std::strerror(err)));
        errno = err;
        return false;
    }
    // Writes never wait: what the pipe does not take now waits in the job.
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    if (out[0] >= 0) ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    fd_ = in[1];
    current_ = Command{};
    current_.pid = pid;
    current_.pidFd = pidfdOpen(pid);
    current_.errFd = out[0];
    exited_ = false;
    exitStatus_ = -1;
    return true;
}

std::size_t PrinterSink::owed() const { return job_.size() - written_ + unread_; }

bool PrinterSink::timedOut(Clock::time_point now) const {
    if (owed() == 0) return false;
    return now - progress_ >= std::chrono::milliseconds(WRITE_TIMEOUT_MS) || job_.size() - written_ > keptLimit_;
}

// Writes what the output takes now, never waiting.
void PrinterSink::pump() {
    if (fd_ < 0 || fault_ || closed_) return;
    transient_ = 0;
    blocked_ = false;
    while (written_ < job_.size()) {
        const ssize_t n = writeNoSigpipe(fd_, job_.data() + written_, job_.size() - written_);
        if (n > 0) {
            written_ += static_cast<std::size_t>(n);
            sentTotal_ += static_cast<std::uint64_t>(n);
            if (!pipeKind()) {
                taken_ = sentTotal_;
                progress_ = Clock::now();
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            blocked_ = true;
            if (!watchingOutput_) wakeWatcher();  // it writes the rest as the reader takes it
            break;
        }
        const int err = n < 0 ? errno : EIO;
        if (pipeKind()) {
            observe(Clock::now());
            if (fault_) return;  // its exit said why
            holdFault(err == EPIPE ? "ended before taking its job: " + bytes(owed()) + " not taken"
                                   : std::string("cannot write: ") + std::strerror(err));
            return;
        }
        transient_ = failureBits(err);
        break;
    }
    // Only a command or a FIFO is ever given the job again.
    if (!pipeKind() || !kept_ || job_.size() > keptLimit_) {
        if (pipeKind() && kept_) {
            kept_ = false;
            log(localTime() + " |" + target_.target + ": the job is larger than " + bytes(keptLimit_) +
                ": it can no longer be sent again after a fault");
        }
        job_.erase(0, written_);
        written_ = 0;
    }
}

// What the reader of a pipe has taken since the last look; a command that
// has exited is judged.
void PrinterSink::observe(Clock::time_point now) {
    if (pipeKind() && fd_ >= 0 && !closed_) {
        int n = 0;
        if (::ioctl(fd_, FIONREAD, &n) == 0 && n >= 0) {
            unread_ = static_cast<std::size_t>(n) <= sentTotal_ ? static_cast<std::size_t>(n) : 0;
            const std::uint64_t taken = sentTotal_ - unread_;
            if (taken > taken_) {
                taken_ = taken;
                progress_ = now;
            }
        }
    }
    if (owed() == 0) progress_ = now;
    if (current_.pid > 0) {
        int st = 0;
        const pid_t pid = current_.pid;
        const pid_t r = ::waitpid(pid, &st, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            drainLog(current_);
            closeFd(current_.pidFd);
            closeFd(current_.errFd);
            current_.pid = -1;
            exited_ = true;
            exitStatus_ = r == pid ? st : 0;
            ++generation_;
            if (!fault_) {
                if (!closed_ && owed() > 0)
                    holdFault(exitText(exitStatus_) + " before taking its job: " + bytes(owed()) + " not taken");
                else if (!(WIFEXITED(exitStatus_) && WEXITSTATUS(exitStatus_) == 0))
                    holdFault(exitText(exitStatus_));
            }
        }
    }
}

void PrinterSink::holdFault(const std::string& why) {
    fault_ = IO_ERROR;
    faultShown_ = false;
    if (target_.kind == PrinterTarget::Kind::Command) log(localTime() + " |" + target_.target + ": " + why);
}

void PrinterSink::closeOutput() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ++generation_;
    wakeWatcher();
}

void PrinterSink::stopCommand(Command& c) {
    if (c.pid <= 0 || c.killed) return;
    ::kill(-c.pid, SIGTERM);
    c.killed = true;
    c.killAt = Clock::now() + std::chrono::seconds(2);
}

void PrinterSink::releaseCommand(bool stop) {
    if (current_.pid > 0) {
        if (stop) stopCommand(current_);
        ended_.push_back(current_);
    }
    current_ = Command{};
    exited_ = false;
    ++generation_;
    wakeWatcher();
}

void PrinterSink::resetJob() {
    job_.clear();
    written_ = 0;
    kept_ = true;
    fault_ = 0;
    faultShown_ = false;
    transient_ = 0;
    ending_ = false;
    closed_ = false;
    exited_ = false;
    exitStatus_ = -1;
    sentTotal_ = taken_ = 0;
    unread_ = 0;
}

void PrinterSink::reapCommand(std::size_t i) {
    Command& c = ended_[i];
    int st = 0;
    const pid_t r = ::waitpid(c.pid, &st, WNOHANG);
    if (r == 0) return;
    // Whatever it started goes with it once it was stopped.
    if (c.killed) ::kill(-c.pid, SIGKILL);
    drainLog(c);
    // Its own failure is worth a line; the end of a stop is not.
    if (r == c.pid && !(WIFEXITED(st) && WEXITSTATUS(st) == 0) && !(c.killed && WIFSIGNALED(st)))
        log(localTime() + " |" + target_.target + ": " + exitText(st));
    closeFd(c.pidFd);
    closeFd(c.errFd);
    ended_.erase(ended_.begin() + static_cast<long>(i));
    ++generation_;
}

std::uint8_t PrinterSink::failureBits(int err) const {
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) return NO_PAPER;
    if (err == EAGAIN || err == EBUSY || err == ETIMEDOUT) return TIMED_OUT;
    // No reader on a FIFO, a printer unplugged.
    if (err == ENXIO || err == ENODEV || (err == ENOENT && target_.kind == PrinterTarget::Kind::Device)) return OFF_LINE;
    return IO_ERROR;
}

// ---- the log ------------------------------------------------------------------------

void PrinterSink::log(const std::string& line) {
    if (logPath_.empty()) return;
    const int fd = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    std::string text = line;
    if (text.empty() || text.back() != '\n') text.push_back('\n');
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

void PrinterSink::logCommandLine() {
    if (logPath_.empty()) return;
    makeParents(logPath_);
    struct stat st;
    if (::stat(logPath_.c_str(), &st) == 0 && st.st_size > LOG_LIMIT) ::rename(logPath_.c_str(), (logPath_ + ".1").c_str());
    log(localTime() + " |" + target_.target);
}

void PrinterSink::drainLog(Command& c) {
    if (c.errFd < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(c.errFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 || errno != EAGAIN) closeFd(c.errFd);
            return;
        }
        const std::size_t room = c.logged < LOG_COMMAND_LIMIT ? LOG_COMMAND_LIMIT - c.logged : 0;
        const std::size_t keep = static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
        if (keep > 0) {
            const int fd = logPath_.empty() ? -1 : ::open(logPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0) {
                (void)!::write(fd, buf, keep);
                ::close(fd);
            }
        }
        if (c.logged < LOG_COMMAND_LIMIT && c.logged + static_cast<std::size_t>(n) >= LOG_COMMAND_LIMIT)
            log("\n[the rest of this command's output is not kept]");
        c.logged += static_cast<std::size_t>(n);
    }
}

// ---- the BIOS side ------------------------------------------------------------------

std::uint8_t PrinterSink::advance(Clock::time_point now) {
    pump();
    observe(now);
    if (fault_) {
        faultShown_ = true;
        return fault_;
    }
    return transient_;
}

std::uint8_t PrinterSink::status() {
    std::lock_guard<std::mutex> g(mu_);
    if (target_.kind == PrinterTarget::Kind::None) return OFF_LINE;
    if (fault_) {
        // Output the program did not mark as a job has no retry of its
        // own: the next look after the report is its Retry.
        if (!marked_ && faultShown_) retryLocked();
        if (fault_) {
            faultShown_ = true;
            return fault_;
        }
    }
    const auto now = Clock::now();
    if (fd_ < 0 && target_.kind == PrinterTarget::Kind::Command) {
        // A command that has its whole job and has yet to exit.
        if (current_.pid > 0) {
            observe(now);
            if (fault_) {
                faultShown_ = true;
                return fault_;
            }
            if (current_.pid > 0 && closed_ && now - closedAt_ >= FINISH_WAIT) return TIMED_OUT;
        }
        // Otherwise a command starts with the first character of its job.
        return READY;
    }
    if (!open()) return failureBits(errno);
    if (const std::uint8_t bits = advance(now)) return bits;
    if (timedOut(now)) return TIMED_OUT;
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
    const auto now = Clock::now();
    if (owed() == 0) progress_ = now;  // the time-out counts from the first byte owed
    // The byte belongs to the job whatever happens next: a fault that came
    // after the status was read must not lose it (Retry sends it with the
    // rest).
    if (utf8_) appendUtf8(job_, ch);
    else job_.push_back(static_cast<char>(ch));
    lastSend_ = now;
    if (fault_) return fault_;
    if (!open()) {
        const int err = errno;
        if (target_.kind == PrinterTarget::Kind::Command) {
            holdFault(std::string("cannot start: ") + std::strerror(err));
            return fault_;
        }
        return transient_ = failureBits(err);
    }
    pump();
    return fault_ ? fault_ : transient_ ? transient_ : READY;
}

void PrinterSink::beginJob() {
    std::lock_guard<std::mutex> g(mu_);
    if (target_.kind == PrinterTarget::Kind::None) return;
    if (fd_ >= 0 || current_.pid > 0 || !job_.empty() || fault_) {
        // Output before it is a job of its own; a failed one is given up.
        const bool stop = fault_ != 0 || marked_;
        pump();
        closeOutput();
        releaseCommand(stop);
        resetJob();
    }
    marked_ = true;
    wakeWatcher();
}

std::uint8_t PrinterSink::endJob() {
    std::lock_guard<std::mutex> g(mu_);
    if (target_.kind == PrinterTarget::Kind::None) return READY;
    if (fault_) {
        faultShown_ = true;
        return fault_;
    }
    ending_ = true;
    if (fd_ >= 0 || current_.pid > 0) {
        const auto now = Clock::now();
        if (const std::uint8_t bits = advance(now)) return bits;
        if (owed() > 0) return timedOut(now) ? TIMED_OUT : FINISHING;
        // Every byte taken: the end of input hands the job to the command.
        if (!closed_) {
            closeOutput();
            closed_ = true;
            closedAt_ = now;
        }
        if (current_.pid > 0) {
            observe(now);
            if (fault_) {
                faultShown_ = true;
                return fault_;
            }
            if (current_.pid > 0) return now - closedAt_ >= FINISH_WAIT ? TIMED_OUT : FINISHING;
        }
    }
    closeOutput();
    current_ = Command{};
    resetJob();
    marked_ = false;
    wakeWatcher();
    return READY;
}

void PrinterSink::retry() {
    std::lock_guard<std::mutex> g(mu_);
    retryLocked();
}

void PrinterSink::retryLocked() {
    const auto now = Clock::now();
    if (!fault_) {
        // A time-out: another second for the reader, another wait for a
        // command to exit.
        progress_ = now;
        closedAt_ = now;
        return;
    }
    if (!kept_) {
        log(localTime() + " |" + target_.target + ": the job is too large to be sent again");
        return;
    }
    // A fresh reader gets the whole job from its first byte.
    closeOutput();
    releaseCommand(true);
    fault_ = 0;
    faultShown_ = false;
    transient_ = 0;
    written_ = 0;
    closed_ = false;
    if (!job_.empty() && open()) pump();
    progress_ = now;
}

void PrinterSink::dropJob() {
    std::lock_guard<std::mutex> g(mu_);
    if (target_.kind == PrinterTarget::Kind::None) return;
    if (current_.pid > 0) log(localTime() + " |" + target_.target + ": cancelled");
    closeOutput();
    releaseCommand(true);
    resetJob();
    marked_ = false;
}

bool PrinterSink::endJobIfIdle(Clock::time_point now) {
    std::lock_guard<std::mutex> g(mu_);
    if (marked_ || fault_ || (fd_ < 0 && current_.pid <= 0) || now - lastSend_ < jobIdle_) return false;
    pump();
    closeOutput();
    releaseCommand(false);
    resetJob();
    return true;
}

// ---- the sink's own thread ----------------------------------------------------------

void PrinterSink::wakeWatcher() {
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

// Moves what a slow reader takes, keeps the commands' output, reaps them,
// and ends output outside a marked job once it has gone idle. Sleeps in
// poll until one of those can happen.
void PrinterSink::watch() {
    std::unique_lock<std::mutex> lk(mu_);
    enum Tag { WAKE, OUTPUT, CURRENT_PID, CURRENT_ERR, ENDED_PID, ENDED_ERR };
    std::vector<pollfd> fds;
    std::vector<std::pair<Tag, std::size_t>> tags;
    while (!stopping_) {
        fds.clear();
        tags.clear();
        auto add = [&](int fd, short events, Tag tag, std::size_t i) {
            if (fd < 0) return;
            fds.push_back(pollfd{fd, events, 0});
            tags.emplace_back(tag, i);
        };
        add(wakeFd_, POLLIN, WAKE, 0);
        // Only an output that said "not now" is waited for: a full disk
        // would poll as writable at once, and is tried again at each status.
        watchingOutput_ = fd_ >= 0 && !fault_ && !closed_ && blocked_ && written_ < job_.size();
        if (watchingOutput_) add(fd_, POLLOUT, OUTPUT, 0);
        add(current_.pidFd, POLLIN, CURRENT_PID, 0);
        add(current_.errFd, POLLIN, CURRENT_ERR, 0);
        auto deadline = Clock::time_point::max();
        bool noPidFd = current_.pid > 0 && current_.pidFd < 0;
        for (std::size_t i = 0; i < ended_.size(); ++i) {
            add(ended_[i].pidFd, POLLIN, ENDED_PID, i);
            add(ended_[i].errFd, POLLIN, ENDED_ERR, i);
            if (ended_[i].pidFd < 0) noPidFd = true;
            if (ended_[i].killed && ended_[i].killAt < deadline) deadline = ended_[i].killAt;
        }
        if (!marked_ && !fault_ && (fd_ >= 0 || current_.pid > 0) && lastSend_ + jobIdle_ < deadline)
            deadline = lastSend_ + jobIdle_;
        const auto now = Clock::now();
        int timeout = -1;
        if (deadline != Clock::time_point::max())
            timeout = deadline <= now ? 0
                                      : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
        if (noPidFd && (timeout < 0 || timeout > 100)) timeout = 100;  // a kernel without pidfd: look now and then
        const std::uint64_t generation = generation_;
        lk.unlock();
        const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
        lk.lock();
        watchingOutput_ = false;
        if (stopping_) break;
        std::uint64_t drained;
        while (::read(wakeFd_, &drained, sizeof drained) > 0) {
        }
        // The descriptors may have changed meanwhile: look again.
        if (generation != generation_) continue;
        if (ready > 0) {
            for (std::size_t k = fds.size(); k-- > 0;) {
                if (!fds[k].revents) continue;
                const auto [tag, i] = tags[k];
                switch (tag) {
                    case WAKE: break;
                    case OUTPUT: pump(); observe(Clock::now()); break;
                    case CURRENT_PID: observe(Clock::now()); break;
                    case CURRENT_ERR: drainLog(current_); break;
                    case ENDED_ERR: if (i < ended_.size()) drainLog(ended_[i]); break;
                    case ENDED_PID: break;  // reaped below
                }
                if (generation != generation_) break;
            }
        }
        if (noPidFd && current_.pid > 0) observe(Clock::now());
        for (std::size_t i = ended_.size(); i-- > 0;) {
            if (ended_[i].killed && Clock::now() >= ended_[i].killAt) {
                ::kill(-ended_[i].pid, SIGKILL);
                ended_[i].killAt = Clock::time_point::max();
            }
            reapCommand(i);
        }
        if (!marked_ && !fault_ && (fd_ >= 0 || current_.pid > 0) && Clock::now() - lastSend_ >= jobIdle_) {
            lk.unlock();
            endJobIfIdle(Clock::now());
            lk.lock();
        }
    }
}

// ---- the end ------------------------------------------------------------------------

std::vector<std::string> PrinterSink::finish(std::chrono::milliseconds wait, const std::function<void()>& waiting) {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> g(mu_);
        stopping_ = true;
    }
    wakeWatcher();
    if (watcher_.joinable()) watcher_.join();
    std::lock_guard<std::mutex> g(mu_);
    if (target_.kind == PrinterTarget::Kind::None) return lines;
    const auto start = Clock::now(), until = start + wait;
    const std::string name =
        target_.kind == PrinterTarget::Kind::Command ? "print command \"|" + target_.target + "\"" : "printer " + target_.target;
    const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
    bool told = false;
    for (;;) {
        const auto now = Clock::now();
        pump();
        observe(now);
        if (fd_ >= 0 && !fault_ && owed() == 0 && !closed_) {
            // The end of input hands the last job to the command.
            closeOutput();
            closed_ = true;
        }
        if (transient_ && !fault_) {
            // A full disk or a printer that fails now: nothing to wait for.
            lines.push_back(name + ": " + bytes(owed()) + " of its last job could not be written");
            closeOutput();
            releaseCommand(true);
            resetJob();
        }
        if (fault_) {
            // A failed job: nothing to wait for.
            if (!job_.empty() || current_.pid > 0)
                lines.push_back(name + " failed; its last job was not printed" +
                                (target_.kind == PrinterTarget::Kind::Command && !logPath_.empty() ? " (see " + logPath_ + ")" : ""));
            closeOutput();
            releaseCommand(true);
            resetJob();
        }
        for (std::size_t i = ended_.size(); i-- > 0;) reapCommand(i);
        if (fd_ < 0 && current_.pid <= 0 && ended_.empty()) break;
        if (now >= until) break;
        if (!told && waiting && now - start >= std::chrono::milliseconds(200)) {
            told = true;
            waiting();
        }
        const timespec pause{0, 20'000'000};
        ::nanosleep(&pause, nullptr);
    }
    if (fd_ >= 0 || current_.pid > 0) {
        if (owed() > 0)
            lines.push_back(name + " did not take its job within " + std::to_string(seconds) + " s: " + bytes(owed()) +
                            " not taken; stopped");
        else
            lines.push_back(name + " had not finished within " + std::to_string(seconds) + " s; stopped");
        closeOutput();
        releaseCommand(true);
    }
    for (Command& c : ended_) {
        if (!c.killed) {
            lines.push_back(name + " had not finished within " + std::to_string(seconds) + " s; stopped");
            stopCommand(c);
        }
    }
    // A short grace for the stop, then no process is left holding its input.
    const auto grace = Clock::now() + std::chrono::milliseconds(300);
    while (!ended_.empty()) {
        for (std::size_t i = ended_.size(); i-- > 0;) {
            if (Clock::now() >= grace) ::kill(-ended_[i].pid, SIGKILL);
            reapCommand(i);
        }
        if (ended_.empty()) break;
        const timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
    resetJob();
    return lines;
}

}  // namespace tpx
