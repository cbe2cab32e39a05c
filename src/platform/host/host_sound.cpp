/*
 * Turns a queue of time-stamped speaker changes into 16-bit mono samples and writes them to a
 * sound server from a thread of its own. set() only appends to changes_ under mutex_ and wakes the
 * thread. run() finds a server, opens a stream through the loaded library and renders bursts,
 * letting go of the mutex around the calls that can block. The stream belongs to run() alone, and
 * api_ is touched only by that thread until the destructor has joined it.
 */
#include "platform/host/host_sound.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace tpx {

namespace {

constexpr std::uint32_t RATE = 44100;
// The division is in whole samples: 44100 / 200 gives 220, which is 4.99 ms.
constexpr std::size_t CHUNK = RATE / 200;  // about 5 ms
constexpr std::int16_t AMPLITUDE = 6000;
// Silence written before a burst: playback starts once it is buffered, and
// the samples that follow keep that much ahead of the speaker.
constexpr std::size_t LEAD = RATE / 50;  // 20 ms
// A burst goes on (in silence) this long after the speaker went off, so the
// gaps between the tones of one signal keep their lengths too.
constexpr Nanos BURST_TAIL = 300'000'000;
// After this much silence the stream goes back to the server.
constexpr auto IDLE_STREAM = std::chrono::seconds(3);
// After a server that did not answer, tones are dropped this long before it
// is asked again.
constexpr auto RETRY_SERVER = std::chrono::seconds(5);

// The few declarations of the playback library's simple interface we use.
struct pa_simple;
// Handed to the library by pointer, so the order and widths of the fields must match its own
// structure.
struct SampleSpec {
    int format;  // 3: signed 16-bit little endian
    std::uint32_t rate;
    std::uint8_t channels;
};
// Byte counts, not samples; the layout must match the library's here too.
struct BufferAttr {
    std::uint32_t maxlength, tlength, prebuf, minreq, fragsize;
};
using NewFn = pa_simple* (*)(const char*, const char*, int, const char*, const char*, const SampleSpec*, const void*,
                             const BufferAttr*, int*);
using WriteFn = int (*)(pa_simple*, const void*, std::size_t, int*);
using FreeFn = void (*)(pa_simple*);

// Relies on steady_clock counting from the same zero as CLOCK_MONOTONIC, which stamps the changes.
std::chrono::steady_clock::time_point at(Nanos t) {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(t));
}

}  // namespace

// Owns the library handle: destroying it unmaps the code that the three pointers lead to, so a
// stream must be freed before that.
struct ToneOutput::Api {
    void* lib = nullptr;
    NewFn open = nullptr;
    WriteFn write = nullptr;
    FreeFn free = nullptr;
    ~Api() {
        if (lib) ::dlclose(lib);
    }
};

// A PULSE_SERVER that is set and not empty replaces the usual places altogether. For example
// "{box}unix:/tmp/p tcp:far" gives the socket /tmp/p and sets remote. Otherwise the runtime path
// wins over the XDG directory, a relative path in either is passed over, and the system-wide
// socket comes last.
SoundServerPlaces soundServerPlaces(const char* pulseServer, const char* runtimePath, const char* xdgRuntimeDir,
                                    unsigned uid) {
    SoundServerPlaces places;
    if (pulseServer && *pulseServer) {
        const std::string list(pulseServer);
        std::size_t i = 0;
        while (i < list.size()) {
            // At the last entry find() gives npos, and the minimum turns that into the end of the
            // list.
            const std::size_t j = std::min(list.find(' ', i), list.size());
            std::string entry = list.substr(i, j - i);
            i = j + 1;
            if (!entry.empty() && entry[0] == '{') {
                // A prefix that is never closed empties the entry, which the next test then skips.
                const std::size_t close = entry.find('}');
                entry = close == std::string::npos ? std::string() : entry.substr(close + 1);
            }
            if (entry.empty()) continue;
            if (entry.rfind("unix:", 0) == 0) places.sockets.push_back(entry.substr(5));
            else if (entry[0] == '/') places.sockets.push_back(entry);
            else places.remote = true;
        }
        return places;
    }
    if (runtimePath && runtimePath[0] == '/') places.sockets.push_back(std::string(runtimePath) + "/native");
    else if (xdgRuntimeDir && xdgRuntimeDir[0] == '/') places.sockets.push_back(std::string(xdgRuntimeDir) + "/pulse/native");
    else places.sockets.push_back("/run/user/" + std::to_string(uid) + "/pulse/native");
    places.sockets.push_back("/run/pulse/native");  // a system-wide server
    return places;
}

// Connects only to see whether somebody listens and closes the socket again. A remote server is
// taken as possible without a test, so opening the stream may still fail.
bool soundServerAnswers(const SoundServerPlaces& places) {
    if (places.remote) return true;
    for (const std::string& path : places.sockets) {
        sockaddr_un addr{};
        // A path must leave room for the terminating zero, which the zeroed address supplies; a
        // longer one is skipped, not cut short.
        if (path.empty() || path.size() >= sizeof addr.sun_path) continue;
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.data(), path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (answers) return true;
    }
    return false;
}

// Started in the body, when the mutex, the queue and the flags that run() uses already exist.
ToneOutput::ToneOutput() { thread_ = std::thread([this] { run(); }); }

bool ToneOutput::load() {
    if (api_) return true;
    if (loadFailed_) return false;
    void* lib = ::dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib) {
        auto api = std::make_unique<Api>();
        api->lib = lib;
        api->open = reinterpret_cast<NewFn>(::dlsym(lib, "pa_simple_new"));
        api->write = reinterpret_cast<WriteFn>(::dlsym(lib, "pa_simple_write"));
        api->free = reinterpret_cast<FreeFn>(::dlsym(lib, "pa_simple_free"));
        // With one function missing, api goes out of scope here and closes the library again.
        if (api->open && api->write && api->free) {
            api_ = std::move(api);
            return true;
        }
    }
    loadFailed_ = true;
    return false;
}

// stop_ is set under the mutex, so the thread cannot miss it between testing its condition and
// going to sleep. The join comes before the members go, and run() frees its stream before api_
// closes the library.
ToneOutput::~ToneOutput() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> g(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
}

// Calls must come in time order, as the renderer looks only at the front of the queue.
void ToneOutput::set(Nanos t, bool on, std::uint32_t hz) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        changes_.push_back(Change{t, on, hz});
    }
    cv_.notify_all();
}

void ToneOutput::run() {
    const SampleSpec format{3, RATE, 1};
    // In bytes: the target is 882 * 2 * 3 = 5292, or 60 ms, and playback starts at 1764, or 20 ms.
    // The fields with all bits set leave the choice to the server.
    const BufferAttr attr{0xFFFFFFFFu, static_cast<std::uint32_t>(LEAD * 2 * 3), static_cast<std::uint32_t>(LEAD * 2),
                          0xFFFFFFFFu, 0xFFFFFFFFu};
    const SoundServerPlaces places = soundServerPlaces(std::getenv("PULSE_SERVER"), std::getenv("PULSE_RUNTIME_PATH"),
                                                       std::getenv("XDG_RUNTIME_DIR"), ::getuid());
    pa_simple* stream = nullptr;
    // Starts at the clock's zero, so the first tone is not held up by the retry pause.
    std::chrono::steady_clock::time_point retryAt{};
    auto connect = [&] {
        if (std::chrono::steady_clock::now() < retryAt) return false;
        if (soundServerAnswers(places) && load()) {
            int err = 0;
            stream = api_->open(nullptr, "Temporix", 1, nullptr, "speaker", &format, nullptr, &attr, &err);
        }
        if (!stream) retryAt = std::chrono::steady_clock::now() + RETRY_SERVER;
        return stream != nullptr;
    };
    // A stream that fails is given back; the next tone asks the server again.
    auto write = [&](const std::int16_t* samples, std::size_t n) {
        int err = 0;
        if (api_->write(stream, samples, n * sizeof *samples, &err) >= 0) return true;
        api_->free(stream);
        stream = nullptr;
        retryAt = std::chrono::steady_clock::now() + RETRY_SERVER;
        return false;
    };
    std::int16_t buf[LEAD > CHUNK ? LEAD : CHUNK];
    bool on = false;
    std::uint32_t hz = 0;
    double phase = 0;
    std::unique_lock<std::mutex> lk(mutex_);
    for (;;) {
        // Silence: wait for the next change, giving the stream back after a while.
        if (changes_.empty()) {
            // False means that the time ran out with no change and no stop. Without a stream there
            // is nothing to give back, and the wait below has no limit.
            if (stream && !cv_.wait_for(lk, IDLE_STREAM, [&] { return stop_ || !changes_.empty(); })) {
                lk.unlock();
                api_->free(stream);
                stream = nullptr;
                lk.lock();
                continue;
            }
            cv_.wait(lk, [&] { return stop_ || !changes_.empty(); });
        }
        if (stop_) break;
        lk.unlock();
        // Connecting and writing can block, so the mutex is free meanwhile and set() goes on
        // queueing. The stamps keep the timing right however long this takes.
        bool ready = stream || connect();
        if (ready) {
            for (auto& s : buf) s = 0;
            ready = write(buf, LEAD);
        }
        lk.lock();
        if (!ready) {
            // No server: these tones are not heard (the bell was rung).
            changes_.clear();
            on = false;
            continue;
        }

        // A burst: samples from the first change on, each rendered once the
        // timeline has passed it by RENDER_DELAY.
        const Nanos burstStart = changes_.front().t;
        Nanos lastChange = burstStart;
        // Counts samples from burstStart; the leading silence is not included.
        std::uint64_t rendered = 0;
        // Worked out from the total count each time, so rounding does not add up: sample 220 lies
        // 4,988,662 ns after the start.
        auto sampleTime = [&](std::uint64_t n) {
            return burstStart + static_cast<Nanos>(n * static_cast<std::uint64_t>(NANOS_PER_SECOND) / RATE);
        };
        bool failed = false;
        for (;;) {
            // The first chunk is due about 35 ms after the burst starts: 5 ms of samples and 30 ms
            // of delay. After a slow connection the due times have already passed, so the chunks
            // follow without waiting until they catch up.
            const Nanos due = sampleTime(rendered + CHUNK) + RENDER_DELAY;
            if (cv_.wait_until(lk, at(due), [&] { return stop_; })) break;
            for (std::size_t i = 0; i < CHUNK; ++i) {
                const Nanos ts = sampleTime(rendered + i);
                // Applies each change whose time this sample has reached. Of several between two
                // samples, the last one counts.
                while (!changes_.empty() && changes_.front().t <= ts) {
                    on = changes_.front().on;
                    hz = changes_.front().hz;
                    lastChange = changes_.front().t;
                    changes_.pop_front();
                }
                // The part of a wave that one sample covers: 441 Hz gives 0.01, so 50 samples high
                // and 50 low. A frequency of 0, or of 20000 and up, is rendered as silence. The
                // step stays below 1, so one subtraction is enough to wrap the phase.
                const double step = on && hz > 0 && hz < 20000 ? static_cast<double>(hz) / RATE : 0;
                buf[i] = step == 0 ? 0 : phase < 0.5 ? AMPLITUDE : static_cast<std::int16_t>(-AMPLITUDE);
                phase += step;
                if (phase >= 1) phase -= 1;
            }
            rendered += CHUNK;
            // A speaker left on keeps the burst going without limit. The chunk just rendered is
            // still written before the burst ends.
            const bool over = !on && changes_.empty() && sampleTime(rendered) > lastChange + BURST_TAIL;
            lk.unlock();
            const bool written = write(buf, CHUNK);
            lk.lock();
            if (!written) {
                failed = true;
                break;
            }
            if (over) break;
        }
        if (stop_) break;
        if (failed) {
            // Changes queued up to the failure are dropped, and the speaker counts as off until
            // the next one arrives.
            changes_.clear();
            on = false;
        }
        phase = 0;
    }
    lk.unlock();
    if (stream) api_->free(stream);
}

}  // namespace tpx
