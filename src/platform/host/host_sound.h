// The speaker as a real square wave through the sound server's simple
// playback interface. Its library is loaded at run time, and only when a
// tone is to be played and a server answers on its socket: a program that
// never sounds, or runs where no server is, does not map it. Where the
// library or the server is missing the tones are dropped (the caller rings
// the terminal bell in any case); a server that comes later is used from
// the next tone on.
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
#include <string>
#include <thread>
#include <vector>

#include "platform/timeline.h"

namespace tpx {

// Where a sound server would answer: the local sockets to try, from
// PULSE_SERVER ("unix:PATH" or "/PATH" entries, a "{machine}" prefix
// ignored) or else the usual places; `remote` when PULSE_SERVER names a
// server elsewhere (tcp, a host), which only the library can reach.
struct SoundServerPlaces {
    std::vector<std::string> sockets;
    bool remote = false;
};
SoundServerPlaces soundServerPlaces(const char* pulseServer, const char* runtimePath, const char* xdgRuntimeDir,
                                    unsigned uid);
// Whether a server may answer: one of the sockets takes a connection, or a
// remote one is named.
bool soundServerAnswers(const SoundServerPlaces& places);

class ToneOutput {
public:
    ToneOutput();
    ~ToneOutput();
    ToneOutput(const ToneOutput&) = delete;
    ToneOutput& operator=(const ToneOutput&) = delete;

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
    // Loads the library once; false when it cannot be (never tried again).
    bool load();

    std::unique_ptr<Api> api_;
    bool loadFailed_ = false;
    bool stop_ = false;
    std::deque<Change> changes_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
};

}  // namespace tpx
