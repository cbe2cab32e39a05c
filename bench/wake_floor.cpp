// The least a terminal program can spend to show a running count: it sleeps
// to an absolute deadline RATE times a second and, at each wake-up, writes
// one digit at a fixed place (a cursor move and the digit, in one write), as
// a running timer's frame does. Its CPU beside tpx16's in cpu_idle.sh tells
// the machine's own cost of a wake-up and a terminal write from the
// program's.
// Usage: tpx_wake_floor [RATE]   (default 30)
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const long rate = argc > 1 ? std::atol(argv[1]) : 30;
    if (rate <= 0 || rate > 1000) return 2;
    const long step = 1'000'000'000L / rate;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    for (unsigned n = 0;; ++n) {
        t.tv_nsec += step;
        if (t.tv_nsec >= 1'000'000'000L) {
            t.tv_nsec -= 1'000'000'000L;
            ++t.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
        }
        char frame[16];
        const int len = std::snprintf(frame, sizeof frame, "\033[10;40H%u", n % 10);
        if (write(STDOUT_FILENO, frame, static_cast<std::size_t>(len)) < 0) return 1;
    }
}
