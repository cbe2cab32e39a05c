#include "platform/host/host_terminal.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/hardware/cp437_glyphs.h"
#include "platform/host/host_backend.h"
#include "platform/host/host_input.h"

namespace tpx {

namespace {

// What a crash handler needs to give the terminal back: async-signal-safe
// copies made while all was well.
termios savedTermios;
volatile sig_atomic_t haveSavedTermios = 0;
char restoreBytes[1024];
volatile sig_atomic_t restoreLength = 0;
// The size a terminal had before it took the start's request to grow.
char sizeBackBytes[32];
volatile sig_atomic_t sizeBackLength = 0;

void writeAll(const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

extern "C" void crashHandler(int sig) {
    if (restoreLength > 0) writeAll(restoreBytes, static_cast<std::size_t>(restoreLength));
    if (sizeBackLength > 0) writeAll(sizeBackBytes, static_cast<std::size_t>(sizeBackLength));
    if (haveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    // The handler was reset to the default: this ends the process as the
    // signal would have.
    ::raise(sig);
}

constexpr const char* MOUSE_ON = "\033[?1000h\033[?1003h\033[?1006h";
// The cursor-style sequence (DECSCUSR), and its style 0: the terminal's own
// default, given back at the end (Se would force a steady block).
constexpr const char* CURSOR_STYLE = "\033[%p1%d q";
constexpr const char* CURSOR_STYLE_DEFAULT = "\033[0 q";
constexpr const char* MOUSE_OFF = "\033[?1006l\033[?1003l\033[?1000l";
// The title: saved on the terminal's title stack, set with OSC 0, and at the
// end emptied and then taken back from the stack. A terminal without a stack
// ignores the pop and is left with the empty title.
constexpr const char* TITLE_PUSH = "\033[22;0t";
// ST ends the OSC: a BEL would count as a bell wherever output is watched.
constexpr const char* TITLE_RESTORE = "\033]0;\033\\\033[23;0t";

Nanos monotonic() { return HostBackend::monotonicNanos(); }

bool terminalSize(int& rows, int& cols) {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

bool fitsPicture(int rows, int cols) { return rows >= 25 && cols >= 80; }

// xterm's window manipulation: resize the text area to rows x cols. A
// terminal that does not take it ignores it.
std::string sizeRequest(int rows, int cols) {
    return "\033[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
}

}  // namespace

HostTerminal::HostTerminal(const TerminalOptions& options) : options_(options), mode_(options.colours) {}

HostTerminal::~HostTerminal() {
    if (thread_.joinable()) stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (signalFd_ >= 0) ::close(signalFd_);
}

bool HostTerminal::begin(std::string& error) {
    if (::tcgetattr(STDIN_FILENO, &savedTermios) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    haveSavedTermios = 1;

    // Raw input, as a DOS program sees the keyboard: Ctrl-C, Ctrl-Z and
    // Ctrl-\ are keys. Output processing stays, so the start-up messages end
    // their lines properly on the normal screen.
    termios& raw = rawTermios_;
    raw = savedTermios;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) != 0) {
        error = std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
        return false;
    }

    // Resizes and every signal sent to end the program arrive on a
    // descriptor of the terminal thread, which has the program end through
    // its shutdown; every thread keeps them blocked. These are all the
    // signals whose default action ends a process and that come from
    // outside: the program itself raises none of them. A stop sent from
    // outside (SIGTSTP; Ctrl-Z stays a key) comes the same way, so that the
    // terminal is given back before the program stops (suspend), and so
    // does SIGCONT, which takes it again (blocked, it still continues the
    // process).
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                    SIGPWR, SIGSTKFLT, SIGIO})
        sigaddset(&set, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signalFd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (signalFd_ < 0 || wakeFd_ < 0) {
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
        error = std::string("cannot create the terminal's event descriptors: ") + std::strerror(errno);
        return false;
    }

    struct sigaction sa{};
    sa.sa_handler = crashHandler;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    // The ones a fault of a thread raises in that thread (or that may come
    // either way): the terminal back at once, then the signal's own end.
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) ::sigaction(sig, &sa, nullptr);
    began_ = true;
    return true;
}

void HostTerminal::start(Machine& m, HostBackend& backend) {
    machine_ = &m;
    backend_ = &backend;
    startGeneration_ = m.video.generation.load();
    renderedGeneration_.store(startGeneration_);
    startMode_ = m.video.mode.load();
    awaiting_ = true;
    gate_ = -1;
    thread_ = std::thread([this] { run(); });
}

int HostTerminal::awaitRoom() {
    std::unique_lock<std::mutex> g(gateMutex_);
    gateCv_.wait(g, [this] { return gate_ >= 0; });
    return gate_;
}

void HostTerminal::openGate(int code) {
    if (!awaiting_) return;
    awaiting_ = false;
    {
        std::lock_guard<std::mutex> g(gateMutex_);
        gate_ = code;
    }
    gateCv_.notify_all();
}

void HostTerminal::noteSize(int rows, int cols) {
    if (!sizeAsked_ || sizeSeen_ || (rows == fromRows_ && cols == fromCols_)) return;
    sizeSeen_ = true;
    sizeTaken_ = rows == askedRows_ && cols == askedCols_;
    if (!sizeTaken_) return;
    const std::string back = sizeRequest(fromRows_, fromCols_);
    if (back.size() < sizeof sizeBackBytes) {
        std::memcpy(sizeBackBytes, back.data(), back.size());
        sizeBackLength = static_cast<sig_atomic_t>(back.size());
    }
}

void HostTerminal::giveSizeBack() {
    // Only where the terminal took the request and still has that size: a
    // size the user chose since is theirs.
    int rows = 0, cols = 0;
    if (sizeTaken_ && terminalSize(rows, cols) && rows == askedRows_ && cols == askedCols_) {
        const std::string back = sizeRequest(fromRows_, fromCols_);
        writeAll(back.data(), back.size());
    }
    sizeTaken_ = false;
    sizeBackLength = 0;
}

void HostTerminal::stop() {
    if (thread_.joinable()) {
        stop_.store(true);
        wake();
        thread_.join();
    }
    if (began_) {
        if (away_.load()) {
            // Ended while the terminal was given back: it is as found
            // already; only what the program wrote meanwhile is left to show.
            if (heldLength_ > 0) writeAll(heldConsole_, heldLength_);
            heldLength_ = 0;
        } else {
            // Drop mouse reports still on their way, then the settings as found.
            ::tcflush(STDIN_FILENO, TCIFLUSH);
            ::tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
            giveSizeBack();
        }
        began_ = false;
    }
}

void HostTerminal::wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void HostTerminal::videoMaybeChanged() {
    if (!machine_) return;
    if (machine_->video.generation.load(std::memory_order_relaxed) == renderedGeneration_.load(std::memory_order_relaxed))
        return;
    if (!wakePending_.exchange(true)) wake();
}

void HostTerminal::presentFrame() {
    if (!machine_) return;
    const std::uint32_t generation = machine_->video.generation.load(std::memory_order_acquire);
    if (generation == renderedGeneration_.load(std::memory_order_relaxed)) return;
    {
        std::unique_lock<std::mutex> g(screenMutex_, std::try_to_lock);
        if (g.owns_lock() && fullScreen_.load() && !away_.load() && !resized_ && !framePending_ &&
            !wakePending_.load() && monotonic() - lastFrame_ >= FRAME_INTERVAL) {
            renderedGeneration_.store(generation);
            lastFrame_ = monotonic();
            // Going to sleep, the program has closed every write: the
            // pointer it leaves is the one to show.
            draw(PointerLook::unpacked(machine_->video.pointerLook.load(std::memory_order_acquire)));
            return;
        }
    }
    if (!wakePending_.exchange(true)) wake();
}

void HostTerminal::statusChanged() {
    if (!options_.title || statusPending_.exchange(true)) return;
    wake();
}

void HostTerminal::bell() {
    bells_.fetch_add(1);
    wake();
}

void HostTerminal::consoleWrite(const std::uint8_t* data, std::size_t n) {
    // Code page 437 to the terminal's characters; the controls DOS acts on
    // stay controls.
    char out[512];
    std::size_t len = 0;
    std::lock_guard<std::mutex> g(consoleMutex_);
    auto flush = [&] {
        if (len == 0) return;
        if (fullScreen_.load() || away_.load()) {
            // Shown on the normal screen once the full screen is left (or
            // the terminal is the program's again).
            std::size_t room = sizeof heldConsole_ - heldLength_;
            std::size_t k = len < room ? len : room;
            std::memcpy(heldConsole_ + heldLength_, out, k);
            heldLength_ += k;
        } else {
            writeAll(out, len);
        }
        len = 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t c = data[i];
        if (len + 4 > sizeof out) flush();
        if (c == 0x07 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D) {
            out[len++] = static_cast<char>(c);
        } else if (options_.utf8) {
            len += glyphUtf8(c, out + len);
        } else {
            out[len++] = glyphAscii(c);
        }
    }
    flush();
}

bool postInput(Machine& m, const HostInput& in, Nanos t) {
    if (m.pendingInput() >= MAX_MACHINE_INPUT) return false;
    switch (in.kind) {
        case HostInput::Key: m.postKeystroke(t, ScanCode{in.scancode}, in.code); break;
        case HostInput::Mouse: m.postMouse(t, in.mouse); break;
        case HostInput::PrintScreen: m.postPrintScreen(t); break;
    }
    return true;
}

void HostTerminal::queue(const HostInput& in) {
    if (awaiting_) {
        // Only the notice is up: Esc, q or Ctrl-C end the program there.
        const std::uint8_t ch = static_cast<std::uint8_t>(in.code);
        if (in.kind == HostInput::Key && (ch == 0x1B || ch == 'q' || ch == 'Q' || ch == 0x03)) openGate(1);
        return;
    }
    if (tooSmall_) return;  // see post()
    if (pending_.push(in)) return;
    // Dropped with the beep of a full keyboard buffer (once in a while, not
    // once for each of a flood).
    const Nanos t = monotonic();
    if (t - lastOverflowBeep_ >= OVERFLOW_BEEP_INTERVAL) {
        lastOverflowBeep_ = t;
        bell();
    }
}

bool HostTerminal::post(const HostInput& in) {
    // Behind the notice of a too small terminal the picture is hidden: keys
    // and clicks would act on a screen the user cannot see.
    if (tooSmall_) return true;
    const Nanos t = monotonic();
    if (!postInput(*machine_, in, t)) return false;
    if (in.kind == HostInput::Key) lastKeyStamp_ = t;
    return true;
}

// How many more keys the machine takes now. A terminal delivers a burst
// (a paste, a test's keys) at once, where a keyboard spaces its keys; while
// the BIOS fills its own 15-key buffer the rest waits in the pending queue.
// A program with its own keyboard handler takes every key at once.
int HostTerminal::keysAccepted() {
    constexpr int UNLIMITED = 1 << 20;
    // Never wait for the lock before stamping a key: a run's own handler
    // (as last seen) takes keys whenever the lock is busy.
    std::recursive_mutex& lock = machine_->interruptLock();
    if (!lock.try_lock()) return biosKeyboardSeen_ ? 0 : UNLIMITED;
    biosKeyboardSeen_ = machine_->biosKeyboardActive();
    const KeyBuffer& b = machine_->keyBuffer;
    const int room = KeyBuffer::SLOTS - 1 - (b.tail - b.head + KeyBuffer::SLOTS) % KeyBuffer::SLOTS;
    lock.unlock();
    if (!biosKeyboardSeen_) return UNLIMITED;
    // Keys posted earlier may not be in the buffer yet.
    return backend_->dispatchedUpTo() < lastKeyStamp_ ? 0 : room;
}

bool HostTerminal::programHasDrawn() const {
    const VideoDevice& v = machine_->video;
    if (v.mode.load() != startMode_) return true;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (v.visibleCell(r, c) != 0) return true;
    return false;
}

void HostTerminal::handleSignals(Nanos& killAt, int& killSignal) {
    signalfd_siginfo info;
    while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int sig = static_cast<int>(info.ssi_signo);
        if (sig == SIGTSTP) {
            suspend();
            continue;
        }
        if (sig == SIGCONT) {
            resume();
            continue;
        }
        if (sig == SIGWINCH) {
            resized_ = true;
            // Input that comes with the resize already meets the notice.
            winsize ws{};
            if (fullScreen_.load() && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && (ws.ws_row < 25 || ws.ws_col < 80))
                tooSmall_ = true;
            continue;
        }
        if (awaiting_) {
            // The program has not started: nothing of it to shut down.
            openGate(128 + sig);
            continue;
        }
        if (killSignal == 0) {
            // The program ends itself at its next idle; a run that does not
            // idle is cut short after the grace period.
            killSignal = sig;
            killAt = monotonic() + TERMINATION_GRACE;
            machine_->terminationSignal.store(sig);
            backend_->wakeForeground();
        }
    }
}

bool HostTerminal::inForeground() const {
    const pid_t group = ::tcgetpgrp(STDIN_FILENO);
    return group < 0 || group == ::getpgrp();
}

void HostTerminal::suspend() {
    // The terminal as at the end (normal screen, no mouse reports, cursor,
    // colours, the user's title and modes), then the stop. Only a terminal
    // that is ours is given back: from the background a mode change would
    // stop the program with SIGTTOU instead, and one already given back has
    // nothing left to give.
    if (!away_.load() && inForeground()) {
        resumeFullScreen_ = fullScreen_.load();
        leaveFullScreen();
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
    }
    away_.store(true);

    // The stop as the signal's own default action, whatever handler was
    // installed: raised for this thread alone and let
    // through for a moment (every other thread keeps it blocked), it stops
    // the whole process. The call returns once the process is continued (its
    // SIGCONT then waits on the descriptor), or at once where the stop is
    // not allowed (an orphaned process group).
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGTSTP);
    ::pthread_kill(::pthread_self(), SIGTSTP);
    ::pthread_sigmask(SIG_UNBLOCK, &stopSet, nullptr);
    ::pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);
}

void HostTerminal::resume() {
    if (!inForeground()) {
        // Sent on in the background (bg): the terminal is the shell's until
        // the program is in the foreground again. Neither a read nor a write
        // until then.
        if (!away_.load()) resumeFullScreen_ = fullScreen_.load();
        away_.store(true);
        return;
    }
    // Still in full screen, the program was stopped without a word (SIGSTOP)
    // or continued while it ran: the shell may have changed the modes and
    // written over the picture. Leaving and entering anew takes every mode
    // again and keeps the title's save and restore paired.
    const bool enter = fullScreen_.load() || (away_.load() && resumeFullScreen_);
    leaveFullScreen();
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &rawTermios_);
    away_.store(false);
    resumeFullScreen_ = false;
    if (enter && !fullScreenFailed_) enterFullScreen();
    if (!fullScreen_.load()) {
        // Console output held while the terminal was not ours.
        std::lock_guard<std::mutex> g(consoleMutex_);
        if (heldLength_ > 0) writeAll(heldConsole_, heldLength_);
        heldLength_ = 0;
    }
    // The whole picture, at the terminal's size now.
    resized_ = true;
}

void HostTerminal::run() {
    InputDecoder decoder;
    Nanos lastByte = 0, killAt = 0;
    int killSignal = 0;
    bool inputOpen = true;
    std::unique_lock<std::mutex> screen(screenMutex_);
    auto queuer = [this](const HostInput& in) { queue(in); };
    std::uint8_t bytes[256];
    // Since when the pending input has waited without the machine taking any.
    Nanos holdingSince = 0;
    auto feedPending = [&] {
        if (pending_.empty()) return;
        int room = keysAccepted();
        const Nanos t = monotonic();
        if (room <= 0 && t - holdingSince < KEY_HOLD_LIMIT) return;
        if (room <= 0) room = 1;  // held too long: the BIOS drops what it cannot take, as a PC does
        int keys = 0;
        bool taken = false;
        backend_->stamped([&](Nanos) {
            while (!pending_.empty()) {
                const HostInput& in = pending_.front();
                const bool key = in.kind == HostInput::Key;
                if (key && keys >= room) break;
                if (!post(in)) break;  // the machine's queue is full: later
                keys += key ? 1 : 0;
                taken = true;
                pending_.pop();
            }
        });
        if (taken) holdingSince = monotonic();
    };

    // The start: a terminal too small for the picture is asked to grow, and
    // given a moment to do it before the notice shows.
    Nanos askUntil = 0;
    if (awaiting_) {
        int rows = 0, cols = 0;
        if (!terminalSize(rows, cols) || fitsPicture(rows, cols)) {
            openGate(0);
        } else {
            fromRows_ = rows;
            fromCols_ = cols;
            askedRows_ = rows < 25 ? 25 : rows;
            askedCols_ = cols < 80 ? 80 : cols;
            const std::string ask = sizeRequest(askedRows_, askedCols_);
            writeAll(ask.data(), ask.size());
            sizeAsked_ = true;
            askUntil = monotonic() + RESIZE_WAIT;
        }
    }

    while (!stop_.load()) {
        Nanos now = monotonic();
        int timeout = -1;
        auto until = [&](Nanos deadline) {
            Nanos left = deadline - now;
            int ms = left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
            if (timeout < 0 || ms < timeout) timeout = ms;
        };
        const bool holding = !pending_.empty();
        if (decoder.pending()) until(lastByte + ESCAPE_DELAY);
        if (framePending_) until(frameDue_);
        if (killAt) until(killAt);
        if (holding) until(now + 5'000'000);
        // In the background: a shell's fg sends SIGCONT, but a look now and
        // then finds the foreground however it came back.
        const bool away = away_.load();
        if (away) until(now + FOREGROUND_CHECK_INTERVAL);
        if (askUntil) until(askUntil);

        // A read from the background would stop the program (SIGTTIN).
        pollfd fds[3] = {{inputOpen && !away ? STDIN_FILENO : -1, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}};
        screen.unlock();
        int ready = ::poll(fds, 3, timeout);
        screen.lock();
        if (ready < 0 && errno != EINTR) break;
        if (stop_.load()) break;

        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
            wakePending_.store(false);
        }
        if (fds[2].revents & POLLIN) handleSignals(killAt, killSignal);
        // A stop the system did not allow, or a foreground without SIGCONT.
        if (away_.load() && inForeground()) resume();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n > 0) {
                if (pending_.empty()) holdingSince = monotonic();
                decoder.feed(bytes, static_cast<std::size_t>(n), queuer);
                lastByte = monotonic();
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // The terminal went away: as a hang-up.
                inputOpen = false;
                if (killSignal == 0) {
                    killSignal = SIGHUP;
                    killAt = monotonic() + TERMINATION_GRACE;
                    machine_->terminationSignal.store(SIGHUP);
                    backend_->wakeForeground();
                }
            }
        }
        if (decoder.pending() && monotonic() - lastByte >= ESCAPE_DELAY) decoder.flush(queuer);
        feedPending();

        // Waiting for room at the start: the program starts as soon as the
        // terminal is large enough; the notice shows once the terminal has
        // had its moment to take the request.
        if (awaiting_ && !away_.load() && (resized_ || askUntil)) {
            int rows = 0, cols = 0;
            const bool known = terminalSize(rows, cols);
            if (known) noteSize(rows, cols);
            if (!known || fitsPicture(rows, cols) || fullScreenFailed_) {
                askUntil = 0;
                openGate(0);
            } else if (!fullScreen_.load() && monotonic() >= askUntil) {
                askUntil = 0;
                enterFullScreen();
                if (!fullScreen_.load()) openGate(0);  // no full screen: the program's own start decides
                resized_ = true;
            } else if (fullScreen_.load()) {
                askUntil = 0;
            }
        }

        // Each bell asked for rings (two chimes in a row ring twice), but
        // never a flood: the chimes of one moment are a handful at most.
        for (unsigned n = std::min(bells_.exchange(0), MAX_BELLS_AT_ONCE); n > 0 && !away_.load(); --n) {
            if (fullScreen_.load()) {
                screen_.ringBell();
                screen_.flush();
            } else {
                writeAll("\a", 1);
            }
        }

        // The picture.
        const std::uint32_t generation = machine_->video.generation.load(std::memory_order_acquire);
        const bool changed = generation != renderedGeneration_.load();
        // Not ours (stopped, or in the background): nothing is drawn; the
        // whole picture comes when it is ours again.
        const bool ours = !away_.load();
        if (ours && !fullScreen_.load() && changed) {
            if (!fullScreenFailed_ && programHasDrawn()) enterFullScreen();
            if (!fullScreen_.load()) renderedGeneration_.store(generation);
        }
        if (ours && fullScreen_.load() && (changed || resized_ || framePending_)) {
            if (resized_) {
                resized_ = false;
                winsize ws{};
                if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
                    screen_.setSize(ws.ws_row, ws.ws_col);
                drawnValid_ = false;
                framePending_ = true;
            }
            now = monotonic();
            // The pointer as the driver published it last, read without the
            // interrupt lock: a frame never carries a stale pointer that a
            // later frame alone would mend.
            const PointerLook pointer =
                PointerLook::unpacked(machine_->video.pointerLook.load(std::memory_order_acquire));
            frameDue_ = std::max(lastFrame_ + FRAME_INTERVAL, pointerSettledAt(pointer, now));
            if (now >= frameDue_) {
                renderedGeneration_.store(generation);
                draw(pointer);
                framePending_ = false;
                lastFrame_ = now;
            } else {
                framePending_ = true;
            }
        }

        // The title, between frames.
        if (ours && (statusPending_.exchange(false) || (titlePushed_ && title_.empty()))) updateTitle();

        if (killAt && monotonic() >= killAt) {
            // A terminal given back on a stop, or the shell's, is left as it is.
            if (!away_.load()) {
                leaveFullScreen();
                ::tcflush(STDIN_FILENO, TCIFLUSH);
                ::tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
                giveSizeBack();
            }
            ::_exit(128 + killSignal);
        }
    }
    if (!away_.load()) leaveFullScreen();
}

// ---- full screen ------------------------------------------------------------------

void HostTerminal::enterFullScreen() {
    std::lock_guard<std::mutex> g(consoleMutex_);
    if (!screen_.open(STDOUT_FILENO)) {
        fullScreenFailed_ = true;
        return;
    }
    cursorStyle_ = -1;
    cursorStyleCap_ = screen_.cursorStyleCapability();
    if (cursorStyleCap_.empty() && options_.cursorStyle) cursorStyleCap_ = CURSOR_STYLE;

    if (mode_ != ColourMode::Mono) {
        const int colours = screen_.colourCount(), pairs = screen_.pairCount();
        if (!screen_.hasColours()) {
            mode_ = ColourMode::Mono;
        } else if (mode_ == ColourMode::Exact && (!screen_.canChangeColours() || colours < 16)) {
            mode_ = colours >= 256 && pairs > 256 ? ColourMode::Approx256 : colours >= 16 ? ColourMode::Base16 : ColourMode::Base8;
        }
        if (mode_ == ColourMode::Approx256 && pairs <= 256) mode_ = ColourMode::Base16;
        if (mode_ == ColourMode::Base16 && (colours < 16 || pairs < 256)) mode_ = ColourMode::Base8;
        if (mode_ == ColourMode::Base8 && pairs < 64) mode_ = ColourMode::Mono;
    }
    // The glyphs as this terminal is sent them; one the locale does not give
    // a single cell leaves the cursor's place unknown after it.
    for (int ch = 0; ch < 256; ++ch) {
        auto& glyph = glyphs_[static_cast<std::size_t>(ch)];
        if (options_.utf8) {
            glyphLength_[static_cast<std::size_t>(ch)] =
                static_cast<std::uint8_t>(glyphUtf8(static_cast<std::uint8_t>(ch), glyph.data()));
            glyphSingle_[static_cast<std::size_t>(ch)] = ::wcwidth(static_cast<wchar_t>(CP437_TO_UNICODE[ch])) == 1;
        } else {
            glyph[0] = glyphAscii(static_cast<std::uint8_t>(ch));
            glyphLength_[static_cast<std::size_t>(ch)] = 1;
            glyphSingle_[static_cast<std::size_t>(ch)] = true;
        }
    }

    screen_.enterFullScreen();
    setUpColours();
    if (options_.mouse) screen_.append(MOUSE_ON);
    if (options_.title) {
        screen_.append(TITLE_PUSH);
        titlePushed_ = true;
        title_.clear();
        titleGeneration_ = 0;
    }
    screen_.flush();

    // The way back, for a crash.
    // CAN first: it cuts short a sequence a frame was in the middle of.
    std::string back = "\030";
    if (options_.mouse) back += MOUSE_OFF;
    if (options_.title) back += TITLE_RESTORE;
    back += screen_.capability("rmkx");
    if (!cursorStyleCap_.empty()) back += CURSOR_STYLE_DEFAULT;
    if (mode_ == ColourMode::Exact) back += screen_.capability("oc");
    back += screen_.capability("sgr0");
    back += screen_.capability("smam");
    back += screen_.capability("cnorm");
    back += screen_.capability("rmcup");
    if (back.size() < sizeof restoreBytes) {
        std::memcpy(restoreBytes, back.data(), back.size());
        restoreLength = static_cast<sig_atomic_t>(back.size());
    }
    fullScreen_.store(true);
    drawnValid_ = false;
}

void HostTerminal::leaveFullScreen() {
    std::lock_guard<std::mutex> g(consoleMutex_);
    if (!fullScreen_.load()) return;
    if (options_.mouse) screen_.append(MOUSE_OFF);
    if (cursorStyle_ >= 0) screen_.append(CURSOR_STYLE_DEFAULT);
    if (titlePushed_) {
        screen_.append(TITLE_RESTORE);
        titlePushed_ = false;
    }
    if (mode_ == ColourMode::Exact) screen_.append(screen_.capability("oc"));
    screen_.leaveFullScreen();
    screen_.close();
    restoreLength = 0;
    fullScreen_.store(false);
    if (heldLength_ > 0) writeAll(heldConsole_, heldLength_);
    heldLength_ = 0;
}

void HostTerminal::updateTitle() {
    if (!options_.title || !fullScreen_.load()) return;
    HostStatus& status = backend_->status();
    const std::uint64_t generation = status.generation();
    if (generation == titleGeneration_ && !title_.empty()) return;
    titleGeneration_ = generation;
    std::string title = statusTitle(status.latest(), options_.product);
    if (!options_.utf8) title = asciiTitle(title);
    if (title == title_) return;
    title_ = title;
    // The texts are glyphs: no control character can end the sequence early.
    const std::string sequence = "\033]0;" + title + "\033\\";
    writeAll(sequence.data(), sequence.size());
}

void HostTerminal::setUpColours() {
    if (mode_ == ColourMode::Mono) return;
    palette_ = Palette{};
    palette_.update(machine_->video, mode_);
    applyPalette();
}

void HostTerminal::applyPalette() {
    // Only the exact mode redefines the terminal's colours; the others name
    // colour numbers with each cell.
    if (mode_ != ColourMode::Exact) return;
    for (int n = 0; n < 16; ++n) screen_.defineColour(n, palette_.rgb[n][0], palette_.rgb[n][1], palette_.rgb[n][2]);
}

void HostTerminal::drawNotice() {
    drawnValid_ = false;
    screen_.blank();
    const int rows = screen_.rows(), cols = screen_.cols();
    std::string notice = "Temporix needs a terminal of at least 80 x 25; this one is " + std::to_string(cols) + " x " +
                         std::to_string(rows) + ".";
    // At the start the program has not begun: it can be left here.
    if (awaiting_) notice += " Make it larger, or press Esc to quit.";
    // Word-wrapped to the width there is.
    int row = 0;
    std::size_t at = 0;
    while (at < notice.size() && row < rows) {
        std::size_t end = notice.size();
        if (end - at > static_cast<std::size_t>(cols)) {
            end = notice.rfind(' ', at + static_cast<std::size_t>(cols));
            if (end == std::string::npos || end <= at) end = at + static_cast<std::size_t>(cols);
        }
        screen_.moveTo(row++, 0);
        for (std::size_t i = at; i < end; ++i) screen_.put(&notice[i], 1);
        at = end;
        while (at < notice.size() && notice[at] == ' ') ++at;
    }
    screen_.cursorVisibility(0);
    screen_.flush();
}

// A pointer the last frame showed that the program hides now is most often
// hidden for a moment, for a write under it (the toolkit hides it around
// every write): the frame waits up to one frame interval for it to come back,
// so that a screen and its pointer reach the terminal in one frame, not the
// text first and the pointer alone after it.
Nanos HostTerminal::pointerSettledAt(const PointerLook& look, Nanos now) {
    if (look.shown || !pointer_.shown) {
        pointerHiddenSince_ = 0;
        return now;
    }
    if (pointerHiddenSince_ == 0) pointerHiddenSince_ = now;
    return pointerHiddenSince_ + FRAME_INTERVAL;
}

void HostTerminal::draw(const PointerLook& pointer) {
    if (screen_.rows() < 25 || screen_.cols() < 80) {
        tooSmall_ = true;
        drawNotice();
        return;
    }
    if (tooSmall_) {
        tooSmall_ = false;
        drawnValid_ = false;
    }
    VideoDevice& v = machine_->video;
    // Taken before any cell is read: a write after it marks its part again
    // for the next frame.
    const VideoDevice::DirtyChunks written = v.takeDirty();
    const std::uint16_t segment = v.activeSegment();
    const std::uint16_t start = v.regenStart.load();
    if (!drawnValid_) screen_.blank();
    bool all = !drawnValid_ || segment != drawnSegment_ || start != drawnStart_;
    // A new palette: the exact mode redefines the terminal's colours (the
    // cells follow by themselves); the nearest colours of 256 can differ for
    // every cell of a nibble.
    const std::uint32_t paletteGeneration = v.paletteGeneration.load(std::memory_order_acquire);
    if (mode_ != ColourMode::Mono && (paletteGeneration != drawnPalette_ || !drawnValid_)) {
        int before[16];
        std::copy(std::begin(palette_.colour), std::end(palette_.colour), before);
        if (palette_.update(v, mode_)) {
            applyPalette();
            if (!std::equal(std::begin(before), std::end(before), std::begin(palette_.colour))) all = true;
        }
    }
    drawnPalette_ = paletteGeneration;

    const PointerLook before = pointer_;
    pointer_ = pointer;
    const bool pointerMoved = !(before == pointer_);
    const bool blink = v.blink.load();
    if (blink != drawnBlink_) all = true;
    drawnValid_ = true;
    drawnBlink_ = blink;
    drawnSegment_ = segment;
    drawnStart_ = start;
    for (int r = 0; r < 25; ++r) {
        const auto rowAt = static_cast<std::uint16_t>(start + r * 160);
        // Only rows written since the last frame, and those the pointer
        // leaves or enters, can differ from what the terminal shows.
        if (!all && !VideoDevice::written(written, segment, rowAt) &&
            !VideoDevice::written(written, segment, static_cast<std::uint16_t>(rowAt + 159)) &&
            !(pointerMoved && ((before.shown && before.row == r) || (pointer_.shown && pointer_.row == r))))
            continue;
        for (int c = 0; c < 80; ++c) {
            std::uint16_t cell = v.readWord(segment, static_cast<std::uint16_t>(rowAt + c * 2));
            if (pointer_.shown && pointer_.row == r && pointer_.col == c)
                cell = withPointer(cell, pointer_.screenMask, pointer_.cursorMask);
            std::uint16_t& drawn = drawnCells_[static_cast<std::size_t>(r * 80 + c)];
            if (!all && drawn == cell) continue;
            drawn = cell;
            const auto ch = static_cast<std::uint8_t>(cell);
            const CellLook look = lookOf(static_cast<std::uint8_t>(cell >> 8), mode_, blink);
            TerminalScreen::Look l;
            if (mode_ != ColourMode::Mono) {
                l.fg = palette_.colour[look.fg];
                l.bg = palette_.colour[look.bg];
            }
            l.bold = look.bold;
            l.blink = look.blink;
            l.reverse = look.reverse;
            l.underline = look.underline;
            screen_.moveTo(r, c);
            screen_.setLook(l);
            if (look.invisible) screen_.put(" ", 1);
            else screen_.put(glyphs_[ch].data(), glyphLength_[ch], glyphSingle_[ch]);
        }
    }

    // The hardware cursor: hidden below the page or by the shape's off bit.
    // A shape taller than half the cell is a block (the full-size 0007h of
    // F10), one of half the cell or less an underline (the normal 0407h):
    // where the terminal cannot change its cursor's style, the very visible
    // cursor against the normal one.
    const int row = v.cursorRow.load(), col = v.cursorCol.load();
    const std::uint16_t shape = v.cursorShape.load();
    const int first = (shape >> 8) & 0x1F, last = shape & 0x1F;
    const bool visible = row < 25 && col < 80 && !(shape & 0x2000) && first <= last;
    const bool block = last - first >= 4;
    if (visible) {
        const int style = block ? 1 : 3;  // blinking block, blinking underline
        if (!cursorStyleCap_.empty() && style != cursorStyle_) {
            screen_.append(TerminalScreen::format(cursorStyleCap_, style));
            cursorStyle_ = style;
        }
        // A hidden cursor is left where the last cell put it: one move less.
        screen_.moveTo(row, col);
        screen_.cursorVisibility((cursorStyleCap_.empty() && block) ? 2 : 1);
    } else {
        screen_.cursorVisibility(0);
    }
    screen_.flush();
}

}  // namespace tpx
