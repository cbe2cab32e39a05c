// The speaker as a real square wave through the sound server's simple
// playback interface, loaded at run time: where the library or the server is
// missing, available() turns false and the caller rings the terminal bell.
//
// The speaker's changes arrive stamped on the machine's timeline (the
// monotonic clock) and are rendered sample by sample a little behind it, so
// a tone lasts exactly as long as the program held the speaker on, however
// late the sound thread wakes or the server connects.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/timeline.h"

namespace tpx {

class ToneOutput {
public:
    ToneOutput();
    ~ToneOutput();
    ToneOutput(const ToneOutput&) = delete;
    ToneOutput& operator=(const ToneOutput&) = delete;

    bool available() const { return available_.load(std::memory_order_acquire); }
    // The speaker's state from instant t (CLOCK_MONOTONIC) on.
    void set(Nanos t, bool on, std::uint32_t hz);

    // How far behind the timeline the samples are rendered: a change is
    // known before its samples are written.
    static constexpr Nanos RENDER_DELAY = 30'000'000;

private:
    struct Api;
    struct Change {
        Nanos t;
        bool on;
        std::uint32_t hz;
    };
    void run();

    std::unique_ptr<Api> api_;
    std::atomic<bool> available_{false};
    bool stop_ = false;
    std::deque<Change> changes_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
};

}  // namespace tpx
