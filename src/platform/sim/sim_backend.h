// The simulation backend: virtual time in one thread, scripted input, and
// recorded output. A run stops itself when its script is exhausted, so a test
// never hangs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace tpx {

// Thrown when the script is exhausted or the virtual time limit is reached.
struct SimulationEnd {};
// Thrown when the program idles again and again while neither virtual time
// moves nor anything is dispatched: a fault of the machine, which would
// otherwise hang the test.
struct SimulationStalled : std::logic_error {
    SimulationStalled() : std::logic_error("the simulated machine stopped making progress") {}
};

struct Tone {
    std::uint32_t hz;
    Nanos start, length;
};

class SimBackend : public Backend {
public:
    SimBackend();
    Nanos now() override { return now_; }
    __int128 initialClockNanos() override { return startClock_; }
    void idle(Machine& m) override { idleUntil(m, NEVER); }
    void idleUntil(Machine& m, Nanos deadline) override;
    // A wait for a known instant, as a loop polling the clock: the time
    // passes (events dispatched in order) without waiting for the script.
    void sleepUntil(Machine& m, Nanos instant) override;
    // Time jumps to the next input, scripted call or the deadline; the ticks
    // in between are dispatched in one batch on the way.
    void haltUntil(Machine& m, Nanos deadline) override;
    void foregroundAccess(Machine& m) override;
    void dispatched(Nanos t) override;
    void speaker(Nanos t, bool on, std::uint32_t hz) override;
    void consoleWrite(const std::uint8_t* data, std::size_t n) override;
    std::uint8_t printerStatus() override { return printerStatusByte; }
    std::uint8_t printerSend(std::uint8_t ch) override;
    std::uint8_t printerJob(PrintJobStep step) override;
    int injectedFault(FileOp op) override;
    void countingLoop(Machine& m, std::atomic<std::uint16_t>& stop, std::uint64_t& count) override;
    void statusChanged(const StatusText& s) override { statusReports.push_back({now_, s}); }
    void alarm(const Alarm& a) override { alarms.push_back({now_, a}); }
    // Free bytes the data drive reports at most (negative: the real figure).
    std::int64_t freeSpace = -1;
    std::int64_t freeSpaceLimit() override { return freeSpace; }
    // The foreground is busy for d without looking at the machine (or the
    // host woke late): the next access dispatches all that is owed by then
    // in one batch.
    void stall(Nanos d) { now_ += d; }
    // Duration of one pass of the counting loop.
    Nanos passDuration = 100;

    // Script.
    void at(Nanos t, std::function<void()> fn);
    void setStartClock(int year, int month, int day, int hour, int minute, int second, Nanos fraction = 0);
    void noteScriptTime(Nanos t) {
        if (t > lastScript_) lastScript_ = t;
    }
    // How long the program may idle after the last scripted event.
    Nanos settle = NANOS_PER_SECOND / 2;
    // Virtual time a foreground machine access costs.
    Nanos accessCost = 2'000;  // 2 us
    // Hard limit on virtual time.
    Nanos limit = 3600 * NANOS_PER_SECOND;
    // Fault injection: the next `count` operations of this kind fail with err.
    void injectFault(FileOp op, int err, int count = 1) { faults_[op] = {err, count}; }
    void clearFault(FileOp op) { faults_.erase(op); }
    // Bytes file writes may still put on the data drive before it is full
    // (negative: no limit); a write beyond it is cut short.
    std::int64_t diskRoom = -1;
    std::size_t writableBytes(std::size_t want) override;

    std::vector<Tone> tones;
    // The status service, as reported, with the virtual time of each report.
    struct TimedStatus {
        Nanos t;
        StatusText status;
    };
    struct TimedAlarm {
        Nanos t;
        Alarm alarm;
    };
    std::vector<TimedStatus> statusReports;
    std::vector<TimedAlarm> alarms;
    std::string console;
    std::string printed;
    std::uint8_t printerStatusByte = PRINTER_NOT_BUSY | PRINTER_SELECTED;
    // The job marks as they came: B begin, E end (done), F end (failed),
    // R retry, D drop.
    std::string jobMarks;
    // Faults the next job ends show, one each; the status shows it too until
    // a Retry or a drop.
    std::vector<std::uint8_t> endFaults;

    // Idles in a row without progress, or events dispatched at one instant,
    // before the simulation gives up.
    static constexpr int STALL_LIMIT = 10'000;
    static constexpr int SAME_INSTANT_LIMIT = 100'000;

private:
    void runDue();
    // Moves virtual time to the next event or scripted call (at most to
    // `until`), dispatches what is due and runs the script.
    void step(Machine& m, Nanos until, bool ticksWake = true);
    // Counts an idle that changed nothing; throws SimulationStalled.
    void checkProgress(Machine& m, Nanos before, std::uint64_t activityBefore);
    int stalledIdles_ = 0;
    Nanos lastEvent_ = -1;
    int sameInstant_ = 0;
    Nanos now_ = 0;
    __int128 startClock_ = 0;
    Nanos lastScript_ = 0;
    std::multimap<Nanos, std::function<void()>> callbacks_;
    bool toneOn_ = false;
    std::uint32_t toneHz_ = 0;
    Nanos toneStart_ = 0;
    struct Fault {
        int err, count;
    };
    std::map<FileOp, Fault> faults_;
    bool inCallback_ = false;
    bool endFaulted_ = false;
    std::uint8_t statusBeforeFault_ = 0;
};

// A simulated PC ready for the program: backend, machine and a temporary data
// directory (or the profile's, which two simulations may share), plus the
// script helpers tests use.
class Simulation {
public:
    explicit Simulation(MachineProfile profile = {});
    ~Simulation();
    SimBackend backend;
    std::unique_ptr<Machine> machine;
    std::string dataDir;

    static Nanos seconds(double s) { return static_cast<Nanos>(s * 1e9); }
    // A keystroke (make and break) at virtual time t; scan code from the key code.
    void key(double t, std::uint16_t code, std::uint8_t scancode = 0);
    void keys(double t, std::initializer_list<std::uint16_t> codes, double gap = 0.05);
    void mouse(double t, int col, int row, bool left, bool right = false);
    void click(double t, int col, int row, double hold = 0.05);
    void at(double t, std::function<void()> fn);
    // Sets the real-time clock's calendar time now.
    void setClock(int year, int month, int day, int hour, int minute, int second, Nanos fraction = 0);
    // At t the foreground stalls for `length`: what falls in between is
    // dispatched in one batch.
    void stall(double t, double length);
    // Keep the program running until t even without input.
    void until(double t);

    // Screen reading helpers.
    std::uint8_t charAt(int row, int col) const;
    std::uint8_t attrAt(int row, int col) const;
    // Code page 437 bytes of a row slice.
    std::string text(int row, int col, int len) const;
    std::string file(const std::string& name) const;
    bool fileExists(const std::string& name) const;
    void writeFile(const std::string& name, const std::string& bytes) const;

private:
    bool ownsDataDir_ = true;  // a temporary directory made for this simulation
};

}  // namespace tpx
