#include "platform/host/host_backend.h"

#include <unistd.h>

#include <chrono>
#include <ctime>

#include "platform/host/host_terminal.h"

namespace tpx {

HostBackend::HostBackend(const HostSettings& settings) : settings_(settings), printer_(settings.printer) {
    if (settings_.sound) {
        tone_ = std::make_unique<ToneOutput>();
        if (!tone_->available()) tone_.reset();
    }
}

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
        seenActivity_.store(m.activityCount());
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
}

void HostBackend::interruptThread() {
    Machine& m = *machine_;
    std::uint64_t notified = m.activityCount();
    for (;;) {
        Nanos horizon, next;
        {
            std::lock_guard<std::recursive_mutex> g(m.interruptLock());
            horizon = now();
            m.dispatchUntil(horizon);
            next = m.nextEventTime();
        }
        dispatched_.store(horizon, std::memory_order_release);
        const std::uint64_t count = m.activityCount();
        if (count != notified) {
            notified = count;
            {
                std::lock_guard<std::mutex> g(idleMutex_);
            }
            idleCv_.notify_all();
        }
        if (terminal_) terminal_->videoMaybeChanged();

        // Sleep to the next event, in batches of at least BATCH_FLOOR: a late
        // wake-up dispatches every event it owes, in order.
        Nanos wake = next;
        if (wake < horizon + BATCH_FLOOR) wake = horizon + BATCH_FLOOR;
        if (wake > horizon + BATCH_CEILING) wake = horizon + BATCH_CEILING;
        std::unique_lock<std::mutex> lk(wakeMutex_);
        wakeCv_.wait_until(lk, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wake)),
                           [&] { return wakeRequested_ || stopping_; });
        if (stopping_) return;
        wakeRequested_ = false;
    }
}

void HostBackend::inputPosted() {
    {
        std::lock_guard<std::mutex> g(wakeMutex_);
        wakeRequested_ = true;
    }
    wakeCv_.notify_one();
}

void HostBackend::wakeForeground() {
    {
        std::lock_guard<std::mutex> g(idleMutex_);
        idleWake_.store(true);
    }
    idleCv_.notify_all();
}

void HostBackend::foregroundAccess(Machine& m) {
    // The foreground is about to see everything dispatched so far.
    seenActivity_.store(m.activityCount(), std::memory_order_relaxed);
    // A reprogrammed periodic interrupt changes when the dispatcher must
    // wake next.
    if (m.rtc.regA != rtcA_ || m.rtc.regB != rtcB_) {
        rtcA_ = m.rtc.regA;
        rtcB_ = m.rtc.regB;
        inputPosted();
    }
}

void HostBackend::idle(Machine& m) { idleUntil(m, NEVER); }

void HostBackend::idleUntil(Machine& m, Nanos deadline) {
    if (terminal_) terminal_->videoMaybeChanged();
    // Bounded, so an idle with interrupts disabled cannot hang for good.
    const Nanos limit = monotonicNanos() + IDLE_LIMIT;
    if (deadline > limit) deadline = limit;
    std::unique_lock<std::mutex> lk(idleMutex_);
    idleCv_.wait_until(lk, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline)), [&] {
        return m.activityCount() != seenActivity_.load(std::memory_order_relaxed) ||
               m.terminationSignal.load() != 0 || idleWake_.load();
    });
    idleWake_.store(false);
}

void HostBackend::speaker(Nanos t, bool on, std::uint32_t hz) {
    const bool starts = on && !toneOn_;
    toneOn_ = on;
    if (tone_ && tone_->available()) {
        tone_->set(t, on, hz);
        // One bell per signal as well, so that a terminal in the background
        // raises its urgency hint: the tone alone does not reach it.
        if (starts && terminal_ && (lastToneEnd_ == 0 || t - lastToneEnd_ > SIGNAL_GAP)) terminal_->bell();
        if (!on) lastToneEnd_ = t;
    } else if (starts && terminal_) {
        terminal_->bell();
    }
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
