// The emulated PC on a real Linux machine: the monotonic clock, the
// interrupt thread that dispatches in batches, the foreground's idle, the
// speaker, the printer sink and the normal-screen console.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host_overlay.h"
#include "platform/host/host_printer.h"
#include "platform/host/host_settings.h"
#include "platform/host/host_sound.h"
#include "platform/host/host_status.h"
#include "platform/machine.h"

namespace tpx {

class HostTerminal;

class HostBackend : public Backend {
public:
    // The dispatcher wakes no more often than this unless input arrives.
    static constexpr Nanos BATCH_FLOOR = 10'000'000;
    // ... and at least this often, whatever it expects.
    static constexpr Nanos BATCH_CEILING = 100'000'000;
    // Longest single wait of an idle foreground.
    static constexpr Nanos IDLE_LIMIT = 100'000'000;
    // Longest single tickless halt (it checks again after it).
    static constexpr Nanos HALT_LIMIT = 5'000'000'000;
    // Longest single sleep of a foreground that waits for a flag or the
    // clock's second (it checks again after it).
    static constexpr Nanos SLEEP_LIMIT = 1'000'000'000;
    // While the foreground waits for flags the handlers change, it runs the
    // ticks owed this often to look at them (fast ticks), unless its own
    // wait ends within WATCH_NEAR (a run's next redraw, 1/16 s away, or a
    // count-down's zero): then only input wakes it before that. A run wakes
    // the process for its redraws and keys.
    static constexpr Nanos WATCH_BATCH = 25'000'000;
    static constexpr Nanos WATCH_NEAR = 100'000'000;

    explicit HostBackend(const HostSettings& settings);
    ~HostBackend() override;

    Nanos now() override;
    __int128 initialClockNanos() override;
    void idle(Machine& m) override;
    void idleUntil(Machine& m, Nanos deadline) override;
    void idleWatching(Machine& m, const WatchedWords& words, Nanos deadline) override;
    void sleepUntil(Machine& m, Nanos instant) override;
    void haltUntil(Machine& m, Nanos deadline) override;
    void countingLoop(Machine& m, std::atomic<std::uint16_t>& stop, std::uint64_t& count) override;
    void foregroundAccess(Machine& m) override;
    void inputPosted() override;
    void speaker(Nanos t, bool on, std::uint32_t hz) override;
    void consoleWrite(const std::uint8_t* data, std::size_t n) override;
    std::uint8_t printerStatus() override { return printer_.status(); }
    std::uint8_t printerSend(std::uint8_t ch) override { return printer_.send(ch); }
    std::uint8_t printerJob(PrintJobStep step) override;
    // At the end: a bounded wait for print commands still taking a job;
    // the lines name what did not finish (see PrinterSink::finish).
    std::vector<std::string> finishPrinting(const std::function<void()>& waiting) {
        return printer_.finish(PrinterSink::EXIT_WAIT, waiting);
    }
    void statusChanged(const StatusText& s) override;
    void alarm(const Alarm& a) override {
        status_.alarm(a);
        if (overlay_) overlay_->alarm(a);
    }
    HostStatus& status() { return status_; }
    // The overlay page's server (TPX_OVERLAY), told of every report too.
    void setOverlay(HostOverlay* overlay) { overlay_ = overlay; }

    // Starts the interrupt thread; the terminal (may be null) gets the bell,
    // the console text and the hints that video memory may have changed.
    void start(Machine& m, HostTerminal* terminal);
    void stop();
    // Wakes a foreground waiting in idle (a termination request).
    void wakeForeground();

    // Stamps input: f(t) runs with t = the clock now, under the lock that
    // now() takes too. So a dispatch horizon sampled after t sees whatever f
    // posted, and no tick later than an input is ever run before it.
    template <typename F>
    void stamped(F&& f) {
        std::lock_guard<std::mutex> g(stampLock_);
        f(monotonicNanos());
    }

    static Nanos monotonicNanos();
    // Everything stamped up to this instant has been dispatched.
    Nanos dispatchedUpTo() const { return dispatched_.load(std::memory_order_acquire); }
    const HostSettings& settings() const { return settings_; }

private:
    void interruptThread();
    // Wakes the interrupt thread to look at its schedule again.
    void wakeDispatcher();
    // Sleeps the foreground until `until`, an input, a stop, or (watching)
    // a change of the watched words seen by the dispatcher.
    enum class Wait { None, Halt, Tickless, Sleep, Watch };
    // `inputs` is the count of posted inputs the foreground has accounted for.
    void foregroundWait(Machine& m, Wait kind, Nanos until, const WatchedWords* words, std::uint64_t inputs);

    HostSettings settings_;
    PrinterSink printer_;
    HostStatus status_;
    HostOverlay* overlay_ = nullptr;
    std::unique_ptr<ToneOutput> tone_;
    Machine* machine_ = nullptr;
    HostTerminal* terminal_ = nullptr;

    std::mutex stampLock_;
    std::atomic<Nanos> dispatched_{0};

    // The interrupt thread's wake-up.
    std::mutex wakeMutex_;
    std::condition_variable wakeCv_;
    bool wakeRequested_ = false;
    bool stopping_ = false;
    std::thread thread_;

    // The foreground's waits. A halted or sleeping foreground dispatches
    // for itself when it wakes, so the interrupt thread sleeps meanwhile; a
    // watching one leaves the ticks to the interrupt thread in batches.
    std::mutex idleMutex_;
    std::condition_variable idleCv_;
    Wait waiting_ = Wait::None;
    const WatchedWords* watched_ = nullptr;
    bool watchHit_ = false;
    std::atomic<std::uint64_t> inputPosts_{0};
    std::atomic<bool> idleWake_{false};

    // Real-time clock registers as the foreground last left them.
    std::uint8_t rtcA_ = 0, rtcB_ = 0;
    bool toneOn_ = false;
    // Tones less than this apart belong to one signal: a chime's three, or
    // the chimes of timers that reached zero together.
    static constexpr Nanos SIGNAL_GAP = 500'000'000;
    static constexpr unsigned TONES_PER_CHIME = 3;
    Nanos lastToneEnd_ = 0;
    unsigned tonesInSignal_ = 0;
};

}  // namespace tpx
