// Latencies of a whole program on a pseudo-terminal of 80x25, as a user
// meets them:
//
//   tpx_terminal_latency exit COMMAND [ARG ...]
//       milliseconds from exec to the end of the process (--version)
//   tpx_terminal_latency keys READY OPEN OPENED KEYS COUNT QUIT COMMAND [ARG ...]
//       waits until READY appears in what COMMAND writes, sends OPEN, waits
//       for OPENED, then COUNT times sends the next key of KEYS (a list
//       separated by commas, taken in turn) and times the frame it brings:
//       from the write of the key to the last byte of the burst of output
//       that follows it (the frame is whole when nothing more comes for
//       QUIET_MS). Bursts too small to be a new page (a clock line) are not
//       the frame. Prints the median and the worst, then sends QUIT.
//
// Keys take \e for Esc. Exits with 1 when a pattern does not appear within
// ten seconds.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pty_session.h"

namespace {

using namespace bench;

constexpr double QUIET_MS = 5.0;
constexpr std::size_t PAGE_BYTES = 200;

int exitTime(char** argv) {
    int master = -1;
    const auto t0 = Clock::now();
    const pid_t pid = spawn(master, argv);
    if (pid < 0) return 1;
    std::string out;
    char buf[4096];
    int status = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) continue;
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
        if (msSince(t0) > 10'000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return 1;
        }
    }
    std::printf("exit %.2f ms\n", msSince(t0));
    return 0;
}

int keyLatency(int argc, char** argv) {
    const std::string ready = argv[0], open = unescape(argv[1]), opened = argv[2];
    std::vector<std::string> keys;
    {
        const std::string list = argv[3];
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = list.find(',', from);
            keys.push_back(unescape(list.substr(from, comma - from).c_str()));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }
    const int count = std::atoi(argv[4]);
    const std::string quit = unescape(argv[5]);
    if (argc < 7) return 2;
    int master = -1;
    const pid_t pid = spawn(master, argv + 6);
    if (pid < 0) return 1;
    std::string out;
    if (!readUntil(master, out, 10'000, [&] { return out.find(ready) != std::string::npos; })) {
        std::fprintf(stderr, "no \"%s\" within 10 s\n", ready.c_str());
        finish(pid, master, quit);
        return 1;
    }
    drain(master, out, 500);
    out.clear();
    [[maybe_unused]] ssize_t w = ::write(master, open.data(), open.size());
    if (!readUntil(master, out, 10'000, [&] { return out.find(opened) != std::string::npos; })) {
        std::fprintf(stderr, "no \"%s\" within 10 s\n", opened.c_str());
        finish(pid, master, quit);
        return 1;
    }
    drain(master, out, 300);
    std::vector<double> ms;
    char buf[4096];
    for (int i = 0; i < count; ++i) {
        drain(master, out, 150);
        const std::string& key = keys[static_cast<std::size_t>(i) % keys.size()];
        const auto t0 = Clock::now();
        w = ::write(master, key.data(), key.size());
        std::size_t burst = 0;
        double last = -1;
        // Bursts until a page's worth of bytes came, each ended by a quiet
        // gap; a second at most.
        while (msSince(t0) < 1000) {
            pollfd p{master, POLLIN, 0};
            const double since = last < 0 ? 0 : msSince(t0) - last;
            const int wait = last < 0 ? 1000 : static_cast<int>(QUIET_MS - since) + 1;
            if (::poll(&p, 1, std::max(wait, 0)) <= 0) {
                if (last >= 0 && msSince(t0) - last >= QUIET_MS) {
                    if (burst >= PAGE_BYTES) break;
                    burst = 0;  // a clock line: not the frame
                    last = -1;
                }
                continue;
            }
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            burst += static_cast<std::size_t>(n);
            last = msSince(t0);
        }
        if (burst >= PAGE_BYTES) ms.push_back(last);
    }
    finish(pid, master, quit);
    if (ms.empty()) {
        std::fprintf(stderr, "no frame followed a key\n");
        return 1;
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("key to frame median %.2f ms worst %.2f ms over %zu keys\n", sorted[(sorted.size() - 1) / 2], sorted.back(),
                sorted.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return exitTime(argv + 2);
    if (argc >= 9 && std::strcmp(argv[1], "keys") == 0) return keyLatency(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: %s exit COMMAND [ARG ...]\n"
                 "       %s keys READY OPEN OPENED KEYS COUNT QUIT COMMAND [ARG ...]\n",
                 argv[0], argv[0]);
    return 2;
}
