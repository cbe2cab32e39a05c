// A program on a pseudo-terminal of 80x25, for the benchmarks that time
// what a user sees of it: start it, read what it writes, send it keys, end it.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

inline std::string unescape(const char* q) {
    std::string s;
    for (; *q; ++q) {
        if (q[0] == '\\' && q[1] == 'e') {
            s += '\033';
            ++q;
        } else {
            s += *q;
        }
    }
    return s;
}

// Reads into `out` until `until` holds or `limitMs` pass.
template <typename F>
bool readUntil(int fd, std::string& out, double limitMs, F until) {
    const auto t0 = Clock::now();
    char buf[4096];
    while (!until()) {
        const int left = static_cast<int>(limitMs - msSince(t0));
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return until();
        out.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

inline void drain(int fd, std::string& out, double ms) {
    readUntil(fd, out, ms, [] { return false; });
}

inline pid_t spawn(int& master, char** argv) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        ::execvp(argv[0], argv);
        std::perror("exec");
        ::_exit(127);
    }
    return pid;
}

inline void finish(pid_t pid, int master, const std::string& quit) {
    std::string out;
    [[maybe_unused]] ssize_t w = ::write(master, quit.data(), quit.size());
    int status = 0;
    for (int i = 0; i < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) drain(master, out, 100);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

}  // namespace bench
