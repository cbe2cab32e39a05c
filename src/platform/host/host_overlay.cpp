/*
 * Serves the running timers to a browser through a small read-only HTTP server: a page, a JSON
 * snapshot and an event stream. update and alarm, called by the host, store the figures and queue
 * the alarms under mutex_, then wake the pacer thread. A stream with nothing to send is suspended;
 * pace decides when it is due and resumes it, and the library's thread then calls read, which
 * composes the next text with nextChunk. The mutex guards the streams, the latest figures and the
 * stop flag shared by these threads. start loads the library before any call into it, and stop
 * ends the pacer first, then the streams, then the daemon.
 */
#include "platform/host/host_overlay.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <microhttpd.h>
#include <poll.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/host/host_settings.h"
#include "platform/host/host_status.h"

namespace tpx {

namespace {

// The steady clock does not jump when the system time is set, so the intervals between figures and
// the keep-alives stay right. The value is good for differences only, not as a time of day.
Nanos steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <std::size_t N>
std::string utf8(const std::array<std::uint8_t, N>& a) {
    return cp437ToUtf8(a.data(), N);
}

// An empty string is refused, so a later std::stoi has at least one digit to read. Signs and
// spaces are refused too, which std::stoi alone would accept in front.
bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Three or six digits are the two CSS forms, such as f00 and ff0000. The caller puts the # in
// front.
bool hexColour(const std::string& s) {
    return (s.size() == 3 || s.size() == 6) && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// The connection is one of the MAX_CLIENTS served (its socket context).
char ADMITTED = 1;

// decorate adds these to every response. no-store matters most for the figures, which are old a
// moment later and must not come from a cache.
const char* const SECURITY_HEADERS[][2] = {
    {"X-Content-Type-Options", "nosniff"},
    {"Cache-Control", "no-store"},
    {"Referrer-Policy", "no-referrer"},
};
// For the answers other than the page itself, which are data or plain text: a browser that opens
// one directly loads nothing for it and shows it in no frame.
constexpr const char* DATA_POLICY = "default-src 'none'; frame-ancestors 'none'";

}  // namespace

bool parseOverlaySetting(const std::string& setting, OverlayAddress& a, std::string& error) {
    const auto fail = [&](const std::string& what) {
        error = "TPX_OVERLAY: " + what;
        return false;
    };
    const std::string example = " (e.g. 127.0.0.1:8787, or 8787 alone)";
    const std::string whole = shownSettingValue(setting);
    std::string host = "127.0.0.1", port = setting;
    if (!setting.empty() && setting[0] == '[') {
        const std::size_t close = setting.find(']');
        if (close == std::string::npos || close + 1 >= setting.size() || setting[close + 1] != ':')
            return fail("\"" + whole + "\" is not [IPv6 address]:port" + example);
        // For "[::1]:8787" the bracket closes at index 4: the host is the 3 characters from index
        // 1, and the port starts at index 6, behind the colon checked above.
        host = setting.substr(1, close - 1);
        port = setting.substr(close + 2);
    } else if (const std::size_t colon = setting.rfind(':'); colon != std::string::npos) {
        host = setting.substr(0, colon);
        port = setting.substr(colon + 1);
        // The split is at the last colon, so a bare "::1:8787" leaves the host "::1". A colon
        // still in the host means an IPv6 address without brackets, where the port cannot be told
        // from the address.
        if (host.find(':') != std::string::npos)
            return fail("\"" + whole + "\": an IPv6 address goes in brackets, e.g. [::1]:8787");
    }
    // The order of the tests matters: only digits, at most five of them, reach std::stoi, so its
    // value is 99999 at most and it cannot throw. Leading zeros pass, so "00080" is port 80.
    if (!allDigits(port) || port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535)
        return fail("\"" + shownSettingValue(port) + "\" is not a port (1 to 65535) in \"" + whole + "\"" + example);
    if (host == "localhost") host = "127.0.0.1";
    const int number = std::stoi(port);
    // Starts from an empty address, so nothing of an earlier setting is left when the parsing is
    // used again.
    a = OverlayAddress{};
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    // inet_pton takes numeric addresses only and looks up no names, so a start never waits for a
    // name server. That is also why localhost is replaced by its number above.
    if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(number));
        std::memcpy(&a.address, &v4, sizeof v4);
        a.length = sizeof v4;
        a.loopback = (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
        a.text = host + ":" + std::to_string(number);
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<std::uint16_t>(number));
        std::memcpy(&a.address, &v6, sizeof v6);
        a.length = sizeof v6;
        a.loopback = IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
        a.text = "[" + host + "]:" + std::to_string(number);
    } else {
        return fail("\"" + shownSettingValue(host) + "\" is not an IP address (a number such as 127.0.0.1 or [::1], "
                    "or localhost) in \"" + whole + "\"");
    }
    return true;
}

// Turns one query parameter into a CSS value. Apart from hex digits, the text of the request never
// goes into the look itself: it only chooses an entry of these lists. An unknown name or value
// changes nothing, so the default, or an earlier valid value, stays.
void applyLookParameter(OverlayLook& look, const std::string& name, const std::string& value) {
    struct Choice {
        const char* value;
        const char* css;
    };
    static constexpr Choice FONTS[] = {{"sans", "sans-serif"}, {"serif", "serif"}, {"mono", "monospace"},
                                       {"system", "system-ui, sans-serif"}};
    static constexpr Choice SIZES[] = {{"small", "48px"}, {"medium", "96px"}, {"large", "144px"}, {"huge", "216px"}};
    static constexpr Choice COLOURS[] = {{"white", "#ffffff"},  {"black", "#000000"}, {"yellow", "#ffff00"},
                                         {"red", "#ff0000"},    {"green", "#00ff00"}, {"cyan", "#00ffff"},
                                         {"orange", "#ffa500"}, {"blue", "#0000ff"},  {"magenta", "#ff00ff"}};
    const auto pick = [&](const auto& list, std::string& into) {
        for (const Choice& c : list)
            if (value == c.value) into = c.css;
    };
    if (name == "font") pick(FONTS, look.font);
    else if (name == "size") pick(SIZES, look.size);
    else if (name == "color" || name == "bg") {
        std::string& into = name == "color" ? look.color : look.background;
        // Only the background can be transparent; for the text colour the word is found in no list
        // and is ignored.
        if (name == "bg" && value == "transparent") into = "transparent";
        else if (hexColour(value)) into = "#" + value;
        else pick(COLOURS, into);
    }
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        // Without the cast a UTF-8 byte such as 0xC3 would be negative where char is signed, and
        // would be taken for a control character below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&' || c == '\'') {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

// Gives for example {"run":true,"timers":[]} when no timer has a time. Every text passes through
// jsonString, so the result has no raw line break and fits on one line of the event stream.
std::string overlayJson(const StatusText& s) {
    std::string out = std::string("{\"run\":") + (s.run ? "true" : "false") + ",\"timers\":[";
    bool first = true;
    for (int i = 0; i < s.count && i < STATUS_LINES; ++i) {
        const StatusLine& l = s.lines[i];
        // As the live file: a timer of the run that has not started has no line.
        if (l.time[0] == 0) continue;
        // The comma depends on what was written and not on i, since the first timers may have been
        // skipped. The number stays the timer's own: if only the second one has a time, its entry
        // still says "timer":2.
        if (!first) out += ',';
        first = false;
        out += "{\"timer\":" + std::to_string(i + 1) + ",\"label\":" + jsonString(utf8(l.label)) +
               ",\"time\":" + jsonString(utf8(l.time)) + ",\"running\":" + (l.running ? "true" : "false") + "}";
    }
    return out + "]}";
}

// The kind goes in without escaping, so the names from alarmKindName must hold no quote or
// backslash. The event name is free text and is escaped.
std::string alarmJson(const Alarm& a) {
    return std::string("{\"kind\":\"") + alarmKindName(a.kind) + "\",\"timer\":" + std::to_string(a.timer) +
           ",\"event\":" + jsonString(utf8(a.event)) + "}";
}

// Builds one Server-Sent Event. Each line of the data needs its own "data: " in front, and the
// empty line at the end makes the browser deliver the event: "a\nb" becomes "data: a", "data: b"
// and an empty line. Empty data still gives one data line.
std::string sseMessage(const char* event, const std::string& data) {
    std::string out = std::string("event: ") + event + "\n";
    std::size_t from = 0;
    for (;;) {
        const std::size_t nl = data.find('\n', from);
        out += "data: " + data.substr(from, nl == std::string::npos ? std::string::npos : nl - from) + "\n";
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    return out + "\n";
}

// Fills the placeholders of a fixed page. The look goes into the style sheet as it is, so its
// values must be the defaults or come from applyLookParameter. In the script an alarm marks its
// timer for 5000 ms and a redraw follows after 5100 ms, when the mark has surely run out, so the
// row loses it even if no new figures arrive.
std::string overlayPage(const OverlayLook& look, const std::string& nonce) {
    // Every text of the program goes into the page through textContent, as
    // a text node: nothing it sends can become markup.
    std::string page = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Temporix overlay</title>
<style nonce="@NONCE@">
html, body { margin: 0; padding: 0; background: @BG@; }
body { color: @COLOR@; font-family: @FONT@; font-size: @SIZE@; line-height: 1.1;
       text-shadow: 0 0 0.06em rgba(0, 0, 0, 0.75); }
#timers { padding: 0.15em 0.25em; }
.timer { margin-bottom: 0.2em; }
.timer.stopped { opacity: 0.6; }
.label { font-size: 0.38em; font-weight: bold; white-space: pre; }
.time { font-weight: bold; font-variant-numeric: tabular-nums; white-space: pre; }
.timer.alarm .time { animation: alarm 0.5s steps(2, start) 10; }
@keyframes alarm { to { visibility: hidden; } }
</style>
</head>
<body>
<div id="timers"></div>
<script nonce="@NONCE@">
"use strict";
(function () {
  const box = document.getElementById("timers");
  const alarms = {};
  let figures = { timers: [] };
  function element(cls, text) {
    const e = document.createElement("div");
    e.className = cls;
    e.textContent = text;
    return e;
  }
  function draw() {
    const now = Date.now();
    const rows = [];
    for (const t of figures.timers || []) {
      const a = alarms[t.timer];
      const flashing = a && a.until > now;
      const row = element("timer " + (t.running ? "running" : "stopped") + (flashing ? " alarm" : ""), "");
      row.dataset.timer = String(t.timer);
      if (flashing) row.dataset.alarm = a.kind;
      row.append(element("label", String(t.label)), element("time", String(t.time)));
      rows.push(row);
    }
    box.replaceChildren(...rows);
  }
  let source = null;
  function connect() {
    source = new EventSource("/events");
    source.addEventListener("figures", function (e) {
      figures = JSON.parse(e.data);
      draw();
    });
    source.addEventListener("alarm", function (e) {
      const a = JSON.parse(e.data);
      alarms[a.timer] = { kind: String(a.kind), until: Date.now() + 5000 };
      document.body.dataset.alarm = String(a.kind);
      document.body.dataset.alarmTimer = String(a.timer);
      draw();
      setTimeout(draw, 5100);
    });
    source.onerror = function () {
      // A stream refused (a restart, too many clients) is not tried again
      // by the browser itself: a new one a little later.
      if (source.readyState === EventSource.CLOSED) {
        source.close();
        setTimeout(connect, @RETRY@);
      }
    };
  }
  connect();
})();
</script>
</body>
</html>
)";
    // Replaces every occurrence, as the nonce stands in both the style and the script tag. The
    // search goes on behind the inserted text, so a value that held its own placeholder could not
    // loop for ever.
    const auto replace = [&](const std::string& what, const std::string& with) {
        for (std::size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + with.size()))
            page.replace(at, what.size(), with);
    };
    replace("@NONCE@", nonce);
    replace("@BG@", look.background);
    replace("@COLOR@", look.color);
    replace("@FONT@", look.font);
    replace("@SIZE@", look.size);
    // The same delay goes out as the stream's "retry:" line, so the browser's own reconnection and
    // the script's wait equally long.
    replace("@RETRY@", std::to_string(HostOverlay::RETRY_MS));
    return page;
}

// ---- the HTTP library ----------------------------------------------------

namespace {

// The library's functions the server calls. The header gives their types
// only: the library is opened when a server first starts, not linked, so a
// program run without TPX_OVERLAY maps neither it nor the TLS libraries it
// brings along (their pages are most of its idle memory otherwise).
struct HttpApi {
    // Owned by whoever called openHttpApi: destroying this struct does not close the library. The
    // function pointers are good only while it stays open.
    void* lib = nullptr;
    decltype(&MHD_start_daemon) start_daemon = nullptr;
    decltype(&MHD_stop_daemon) stop_daemon = nullptr;
    decltype(&MHD_get_connection_info) get_connection_info = nullptr;
    decltype(&MHD_lookup_connection_value) lookup_connection_value = nullptr;
    decltype(&MHD_create_response_from_buffer) create_response_from_buffer = nullptr;
    decltype(&MHD_create_response_from_callback) create_response_from_callback = nullptr;
    decltype(&MHD_add_response_header) add_response_header = nullptr;
    decltype(&MHD_queue_response) queue_response = nullptr;
    decltype(&MHD_destroy_response) destroy_response = nullptr;
    decltype(&MHD_suspend_connection) suspend_connection = nullptr;
    decltype(&MHD_resume_connection) resume_connection = nullptr;
};

// Opens the library and finds all its functions, or returns null with the reason and leaves
// nothing open. RTLD_NOW makes a library with missing symbols fail here and not at some later
// call; RTLD_LOCAL keeps its symbols away from other libraries.
std::unique_ptr<HttpApi> openHttpApi(const char* soname, std::string& error) {
    void* lib = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        // dlerror clears its message when it is read, so it is called once and the pointer kept.
        // It may be null, and a null pointer must not be added to a string.
        const char* why = ::dlerror();
        error = std::string("cannot load the HTTP library: ") + (why ? why : soname);
        return nullptr;
    }
    auto api = std::make_unique<HttpApi>();
    api->lib = lib;
    bool found = true;
    const auto resolve = [&](auto& fn, const char* name) {
        // After the first missing function the later calls do nothing, so the error names the
        // first one.
        if (!found) return;
        void* p = ::dlsym(lib, name);
        if (!p) {
            const char* why = ::dlerror();
            error = std::string("cannot load the HTTP library: ") + (why ? why : name);
            found = false;
            return;
        }
        // dlsym gives an untyped pointer. The type comes from the field itself, which decltype
        // took from the library's header, so the two cannot disagree.
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    resolve(api->start_daemon, "MHD_start_daemon");
    resolve(api->stop_daemon, "MHD_stop_daemon");
    resolve(api->get_connection_info, "MHD_get_connection_info");
    resolve(api->lookup_connection_value, "MHD_lookup_connection_value");
    resolve(api->create_response_from_buffer, "MHD_create_response_from_buffer");
    resolve(api->create_response_from_callback, "MHD_create_response_from_callback");
    resolve(api->add_response_header, "MHD_add_response_header");
    resolve(api->queue_response, "MHD_queue_response");
    resolve(api->destroy_response, "MHD_destroy_response");
    resolve(api->suspend_connection, "MHD_suspend_connection");
    resolve(api->resume_connection, "MHD_resume_connection");
    if (!found) {
        ::dlclose(lib);
        return nullptr;
    }
    return api;
}

// Set by the first server that starts and kept for the process (the
// library stays mapped): every call into the library comes after it, from
// a server that started.
const HttpApi* mhd = nullptr;

// The mutex lets two servers start at the same time and still open the library once. A failed
// attempt leaves loaded empty, so the next start tries again.
bool loadHttpApi(std::string& error) {
    static std::mutex m;
    static std::unique_ptr<HttpApi> loaded;
    std::lock_guard<std::mutex> g(m);
    if (!loaded) loaded = openHttpApi(HTTP_LIBRARY, error);
    mhd = loaded.get();
    return mhd != nullptr;
}

}  // namespace

// A trial only: it opens the library, finds the functions and closes it again. mhd is not touched,
// so a success here does not allow calls into the library.
bool httpLibraryLoads(const char* soname, std::string& error) {
    const auto api = openHttpApi(soname, error);
    if (!api) return false;
    ::dlclose(api->lib);
    return true;
}

// ---- the server ----------------------------------------------------------

struct HostOverlay::Stream {
    // One open /events request. request creates it and release deletes it; once it is in streams_,
    // its changing fields are used with the overlay's mutex_ held.
    HostOverlay* overlay = nullptr;
    MHD_Connection* connection = nullptr;
    bool started = false;
    // Set by read, cleared by pace. While it is set the library does not call the reader, so the
    // pacer can rely on the stream staying there during its wait.
    bool suspended = false;
    bool awaitingReader = false;  // resumed, its reader not called since
    bool peerGone = false;        // the client closed while it was suspended
    int fd = -1;
    // The overlay's generation this stream has last looked at. When the two differ there are new
    // figures it has not considered yet.
    std::uint64_t generation = 0;
    std::string lastJson;
    Nanos lastFigures = 0, lastWrite = 0;
    std::deque<Alarm> alarms;
    std::string pending;  // composed, not yet all taken by the library
    // How much of pending the library has taken. Once it reaches the size of pending, read may
    // compose the next text.
    std::size_t offset = 0;
};

// The functions the library calls, with the overlay or a stream as the untyped first argument.
// They run in the library's thread while the program and the pacer use the same overlay, hence the
// locks in them.
struct OverlayCallbacks {
    // The library's messages are dropped: the terminal shows the full screen, and a line written
    // there would spoil the picture.
    static void log(void*, const char*, va_list) {}

    static void connection(void* cls, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
        HostOverlay& o = *static_cast<HostOverlay*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            // What the page needs fits many times over; a client that reads
            // nothing holds no more of this machine's memory, and is seen
            // stalled (then closed) that much sooner.
            if (const MHD_ConnectionInfo* fd = mhd->get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD)) {
                const int bytes = HostOverlay::SEND_BUFFER;
                ::setsockopt(fd->connect_fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
            }
        }
        // Taken after the socket call, which needs none of the shared state.
        std::lock_guard<std::mutex> g(o.mutex_);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            // A connection over the limit is not cut off here. It only gets no mark, so that
            // request can answer it with a status and a text the user can read.
            if (o.admitted_ < HostOverlay::MAX_CLIENTS) {
                ++o.admitted_;
                *context = &ADMITTED;
            } else {
                *context = nullptr;
            }
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED && *context == &ADMITTED) {
            // Only a connection that was counted is taken off again. Without this test each
            // refused one would lower the count and let in more than MAX_CLIENTS.
            --o.admitted_;
            *context = nullptr;
        }
    }

    // Sends a complete answer of known length. A HEAD request takes the same way, and the library
    // leaves out the body. The library copies the text, since body may be a temporary that ends
    // before it is sent.
    static MHD_Result send(MHD_Connection* c, unsigned status, const std::string& body, const char* type,
                           const char* policy, bool close = false, const char* allow = nullptr) {
        MHD_Response* r =
            mhd->create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        if (!r) return MHD_NO;
        decorate(r, type, policy);
        if (close) mhd->add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
        if (allow) mhd->add_response_header(r, MHD_HTTP_HEADER_ALLOW, allow);
        if (status == MHD_HTTP_SERVICE_UNAVAILABLE) mhd->add_response_header(r, MHD_HTTP_HEADER_RETRY_AFTER, "2");
        const MHD_Result q = mhd->queue_response(c, status, r);
        // Gives up only this function's hold on the response; a queued one is kept by the library
        // until it is sent.
        mhd->destroy_response(r);
        return q;
    }

    static void decorate(MHD_Response* r, const char* type, const char* policy) {
        mhd->add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
        mhd->add_response_header(r, "Content-Security-Policy", policy);
        for (const auto& h : SECURITY_HEADERS) mhd->add_response_header(r, h[0], h[1]);
    }

    // Gives 32 hex digits from 16 bytes, two for each: 0xA7 becomes "a7". The hex form needs no
    // escaping in an HTML attribute or a header.
    static std::string nonce() {
        unsigned char bytes[16];
        if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
            // No randomness: still a value unknown to any page before this one.
            const Nanos t = steadyNow();
            std::memcpy(bytes, &t, sizeof t);
            std::memcpy(bytes + 8, &t, sizeof t);
        }
        static constexpr char HEX[] = "0123456789abcdef";
        std::string out;
        for (unsigned char b : bytes) {
            out += HEX[b >> 4];
            out += HEX[b & 15];
        }
        return out;
    }

    static MHD_Result request(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                              const char*, size_t*, void**) {
        HostOverlay& o = *static_cast<HostOverlay*>(cls);
        const MHD_ConnectionInfo* info = mhd->get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        // The address of the mark is compared, not its value: the connection callback stored it
        // when the connection was let in.
        const bool admitted = info && info->socket_context == &ADMITTED;
        // Answered on the first call, before any body: none is ever read.
        if (!admitted)
            return send(c, MHD_HTTP_SERVICE_UNAVAILABLE, "Too many connections to the overlay page.\n",
                        "text/plain; charset=utf-8", DATA_POLICY, true);
        const bool head = std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
        if (!head && std::strcmp(method, MHD_HTTP_METHOD_GET) != 0)
            return send(c, MHD_HTTP_METHOD_NOT_ALLOWED, "The overlay page only answers GET and HEAD.\n",
                        "text/plain; charset=utf-8", DATA_POLICY, true, "GET, HEAD");
        // The library delivers the query apart from the path, so "/?size=huge" is still "/" here.
        const std::string path = url;
        if (path == "/") {
            OverlayLook look;
            // A parameter that is absent leaves its default. The fixed order of names, and not the
            // order in the address, decides when each is applied.
            for (const char* name : {"font", "size", "color", "bg"})
                if (const char* v = mhd->lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, name))
                    applyLookParameter(look, name, v);
            // Made anew for every page. The header and the page must carry the same value, or the
            // browser refuses both the style and the script. connect-src 'self' is what lets the
            // script open /events.
            const std::string n = nonce();
            const std::string policy = "default-src 'none'; style-src 'nonce-" + n + "'; script-src 'nonce-" + n +
                                       "'; connect-src 'self'; base-uri 'none'; form-action 'none'";
            return send(c, MHD_HTTP_OK, overlayPage(look, n), "text/html; charset=utf-8", policy.c_str());
        }
        if (path == "/live.json") {
            std::string json;
            {
                // The lock covers only the making of the text; the sending is done without it, so
                // update does not wait for the library.
                std::lock_guard<std::mutex> g(o.mutex_);
                json = overlayJson(o.latest_);
            }
            return send(c, MHD_HTTP_OK, json + "\n", "application/json; charset=utf-8", DATA_POLICY);
        }
        if (path == "/events") {
            // A HEAD has no body, so a stream made for it would have nothing to deliver.
            if (head) return send(c, MHD_HTTP_OK, "", "text/event-stream; charset=utf-8", DATA_POLICY);
            // A bare pointer, because its owner changes: this function until the response exists,
            // then the library, which hands it to release when the response ends.
            auto* st = new HostOverlay::Stream;
            st->overlay = &o;
            st->connection = c;
            if (const MHD_ConnectionInfo* fd = mhd->get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD))
                st->fd = fd->connect_fd;
            {
                std::lock_guard<std::mutex> g(o.mutex_);
                // Asked under the same lock that adds the stream, so once stop has set the flag no
                // new stream can join those it waits for.
                if (o.stopping_) {
                    delete st;
                    return send(c, MHD_HTTP_SERVICE_UNAVAILABLE, "The program is ending.\n",
                                "text/plain; charset=utf-8", DATA_POLICY, true);
                }
                o.streams_.push_back(st);
            }
            MHD_Response* r = mhd->create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &read, st, &release);
            if (!r) {
                // Without a response the library will never call release, so it is done here. If
                // only the queueing fails, destroying the response below does it.
                release(st);
                return MHD_NO;
            }
            decorate(r, "text/event-stream; charset=utf-8", DATA_POLICY);
            const MHD_Result q = mhd->queue_response(c, MHD_HTTP_OK, r);
            mhd->destroy_response(r);
            return q;
        }
        return send(c, MHD_HTTP_NOT_FOUND, "Not here: the overlay page is /, its stream /events, its figures /live.json.\n",
                    "text/plain; charset=utf-8", DATA_POLICY);
    }

    // Called by the library whenever the stream can take more. It first hands out what is left of
    // pending and composes new text only when that is used up. The return value is the number of
    // bytes, one of the two end codes, or 0 after suspending.
    static ssize_t read(void* cls, uint64_t, char* buf, size_t max) {
        auto& st = *static_cast<HostOverlay::Stream*>(cls);
        HostOverlay& o = *st.overlay;
        std::lock_guard<std::mutex> g(o.mutex_);
        if (st.offset >= st.pending.size()) {
            // Tells stop that the resumed reader has really been called, which is one half of the
            // condition it waits for.
            if (st.awaitingReader) {
                st.awaitingReader = false;
                o.cv_.notify_all();
            }
            // The end tests stand before nextChunk, so a stopping server composes no more text,
            // and alarms still queued are not sent.
            if (st.peerGone) return MHD_CONTENT_READER_END_WITH_ERROR;
            if (o.stopping_) return MHD_CONTENT_READER_END_OF_STREAM;
            st.pending = o.nextChunk(st, steadyNow());
            st.offset = 0;
            if (st.pending.empty()) {
                // Nothing to say: off the library's loop until the pacer
                // has something (or a keep-alive is due).
                st.suspended = true;
                // The lock is held from setting the flag until the connection is suspended.
                // Otherwise the pacer could see the flag and resume a connection that is not
                // suspended yet, and the stream would then sleep on.
                mhd->suspend_connection(st.connection);
                o.cv_.notify_all();
                // The pacer may be in a long poll that does not know of this stream. Waking it
                // makes it work out the deadline again and watch the client's socket.
                o.wakePacer();
                return 0;
            }
        }
        // A text longer than the library's buffer goes out in parts: 10000 bytes with max at 4096
        // need three calls of 4096, 4096 and 1808.
        const std::size_t n = std::min(max, st.pending.size() - st.offset);
        std::memcpy(buf, st.pending.data() + st.offset, n);
        st.offset += n;
        return static_cast<ssize_t>(n);
    }

    // The stream leaves the list under the lock before it is deleted, so alarm and pace cannot
    // meet a dead pointer there. Callers must not hold mutex_, or this would block for ever.
    static void release(void* cls) {
        auto* st = static_cast<HostOverlay::Stream*>(cls);
        HostOverlay& o = *st->overlay;
        {
            std::lock_guard<std::mutex> g(o.mutex_);
            o.streams_.erase(std::remove(o.streams_.begin(), o.streams_.end(), st), o.streams_.end());
            o.cv_.notify_all();
        }
        delete st;
    }
};

// Composes everything due for one stream: new figures, then alarms, or a keep-alive when there is
// neither. An empty result tells read to suspend. The caller holds mutex_.
std::string HostOverlay::nextChunk(Stream& st, Nanos now) {
    std::string out;
    // Both conditions are needed: something new, and enough time since the last figures were sent.
    // Updates that come faster are merged, and the stream gets the latest state.
    bool figures = st.generation != generation_ && now - st.lastFigures >= figuresInterval_;
    if (!st.started) {
        out = "retry: " + std::to_string(RETRY_MS) + "\n\n";
        st.started = true;
        // A new client gets the current figures at once, even if there has been no update yet, and
        // does not wait for the next change.
        figures = true;
    }
    if (figures) {
        st.generation = generation_;
        std::string json = overlayJson(latest_);
        // An update may change nothing that is shown. The generation is noted all the same, so the
        // pacer does not come back for it, while lastFigures stays and the next real change can go
        // out without delay.
        if (json != st.lastJson) {
            out += sseMessage("figures", json);
            st.lastJson = std::move(json);
            st.lastFigures = now;
        }
    }
    for (; !st.alarms.empty(); st.alarms.pop_front()) out += sseMessage("alarm", alarmJson(st.alarms.front()));
    // A line that begins with a colon is a comment that the browser ignores. It is needed only
    // when nothing else goes out, since figures and alarms also move lastWrite.
    if (out.empty() && now - st.lastWrite >= keepAlive_) out = ": keep-alive\n\n";
    if (!out.empty()) st.lastWrite = now;
    return out;
}

// A std::thread that is still running at its destruction ends the whole process, so the pacer must
// be joined here at the latest.
HostOverlay::~HostOverlay() { stop(); }

// Takes the library, the socket, the wake-up descriptor and the threads in that order, and returns
// false with a reason if one fails. The address is already bound when it returns, so the caller
// learns of a port in use before the screen starts.
bool HostOverlay::start(const OverlayAddress& a, std::string& error) {
    if (!loadHttpApi(error)) return false;
    const int fd = ::socket(a.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "cannot open a socket for " + a.text + ": " + std::strerror(errno);
        return false;
    }
    // A restart right after an exit may bind again; a port another program
    // listens on is still refused.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Bound here and not by the library, so that errno gives the exact reason for the message.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) != 0 || ::listen(fd, 16) != 0) {
        error = "cannot listen on " + a.text + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // Asks the system for the port really bound, which matters when the address holds port 0 and
    // the system picks one. The value is in network byte order, and the field depends on the
    // family.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) == 0)
        port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    // The threads of the server take no signal: those meant for the
    // program arrive where the terminal waits for them.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        error = std::string("cannot create the overlay server's wake-up descriptor: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // A new thread inherits the signal mask of the one that creates it. All signals are therefore
    // blocked just before the two threads are made, and the old mask is put back after both.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old);
    // The daemon runs in a thread of its own and may call back before this call returns. Its hard
    // limit stands beside the MAX_CLIENTS that the connection callback counts; a connection let in
    // by the first but not by the second gets the "too many connections" answer.
    daemon_ = mhd->start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
        &OverlayCallbacks::request, this, MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_EXTERNAL_LOGGER,
        &OverlayCallbacks::log, nullptr, MHD_OPTION_NOTIFY_CONNECTION, &OverlayCallbacks::connection, this,
        MHD_OPTION_CONNECTION_LIMIT, HARD_LIMIT, MHD_OPTION_CONNECTION_TIMEOUT, idleSeconds_,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, REQUEST_MEMORY, MHD_OPTION_END);
    if (daemon_) pacer_ = std::thread([this] { pace(); });
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!daemon_) {
        error = "cannot start the HTTP server on " + a.text;
        ::close(fd);
        return false;
    }
    return true;
}

// Counts the connections let in, not those that are being refused.
unsigned HostOverlay::connections() {
    std::lock_guard<std::mutex> g(mutex_);
    return admitted_;
}

// Keeps a copy of the report and marks it as new; the sending is left to the other threads, so the
// caller does not wait for a client. Several updates before a stream is due leave only the last
// one to send.
void HostOverlay::update(const StatusText& s) {
    bool any = false;
    for (int i = 0; i < s.count && i < STATUS_LINES; ++i) any = any || s.lines[i].time[0] != 0;
    // A report without figures (a run not started yet, another screen):
    // the last figures stay, as in the live file.
    if (!any) return;
    bool wake;
    {
        std::lock_guard<std::mutex> g(mutex_);
        latest_ = s;
        ++generation_;
        // Noted under the lock and used after it, so the woken pacer does not run straight into a
        // mutex that is still held. Without a stream there is no one to wake it for.
        wake = !streams_.empty();
    }
    if (wake) wakePacer();
}

// Each open stream gets its own copy, since the streams send at different times. Unlike the
// figures an alarm is not kept for later: a browser that connects afterwards does not hear of it.
void HostOverlay::alarm(const Alarm& a) {
    bool wake;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (Stream* st : streams_) {
            // A client that takes nothing would let its queue grow without end. At the limit the
            // oldest alarm gives way to the new one.
            if (st->alarms.size() >= ALARM_QUEUE) st->alarms.pop_front();
            st->alarms.push_back(a);
        }
        wake = !streams_.empty();
    }
    if (wake) wakePacer();
}

// Adds 1 to the counter of the eventfd. A wake-up sent before the pacer reaches its poll is not
// lost, because the counter stays above zero, and several of them become one. The descriptor does
// not block, so the caller never waits here.
void HostOverlay::wakePacer() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// Loops between finding the suspended streams that are due and sleeping until the earliest
// deadline, a wake-up or a client's leaving. It holds the lock except while it resumes connections
// and while it polls.
void HostOverlay::pace() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const Nanos now = steadyNow();
        // The earliest deadline among the streams not yet due; 0 means there is none.
        Nanos next = 0;
        std::vector<MHD_Connection*> due;
        std::vector<Stream*> watched;
        for (Stream* st : streams_) {
            if (!st->suspended) continue;
            // The latest moment for a sign of life. New figures can bring it forward, but not to
            // less than figuresInterval_ after the last ones; an alarm, a lost client or the stop
            // makes the stream due now.
            Nanos when = st->lastWrite + keepAlive_;
            if (st->generation != generation_) when = std::min(when, st->lastFigures + figuresInterval_);
            if (!st->alarms.empty() || st->peerGone || stopping_) when = now;
            if (when <= now) {
                // Both flags change before the lock is released, so at no moment does stop see
                // this stream as finished between being suspended and being read.
                st->suspended = false;
                st->awaitingReader = true;
                due.push_back(st->connection);
            } else {
                if (next == 0 || when < next) next = when;
                watched.push_back(st);
            }
        }
        if (!due.empty()) {
            // Outside the lock: the library's thread takes it in the readers.
            lock.unlock();
            for (MHD_Connection* c : due) mhd->resume_connection(c);
            lock.lock();
            // The lock was open meanwhile, so streams and figures may have changed. The list is
            // gone through again before the thread goes to sleep.
            continue;
        }
        // Reached only when nothing was due. As the stop makes every suspended stream due, all of
        // them have been resumed by now, and read suspends none once the flag is set.
        if (stopping_) return;
        // The library does not look at a suspended connection: a client that
        // goes away meanwhile is seen here. With no stream there is nothing
        // to wait for but a wake-up.
        std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
        // Entry i of watched becomes entry i + 1 here, behind the wake-up descriptor. A stream
        // without a known socket has -1, which poll skips.
        for (Stream* st : watched) fds.push_back({st->fd, POLLRDHUP, 0});
        int timeout = -1;
        // Rounded up to whole milliseconds: 1200001 ns gives 2. Rounded down, the poll would end
        // before the deadline and the loop would spin with a timeout of 0 until it came. -1 waits
        // without limit.
        if (next != 0) timeout = static_cast<int>(std::max<Nanos>(0, next - now + 999'999) / 1'000'000);
        // The suspended streams stay as they are while it waits: only this
        // thread resumes them.
        lock.unlock();
        const int n = ::poll(fds.data(), fds.size(), timeout);
        lock.lock();
        // A timeout or an interrupted wait needs no handling of its own: the next round finds what
        // has become due.
        if (n <= 0) continue;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count;
            // Sets the counter back to zero, as the next poll would otherwise return at once,
            // again and again.
            [[maybe_unused]] ssize_t r = ::read(wakeFd_, &count, sizeof count);
        }
        // The mark only makes the stream due in the next round; its reader then ends it, and
        // release removes it.
        for (std::size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) watched[i - 1]->peerGone = true;
    }
}

// Does nothing when no server runs, so the destructor may follow an earlier call. The pacer has to
// end before the daemon: it is the one that resumes the suspended connections, and the library
// must have none left when it is stopped.
void HostOverlay::stop() {
    if (!daemon_) return;
    {
        std::lock_guard<std::mutex> g(mutex_);
        stopping_ = true;
    }
    wakePacer();
    pacer_.join();
    {
        // The pacer resumed every suspended stream; their readers end them.
        // A client that reads nothing may keep its reader from being called:
        // the wait is short.
        std::unique_lock<std::mutex> lock(mutex_);
        // Waits until every stream is neither suspended nor waiting for its reader, as read and
        // release report through cv_. After 500 ms it goes on regardless, so one stalled client
        // cannot hold up the exit.
        cv_.wait_for(lock, std::chrono::milliseconds(500), [&] {
            return std::none_of(streams_.begin(), streams_.end(),
                                [](const Stream* st) { return st->suspended || st->awaitingReader; });
        });
    }
    // Called without the lock, because closing the remaining connections runs release and the
    // connection callback, which both take mutex_.
    mhd->stop_daemon(daemon_);
    daemon_ = nullptr;
    ::close(wakeFd_);
    // The descriptor is closed only now, since read could still call wakePacer as long as the
    // daemon was running.
    wakeFd_ = -1;
}

}  // namespace tpx
