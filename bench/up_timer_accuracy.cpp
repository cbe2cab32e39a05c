// The up timer end to end on the host: the whole program (host backend,
// terminal, emulated PC) runs on a pseudo-terminal this benchmark owns. The
// benchmark types 1 at an instant it measures on the monotonic clock, types
// 1 again about `seconds` later, and compares the elapsed time the program
// shows with the interval between the two writes. Then it starts one more
// run and measures the CPU of the whole process over `cpu-seconds`.
//
//   tpx_up_timer_accuracy [runs=10] [seconds=2] [low|medium] [cpu-seconds=30]
//
// Exits with 1 when a run's difference exceeds one tick plus 5 ms.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host_main.h"
#include "platform/machine.h"
#include "program.h"
#include "text/edition.h"
#include "shell/startup.h"

using namespace tpx;

namespace {

std::atomic<Machine*> machine{nullptr};
int master = -1;

int runProgram(Machine& m) {
    machine.store(&m);
    const int code = runTemporix(m, TPX16_EDITION);
    machine.store(nullptr);
    return code;
}

double monotonic() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void sleepFor(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// What the emulated screen shows (the program's own video memory).
std::string shown(int row, int col, int len) {
    std::string s;
    Machine* m = machine.load();
    if (!m) return s;
    for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(m->video.visibleCell(row, col + i) & 0xFF));
    return s;
}

bool waitShown(int row, int col, const std::string& text, double limit = 10) {
    const double end = monotonic() + limit;
    while (monotonic() < end) {
        if (shown(row, col, static_cast<int>(text.size())) == text) return true;
        sleepFor(0.005);
    }
    std::fprintf(stderr, "timed out waiting for \"%s\" at row %d, column %d\n", text.c_str(), row, col);
    return false;
}

bool waitDigits(int row, int col, double limit = 10) {
    const double end = monotonic() + limit;
    while (monotonic() < end) {
        const std::string s = shown(row, col, 2);
        if (s.size() == 2 && std::isdigit(static_cast<unsigned char>(s[0]))) return true;
        sleepFor(0.002);
    }
    return false;
}

void type(const char* keys) {
    const std::size_t n = std::strlen(keys);
    if (::write(master, keys, n) != static_cast<ssize_t>(n)) std::perror("write");
}

// A key written between two readings of the monotonic clock: its instant.
double typeAt(const char* key) {
    const double a = monotonic();
    type(key);
    const double b = monotonic();
    return (a + b) / 2;
}

// Timer 1's elapsed line (work-area row 7): hours, minutes, seconds.
double elapsedShown() {
    const std::string line = shown(2 + 7, 22 + 30, 25);
    unsigned h = 0, m = 0;
    double s = 0;
    std::string digits;
    for (char c : line.substr(0, 7))
        if (c >= '0' && c <= '9') digits += c;
    h = static_cast<unsigned>(std::atoi(digits.c_str()));
    m = static_cast<unsigned>(std::atoi(line.substr(12, 2).c_str()));
    s = std::atof(line.substr(18).c_str());
    return h * 3600.0 + m * 60.0 + s;
}

void writeCalibration(const std::string& path) {
    auto le = [](std::string& out, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    std::string cal;
    le(cal, 320000, 8), le(cal, 312500000, 8), le(cal, 2461034, 4);   // Low: exactly 32 Hz
    le(cal, 40960000, 8), le(cal, 2441406, 8), le(cal, 2461034, 4);   // Medium: exactly 4,096 Hz
    le(cal, 0, 8), le(cal, 0, 8), le(cal, 0, 4);
    le(cal, 0, 4);  // PS/2 question answered No
    std::ofstream(path, std::ios::binary) << cal;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    const bool medium = !(argc > 3 && std::strcmp(argv[3], "low") == 0);
    const double cpuRun = argc > 4 ? std::atof(argv[4]) : 30.0;
    const double tick = medium ? 1.0 / 4096 : 1.0 / 32;

    const std::string dir = (std::filesystem::temp_directory_path() / ("tpx-up-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    writeCalibration(dir + "/TPX16.CAL");
    ::setenv("TPX_DATA_DIR", dir.c_str(), 1);
    ::setenv("TERM", "xterm-256color", 1);
    ::unsetenv("TMUX");

    // The program's terminal: the slave side of a pseudo-terminal of 80 x 25.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("pseudo-terminal");
        return 2;
    }
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ::ioctl(master, TIOCSWINSZ, &ws);
    const int savedIn = ::dup(STDIN_FILENO), savedOut = ::dup(STDOUT_FILENO);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    FILE* out = ::fdopen(savedOut, "w");
    std::setvbuf(out, nullptr, _IOLBF, 0);
    // The terminal side reads and drops what the program draws.
    std::atomic<bool> draining{true};
    std::thread drain([&] {
        char buf[4096];
        while (draining.load()) {
            pollfd f{master, POLLIN, 0};
            if (::poll(&f, 1, 100) > 0 && ::read(master, buf, sizeof buf) <= 0) sleepFor(0.1);
        }
    });
    std::thread program([] {
        char name[] = "tpx16";
        char* args[] = {name, nullptr};
        hostMain(HostProgram{TPX16_EDITION.stem, TPX16_EDITION.productName, &runProgram}, 1, args);
    });

    int failed = 0;
    std::vector<double> diffs;
    const char* right = medium ? "\x1b[C" : "";
    bool ok = waitShown(1, 24, "Computer Chronograph");
    if (ok) {
        type("\x1b[B\x1b[B");
        ok = waitShown(3, 47, "UP TIMER");
    }
    if (ok) {
        type(right);
        sleepFor(0.1);
        type("\r");
        ok = waitShown(8, 37, "Synchronize Real Time Clock");
    }
    if (ok) {
        type("s");
        if (medium) {
            ok = waitShown(10, 44, "Use Race Timer?");
            type("n");
        }
    }
    for (int run = 0; ok && run < runs + 1; ++run) {
        type("\r\r");  // the two event names stay empty
        ok = waitShown(20, 25, "  1 Start ");  // the bars come when the run has begun
        if (!ok) break;
        sleepFor(0.25 + 0.05 * (run % 5));
        const double t1 = typeAt("1");
        if (run == runs) {
            // The CPU of a Medium up-timer run: the whole process.
            sleepFor(1.0);
            const double c0 = cpuSeconds(), w0 = monotonic();
            sleepFor(cpuRun);
            const double cpu = cpuSeconds() - c0, wall = monotonic() - w0;
            std::fprintf(out, "CPU during a %s up-timer run of %.0f s: %.3f%% of one core (the whole process)\n",
                        medium ? "Medium" : "Low", wall, 100.0 * cpu / wall);
            typeAt("1");
            break;
        }
        sleepFor(seconds + 0.013 * run);
        const double t2 = typeAt("1");
        ok = waitDigits(2 + 6, 22 + 16);
        if (!ok) break;
        sleepFor(0.05);
        const double interval = t2 - t1, elapsed = elapsedShown();
        const double diff = elapsed - interval;
        diffs.push_back(diff);
        std::fprintf(out, "run %2d: interval %.6f s, shown %.4f s, difference %+.3f ms\n", run + 1, interval, elapsed,
                    diff * 1e3);
        if (std::fabs(diff) > tick + 0.005) failed = 1;
        type("d");  // Do Again, without a new synchronisation
        ok = waitShown(2 + 6, 22 + 16, "  ");
    }
    if (!ok) failed = 1;

    if (!diffs.empty()) {
        std::vector<double> a;
        for (double d : diffs) a.push_back(std::fabs(d));
        std::sort(a.begin(), a.end());
        const double median = a.size() % 2 ? a[a.size() / 2] : (a[a.size() / 2 - 1] + a[a.size() / 2]) / 2;
        std::fprintf(out, "%s up timer, %zu runs: median difference %.3f ms, worst %.3f ms (one tick is %.3f ms)\n",
                    medium ? "Medium" : "Low", a.size(), median * 1e3, a.back() * 1e3, tick * 1e3);
    }

    type("\x1b");  // leaves the run's screen
    sleepFor(0.3);
    type("\x1b");  // and the program
    program.join();
    draining.store(false);
    ::close(slave);
    ::close(master);
    drain.join();
    ::dup2(savedIn, STDIN_FILENO);
    ::dup2(savedOut, STDOUT_FILENO);
    std::fclose(out);
    std::filesystem::remove_all(dir);
    return failed;
}
