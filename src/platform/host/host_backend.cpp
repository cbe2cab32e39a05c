#include "platform/host/host_backend.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/host/host_terminal.h"

namespace tpx {

HostBackend::HostBackend(const HostSettings& settings)
    : settings_(settings),
      printer_(settings.printer, settings.printerRaw, PrinterSink::JOB_IDLE, printerLogPath()),
      status_(settings.liveFile, settings.alarmCommand) {}

HostBackend::~HostBackend() { stop(); }

Nanos HostBackend::monotonicNanos() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * NANOS_PER_SECOND + ts.tv_nsec;
}

Nanos HostBackend::now() {
    // Taken under the stamping lock: see stamped().
    std::lock_guard<std::mutex> g(stampLock_);
    return monotonicNanos();
}

__int128 HostBackend::initialClockNanos() {
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::time_t secs = ts.tv_sec;
    std::tm local{};
    ::localtime_r(&secs, &local);
    return (static_cast<__int128>(ts.tv_sec) + local.tm_gmtoff) * NANOS_PER_SECOND + ts.tv_nsec;
}

void HostBackend::start(Machine& m, HostTerminal* terminal) {
    machine_ = &m;
    terminal_ = terminal;
    {
        std::lock_guard<std::recursive_mutex> g(m.interruptLock());
        rtcA_ = m.rtc.regA;
        rtcB_ = m.rtc.regB;
    }
    thread_ = std::thread([this] { interruptThread(); });
}

void HostBackend::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> g(wakeMutex_);
        stopping_ = true;
    }
    wakeCv_.notify_all();
    thread_.join();
    wakeForeground();
    status_.stop();
}

std::uint8_t HostBackend::printerJob(PrintJobStep step) {
    switch (step) {
        case PrintJobStep::Begin: printer_.beginJob(); break;
        case PrintJobStep::End: return printer_.endJob();
        case PrintJobStep::Retry: printer_.retry(); break;
        case PrintJobStep::Drop: printer_.dropJob(); break;
    }
    return PrinterSink::READY;
}

void HostBackend::statusChanged(const StatusText& s) {
    status_.update(s);
    if (overlay_) overlay_->update(s);
    if (terminal_) terminal_->statusChanged();
}

void HostBackend::interruptThread() {
    Machine& m = *machine_;
    for (;;) {
        Nanos horizon, next;
        {
            std::lock_guard<std::recursive_mutex> g(m.interruptLock());
            horizon = now();
            m.dispatchUntil(horizon);
            next = m.nextEventTime();
        }
        dispatched_.store(horizon, std::memory_order_release);
        Wait waiting;
        {
            std::lock_guard<std::mutex> g(idleMutex_);
            waiting = waiting_;
            if (waiting == Wait::Watch && !watchHit_ && watched_->changed()) {
                watchHit_ = true;
                idleCv_.notify_all();
            }
        }
        if (terminal_) terminal_->videoMaybeChanged();

        // A busy foreground: sleep to the next event, in batches of at least
        // BATCH_FLOOR (a late wake-up dispatches every event it owes, in
        // order). A watching one: look at its words every WATCH_BATCH. A
        // halted or sleeping one dispatches for itself: wait for input.
        Nanos wake = next;
        if (wake < horizon + BATCH_FLOOR) wake = horizon + BATCH_FLOOR;
        if (wake > horizon + BATCH_CEILING) wake = horizon + BATCH_CEILING;
        // A watching one looks at its words itself (idleWatching): only
        // input needs this thread then.
        if (waiting == Wait::Watch) wake = NEVER;
        std::unique_lock<std::mutex> lk(wakeMutex_);
        auto woken = [&] { return wakeRequested_ || stopping_; };
        if (waiting == Wait::Halt || waiting == Wait::Sleep || waiting == Wait::Tickless || waiting == Wait::Watch)
            wakeCv_.wait(lk, woken);
        else
            wakeCv_.wait_until(lk, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wake)), woken);
        if (stopping_) return;
        wakeRequested_ = false;
    }
}

void HostBackend::wakeDispatcher() {
    {
        std::lock_guard<std::mutex> g(wakeMutex_);
        wakeRequested_ = true;
    }
    wakeCv_.notify_one();
}

void HostBackend::inputPosted() {
    {
        std::lock_guard<std::mutex> g(idleMutex_);
        inputPosts_.fetch_add(1, std::memory_order_relaxed);
    }
    idleCv_.notify_all();
    wakeDispatcher();
}

void HostBackend::wakeForeground() {
    {
        std::lock_guard<std::mutex> g(idleMutex_);
        idleWake_.store(true);
    }
    idleCv_.notify_all();
}

void HostBackend::foregroundAccess(Machine& m) {
    // A reprogrammed periodic interrupt changes when the dispatcher must
    // wake next.
    if (m.rtc.regA != rtcA_ || m.rtc.regB != rtcB_) {
        rtcA_ = m.rtc.regA;
        rtcB_ = m.rtc.regB;
        wakeDispatcher();
    }
}

void HostBackend::foregroundWait(Machine& m, Wait kind, Nanos until, const WatchedWords* words, std::uint64_t inputs) {
    // The frame the foreground drew goes out before it sleeps.
    if (terminal_) terminal_->presentFrame();
    // Bounded, so a wait with interrupts disabled cannot hang for good.
    const Nanos limit = monotonicNanos() + (kind == Wait::Halt ? IDLE_LIMIT : kind == Wait::Tickless ? HALT_LIMIT : SLEEP_LIMIT);
    if (until > limit) until = limit;
    std::unique_lock<std::mutex> lk(idleMutex_);
    waiting_ = kind;
    watched_ = words;
    watchHit_ = false;
    idleCv_.wait_until(lk, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(until)), [&] {
        if (idleWake_.load() || watchHit_) return true;
        // A sleeping foreground polls nothing input could change.
        if (kind == Wait::Sleep) return false;
        if (inputPosts_.load(std::memory_order_relaxed) != inputs) return true;
        // A halted one ends the program at its next idle on a termination
        // request; a run's loops do not look (the terminal ends a run).
        return (kind == Wait::Halt || kind == Wait::Tickless) && m.terminationSignal.load() != 0;
    });
    waiting_ = Wait::None;
    watched_ = nullptr;
    idleWake_.store(false);
}

void HostBackend::idle(Machine& m) { idleUntil(m, NEVER); }

void HostBackend::idleUntil(Machine& m, Nanos deadline) {
    // A halt ends with the next interrupt: the foreground sleeps until the
    // next event it owes (or new input) and dispatches it itself, so an idle
    // machine wakes one thread per event.
    // Counted first: input posted after it wakes the wait.
    const std::uint64_t inputs = inputPosts_.load(std::memory_order_relaxed);
    Nanos next;
    {
        std::lock_guard<std::recursive_mutex> g(m.interruptLock());
        // An input due already (posted since the last dispatch) ends the
        // halt at once.
        if (m.nextInputTime() <= monotonicNanos()) {
            Machine::Access a(m);
            return;
        }
        next = m.nextEventTime();
        // Fast periodic ticks wake it in batches; a wait on the BIOS tick
        // count still wakes at that tick.
        const Nanos floor = monotonicNanos() + BATCH_FLOOR;
        if (next < floor) next = std::min(floor, m.nextSystemTick());
    }
    foregroundWait(m, Wait::Halt, next < deadline ? next : deadline, nullptr, inputs);
    Machine::Access a(m);
}

void HostBackend::haltUntil(Machine& m, Nanos deadline) {
    // Only input ends it before the deadline: the ticks meanwhile are
    // dispatched, in order, by the access at the wake (the interrupt thread
    // sleeps too). Counted first: input posted after it wakes the wait.
    const std::uint64_t inputs = inputPosts_.load(std::memory_order_relaxed);
    const Nanos input = m.nextInputTime();
    if (input <= monotonicNanos()) {
        Machine::Access a(m);
        return;
    }
    // A break code stamped ahead of time is input too.
    foregroundWait(m, Wait::Tickless, input < deadline ? input : deadline, nullptr, inputs);
    Machine::Access a(m);
}

void HostBackend::idleWatching(Machine& m, const WatchedWords& words, Nanos deadline) {
    // The foreground looks at its words itself, after dispatching what is
    // owed (the caller's access): at the next tick of an open timer line
    // when ticks come slowly (a Low run's), else every WATCH_BATCH, and not
    // before its own deadline when that comes within WATCH_NEAR (a run's next
    // redraw). Input ends the wait at once; the interrupt thread sleeps.
    const std::uint64_t inputs = inputPosts_.load(std::memory_order_relaxed);
    Nanos check;
    {
        std::lock_guard<std::recursive_mutex> g(m.interruptLock());
        const Nanos now = monotonicNanos();
        if (m.nextInputTime() <= now) return;
        if (deadline <= now + WATCH_NEAR) {
            check = deadline;
        } else {
            const Nanos tick = m.nextOpenTimerTick();
            check = tick >= now + BATCH_FLOOR ? tick : now + WATCH_BATCH;
            if (check > deadline) check = deadline;
        }
    }
    foregroundWait(m, Wait::Watch, check, &words, inputs);
}

void HostBackend::sleepUntil(Machine& m, Nanos instant) { foregroundWait(m, Wait::Sleep, instant, nullptr, 0); }

void HostBackend::countingLoop(Machine& m, std::atomic<std::uint16_t>& stop, std::uint64_t& count) {
    // The one busy loop: show its screen first, and let the dispatcher take
    // the keys that stop it.
    if (terminal_) terminal_->presentFrame();
    wakeDispatcher();
    Backend::countingLoop(m, stop, count);
}

void HostBackend::speaker(Nanos t, bool on, std::uint32_t hz) {
    if (settings_.sound == SoundMode::Off) return;
    if (on && !toneOn_) {
        // The bell once a chime, at its first tone: a terminal in the
        // background raises its urgency hint, which the tone alone does not
        // reach. Chimes in a row (two timers at zero together) are told
        // apart by counting their tones.
        if (lastToneEnd_ == 0 || t - lastToneEnd_ > SIGNAL_GAP) tonesInSignal_ = 0;
        if (tonesInSignal_ % TONES_PER_CHIME == 0 && terminal_) terminal_->bell();
        ++tonesInSignal_;
    }
    if (!on && toneOn_) lastToneEnd_ = t;
    toneOn_ = on;
    if (settings_.sound != SoundMode::On) return;
    // The sound server's library is looked at only once there is a tone.
    if (!tone_) tone_ = std::make_unique<ToneOutput>();
    tone_->set(t, on, hz);
}

void HostBackend::consoleWrite(const std::uint8_t* data, std::size_t n) {
    if (terminal_) {
        terminal_->consoleWrite(data, n);
        return;
    }
    while (n > 0) {
        ssize_t w = ::write(STDOUT_FILENO, data, n);
        if (w <= 0) return;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

}  // namespace tpx
