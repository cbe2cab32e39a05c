#include "platform/host/host_sound.h"

#include <dlfcn.h>

#include <chrono>
#include <cstddef>

namespace tpx {

namespace {

constexpr std::uint32_t RATE = 44100;
constexpr std::size_t CHUNK = RATE / 200;  // 5 ms
constexpr std::int16_t AMPLITUDE = 6000;

// The few declarations of the playback library's simple interface we use.
struct pa_simple;
struct SampleSpec {
    int format;  // 3: signed 16-bit little endian
    std::uint32_t rate;
    std::uint8_t channels;
};
struct BufferAttr {
    std::uint32_t maxlength, tlength, prebuf, minreq, fragsize;
};
using NewFn = pa_simple* (*)(const char*, const char*, int, const char*, const char*, const SampleSpec*, const void*,
                             const BufferAttr*, int*);
using WriteFn = int (*)(pa_simple*, const void*, std::size_t, int*);
using FlushFn = int (*)(pa_simple*, int*);
using FreeFn = void (*)(pa_simple*);

}  // namespace

struct ToneOutput::Api {
    void* lib = nullptr;
    NewFn open = nullptr;
    WriteFn write = nullptr;
    FlushFn flush = nullptr;
    FreeFn free = nullptr;
};

ToneOutput::ToneOutput() {
    void* lib = ::dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    api_ = new Api;
    api_->lib = lib;
    api_->open = reinterpret_cast<NewFn>(::dlsym(lib, "pa_simple_new"));
    api_->write = reinterpret_cast<WriteFn>(::dlsym(lib, "pa_simple_write"));
    api_->flush = reinterpret_cast<FlushFn>(::dlsym(lib, "pa_simple_flush"));
    api_->free = reinterpret_cast<FreeFn>(::dlsym(lib, "pa_simple_free"));
    if (!api_->open || !api_->write || !api_->flush || !api_->free) return;
    // Connecting may take a moment; the first tone should not wait for it.
    available_.store(true);
    started_ = true;
    thread_ = std::thread([this] { run(); });
}

ToneOutput::~ToneOutput() {
    if (started_) {
        {
            std::lock_guard<std::mutex> g(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    if (api_) {
        ::dlclose(api_->lib);
        delete api_;
    }
}

void ToneOutput::set(bool on, std::uint32_t hz) {
    hz_.store(hz);
    {
        std::lock_guard<std::mutex> g(mutex_);
        on_.store(on);
    }
    cv_.notify_all();
}

void ToneOutput::run() {
    const SampleSpec format{3, RATE, 1};
    // A short buffer, so a tone starts and stops promptly.
    const BufferAttr attr{0xFFFFFFFFu, static_cast<std::uint32_t>(CHUNK * 2 * 4), 0xFFFFFFFFu, 0xFFFFFFFFu,
                          0xFFFFFFFFu};
    pa_simple* stream = nullptr;
    auto connect = [&] {
        int err = 0;
        stream = api_->open(nullptr, "Temporix", 1, nullptr, "speaker", &format, nullptr, &attr, &err);
        if (!stream) available_.store(false, std::memory_order_release);
        return stream != nullptr;
    };
    if (!connect()) return;
    std::int16_t buf[CHUNK];
    double phase = 0;
    bool wasOn = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lk(mutex_);
            if (!on_.load()) {
                if (wasOn && stream) {
                    int err = 0;
                    api_->flush(stream, &err);  // the tone ends now, not after the buffer
                }
                wasOn = false;
                // Give the stream back after a while of silence.
                if (stream && !cv_.wait_for(lk, std::chrono::seconds(3), [&] { return stop_ || on_.load(); })) {
                    lk.unlock();
                    api_->free(stream);
                    stream = nullptr;
                    continue;
                }
                cv_.wait(lk, [&] { return stop_ || on_.load(); });
            }
            if (stop_) break;
        }
        if (!stream && !connect()) return;
        wasOn = true;
        const std::uint32_t hz = hz_.load();
        const double step = hz > 0 && hz < 20000 ? static_cast<double>(hz) / RATE : 0;
        for (std::size_t i = 0; i < CHUNK; ++i) {
            buf[i] = step == 0 ? 0 : phase < 0.5 ? AMPLITUDE : static_cast<std::int16_t>(-AMPLITUDE);
            phase += step;
            if (phase >= 1) phase -= 1;
        }
        int err = 0;
        if (api_->write(stream, buf, sizeof buf, &err) < 0) {
            api_->free(stream);
            stream = nullptr;
            available_.store(false, std::memory_order_release);
            return;
        }
    }
    if (stream) api_->free(stream);
}

}  // namespace tpx
