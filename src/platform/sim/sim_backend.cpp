/*
 * Plays the hardware behind a Machine in virtual time: the clock now_ moves when the program
 * accesses the machine, idles or stalls, so runs do not depend on real time. An idle jumps now_ to
 * the nearest event, scripted call or deadline, dispatches what is owed under the interrupt lock,
 * then runs the due script. Posted input and scripted calls push lastScript_ forward, and idling
 * past it by more than settle ends the run with SimulationEnd. Simulation wraps backend, machine
 * and data directory, turning seconds into timeline instants.
 */
#include "platform/sim/sim_backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tpx {

SimBackend::SimBackend() { setStartClock(2000, 1, 1, 0, 0, 0); }

void SimBackend::setStartClock(int year, int month, int day, int hour, int minute, int second, Nanos fraction) {
    // The cast comes before the multiplication because a 64-bit count of nanoseconds since 1970
    // overflows in the year 2262.
    startClock_ = static_cast<__int128>(daysFromCivil(year, month, day)) * 86400 * NANOS_PER_SECOND +
                  static_cast<__int128>(hour * 3600 + minute * 60 + second) * NANOS_PER_SECOND + fraction;
}

void SimBackend::at(Nanos t, std::function<void()> fn) {
    // Calls with equal times run in the order they were added, as a multimap keeps it.
    callbacks_.emplace(t, std::move(fn));
    noteScriptTime(t);
}

void SimBackend::runDue() {
    // A scripted call that accesses the machine comes back here through foregroundAccess. It must
    // not start another call inside itself; the outer loop picks up whatever became due meanwhile.
    if (inCallback_) return;
    while (!callbacks_.empty() && callbacks_.begin()->first <= now_) {
        // Taken out of the map before it runs, so the call may schedule others, and one that
        // throws is not run again.
        auto fn = std::move(callbacks_.begin()->second);
        callbacks_.erase(callbacks_.begin());
        inCallback_ = true;
        try {
            fn();
        } catch (...) {
            // Left set, the flag would keep every later scripted call from running.
            inCallback_ = false;
            throw;
        }
        inCallback_ = false;
    }
}

void SimBackend::foregroundAccess(Machine&) {
    now_ += accessCost;
    if (now_ > limit) throw SimulationEnd{};
    runDue();
}

void SimBackend::dispatched(Nanos t) {
    // A dispatcher that runs one event over and over never returns.
    if (t != lastEvent_) {
        lastEvent_ = t;
        // The first event at an instant counts as 0, so the throw comes at the 100,000th repeat of
        // the same stamp.
        sameInstant_ = 0;
    } else if (++sameInstant_ >= SAME_INSTANT_LIMIT) {
        throw SimulationStalled{};
    }
}

void SimBackend::checkProgress(Machine& m, Nanos before, std::uint64_t activityBefore) {
    if (now_ != before || m.activityCount() != activityBefore) {
        stalledIdles_ = 0;
        return;
    }
    if (++stalledIdles_ >= STALL_LIMIT) throw SimulationStalled{};
}

// With ticksWake false timer ticks do not end the jump, but dispatchUntil still delivers those
// passed over.
void SimBackend::step(Machine& m, Nanos until, bool ticksWake) {
    const Nanos before = now_;
    const std::uint64_t activityBefore = m.activityCount();
    const std::size_t callbacksBefore = callbacks_.size();
    {
        std::lock_guard<std::recursive_mutex> g(m.interruptLock());
        Nanos next = ticksWake ? m.nextEventTime() : m.nextInputTime();
        if (!ticksWake) {
            // The run ends at the first idle after the script's end: the
            // last poll falls where a tick-by-tick idle would have made it.
            const Nanos end = lastScript_ + settle < limit ? lastScript_ + settle : limit;
            // Without input or deadline the jump would have no end. If the last script time is 1 s
            // and settle 0.5 s, time stops at the first tick after 1.5 s, and the next halt throws
            // SimulationEnd.
            if (now_ <= end) {
                const Nanos last = m.firstTimerEventAfter(end);
                if (last < next) next = last;
            }
        }
        if (!callbacks_.empty() && callbacks_.begin()->first < next) next = callbacks_.begin()->first;
        if (until < next) next = until;
        // Time never runs backwards: an event or deadline already past leaves now_ alone, and the
        // event is dispatched late.
        if (next > now_) now_ = next;
        m.dispatchUntil(now_);
    }
    // Runs after the lock is released and after the dispatch, so an interrupt stamped at the same
    // instant as a scripted call comes first.
    runDue();
    if (callbacks_.size() == callbacksBefore) checkProgress(m, before, activityBefore);
    else stalledIdles_ = 0;
}

void SimBackend::idleUntil(Machine& m, Nanos deadline) {
    if (now_ > lastScript_ + settle || now_ > limit) throw SimulationEnd{};
    step(m, deadline);
}

void SimBackend::haltUntil(Machine& m, Nanos deadline) {
    if (now_ > lastScript_ + settle || now_ > limit) throw SimulationEnd{};
    step(m, deadline, false);
}

void SimBackend::sleepUntil(Machine& m, Nanos instant) {
    // One step may stop at an earlier event, hence the loop. Only the hard limit ends it, not the
    // end of the script.
    while (now_ < instant) {
        if (now_ > limit) throw SimulationEnd{};
        step(m, instant);
    }
}

void SimBackend::countingLoop(Machine& m, std::atomic<std::uint16_t>& stop, std::uint64_t& count) {
    Nanos carry = 0;
    while (stop.load(std::memory_order_relaxed) != 0xFFFF) {
        if (now_ > lastScript_ + settle || now_ > limit) throw SimulationEnd{};
        // The passes made until the interrupt that comes next.
        const Nanos before = now_;
        step(m, NEVER);
        // The remainder is carried so that no time is lost between interrupts: at 100 ns a pass,
        // two gaps of 250 ns give 2 and then 3 passes, not 2 and 2.
        carry += now_ - before;
        count += static_cast<std::uint64_t>(carry / passDuration);
        carry %= passDuration;
    }
}

void SimBackend::speaker(Nanos t, bool on, std::uint32_t hz) {
    // A tone is recorded when the next call ends it, so a change of pitch without a stop makes two
    // entries, and a tone still sounding at the end of the run is not in the list.
    if (toneOn_) tones.push_back(Tone{toneHz_, toneStart_, t - toneStart_});
    toneOn_ = on;
    toneHz_ = hz;
    toneStart_ = t;
}

void SimBackend::consoleWrite(const std::uint8_t* data, std::size_t n) {
    console.append(reinterpret_cast<const char*>(data), n);
}

std::uint8_t SimBackend::printerSend(std::uint8_t ch) {
    // The byte is kept only when the printer is selected and shows no fault; the caller learns of
    // a refusal from the status alone.
    if ((printerStatusByte & (PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER | PRINTER_TIMEOUT)) == 0 &&
        (printerStatusByte & PRINTER_SELECTED))
        printed.push_back(static_cast<char>(ch));
    return printerStatusByte;
}

std::uint8_t SimBackend::printerJob(PrintJobStep step) {
    auto mend = [this] {
        if (endFaulted_) printerStatusByte = statusBeforeFault_;
        endFaulted_ = false;
    };
    switch (step) {
        case PrintJobStep::Begin: jobMarks += 'B'; break;
        case PrintJobStep::End:
            if (!endFaults.empty()) {
                const std::uint8_t f = endFaults.front();
                endFaults.erase(endFaults.begin());
                // Saved only for the first of several failed ends in a row; otherwise the earlier
                // fault would be restored as the normal status.
                if (!endFaulted_) statusBeforeFault_ = printerStatusByte;
                endFaulted_ = true;
                printerStatusByte = f;
                jobMarks += 'F';
                return f;
            }
            jobMarks += 'E';
            break;
        case PrintJobStep::Retry:
            jobMarks += 'R';
            mend();
            break;
        case PrintJobStep::Drop:
            jobMarks += 'D';
            mend();
            break;
    }
    return PRINTER_NOT_BUSY | PRINTER_SELECTED;
}

std::size_t SimBackend::writableBytes(std::size_t want) {
    if (diskRoom < 0) return want;
    const std::size_t n = want < static_cast<std::size_t>(diskRoom) ? want : static_cast<std::size_t>(diskRoom);
    // With room for 100 bytes, two writes of 60 get 60 and 40, and later ones 0. The room stops at
    // 0 and so never turns into the negative "no limit".
    diskRoom -= static_cast<std::int64_t>(n);
    return n;
}

int SimBackend::injectedFault(FileOp op) {
    auto it = faults_.find(op);
    if (it == faults_.end()) return 0;
    int err = it->second.err;
    // A count of zero or less is never used up: that fault stays until clearFault. The error is
    // copied first because erase destroys the entry.
    if (it->second.count > 0 && --it->second.count == 0) faults_.erase(it);
    return err;
}

// ---- Simulation ------------------------------------------------------------------

static std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tpxsim.XXXXXX";
    // mkdtemp writes the final name into its argument, so it needs a writable buffer ending in a
    // zero byte.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary directory");
    return std::string(buf.data());
}

Simulation::Simulation(MachineProfile profile) {
    // Must be decided before the profile's directory is filled in below, since the destructor
    // deletes only a directory made here.
    ownsDataDir_ = profile.dataDirectory.empty();
    dataDir = ownsDataDir_ ? makeTempDir() : profile.dataDirectory;
    profile.dataDirectory = dataDir;
    machine = std::make_unique<Machine>(backend, std::move(profile));
}

Simulation::~Simulation() {
    // The machine goes before the directory that is its drive C:. The error code keeps a failed
    // removal from throwing out of the destructor.
    machine.reset();
    if (!ownsDataDir_) return;  // another simulation's drive, shared
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

void Simulation::key(double t, std::uint16_t code, std::uint8_t scancode) {
    // The high byte of a BIOS key code is its scan code: 1C0Dh gives 1Ch.
    if (scancode == 0) scancode = static_cast<std::uint8_t>(code >> 8);
    Nanos when = seconds(t);
    backend.noteScriptTime(when);
    machine->postKeystroke(when, ScanCode{scancode}, code);
}

void Simulation::keys(double t, std::initializer_list<std::uint16_t> codes, double gap) {
    for (std::uint16_t c : codes) {
        // With the default gap of 50 ms the next make code is stamped before this key's break
        // code, which follows after 60 ms.
        key(t, c);
        t += gap;
    }
}

void Simulation::mouse(double t, int col, int row, bool left, bool right) {
    Nanos when = seconds(t);
    backend.noteScriptTime(when);
    MouseReport r;
    r.col = col;
    r.row = row;
    // Each report holds the full button state, bit 0 left and bit 1 right, so a release is a
    // report without the bit.
    r.buttons = static_cast<std::uint16_t>((left ? 1 : 0) | (right ? 2 : 0));
    machine->postMouse(when, r);
}

void Simulation::click(double t, int col, int row, double hold) {
    mouse(t, col, row, true);
    mouse(t + hold, col, row, false);
}

void Simulation::at(double t, std::function<void()> fn) { backend.at(seconds(t), std::move(fn)); }

void Simulation::setClock(int year, int month, int day, int hour, int minute, int second, Nanos fraction) {
    backend.setStartClock(year, month, day, hour, minute, second, fraction);
    // The machine already exists, so its clock is set as well as the backend's start time.
    machine->rtc.setClockNanos(backend.now(), backend.initialClockNanos());
}

void Simulation::stall(double t, double length) {
    const Nanos d = seconds(length);
    // Scripted calls that fall within the stall run straight after it, in the same runDue loop.
    at(t, [this, d] { backend.stall(d); });
}

void Simulation::until(double t) { backend.noteScriptTime(seconds(t)); }

std::uint8_t Simulation::charAt(int row, int col) const {
    // A cell holds the character in its low byte and the attribute in its high byte: 1F41h is
    // character 41h with attribute 1Fh.
    return static_cast<std::uint8_t>(machine->video.visibleCell(row, col) & 0xFF);
}

std::uint8_t Simulation::attrAt(int row, int col) const {
    return static_cast<std::uint8_t>(machine->video.visibleCell(row, col) >> 8);
}

std::string Simulation::text(int row, int col, int len) const {
    std::string s;
    for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(charAt(row, col + i)));
    return s;
}

std::string Simulation::file(const std::string& name) const {
    // A missing file reads as an empty string; fileExists tells the two apart.
    std::ifstream in(dataDir + "/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Simulation::fileExists(const std::string& name) const {
    struct stat st;
    return ::stat((dataDir + "/" + name).c_str(), &st) == 0;
}

void Simulation::writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dataDir + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace tpx
