// The emulated PC. The program reaches every BIOS, DOS, mouse and hardware
// service through this one object; the backend (host or simulation) supplies
// time, input and output.
//
// Interrupts: every source stamps its events on one timeline, and one
// dispatcher runs the handlers strictly in timestamp order under the
// machine's interrupt lock. Every foreground access first dispatches what is
// owed up to that instant.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <initializer_list>
#include <mutex>
#include <string>

#include "platform/bios/mouse.h"
#include "platform/handler.h"
#include "platform/hardware/keyboard.h"
#include "platform/hardware/pic.h"
#include "platform/hardware/pit.h"
#include "platform/hardware/printer.h"
#include "platform/hardware/rtc.h"
#include "platform/hardware/serial.h"
#include "platform/hardware/video.h"
#include "platform/profile.h"
#include "platform/regs.h"
#include "platform/status.h"
#include "platform/timeline.h"

namespace tpx {

class Machine;
class DosServices;

// Ends the program: DOS function 4Ch unwinds to the top of the run.
struct ProgramExit {
    int code;
};

// File operations a simulated machine can make fail.
enum class FileOp { Open, Create, Read, Write, Seek, Close, Delete, FreeSpace, ChangeDir };

// Words of the program that interrupt handlers change (flags, commands),
// with the values the foreground last saw.
struct WatchedWords {
    static constexpr int MAX = 4;
    const std::atomic<std::uint16_t>* word[MAX]{};
    std::uint16_t seen[MAX]{};
    int count = 0;
    // The words with their values now.
    static WatchedWords of(std::initializer_list<const std::atomic<std::uint16_t>*> words) {
        WatchedWords w;
        for (const std::atomic<std::uint16_t>* word : words) {
            if (w.count == MAX) break;
            w.word[w.count] = word;
            w.seen[w.count] = word->load(std::memory_order_relaxed);
            ++w.count;
        }
        return w;
    }
    bool changed() const {
        for (int i = 0; i < count; ++i)
            if (word[i]->load(std::memory_order_relaxed) != seen[i]) return true;
        return false;
    }
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual Nanos now() = 0;
    // Local calendar time when the machine starts, in nanoseconds since
    // 1970-01-01 00:00 local time.
    virtual __int128 initialClockNanos() = 0;
    // The foreground has nothing to do: wait for the dispatcher or input.
    virtual void idle(Machine& m) = 0;
    // The same, but return by `deadline` (a timeline instant) at the latest.
    virtual void idleUntil(Machine& m, Nanos deadline) {
        (void)deadline;
        idle(m);
    }
    // The foreground polls words that only interrupt handlers change: wait
    // until one differs from its value in `seen`, or until deadline. May
    // return early; the caller checks again.
    virtual void idleWatching(Machine& m, const WatchedWords& words, Nanos deadline) {
        (void)words;
        idleUntil(m, deadline);
    }
    // Nothing the foreground polls can change before `instant`: sleep until
    // then (everything owed is dispatched at the next access). May return
    // early; the caller checks again.
    virtual void sleepUntil(Machine& m, Nanos instant) { idleUntil(m, instant); }
    // Nothing but input can change what the foreground polls before
    // `deadline`: sleep until an input event is due or the deadline comes;
    // the interrupts due meanwhile end nothing and are dispatched, in order,
    // when it wakes. May return early; the caller checks again.
    virtual void haltUntil(Machine& m, Nanos deadline) { idleUntil(m, deadline); }
    // Called on every foreground access before the dispatcher catches up.
    virtual void foregroundAccess(Machine&) {}
    // The dispatcher ran the event stamped at t.
    virtual void dispatched(Nanos t) { (void)t; }
    // New input was posted (wakes the dispatcher).
    virtual void inputPosted() {}
    virtual void speaker(Nanos t, bool on, std::uint32_t hz) = 0;
    // DOS print string: text on the normal (non full-screen) console.
    virtual void consoleWrite(const std::uint8_t* data, std::size_t n) = 0;
    virtual std::uint8_t printerStatus() = 0;
    virtual std::uint8_t printerSend(std::uint8_t ch) = 0;
    // A job mark (the status byte: for End, ready once the job is done,
    // selected and busy while it is on its way, else the fault).
    virtual std::uint8_t printerJob(PrintJobStep) { return PRINTER_NOT_BUSY | PRINTER_SELECTED; }
    // The High precision counting loop: adds 1 to count per pass until stop
    // reads FFFFh. On a real processor a tight loop; simulated, passes follow
    // virtual time.
    virtual void countingLoop(Machine&, std::atomic<std::uint16_t>& stop, std::uint64_t& count) {
        while (stop.load(std::memory_order_relaxed) != 0xFFFF) ++count;
    }
    // Free bytes the data drive may report at most; negative: no limit.
    virtual std::int64_t freeSpaceLimit() { return -1; }
    // An errno to make the next such file operation fail with (simulation).
    virtual int injectedFault(FileOp) { return 0; }
    // How many of `want` bytes a file write may put on the disk before it
    // is full (simulation: a disk that fills in the middle of a write).
    virtual std::size_t writableBytes(std::size_t want) { return want; }
    // The status service: what the screens show, and the alarms. Neither
    // may keep the foreground waiting.
    virtual void statusChanged(const StatusText&) {}
    virtual void alarm(const Alarm&) {}
};

class Machine {
public:
    Machine(Backend& backend, MachineProfile profile);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // ---- the program's side ------------------------------------------------
    void interrupt(std::uint8_t n, Regs& r);
    Handler getVector(std::uint8_t n);
    // For handlers that already run under the interrupt lock.
    Handler getVectorUnlocked(std::uint8_t n) const { return vectors_[n]; }
    void setVector(std::uint8_t n, Handler h);
    // A periodic-interrupt handler whose work over several ticks in a row is
    // one step (counts that grow by so many ticks' worth): while vector 70h
    // is `tick`, the ticks that fall with no other event between them are
    // handed to `run` as one call with their number, instead of one delivery
    // each. `run` must leave exactly what as many deliveries of `tick` would.
    struct TickRun {
        Handler tick;
        void (*run)(void* ctx, std::uint64_t ticks) = nullptr;
        void* ctx = nullptr;
    };
    void setTickRun(const TickRun& r);
    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);
    // The processor's interrupt flag: a guard on the interrupt lock, so a copy
    // made under it is never torn. Nests.
    void disableInterrupts();
    void enableInterrupts();
    // Halt until an interrupt: returns once the dispatcher has run something
    // (or after maxWait, for loops that poll at a pace of their own).
    void idle(Nanos maxWait = NEVER);
    // Tickless halt: the foreground polls nothing that an interrupt other
    // than input changes before `deadline` (a timeline instant). It sleeps
    // until an input event (key, mouse report, serial line, Print Screen) is
    // dispatched or the deadline passes; the timer ticks due in between are
    // not delivered one by one as it sleeps but all at its wake, in order,
    // each with its own stamp, before anything later.
    void haltUntil(Nanos deadline);
    // Instant of the n-th system-timer tick not yet dispatched (1: the next).
    Nanos systemTickInstant(std::uint32_t n);
    // Instant of the first system-timer tick at or after t.
    Nanos systemTickFrom(Nanos t) const { return start_ + SystemTimer::tickTime(SystemTimer::firstTickFrom(t - start_)); }
    // Instant at which the clock's next second after its last reading
    // (INT 1Ah 02h) begins.
    Nanos nextClockSecond();
    // How many idle polls (INT 28h) one system-timer tick holds: an idle
    // poll lasts until the next interrupt, and an idle machine has no
    // interrupt but the tick.
    static constexpr std::uint32_t IDLE_POLLS_PER_TICK = 1;
    // A loop that polls flags only interrupt handlers change: halt until one
    // of them changes (or maxWait passes), however many interrupts run in
    // between. On the host the foreground then sleeps through the ticks.
    void idleUntilChanged(std::initializer_list<const std::atomic<std::uint16_t>*> words, Nanos maxWait = NEVER);
    // The same with the values the caller read before it last checked the
    // words (WatchedWords::of), so that a change made after that check, by an
    // interrupt dispatched on the way into the wait, still ends it at once.
    void idleUntilChanged(const WatchedWords& words, Nanos maxWait = NEVER);
    // A loop that polls the real-time clock for a new second: halt until the
    // second after the last reading of the clock (INT 1Ah 02h) begins.
    void idleUntilNextSecond();
    // Memory outside the program: the BIOS data area (0040h), the print
    // screen status byte (0050:0000), video memory (B000h-BFFFh), and the
    // environment block and command tail of the program segment prefix.
    std::uint8_t peek(std::uint16_t segment, std::uint16_t offset);
    void poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t v);
    const std::string& environmentBlock() const { return environment_; }
    const std::string& commandTail() const { return profile.commandTail; }
    // Processor probes of the start-up check.
    bool pushStoresDecrementedSp() const { return profile.cpuClass == 0; }
    bool canSetFlagBit14() const { return profile.cpuClass >= 3; }
    bool canToggleAlignmentCheck() const { return profile.cpuClass >= 4; }
    Nanos now() { return backend.now(); }
    // The processor's High precision counting loop (not a machine access: the
    // interrupts that stop it run meanwhile).
    void countingLoop(std::atomic<std::uint16_t>& stop, std::uint64_t& count) { backend.countingLoop(*this, stop, count); }
    // The status service (platform/status.h): a screen reports what it
    // shows beyond the screen, and its alarms.
    void reportStatus(const StatusText& s) { backend.statusChanged(s); }
    void raiseAlarm(const Alarm& a) { backend.alarm(a); }

    // ---- the backend's side ------------------------------------------------
    // One make or break code and the BIOS key code it stands for (0: none).
    void postKey(Nanos t, ScanCode scancode, std::uint16_t biosCode);
    // How long after a keystroke its break code comes.
    static constexpr Nanos KEY_HOLD = 60'000'000;
    // A make code at t and its break code KEY_HOLD later.
    void postKeystroke(Nanos t, ScanCode scancode, std::uint16_t biosCode);
    void postMouse(Nanos t, MouseReport report);
    void postSerial(Nanos t, std::uint8_t modemStatus);
    // The Print Screen key: the BIOS keyboard handler answers it with INT 05h.
    void postPrintScreen(Nanos t);
    // Events posted and not yet dispatched (a key counts twice: make and break).
    std::size_t pendingInput();
    // IRQ 1 still goes to the BIOS's own handler (caller holds the lock).
    bool biosKeyboardActive() const { return vectors_[0x09] == biosKeyboard_; }
    // Runs every event stamped at or before t, in order. Caller holds lock.
    void dispatchUntil(Nanos t);
    // Instant of the next event the dispatcher owes (NEVER if none).
    Nanos nextEventTime();
    // Instant of the next input event posted and not yet dispatched (NEVER).
    Nanos nextInputTime();
    // The first timer tick (system timer, or periodic interrupt when it is
    // enabled) stamped strictly after t.
    Nanos firstTimerEventAfter(Nanos t) const;
    // Instant of the next tick of a timer whose line is open (the system
    // timer, the periodic interrupt when enabled); NEVER if none.
    Nanos nextOpenTimerTick();
    // Instant of the next periodic-interrupt tick (NEVER when it is off).
    Nanos nextPeriodicTick();
    // Instant of the n-th periodic tick not yet dispatched (1: the next).
    Nanos periodicTickInstant(std::uint64_t n);
    // Stamp of the event whose handler runs now (in a handler).
    Nanos eventStamp() const { return eventStamp_; }
    // Instant of the next system-timer tick (the BIOS tick count's next step).
    Nanos nextSystemTick() const { return start_ + SystemTimer::tickTime(timer.nextTick); }
    std::recursive_mutex& interruptLock() { return lock_; }
    std::uint64_t activityCount() const { return activity_.load(std::memory_order_acquire); }
    Nanos startTime() const { return start_; }
    // The BIOS tick count (0040:006C).
    std::uint32_t biosTicks() const;

    // ---- devices ------------------------------------------------------------
    Backend& backend;
    MachineProfile profile;
    VideoDevice video;
    KeyboardController keyboard;
    KeyBuffer keyBuffer;
    MouseDriver mouse;
    RealTimeClock rtc;
    InterruptControllers pic;
    SystemTimer timer;
    SerialLine serial;
    std::array<std::uint8_t, 0x100> bda{};
    std::uint8_t printScreenStatus = 0;
    DosServices& dos() { return *dos_; }
    // SIGTERM or SIGHUP on the host: the program ends through its shutdown
    // at its next idle.
    std::atomic<int> terminationSignal{0};

    // The lock that foreground calls take; dispatches owed events first.
    class Access {
    public:
        explicit Access(Machine& m);
        ~Access();
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;

    private:
        Machine& m_;
        bool held_ = false;
    };

    // Called by the BIOS handlers: raise a hardware interrupt line now.
    void raiseIrq(int irq);
    bool inDispatch() const { return dispatchDepth_ > 0; }

private:
    struct InputEvent {
        Nanos t;
        enum Kind { Key, Mouse, Serial, PrintScreen } kind;
        std::uint8_t scancode;
        std::uint16_t code;
        MouseReport mouse;
    };
    void deliver(int irq);
    void queueInput(const InputEvent& e);
    void deliverInput(const InputEvent& e);
    void installBios();
    void installDos();
    void rtcReprogrammed();
    friend struct BiosServices;

    std::recursive_mutex lock_;
    std::mutex inputLock_;
    std::deque<InputEvent> input_;
    // The stamp of input_'s first event (NEVER when empty), stored under
    // inputLock_ at each change: the dispatcher looks at it without the lock.
    std::atomic<Nanos> inputFront_{NEVER};
    std::atomic<std::uint64_t> activity_{0};
    std::array<Handler, 256> vectors_{};
    TickRun tickRun_{};
    int dispatchDepth_ = 0;
    int cliDepth_ = 0;
    Nanos start_ = 0;
    Nanos rtcCursor_ = 0;  // ticks up to this instant have been dispatched
    Nanos lastClockRead_ = 0;  // instant of the last INT 1Ah 02h
    Nanos eventStamp_ = 0;
    InputEvent latchedMouse_{};
    std::uint8_t retraceBit_ = 0;
    bool mouseLatched_ = false;
    std::string environment_;
    std::unique_ptr<DosServices> dos_;
    Handler biosKeyboard_;  // the BIOS's own IRQ 1 handler
};

}  // namespace tpx
