// The overlay page's server on the host: its setting, its texts, the three
// URLs during a simulated run (the figures the live file gets), the stream's
// framing and keep-alive, the limits (405, 431, 503), a client that never
// reads, and the HTTP library loaded by name.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host_overlay.h"
#include "platform/host/host_status.h"
#include "screens/program_fixture.h"

namespace tpx {
namespace {

using Clock = std::chrono::steady_clock;

template <std::size_t N>
void set(std::array<std::uint8_t, N>& a, const std::string& s) {
    for (std::size_t i = 0; i < N; ++i) a[i] = i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
}

StatusText oneTimer(const std::string& label, const std::string& time, bool running = true) {
    StatusText s;
    set(s.screen, "Down Timer");
    s.run = true;
    s.count = 1;
    set(s.lines[0].label, label);
    set(s.lines[0].time, time);
    s.lines[0].wholeLength = 7;
    s.lines[0].running = running;
    return s;
}

// A plain TCP client of the test's own, to see the bytes as they come.
struct Client {
    int fd = -1;
    bool eof = false;
    std::string in;
    explicit Client(int port, int receiveBuffer = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) eof = true;
    }
    ~Client() { ::close(fd); }
    void send(const std::string& s) {
        for (std::size_t done = 0; done < s.size();) {
            const ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    // Reads until done(in) holds, the server closes, or the deadline.
    bool readUntil(const std::function<bool(const std::string&)>& done, double seconds = 5.0) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done(in)) {
            if (eof) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) eof = true;
            else in.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    bool readAll(double seconds = 5.0) {
        return readUntil([this](const std::string&) { return eof; }, seconds) || eof;
    }
};

struct Response {
    int status = 0;
    std::string head, body;
    std::string header(const std::string& name) const {
        std::istringstream lines(head);
        for (std::string l; std::getline(lines, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (l.size() > name.size() + 1 && strncasecmp(l.c_str(), name.c_str(), name.size()) == 0 &&
                l[name.size()] == ':')
                return l.substr(name.size() + 2);
        }
        return {};
    }
};

Response parse(const std::string& raw) {
    Response r;
    const std::size_t end = raw.find("\r\n\r\n");
    if (raw.size() < 12 || end == std::string::npos) return r;
    r.status = std::stoi(raw.substr(9, 3));
    r.head = raw.substr(0, end + 2);
    r.body = raw.substr(end + 4);
    return r;
}

// A chunked body as its bytes (as far as they have come).
std::string dechunk(const std::string& body) {
    std::string out;
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t eol = body.find("\r\n", at);
        if (eol == std::string::npos) break;
        const std::size_t n = std::stoul(body.substr(at, eol - at), nullptr, 16);
        if (n == 0 || eol + 2 + n > body.size()) break;
        out += body.substr(eol + 2, n);
        at = eol + 2 + n + 2;
    }
    return out;
}

Response request(int port, const std::string& raw) {
    Client c(port);
    c.send(raw);
    c.readAll();
    return parse(c.in);
}
Response get(int port, const std::string& target, const std::string& method = "GET") {
    return request(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

OverlayAddress anyLoopbackPort() {
    OverlayAddress a;
    std::string error;
    EXPECT_TRUE(parseOverlaySetting("127.0.0.1:1", a, error)) << error;
    reinterpret_cast<sockaddr_in*>(&a.address)->sin_port = 0;
    return a;
}

struct Server {
    HostOverlay overlay;
    explicit Server(Nanos figures = HostOverlay::FIGURES_INTERVAL, Nanos keepAlive = HostOverlay::KEEP_ALIVE,
                    unsigned idleSeconds = HostOverlay::IDLE_SECONDS)
        : overlay(figures, keepAlive, idleSeconds) {
        std::string error;
        EXPECT_TRUE(overlay.start(anyLoopbackPort(), error)) << error;
    }
    int port() const { return overlay.port(); }
};

// The messages of an event stream: its "event:" name and "data:" text, with
// the framing checked on the way (every line of a message is a field or a
// comment, and a blank line ends each).
struct Message {
    std::string event, data, comment;
};
std::vector<Message> messages(const std::string& stream, bool& framed) {
    std::vector<Message> out;
    framed = true;
    Message m;
    bool any = false;
    std::size_t at = 0;
    for (std::size_t nl; (nl = stream.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = stream.substr(at, nl - at);
        if (line.empty()) {
            if (any) out.push_back(m);
            m = Message{};
            any = false;
        } else if (line.rfind("event: ", 0) == 0) {
            m.event = line.substr(7), any = true;
        } else if (line.rfind("data: ", 0) == 0) {
            m.data += line.substr(6), any = true;
        } else if (line.rfind("retry: ", 0) == 0) {
            m.event = "retry", m.data = line.substr(7), any = true;
        } else if (line[0] == ':') {
            m.comment = line, any = true;
        } else {
            framed = false;
        }
    }
    return out;
}

// "label: time" lines, as the live file has them, from the JSON's timers
// (whose strings are escaped as the server escapes them).
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        if (e == 'u') {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 4), nullptr, 16));
            i += 4;
        } else {
            out += e == 'n' ? '\n' : e;
        }
    }
    return out;
}
std::string jsonField(const std::string& json, const std::string& name, std::size_t& at) {
    const std::string key = "\"" + name + "\":\"";
    at = json.find(key, at);
    if (at == std::string::npos) return {};
    at += key.size();
    std::size_t end = at;
    while (end < json.size() && !(json[end] == '"' && json[end - 1] != '\\')) ++end;
    const std::string v = unescape(json.substr(at, end - at));
    at = end;
    return v;
}
std::string asLiveFile(const std::string& json) {
    std::string out;
    for (std::size_t at = 0;;) {
        const std::string label = jsonField(json, "label", at);
        if (at == std::string::npos) break;
        out += label + ": " + jsonField(json, "time", at) + "\n";
    }
    return out;
}

TEST(HostOverlay, TheSettingIsAnAddressAndAPort) {
    struct Case {
        const char* setting;
        const char* text;  // empty: an error
        bool loopback;
    };
    const Case cases[] = {
        {"8787", "127.0.0.1:8787", true},
        {"127.0.0.1:8787", "127.0.0.1:8787", true},
        {"localhost:80", "127.0.0.1:80", true},
        {"127.1.2.3:65535", "127.1.2.3:65535", true},
        {"0.0.0.0:8787", "0.0.0.0:8787", false},
        {"192.168.1.20:8787", "192.168.1.20:8787", false},
        {"[::1]:8787", "[::1]:8787", true},
        {"[::]:8787", "[::]:8787", false},
        {"0", "", false},
        {"65536", "", false},
        {"87a7", "", false},
        {"127.0.0.1:", "", false},
        {":8787", "", false},
        {"studio.example:8787", "", false},
        {"::1:8787", "", false},
        {"[::1]8787", "", false},
        {"127.0.0.1:-1", "", false},
    };
    for (const Case& c : cases) {
        OverlayAddress a;
        std::string error;
        const bool ok = parseOverlaySetting(c.setting, a, error);
        EXPECT_EQ(ok, *c.text != 0) << c.setting << ": " << error;
        if (ok) {
            EXPECT_EQ(a.text, c.text) << c.setting;
            EXPECT_EQ(a.loopback, c.loopback) << c.setting;
        } else {
            EXPECT_EQ(error.rfind("TPX_OVERLAY: ", 0), 0u) << error;
            EXPECT_NE(error.find(c.setting), std::string::npos) << error;
        }
    }
}

TEST(HostOverlay, TheLookTakesOnlyItsSafeValues) {
    struct Case {
        const char* name;
        const char* value;
        std::string OverlayLook::*field;
        const char* css;
    };
    const OverlayLook plain;
    const Case cases[] = {
        {"font", "mono", &OverlayLook::font, "monospace"},
        {"font", "serif", &OverlayLook::font, "serif"},
        {"font", "Comic Sans", &OverlayLook::font, plain.font.c_str()},
        {"font", "x;}body{display:none", &OverlayLook::font, plain.font.c_str()},
        {"size", "huge", &OverlayLook::size, "216px"},
        {"size", "small", &OverlayLook::size, "48px"},
        {"size", "100px", &OverlayLook::size, plain.size.c_str()},
        {"color", "yellow", &OverlayLook::color, "#ffff00"},
        {"color", "ffcc00", &OverlayLook::color, "#ffcc00"},
        {"color", "F0A", &OverlayLook::color, "#F0A"},
        {"color", "ffcc00;x", &OverlayLook::color, plain.color.c_str()},
        {"color", "#ffcc00", &OverlayLook::color, plain.color.c_str()},
        {"color", "transparent", &OverlayLook::color, plain.color.c_str()},
        {"bg", "green", &OverlayLook::background, "#00ff00"},
        {"bg", "transparent", &OverlayLook::background, "transparent"},
        {"bg", "url(x)", &OverlayLook::background, plain.background.c_str()},
        {"other", "mono", &OverlayLook::font, plain.font.c_str()},
    };
    for (const Case& c : cases) {
        OverlayLook look;
        applyLookParameter(look, c.name, c.value);
        EXPECT_EQ(look.*c.field, c.css) << c.name << "=" << c.value;
    }
}

TEST(HostOverlay, TextsAreEscapedForJsonAndTheStream) {
    EXPECT_EQ(jsonString("<script>\"x\"</script> & 'y' \\"),
              "\"\\u003cscript\\u003e\\\"x\\\"\\u003c/script\\u003e \\u0026 \\u0027y\\u0027 \\\\\"");
    EXPECT_EQ(jsonString("a\nb\x01\x7f" "Café ►"), "\"a\\nb\\u0001\\u007fCafé ►\"");
    EXPECT_EQ(sseMessage("figures", "{}"), "event: figures\ndata: {}\n\n");
    // A line break in the data cannot end the message early.
    EXPECT_EQ(sseMessage("x", "a\nb"), "event: x\ndata: a\ndata: b\n\n");
    // The live file's figures: the timer that has not started has no entry.
    StatusText s = oneTimer("Egg", "0:00:02.00");
    s.count = 2;
    set(s.lines[1].label, "Down Timer 2");
    EXPECT_EQ(overlayJson(s), "{\"run\":true,\"timers\":[{\"timer\":1,\"label\":\"Egg\",\"time\":\"0:00:02.00\","
                              "\"running\":true}]}");
    EXPECT_EQ(overlayJson(StatusText{}), "{\"run\":false,\"timers\":[]}");
    Alarm a;
    a.kind = AlarmKind::Warning;
    set(a.event, "\"Q2\"");
    EXPECT_EQ(alarmJson(a), "{\"kind\":\"warning\",\"timer\":1,\"event\":\"\\\"Q2\\\"\"}");
}

// A Low down timer of two seconds on the simulated PC, whose event name has
// markup and quotes in it: its reports go to the live file and to the
// overlay as the host backend passes them on. While it runs, /live.json
// holds what the live file gets; the stream sends the same figures and the
// zero as an alarm, every text escaped; the page is the same page whatever
// the run.
TEST(HostOverlay, TheThreeUrlsFollowASimulatedRunAsTheLiveFileDoes) {
    struct Run : testing::ScriptedRun<Run> {
        Run() : ScriptedRun(1.5) { testing::lowAndMediumCalibrated(sim); }
    } r;
    char dir[] = "/tmp/tpxoverlay.XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string live = std::string(dir) + "/live.txt";
    HostStatus status(live, "");
    // Virtual seconds pass in moments here: the stream's pace is shortened.
    Server server(1'000'000);
    const int port = server.port();

    Client events(port);
    events.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(events.readUntil([](const std::string& s) { return s.find("event: figures") != std::string::npos; }));

    // The program's reports and alarms, handed on as the backend does.
    std::size_t reports = 0, alarms = 0;
    std::vector<std::string> checked;
    const auto handOn = [&] {
        for (; reports < r.sim.backend.statusReports.size(); ++reports) {
            status.update(r.sim.backend.statusReports[reports].status);
            server.overlay.update(r.sim.backend.statusReports[reports].status);
        }
        for (; alarms < r.sim.backend.alarms.size(); ++alarms) server.overlay.alarm(r.sim.backend.alarms[alarms].alarm);
    };
    std::string lastFigures;
    const auto look = [&] {
        handOn();
        std::string expected;
        for (std::size_t i = reports; i-- > 0;)
            if (!(expected = liveFileText(r.sim.backend.statusReports[i].status)).empty()) break;
        const Response json = get(port, "/live.json");
        EXPECT_EQ(json.status, 200);
        EXPECT_EQ(json.header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(asLiveFile(json.body), expected) << json.body;
        EXPECT_EQ(json.body.find('<'), std::string::npos) << json.body;
        if (!expected.empty() && (checked.empty() || checked.back() != expected)) checked.push_back(expected);
        lastFigures = json.body;
        // The stream sends the same figures.
        const std::string sent = "data: " + json.body.substr(0, json.body.size() - 1) + "\n";
        EXPECT_TRUE(events.readUntil([&](const std::string& s) { return dechunk(parse(s).body).find(sent) != std::string::npos; }))
            << sent;
    };
    r.sim.at(1.0, look);  // the main menu: no figures yet
    const std::string name = "<script>\"Go\" 'x'";
    r.key(KEY_DOWN, 3).key(KEY_ENTER).key(typedKey('s')).key(typedKey('n'));
    for (char c : name) r.key(typedKey(c));
    r.key(KEY_ESC);
    r.key(KEY_RIGHT, 2).key(KEY_UP, 2).key(KEY_RIGHT, 4).key(KEY_ENTER);
    r.t += 1.1;
    r.key(typedKey('1'));
    for (double at = r.t + 0.3; at < r.t + 2.6; at += 0.5) r.sim.at(at, look);
    r.t += 3.0;
    r.key(KEY_ESC);
    r.run();
    look();
    status.stop();
    std::ifstream in(live);
    std::stringstream file;
    file << in.rdbuf();

    // Running figures were seen (1.96, 0.96 s left, the zero), and the last are
    // the live file's.
    EXPECT_GE(checked.size(), 3u);
    EXPECT_EQ(checked.front(), "<script>\"Go\" 'x': 0:00:01.96\n");
    EXPECT_EQ(asLiveFile(lastFigures), file.str());
    EXPECT_EQ(file.str(), "<script>\"Go\" 'x': 0:00:00.00\n");

    const std::string escaped = "\\u003cscript\\u003e\\\"Go\\\" \\u0027x\\u0027";
    ASSERT_TRUE(events.readUntil([](const std::string& s) { return s.find("event: alarm") != std::string::npos; }));
    const Response stream = parse(events.in);
    EXPECT_EQ(stream.status, 200);
    EXPECT_EQ(stream.header("Content-Type"), "text/event-stream; charset=utf-8");
    EXPECT_EQ(stream.header("Cache-Control"), "no-store");
    EXPECT_EQ(stream.header("X-Content-Type-Options"), "nosniff");
    bool framed = false;
    const std::vector<Message> got = messages(dechunk(stream.body), framed);
    EXPECT_TRUE(framed) << dechunk(stream.body);
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0].event, "retry");
    EXPECT_EQ(got[1].event, "figures");
    EXPECT_EQ(got[1].data, "{\"run\":false,\"timers\":[]}");
    int figures = 0, alarmsSeen = 0;
    for (const Message& m : got) {
        EXPECT_EQ(m.data.find('<'), std::string::npos) << m.data;
        if (m.event == "figures") ++figures;
        if (m.event == "alarm") {
            ++alarmsSeen;
            EXPECT_EQ(m.data, "{\"kind\":\"zero\",\"timer\":1,\"event\":\"" + escaped + "\"}");
        }
    }
    EXPECT_EQ(alarmsSeen, 1);
    EXPECT_GE(figures, static_cast<int>(checked.size()) + 1);

    // The page: self-contained, its style and script allowed by their nonce
    // alone; the look chosen through the query, a value off the list ignored.
    const Response page = get(port, "/?font=mono&size=huge&color=ffcc00&bg=url(x)");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.header("Cache-Control"), "no-store");
    EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
    const std::string policy = page.header("Content-Security-Policy");
    const std::size_t n = policy.find("script-src 'nonce-");
    ASSERT_NE(n, std::string::npos) << policy;
    const std::string nonce = policy.substr(n + 18, 32);
    EXPECT_EQ(policy.rfind("default-src 'none'", 0), 0u) << policy;
    EXPECT_NE(page.body.find("<script nonce=\"" + nonce + "\">"), std::string::npos);
    EXPECT_NE(page.body.find("<style nonce=\"" + nonce + "\">"), std::string::npos);
    for (const char* outside : {"src=", "href=", "url(", "@import", "http:", "https:", "innerHTML"})
        EXPECT_EQ(page.body.find(outside), std::string::npos) << outside;
    EXPECT_NE(page.body.find("font-family: monospace;"), std::string::npos);
    EXPECT_NE(page.body.find("font-size: 216px;"), std::string::npos);
    EXPECT_NE(page.body.find("color: #ffcc00;"), std::string::npos);
    EXPECT_NE(page.body.find("background: transparent;"), std::string::npos);
    EXPECT_NE(page.body.find("textContent"), std::string::npos);
    EXPECT_EQ(page.body.find("Go"), std::string::npos);  // no figure is in the page itself
    const Response again = get(port, "/");
    EXPECT_NE(again.header("Content-Security-Policy"), policy);  // a nonce of its own
    std::filesystem::remove_all(dir);
}

// What the server answers beyond its three URLs: HEAD as GET without a
// body, 404 elsewhere, 405 for other methods (answered before a body that
// never comes), 431 for headers beyond its limit (414 for a request line
// alone); all of them with the security headers where the answer is its own.
TEST(HostOverlay, ItAnswersOnlyGetAndHeadWithinItsLimits) {
    Server server;
    const int port = server.port();
    const std::string big(9000, 'a');
    struct Case {
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n", 405},
        {"PUT /live.json HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n", 405},
        {"DELETE /events HTTP/1.1\r\nHost: x\r\n\r\n", 405},
        {"OPTIONS / HTTP/1.1\r\nHost: x\r\n\r\n", 405},
        {"GET /settings HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
        {"GET /../live.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
        {"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + big + "\r\n\r\n", 431},
        {"GET / HTTP/1.1\r\nHost: x\r\nA: " + std::string(3000, 'a') + "\r\nB: " + std::string(3000, 'b') +
             "\r\nC: " + std::string(3000, 'c') + "\r\n\r\n",
         431},
        {"GET /" + big + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
    };
    for (const Case& c : cases) {
        const Response r = request(port, c.request);
        EXPECT_EQ(r.status, c.status) << c.request.substr(0, 40);
        if (c.status == 405) {
            EXPECT_EQ(r.header("Allow"), "GET, HEAD");
            EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
            EXPECT_EQ(r.header("Cache-Control"), "no-store");
            EXPECT_EQ(r.header("Content-Security-Policy"), "default-src 'none'; frame-ancestors 'none'");
        }
    }
    const Response head = get(port, "/", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(head.body, "");
    const Response events = get(port, "/events", "HEAD");
    EXPECT_EQ(events.status, 200);
    EXPECT_EQ(events.header("Content-Type"), "text/event-stream; charset=utf-8");
    EXPECT_EQ(events.body, "");
    EXPECT_EQ(get(port, "/live.json", "HEAD").body, "");
}

// A handful of connections at once: one more is answered 503 and closed;
// when one of the handful goes, a new one is served again.
TEST(HostOverlay, BeyondAHandfulOfConnectionsItAnswers503) {
    Server server;
    const int port = server.port();
    std::vector<std::unique_ptr<Client>> held;
    for (unsigned i = 0; i < HostOverlay::MAX_CLIENTS; ++i) {
        held.push_back(std::make_unique<Client>(port));
        held.back()->send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(held.back()->readUntil([](const std::string& s) { return s.find("event: figures") != std::string::npos; }));
        EXPECT_EQ(parse(held.back()->in).status, 200);
    }
    const Response refused = get(port, "/live.json");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.header("Retry-After"), "2");
    EXPECT_EQ(refused.header("Connection"), "close");
    EXPECT_EQ(get(port, "/events").status, 503);
    // A stream whose client goes is seen at once, without a message to it.
    held.pop_back();
    bool served = false;
    for (int i = 0; i < 200 && !served; ++i) {
        served = get(port, "/live.json").status == 200;
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(served);
}

// The stream sends the figures when they change, at most once in its
// interval, and a comment as a keep-alive when nothing else has gone for a
// while (both intervals shortened here).
TEST(HostOverlay, TheStreamIsPacedAndKeptAlive) {
    Server server(100'000'000, 300'000'000);
    Client events(server.port());
    events.send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto body = [&] { return dechunk(parse(events.in).body); };
    ASSERT_TRUE(events.readUntil([&](const std::string&) { return body().find("event: figures") != std::string::npos; }));
    ASSERT_TRUE(events.readUntil([&](const std::string&) { return body().find(": keep-alive\n\n") != std::string::npos; }, 3.0));

    // 600 ms of changes every millisecond: a few messages, the last one the
    // last figures.
    const auto start = Clock::now();
    int i = 0;
    for (; Clock::now() - start < std::chrono::milliseconds(600); ++i) {
        server.overlay.update(oneTimer("Egg", "0:00:" + std::to_string(10 + i % 90) + "." + std::to_string(i)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string last = overlayJson(oneTimer("Egg", "0:00:" + std::to_string(10 + (i - 1) % 90) + "." + std::to_string(i - 1)));
    ASSERT_TRUE(events.readUntil([&](const std::string&) { return body().find(last) != std::string::npos; }));
    const auto took = std::chrono::duration<double>(Clock::now() - start).count();
    bool framed = false;
    int figures = 0;
    for (const Message& m : messages(body(), framed)) figures += m.event == "figures";
    EXPECT_TRUE(framed);
    // The first (no figures), then at most one for each 100 ms that passed.
    EXPECT_GE(figures, 3);
    EXPECT_LE(figures, 1 + static_cast<int>(took / 0.1) + 1) << took << " s";
}

// A client that opens the stream and never reads fills its buffers; the
// reports and alarms go on being taken at once, and another client gets the
// latest figures as usual. Once its buffers are full and nothing has moved
// for the idle time (shortened to a second here), it is closed, as is one
// that stops in the middle of its request.
TEST(HostOverlay, AClientThatNeverReadsDelaysNothingAndIsClosed) {
    Server server(HostOverlay::FIGURES_INTERVAL, HostOverlay::KEEP_ALIVE, 1);
    const int port = server.port();
    Client stuck(port, 1024);
    stuck.send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
    Alarm a;
    a.kind = AlarmKind::Zero;
    set(a.event, std::string(46, 'x'));
    // About 5 MB offered to it, far beyond what its buffers hold.
    for (int i = 0; i < 40000; ++i) {
        server.overlay.alarm(a);
        server.overlay.update(oneTimer(std::string(40, 'y'), "0:00:" + std::to_string(i)));
        if (i % 1000 == 0) std::this_thread::yield();
    }
    server.overlay.update(oneTimer("Final", "0:00:00.00", false));
    {
        Client other(port);
        other.send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_TRUE(other.readUntil([](const std::string& s) { return s.find("\"label\":\"Final\"") != std::string::npos; }));
        EXPECT_NE(get(port, "/live.json").body.find("\"Final\""), std::string::npos);
    }
    // Alarms go on (as a run would go on) until the stalled stream is closed.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (server.overlay.connections() > 0 && Clock::now() < end) {
        server.overlay.alarm(a);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(server.overlay.connections(), 0u);
    Client slow(port);
    slow.send("GET /live.json HTTP/1.1\r\nHo");
    EXPECT_TRUE(slow.readAll(5.0));
    EXPECT_EQ(slow.in, "");  // closed without an answer
}

// The port of another listener cannot be taken: the reason names it.
// Once that server stops, its streams end and the port is free again.
TEST(HostOverlay, APortInUseIsAnError) {
    Server first;
    OverlayAddress a = anyLoopbackPort();
    reinterpret_cast<sockaddr_in*>(&a.address)->sin_port = htons(static_cast<std::uint16_t>(first.port()));
    a.text = "127.0.0.1:" + std::to_string(first.port());
    HostOverlay second;
    std::string error;
    EXPECT_FALSE(second.start(a, error));
    EXPECT_EQ(error, "cannot listen on " + a.text + ": Address already in use");
    EXPECT_FALSE(second.running());
    // A server that has stopped leaves its port free, streams and all.
    Client stream(first.port());
    stream.send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(stream.readUntil([](const std::string& s) { return s.find("event: figures") != std::string::npos; }));
    first.overlay.stop();
    EXPECT_TRUE(stream.readAll(2.0));
    EXPECT_NE(stream.in.find("\r\n0\r\n\r\n"), std::string::npos);  // the stream's end
    EXPECT_TRUE(second.start(a, error)) << error;
}

// The library is loaded by name when a server starts: one that is missing,
// or that lacks a function the server calls, is one line saying which.
TEST(HostOverlay, TheHttpLibraryLoadsOrSaysWhyNot) {
    std::string error;
    EXPECT_TRUE(httpLibraryLoads(HTTP_LIBRARY, error)) << error;
    const struct {
        const char* soname;
        const char* says;
    } cases[] = {
        {"libtpx-no-such-http.so.1", "libtpx-no-such-http.so.1: cannot open shared object file"},
        {"libm.so.6", "libm.so.6: undefined symbol: MHD_start_daemon"},
    };
    for (const auto& c : cases) {
        error.clear();
        EXPECT_FALSE(httpLibraryLoads(c.soname, error)) << c.soname;
        EXPECT_EQ(error.rfind("cannot load the HTTP library: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace tpx
