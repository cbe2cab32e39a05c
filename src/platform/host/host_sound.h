// The speaker as a real square wave through the sound server's simple
// playback interface, loaded at run time: where the library or the server is
// missing, available() turns false and the caller rings the terminal bell.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tpx {

class ToneOutput {
public:
    ToneOutput();
    ~ToneOutput();
    ToneOutput(const ToneOutput&) = delete;
    ToneOutput& operator=(const ToneOutput&) = delete;

    bool available() const { return available_.load(std::memory_order_acquire); }
    // The speaker's state; the tone starts and stops within a few ms.
    void set(bool on, std::uint32_t hz);

private:
    struct Api;
    void run();

    Api* api_ = nullptr;
    std::atomic<bool> available_{false};
    std::atomic<bool> on_{false};
    std::atomic<std::uint32_t> hz_{0};
    bool stop_ = false;
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
};

}  // namespace tpx
