// Time from exec to a program's first frame: runs COMMAND on a new
// pseudo-terminal of 80x25 and reports the milliseconds until PATTERN appears
// in what it writes, then sends QUIT and waits for it to end.
//
//   tpx_first_frame PATTERN QUIT COMMAND [ARG ...]
//
// QUIT takes \e for Esc. Exits with 1 when the pattern does not appear within
// ten seconds.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Reads what the program writes until `until` returns true or `limitMs` pass.
template <typename F>
bool readUntil(int fd, std::string& out, double limitMs, F until) {
    const auto t0 = std::chrono::steady_clock::now();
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PATTERN QUIT COMMAND [ARG ...]\n", argv[0]);
        return 2;
    }
    const std::string pattern = argv[1];
    std::string quit;
    for (const char* q = argv[2]; *q; ++q) {
        if (q[0] == '\\' && q[1] == 'e') {
            quit += '\033';
            ++q;
        } else {
            quit += *q;
        }
    }
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (pid == 0) {
        ::execvp(argv[3], argv + 3);
        std::perror("exec");
        ::_exit(127);
    }
    std::string out;
    const bool seen = readUntil(master, out, 10'000, [&] { return out.find(pattern) != std::string::npos; });
    const double ms = msSince(t0);
    if (seen) std::printf("first frame %.1f ms\n", ms);
    else std::fprintf(stderr, "no frame with \"%s\" within 10 s\n", pattern.c_str());
    // Give it time to take the quit key as a key, then end it.
    readUntil(master, out, 300, [] { return false; });
    [[maybe_unused]] ssize_t w = ::write(master, quit.data(), quit.size());
    int status = 0;
    for (int i = 0; i < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) readUntil(master, out, 100, [] { return false; });
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return seen ? 0 : 1;
}
