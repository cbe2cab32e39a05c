// Runs the real tick engine on the host backend: a Medium (4,096 Hz) run for
// a given number of seconds, compared with the host's monotonic clock, with
// the CPU it used; then the stability of the High precision counting loop.
//
//   tpx_tick_accuracy [seconds=20] [high-passes-runs=5]
//
// Exits with 1 when the ticks differ from 4,096 per monotonic second by more
// than one tick.
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/host/host_backend.h"
#include "program.h"
#include "timing/tick_engine.h"

using namespace tpx;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Context switches of every thread of this process: each is a wake-up.
std::uint64_t wakeUps() {
    std::uint64_t n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::FILE* f = std::fopen((task.path() / "status").c_str(), "r");
        if (!f) continue;
        char line[256];
        unsigned long long v;
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "voluntary_ctxt_switches: %llu", &v) == 1 ||
                std::sscanf(line, "nonvoluntary_ctxt_switches: %llu", &v) == 1)
                n += v;
        }
        std::fclose(f);
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const int highRuns = argc > 2 ? std::atoi(argv[2]) : 5;

    HostSettings settings;
    settings.sound = SoundMode::Off;
    settings.dataDirectory = std::filesystem::temp_directory_path().string();
    HostBackend backend(settings);
    MachineProfile profile;
    profile.dataDirectory = settings.dataDirectory;
    Machine machine(backend, profile);
    backend.start(machine, nullptr);
    Program p(machine, TPX16_EDITION);
    p.shell.savedMasterMask = machine.pic.masterMask;
    p.shell.savedSlaveMask = machine.pic.slaveMask;
    // One unit a tick: totalCount is the number of ticks.
    p.calibration.setSecondsPerTick(MEDIUM, 1);
    p.timing.selectedPrecision = MEDIUM;

    startTickInterrupt(p);
    beginRun(p);
    const Nanos t0 = machine.now();
    const double cpu0 = cpuSeconds();
    const std::uint64_t wakes0 = machine.activityCount();
    const std::uint64_t switches0 = wakeUps();
    // As a run screen with nothing to redraw waits: for a key.
    const Nanos end = t0 + static_cast<Nanos>(seconds * 1e9);
    for (Nanos now = machine.now(); now < end; now = machine.now())
        machine.idleUntilChanged({&p.timing.stopSignal}, end - now);
    const std::uint64_t switches = wakeUps() - switches0;
    machine.disableInterrupts();
    const Nanos t1 = machine.now();
    const std::uint64_t ticks = p.timing.totalCount;
    machine.enableInterrupts();
    const double cpu = cpuSeconds() - cpu0;
    stopTickInterrupt(p);

    const double elapsed = static_cast<double>(t1 - t0) / 1e9;
    const double expected = elapsed * 4096.0;
    const double diff = static_cast<double>(ticks) - expected;
    std::printf("Medium run: %.3f s of the monotonic clock, %llu ticks dispatched, %.1f expected (%+.2f)\n",
                elapsed, static_cast<unsigned long long>(ticks), expected, diff);
    std::printf("CPU: %.3f%% of one core; %llu events dispatched; %.1f wake-ups a second, all threads\n",
                100.0 * cpu / elapsed, static_cast<unsigned long long>(machine.activityCount() - wakes0),
                static_cast<double>(switches) / elapsed);

    // High: passes of the counting loop in one second, stopped by a key.
    std::vector<double> rates;
    for (int run = 0; run < highRuns; ++run) {
        maskForHighPrecision(p);
        installKeyboardHandler(p, KeyHandler::StartStop);
        const Nanos start = machine.now();
        backend.stamped([&](Nanos) { machine.postKeystroke(start + NANOS_PER_SECOND, ScanCode{0x1F}, 0x1F73); });
        const std::uint64_t passes = runCountingLoop(p, 0);
        const Nanos stop = machine.now();
        restoreKeyboard(p);
        restoreMasks(p);
        rates.push_back(static_cast<double>(passes) / (static_cast<double>(stop - start) / 1e9));
    }
    if (!rates.empty()) {
        double mean = 0, lo = rates[0], hi = rates[0];
        for (double r : rates) {
            mean += r;
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
        mean /= static_cast<double>(rates.size());
        std::printf("High: %.0f passes a second (mean of %zu one-second runs), spread %.2f%% (%.0f to %.0f)\n", mean,
                    rates.size(), 100.0 * (hi - lo) / mean, lo, hi);
    }
    backend.stop();
    return std::fabs(diff) <= 1.0 ? 0 : 1;
}
