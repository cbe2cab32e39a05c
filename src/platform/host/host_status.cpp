/*
 * Presents the timers' status outside the emulated screen: as a window title, as a live file and
 * through a command run on each alarm. update() and alarm() leave their data under mutex_ and wake
 * a worker thread through an eventfd, so the caller waits for neither disk nor shell. The worker
 * writes the file when it is due, starts the commands and reaps them as they end. It alone uses
 * children_ until stop() has joined it; then stop() writes the last figures itself.
 */
#include "platform/host/host_status.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/hardware/cp437_glyphs.h"
#include "platform/host/host_render.h"

extern char** environ;

namespace tpx {

namespace {

// Due times are measured on this clock, so setting the wall clock neither delays a write nor
// hurries it.
Nanos monotonic() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * NANOS_PER_SECOND + ts.tv_nsec;
}

// The text ends at the first zero byte, after n bytes or at the end of the array, whichever comes
// first, so a full array needs no terminator.
template <std::size_t N>
std::string text(const std::array<std::uint8_t, N>& a, std::size_t n = N) {
    return cp437ToUtf8(a.data(), n < N ? n : N);
}

// Blocks until the process has ended; its exit status is not used. A wait broken by a signal is
// taken up again.
void reap(int pid) {
    int st;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string cp437ToUtf8(const std::uint8_t* s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n && s[i]; ++i) {
        char buf[4];
        out.append(buf, glyphUtf8(s[i], buf));
    }
    return out;
}

// Running timers come first: "04:10" and "12:30" give "04:10 · 12:30 – " and the product. A line
// without a titleTime shows the first wholeLength characters of its time. With no figures the
// product leads, followed by the screen's name if it has one.
std::string statusTitle(const StatusText& s, const std::string& product) {
    std::string figures;
    if (s.run) {
        for (int i = 0; i < s.count && i < STATUS_LINES; ++i) {
            const StatusLine& l = s.lines[i];
            if (!l.running) continue;
            if (!figures.empty()) figures += " · ";
            figures += l.titleTime[0] ? text(l.titleTime) : text(l.time, l.wholeLength);
        }
    }
    if (!figures.empty()) return figures + " – " + product;
    const std::string screen = text(s.screen);
    return screen.empty() ? product : product + " – " + screen;
}

// Decodes each UTF-8 character, keeps ASCII and looks up the others in the code page table to get
// their look-alike. It expects well-formed UTF-8; a sequence cut off at the end does not read past
// the string.
std::string asciiTitle(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask leaves the payload bits of the lead byte: 1Fh for two bytes, 0Fh for three, 07h
        // for four. So C2 B7 gives 2, then 2 * 64 + 37h = B7h, the middle dot.
        char32_t cp = n == 1 ? lead : lead & (0x3F >> (n - 1));
        for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        char ascii = '-';  // the dash between the parts has no glyph of its own
        for (int c = 1; c < 256; ++c)
            if (CP437_TO_UNICODE[c] == cp) {
                ascii = glyphAscii(static_cast<std::uint8_t>(c));
                break;
            }
        out += ascii;
    }
    return out;
}

// One "label: time" line for each timer that has a time. An empty result tells update() to leave
// the file as it is.
std::string liveFileText(const StatusText& s) {
    std::string out;
    for (int i = 0; i < s.count && i < STATUS_LINES; ++i) {
        // A timer of the run that has not started (timer 2 alone is running).
        if (s.lines[i].time[0] == 0) continue;
        out += text(s.lines[i].label) + ": " + text(s.lines[i].time) + "\n";
    }
    return out;
}

namespace {
// The temporary file of a replacement, beside the file: ".NAME.XXXXXX".
std::string temporaryPattern(const std::string& path) {
    // "/a/live.txt" gives "/a/.live.txt.XXXXXX". Staying in the same directory keeps both names on
    // one file system, which rename() needs.
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + base + ".XXXXXX";
}
}  // namespace

// Tries the first step of replaceFile() and removes the trace, so an unusable directory shows up
// before there is anything to write. The file itself is not touched.
bool canReplaceFile(const std::string& path, std::string& error) {
    std::string temp = temporaryPattern(path);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(temp.c_str());
    return true;
}

// Writes a temporary file and renames it over the old one, so a reader finds either the old
// content or the new, never a part. On failure the old file stays and the temporary one is
// removed.
bool replaceFile(const std::string& path, const std::string& content, std::string& error) {
    std::string temp = temporaryPattern(path);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    // Keeps the first error, since the clean-up calls that follow may change errno.
    int err = 0;
    for (std::size_t done = 0; done < content.size() && !err;) {
        const ssize_t w = ::write(fd, content.data() + done, content.size() - done);
        if (w < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as a full disk; otherwise the loop would never end. A
        // short write just continues from where it stopped.
        if (w <= 0) err = w < 0 ? errno : ENOSPC;
        else done += static_cast<std::size_t>(w);
    }
    // mkstemp makes it private; a text source of another user may read it.
    if (!err && ::fchmod(fd, 0644) != 0) err = errno;
    // Some file systems report a failed write only on closing, so this must come before the
    // rename.
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (!err) return true;
    ::unlink(temp.c_str());
    error = "cannot write " + path + ": " + std::strerror(err);
    return false;
}

// Inherited variables of these three names are left out, so the command finds each of them once,
// with this alarm's value. The 10 is the length of each name with its equals sign.
std::vector<std::string> alarmEnvironment(char** environment, const Alarm& a) {
    std::vector<std::string> env;
    for (char** e = environment; e && *e; ++e) {
        if (std::strncmp(*e, "TPX_ALARM=", 10) == 0 || std::strncmp(*e, "TPX_EVENT=", 10) == 0 ||
            std::strncmp(*e, "TPX_TIMER=", 10) == 0)
            continue;
        env.emplace_back(*e);
    }
    env.push_back(std::string("TPX_ALARM=") + alarmKindName(a.kind));
    env.push_back("TPX_EVENT=" + text(a.event));
    env.push_back("TPX_TIMER=" + std::to_string(a.timer));
    return env;
}

// With neither a file nor a command there is no thread, and none either when the eventfd cannot be
// made. update() then still serves latest() and generation().
HostStatus::HostStatus(std::string liveFile, std::string alarmCommand)
    : liveFile_(std::move(liveFile)), command_(std::move(alarmCommand)) {
    if (liveFile_.empty() && command_.empty()) return;
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ >= 0) thread_ = std::thread([this] { run(); });
}

// The thread polls wakeFd_, so it must have ended before the descriptor is closed.
HostStatus::~HostStatus() {
    stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Wakes add up in the eventfd's counter, so several before the thread looks cost one read. The
// result can be ignored: a counter too full to take more is already readable.
void HostStatus::wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// The generation rises with every call, even when the text is the same. The file's text is
// compared with what is already owed, so an unchanged one wakes nobody.
void HostStatus::update(const StatusText& s) {
    bool owed = false;
    {
        std::lock_guard<std::mutex> g(mutex_);
        latest_ = s;
        ++generation_;
        if (!liveFile_.empty()) {
            std::string t = liveFileText(s);
            // No figures (a run not started yet): the file keeps the last ones.
            if (!t.empty() && t != liveOwed_) {
                // The settling time runs from the first unwritten change. Restarting it on each
                // change would let steady updates put the write off for ever.
                if (liveOwed_ == liveWritten_) owedSince_ = monotonic();
                liveOwed_ = std::move(t);
                owed = true;
            }
        }
    }
    // Done after the mutex is released, so the thread does not wake only to wait for it.
    if (owed && thread_.joinable()) wake();
}

void HostStatus::alarm(const Alarm& a) {
    if (command_.empty() || !thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> g(mutex_);
        alarms_.push_back(a);
    }
    wake();
}

std::uint64_t HostStatus::generation() {
    std::lock_guard<std::mutex> g(mutex_);
    return generation_;
}

StatusText HostStatus::latest() {
    std::lock_guard<std::mutex> g(mutex_);
    return latest_;
}

// The join must come before the last write and the clearing of children_, which until then belong
// to the thread. A second call finds no thread and does nothing.
void HostStatus::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> g(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    // The final figures are not held back by the once-a-second rule.
    writeLive(monotonic(), true);
    // Commands still running are no longer this program's to wait for: their
    // ends are reaped by whoever inherits them once this process has gone.
    for (auto& [pid, fd] : children_) ::close(fd);
    children_.clear();
}

// The later of two times, or 0 when nothing is owed. If the text has settled at 12.1 s but the
// interval since the last write ends at 12.8 s, the write is due at 12.8 s.
Nanos HostStatus::liveDue() {
    std::lock_guard<std::mutex> g(mutex_);
    if (liveOwed_ == liveWritten_) return 0;
    const Nanos settled = owedSince_ + LIVE_FILE_SETTLE, allowed = lastWrite_ + LIVE_FILE_INTERVAL;
    return settled > allowed ? settled : allowed;
}

// A final write skips the due time but still writes nothing when nothing is owed.
void HostStatus::writeLive(Nanos now, bool final) {
    const Nanos due = liveDue();
    if (due == 0 || (!final && now < due)) return;
    std::string owed;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Copied so that the disk is used without the mutex. If update() changes liveOwed_
        // meanwhile, it still differs from liveWritten_ afterwards and is written in its turn.
        owed = liveOwed_;
    }
    std::string error;
    // A failure (a full disk, a directory gone) is tried again a second
    // later; the program goes on.
    const bool written = replaceFile(liveFile_, owed, error);
    std::lock_guard<std::mutex> g(mutex_);
    if (written) liveWritten_ = std::move(owed);
    // Set after a failure too, which is what spaces out the retries.
    lastWrite_ = now;
}

void HostStatus::spawn(const Alarm& a) {
    std::vector<std::string> env = alarmEnvironment(environ, a);
    std::vector<char*> envp;
    // The pointers lead into the strings of env, which must stay unchanged until posix_spawn has
    // returned.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    // Its output would land in the middle of the full-screen picture.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The actions run in order, so standard error joins standard output once that is /dev/null.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals and the signal mask outlast an exec. Resetting both lets the command be
    // interrupted or ended as usual, whatever this program has set for itself.
    for (int sig : {SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGCHLD}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A session of its own: detached from the terminal and its hang-up.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    // The command is the user's setting, run as it stands; what happened is
    // only in the environment, so no event name can become part of it.
    const char* argv[] = {"/bin/sh", "-c", command_.c_str(), nullptr};
    pid_t pid = -1;
    const int err = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) return;  // no shell: nothing to run, nothing to reap
    // Reaped through a descriptor of its own process, so no other wait of
    // this program (the print command's) is disturbed.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // Without a process descriptor, as on a kernel that lacks the call, a detached thread waits
    // for this one process.
    if (fd >= 0) children_.emplace_back(pid, fd);
    else std::thread(reap, pid).detach();
}

// Each round takes the queued alarms and the stop flag under one lock and starts the commands
// before it obeys the flag, so an alarm raised just before stop() still runs.
void HostStatus::run() {
    for (;;) {
        Nanos now = monotonic();
        int timeout = -1;
        std::deque<Alarm> alarms;
        bool stopping, owed;
        {
            std::lock_guard<std::mutex> g(mutex_);
            alarms.swap(alarms_);
            stopping = stopping_;
            owed = liveOwed_ != liveWritten_;
        }
        for (const Alarm& a : alarms) spawn(a);
        if (stopping) return;
        if (owed) {
            writeLive(now);
            if (const Nanos due = liveDue()) {
                const Nanos left = due - monotonic();
                // Rounded up to whole milliseconds: 400,000 ns left gives 1. Rounding down would
                // give 0 and spin until the write is due.
                timeout = left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
            }
        }
        // Entry 0 is the wake descriptor and entry i belongs to children_[i - 1]; the loop below
        // relies on this.
        std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
        for (auto& [pid, fd] : children_) fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
        // Reading sets the counter back to zero; left unread, it would make every later poll
        // return at once.
        if (fds[0].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        // Goes backwards because erasing a child moves only those after it, which have been dealt
        // with. Each index still to come keeps matching its poll entry.
        for (std::size_t i = fds.size() - 1; i >= 1; --i) {
            if (!(fds[i].revents & POLLIN)) continue;
            // A readable process descriptor means that the process has ended, so this wait does
            // not hold up the thread.
            reap(children_[i - 1].first);
            ::close(children_[i - 1].second);
            children_.erase(children_.begin() + static_cast<long>(i - 1));
        }
    }
}

}  // namespace tpx
