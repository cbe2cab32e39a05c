// Time from exec to a program's first frame: runs COMMAND on a new
// pseudo-terminal of 80x25 and reports the milliseconds until PATTERN appears
// in what it writes, then sends QUIT and waits for it to end.
//
//   tpx_first_frame PATTERN QUIT COMMAND [ARG ...]
//
// QUIT takes \e for Esc. Exits with 1 when the pattern does not appear within
// ten seconds.
#include <cstdio>
#include <string>

#include "pty_session.h"

using namespace bench;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PATTERN QUIT COMMAND [ARG ...]\n", argv[0]);
        return 2;
    }
    const std::string pattern = argv[1];
    const std::string quit = unescape(argv[2]);
    int master = -1;
    const auto t0 = Clock::now();
    const pid_t pid = spawn(master, argv + 3);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    std::string out;
    const bool seen = readUntil(master, out, 10'000, [&] { return out.find(pattern) != std::string::npos; });
    const double ms = msSince(t0);
    if (seen) std::printf("first frame %.1f ms\n", ms);
    else std::fprintf(stderr, "no frame with \"%s\" within 10 s\n", pattern.c_str());
    // Give it time to take the quit key as a key, then end it.
    drain(master, out, 300);
    finish(pid, master, quit);
    return seen ? 0 : 1;
}
