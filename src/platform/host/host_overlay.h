// The broadcast overlay page (TPX_OVERLAY): a small read-only HTTP server in
// the host that shows the figures the status service publishes to
// streaming software, as a web page drawn over the picture. Three URLs: "/"
// the page, "/events" a Server-Sent Events stream of the figures and the
// alarms, "/live.json" the figures now.
//
// The HTTP library is loaded only when a server starts (see HTTP_LIBRARY).
// The server runs in the HTTP library's own thread and a pacing thread of
// this module; the program only hands over its reports (a copy under a
// mutex), so no client, however slow, delays a tick, a key or a redraw.
// With no client connected neither thread wakes: the library's waits on
// its listening socket, the pacer on its wake-up descriptor.
#pragma once

#include <sys/socket.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/status.h"
#include "platform/timeline.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace tpx {

// Where the server listens: TPX_OVERLAY "ADDRESS:PORT" or "PORT".
struct OverlayAddress {
    std::string text;  // as shown to the user, e.g. "127.0.0.1:8787", "[::1]:8787"
    sockaddr_storage address{};
    socklen_t length = 0;
    bool loopback = true;
};

// A port alone means 127.0.0.1; "localhost" is 127.0.0.1; an IPv6 address
// is written in brackets ("[::1]:8787"). Ports 1 to 65535. False with one
// line naming the setting and what is wrong.
bool parseOverlaySetting(const std::string& setting, OverlayAddress& address, std::string& error);

// The look of the page, from its query string; a value not in the lists
// leaves the default.
struct OverlayLook {
    std::string font = "sans-serif";
    std::string size = "96px";
    std::string color = "#ffffff";
    std::string background = "transparent";
};
// name, value -> the look with that parameter applied when the value is one
// of the safe ones ("font", "size", "color", "bg").
void applyLookParameter(OverlayLook& look, const std::string& name, const std::string& value);

// A UTF-8 text as a JSON string, quotes included; <, >, & and ' escaped too,
// so no text of the program can close a script or a tag wherever it lands.
std::string jsonString(const std::string& utf8);
// The figures as JSON: the timers of the run that have started, as the live
// file has them (label, time as the screen shows it), with their number and
// whether they count now.
std::string overlayJson(const StatusText& s);
std::string alarmJson(const Alarm& a);
// One Server-Sent Events message: "event: NAME" and a "data:" line for each
// line of data, then the blank line that ends it.
std::string sseMessage(const char* event, const std::string& data);
// The page, self-contained: its style and script carry the nonce that its
// Content-Security-Policy allows, nothing else runs.
std::string overlayPage(const OverlayLook& look, const std::string& nonce);

// The HTTP library's run-time name. The first server to start opens it, and
// a start fails with the reason when it cannot be loaded.
inline constexpr const char* HTTP_LIBRARY = "libmicrohttpd.so.12";
// Whether `soname` loads with every function the server calls; false with
// one line saying why. The library is not kept open.
bool httpLibraryLoads(const char* soname, std::string& error);

class HostOverlay {
public:
    // Connections served at once; one more is answered 503 and closed.
    static constexpr unsigned MAX_CLIENTS = 8;
    // Beyond these the library refuses a connection without a word.
    static constexpr unsigned HARD_LIMIT = 24;
    // Memory of a connection for its request: a request line and headers
    // that do not fit are answered 431 (414 for a request line alone).
    static constexpr std::size_t REQUEST_MEMORY = 8192;
    // A connection with nothing coming in or going out for this long is
    // closed (a slow or stuck client among them).
    static constexpr unsigned IDLE_SECONDS = 20;
    // The kernel's send buffer of a connection (it doubles it).
    static constexpr int SEND_BUFFER = 65536;
    // A stream's figures at most this often, and a keep-alive after this
    // long without anything sent.
    static constexpr Nanos FIGURES_INTERVAL = 100'000'000;
    static constexpr Nanos KEEP_ALIVE = 15'000'000'000;
    // The browser's wait before it connects again after the stream ends.
    static constexpr int RETRY_MS = 2000;
    // Alarms held for a stream that has not taken them (one at most comes
    // per second or so; a stream this far behind is about to be closed).
    static constexpr std::size_t ALARM_QUEUE = 64;

    // The intervals may be shortened for tests.
    explicit HostOverlay(Nanos figuresInterval = FIGURES_INTERVAL, Nanos keepAlive = KEEP_ALIVE,
                         unsigned idleSeconds = IDLE_SECONDS)
        : figuresInterval_(figuresInterval), keepAlive_(keepAlive), idleSeconds_(idleSeconds) {}
    ~HostOverlay();
    HostOverlay(const HostOverlay&) = delete;
    HostOverlay& operator=(const HostOverlay&) = delete;

    // Loads the HTTP library, binds and starts serving; false with the
    // reason (the library cannot be loaded, the address cannot be bound,
    // the port is in use).
    bool start(const OverlayAddress& address, std::string& error);
    bool running() const { return daemon_ != nullptr; }
    // The port it listens on (the one chosen when asked for port 0).
    int port() const { return port_; }
    // Connections served now (not those answered 503).
    unsigned connections();

    // Any thread; neither waits for a client.
    void update(const StatusText& s);
    void alarm(const Alarm& a);
    // Ends the streams and the server.
    void stop();

private:
    struct Stream;
    friend struct OverlayCallbacks;

    void pace();
    void wakePacer();
    // The next bytes of a stream, or none (it is then suspended).
    std::string nextChunk(Stream& st, Nanos now);

    const Nanos figuresInterval_, keepAlive_;
    const unsigned idleSeconds_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;

    std::mutex mutex_;
    std::condition_variable cv_;  // a stream's reader has run (for stop)
    int wakeFd_ = -1;              // the pacer's wake-up
    StatusText latest_{};
    std::uint64_t generation_ = 0;
    std::vector<Stream*> streams_;
    unsigned admitted_ = 0;  // connections being served (not answered 503)
    bool stopping_ = false;
    std::thread pacer_;
};

}  // namespace tpx
