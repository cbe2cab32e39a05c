#include "platform/machine.h"

#include <iterator>
#include <memory>

#include "platform/dos/dos.h"

namespace tpx {

Machine::Machine(Backend& b, MachineProfile p) : backend(b), profile(std::move(p)) {
    // Set before anything else because the clock setup and all tick times count from start_. From
    // here on the code reads the member profile, since p has been moved from.
    start_ = backend.now();
    rtcCursor_ = start_;
    rtc.setClockNanos(start_, backend.initialClockNanos());
    rtc.valid = profile.rtcValid;
    mouse.present = profile.mousePresent;

    // BIOS data area as a VGA BIOS leaves it in mode 3.
    bda[0x49] = profile.startVideoMode;
    bda[0x4A] = profile.columns;
    bda[0x4B] = 0;
    bda[0x4E] = 0;
    bda[0x4F] = 0;
    bda[0x62] = profile.activePage;
    const std::uint16_t crt = profile.colourDisplay ? 0x3D4 : 0x3B4;
    // Stored low byte first, as the BIOS data area holds words: 3D4h becomes D4h, then 03h.
    bda[0x63] = static_cast<std::uint8_t>(crt);
    bda[0x64] = static_cast<std::uint8_t>(crt >> 8);
    bda[0x65] = profile.colourDisplay ? 0x29 : 0x29;
    // The BIOS keeps the number of the last row, not the row count: 25 rows give 24.
    bda[0x84] = static_cast<std::uint8_t>(profile.rows - 1);
    bda[0x87] = 0x60;
    video.mode.store(profile.startVideoMode);
    video.page.store(profile.activePage);

    // Environment block: variables, the 00h 00h that ends them, a count word
    // of 1 and the program's own path.
    environment_ = std::string("COMSPEC=C:\\COMMAND.COM") + '\0' + "PATH=C:\\" + '\0' + '\0';
    environment_ += '\x01';
    environment_ += '\0';
    environment_ += profile.programPath;
    environment_ += '\0';

    dos_ = std::make_unique<DosServices>(*this);
    installBios();
    installDos();
    // Copied before the program can hook IRQ 1. Later comparisons with this copy tell whether the
    // BIOS handler is still in place.
    biosKeyboard_ = vectors_[0x09];
}

// Defined here, where DosServices is a complete type; the header just declares it, and unique_ptr
// needs the full type to delete it.
Machine::~Machine() = default;

// ---- locking and dispatch ---------------------------------------------------

namespace {
// The machine this thread is dispatching for: its handlers already hold the
// lock (a thousand port accesses a second at 4,096 Hz need not take it again).
thread_local const Machine* dispatchingHere = nullptr;
}  // namespace

Machine::Access::Access(Machine& m) : m_(m) {
    if (dispatchingHere == &m) return;
    m_.lock_.lock();
    held_ = true;
    if (m_.dispatchDepth_ == 0 && m_.cliDepth_ == 0) {
        m_.backend.foregroundAccess(m_);
        m_.dispatchUntil(m_.backend.now());
    }
}

Machine::Access::~Access() {
    if (held_) m_.lock_.unlock();
}

// Keeps lock_ held after returning, one level per call, so the same thread must make the matching
// enableInterrupts call. Events already due run first, and cliDepth_ rises after them, so they
// count as having happened before interrupts went off.
void Machine::disableInterrupts() {
    lock_.lock();
    if (cliDepth_ == 0 && dispatchDepth_ == 0) {
        backend.foregroundAccess(*this);
        dispatchUntil(backend.now());
    }
    ++cliDepth_;
}

void Machine::enableInterrupts() {
    // An unmatched call is ignored; unlocking a mutex this thread does not hold would be
    // undefined. Events that came due meanwhile are not run here but at a later access or
    // dispatch.
    if (cliDepth_ == 0) return;
    --cliDepth_;
    lock_.unlock();
}

Nanos Machine::nextEventTime() {
    Nanos t = start_ + SystemTimer::tickTime(timer.nextTick);
    if (rtc.periodicEnabled()) {
        Nanos r = rtc.nextTickAfter(rtcCursor_);
        if (r < t) t = r;
    }
    const Nanos in = inputFront_.load(std::memory_order_acquire);
    return in < t ? in : t;
}

Nanos Machine::nextInputTime() { return inputFront_.load(std::memory_order_acquire); }

Nanos Machine::firstTimerEventAfter(Nanos t) const {
    Nanos pit = systemTickFrom(t + 1);
    if (rtc.periodicEnabled()) {
        const Nanos r = rtc.nextTickAfter(t);
        if (r < pit) pit = r;
    }
    return pit;
}

Nanos Machine::nextOpenTimerTick() {
    Access a(*this);
    Nanos t = pic.isOpen(0) ? start_ + SystemTimer::tickTime(timer.nextTick) : NEVER;
    if (pic.isOpen(8) && rtc.periodicEnabled()) {
        const Nanos r = rtc.nextTickAfter(rtcCursor_);
        if (r < t) t = r;
    }
    return t;
}

Nanos Machine::nextPeriodicTick() {
    Access a(*this);
    return rtc.periodicEnabled() ? rtc.nextTickAfter(rtcCursor_) : NEVER;
}

Nanos Machine::periodicTickInstant(std::uint64_t n) {
    Access a(*this);
    return rtc.periodicEnabled() ? rtc.tickAfter(rtcCursor_, n == 0 ? 1 : n) : NEVER;
}

Nanos Machine::systemTickInstant(std::uint32_t n) {
    Access a(*this);
    return start_ + SystemTimer::tickTime(timer.nextTick + (n == 0 ? 0 : n - 1));
}

Nanos Machine::nextClockSecond() {
    Access a(*this);
    return rtc.nextSecondAfter(lastClockRead_);
}

void Machine::dispatchUntil(Nanos t) {
    if (dispatchDepth_ > 0) return;
    ++dispatchDepth_;
    const Machine* const outer = dispatchingHere;
    dispatchingHere = this;
    struct Leave {
        int& d;
        const Machine* outer;
        ~Leave() {
            --d;
            dispatchingHere = outer;
        }
    } leave{dispatchDepth_, outer};
    for (;;) {
        Nanos pit = start_ + SystemTimer::tickTime(timer.nextTick);
        Nanos rtcTick = rtc.periodicEnabled() ? rtc.nextTickAfter(rtcCursor_) : NEVER;
        // Ties: the ticks first, so a key stamped at a tick's instant sees it.
        Nanos next = pit < rtcTick ? pit : rtcTick;
        Nanos in = inputFront_.load(std::memory_order_acquire);
        InputEvent ev{};
        if (in <= t && in < next) {
            std::lock_guard<std::mutex> g(inputLock_);
            in = input_.empty() ? NEVER : input_.front().t;
            if (!input_.empty()) ev = input_.front();
        }
        if (in < next) next = in;
        if (next > t) break;
        eventStamp_ = next;
        if (next == pit) {
            ++timer.nextTick;
            raiseIrq(0);
        } else if (next == rtcTick) {
            rtcCursor_ = rtcTick;
            rtc.regC |= 0xC0;
            if (tickRun_.run && vectors_[0x70] == tickRun_.tick && pic.isOpen(8)) {
                // The ticks up to the next other event come in one call: a
                // system tick at the same instant goes first, an input at the
                // same instant after them (the order of single deliveries).
                Nanos bound = pit - 1 < in ? pit - 1 : in;
                if (t < bound) bound = t;
                const std::uint64_t more = rtc.ticksBetween(rtcCursor_, bound);
                const std::uint64_t ticks = more + 1;
                if (more > 0) rtcCursor_ = rtc.tickAfter(rtcCursor_, more);
                eventStamp_ = next = rtcCursor_;
                tickRun_.run(tickRun_.ctx, ticks);
                activity_.fetch_add(ticks - 1, std::memory_order_acq_rel);
            } else {
                raiseIrq(8);
            }
        } else {
            {
                std::lock_guard<std::mutex> g(inputLock_);
                input_.pop_front();
                inputFront_.store(input_.empty() ? NEVER : input_.front().t, std::memory_order_release);
            }
            deliverInput(ev);
        }
        activity_.fetch_add(1, std::memory_order_acq_rel);
        backend.dispatched(next);
    }
    // Ticks of a disabled periodic interrupt are not owed later.
    if (!rtc.periodicEnabled() && rtcCursor_ < t) rtcCursor_ = t;
}

void Machine::raiseIrq(int irq) {
    // A pending request is one bit per line, so repeats merge: ten timer ticks during a mask leave
    // one delivery for when the line opens.
    if (!pic.isOpen(irq)) {
        // A masked line keeps one request; a mouse report or a serial line
        // change is dropped (their devices are not programmed to hold one).
        if (irq != 12 && irq != 3 && irq != 4) pic.pending = static_cast<std::uint16_t>(pic.pending | (1u << irq));
        return;
    }
    deliver(irq);
}

void Machine::deliver(int irq) {
    Regs r;
    vectors_[InterruptControllers::vectorOf(irq)](r);
}

void Machine::deliverInput(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Key:
            // The handler takes the key from the controller, not from arguments, so both fields
            // are set before the line is raised. If IRQ 1 is masked, a later key overwrites them,
            // and the one held request then delivers the latest code.
            keyboard.data = e.scancode;
            keyboard.pendingCode = e.code;
            raiseIrq(1);
            break;
        case InputEvent::Mouse:
            latchedMouse_ = e;
            // The report is marked as present just for the duration of the IRQ 12 call.
            mouseLatched_ = true;
            raiseIrq(12);
            mouseLatched_ = false;
            break;
        case InputEvent::PrintScreen:
            // The BIOS keyboard handler calls INT 05h; a program's own IRQ 1
            // handler sees only the make code.
            keyboard.data = e.scancode;
            keyboard.pendingCode = 0;
            if (vectors_[0x09] == biosKeyboard_) {
                // With IRQ 1 masked this press is dropped, not held as pending.
                if (pic.isOpen(1)) {
                    Regs r;
                    vectors_[0x05](r);
                }
            } else {
                raiseIrq(1);
            }
            break;
        case InputEvent::Serial: {
            std::uint8_t old = serial.modemStatus;
            std::uint8_t now = e.scancode;
            // The upper four bits are line states, the lower four say which changed. From 30h to
            // B0h the difference is 80h, so delta is 8 and the status becomes B8h. Change bits
            // already set are kept, and a report with the same states raises nothing.
            std::uint8_t delta = static_cast<std::uint8_t>(((old ^ now) >> 4) & 0x0F);
            serial.modemStatus = static_cast<std::uint8_t>((now & 0xF0) | delta | (old & 0x0F));
            // The bound line is wired to both serial interrupt lines; only the
            // one a program has opened in the controller takes it.
            if (delta) {
                raiseIrq(4);
                raiseIrq(3);
            }
            break;
        }
    }
}

void Machine::queueInput(const InputEvent& e) {
    // Kept in timestamp order: a break code is stamped ahead of time.
    auto it = input_.end();
    while (it != input_.begin() && std::prev(it)->t > e.t) --it;
    input_.insert(it, e);
    inputFront_.store(input_.front().t, std::memory_order_release);
}

void Machine::postKey(Nanos t, ScanCode scancode, std::uint16_t biosCode) {
    {
        std::lock_guard<std::mutex> g(inputLock_);
        queueInput(InputEvent{t, InputEvent::Key, static_cast<std::uint8_t>(scancode), biosCode, {}});
    }
    // Called after inputLock_ is released, so a dispatcher it wakes can take the queue at once.
    backend.inputPosted();
}

void Machine::postKeystroke(Nanos t, ScanCode scancode, std::uint16_t biosCode) {
    const auto make = static_cast<std::uint8_t>(scancode);
    {
        std::lock_guard<std::mutex> g(inputLock_);
        queueInput(InputEvent{t, InputEvent::Key, make, biosCode, {}});
        // A terminal reports only the press; the release follows as a real
        // key's would, late enough for a run's screen to act on the press.
        queueInput(InputEvent{t + KEY_HOLD, InputEvent::Key, static_cast<std::uint8_t>(make | 0x80), 0, {}});
    }
    backend.inputPosted();
}

void Machine::postMouse(Nanos t, MouseReport report) {
    {
        std::lock_guard<std::mutex> g(inputLock_);
        queueInput(InputEvent{t, InputEvent::Mouse, 0, 0, report});
    }
    backend.inputPosted();
}

void Machine::postPrintScreen(Nanos t) {
    {
        std::lock_guard<std::mutex> g(inputLock_);
        queueInput(InputEvent{t, InputEvent::PrintScreen, 0x37, 0, {}});
    }
    backend.inputPosted();
}

std::size_t Machine::pendingInput() {
    std::lock_guard<std::mutex> g(inputLock_);
    return input_.size();
}

void Machine::postSerial(Nanos t, std::uint8_t modemStatus) {
    {
        std::lock_guard<std::mutex> g(inputLock_);
        // The modem status travels in the scancode field, where deliverInput picks it up.
        queueInput(InputEvent{t, InputEvent::Serial, modemStatus, 0, {}});
    }
    backend.inputPosted();
}

// ---- the program's side ---------------------------------------------------------

void Machine::interrupt(std::uint8_t n, Regs& r) {
    Handler h;
    {
        // Owed events run before the vector is read, so a change they make to it counts. The copy
        // in h stays valid even if the service replaces its own vector.
        Access a(*this);
        h = vectors_[n];
    }
    // Services lock for themselves, so a waiting one (INT 16h) can let the
    // dispatcher run.
    h(r);
}

Handler Machine::getVector(std::uint8_t n) {
    Access a(*this);
    return vectors_[n];
}

void Machine::setVector(std::uint8_t n, Handler h) {
    // Events due before this instant still go to the old handler.
    Access a(*this);
    vectors_[n] = h;
}

void Machine::setTickRun(const TickRun& r) {
    Access a(*this);
    tickRun_ = r;
}

void Machine::idle(Nanos maxWait) {
    {
        // Runs what is due, then gives the lock back before the wait so that the dispatcher can
        // work.
        Access a(*this);
    }
    if (maxWait == NEVER) backend.idle(*this);
    else backend.idleUntil(*this, backend.now() + maxWait);
}

void Machine::haltUntil(Nanos deadline) {
    {
        Access a(*this);
    }
    backend.haltUntil(*this, deadline);
    Access a(*this);
}

void Machine::idleUntilChanged(std::initializer_list<const std::atomic<std::uint16_t>*> words, Nanos maxWait) {
    // Read before the dispatch below, so that what it changes ends the wait.
    idleUntilChanged(WatchedWords::of(words), maxWait);
}

void Machine::idleUntilChanged(const WatchedWords& w, Nanos maxWait) {
    {
        Access a(*this);
    }
    // Fixed once, so early returns from the backend do not lengthen the wait. NEVER is a marker
    // and must not be added to the time.
    const Nanos deadline = maxWait == NEVER ? NEVER : backend.now() + maxWait;
    while (!w.changed() && backend.now() < deadline) {
        backend.idleWatching(*this, w, deadline);
        Access a(*this);  // what is owed up to now, so a change is seen
    }
}

void Machine::idleUntilNextSecond() {
    Nanos boundary;
    {
        Access a(*this);
        // Counted from the program's last clock reading, not from now: if the second has changed
        // since that reading, the call returns without waiting.
        boundary = rtc.nextSecondAfter(lastClockRead_);
    }
    while (backend.now() < boundary) backend.sleepUntil(*this, boundary);
}

std::uint32_t Machine::biosTicks() const {
    // Takes no lock; the caller must hold it if a tick must not fall between the four byte reads.
    return static_cast<std::uint32_t>(bda[0x6C] | (bda[0x6D] << 8) | (bda[0x6E] << 16) | (bda[0x6F] << 24));
}

std::uint8_t Machine::peek(std::uint16_t segment, std::uint16_t offset) {
    if (segment >= 0xB000) return video.read(segment, offset);
    Access a(*this);
    // Different segment and offset pairs can name the same byte: 0040:006C and 0000:046C both give
    // 46Ch, which is bda[6Ch]. Addresses outside the emulated areas read as 0.
    std::uint32_t linear = (static_cast<std::uint32_t>(segment) << 4) + offset;
    if (linear >= 0x400 && linear < 0x500) return bda[linear - 0x400];
    if (linear == 0x500) return printScreenStatus;
    return 0;
}

void Machine::poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t v) {
    if (segment >= 0xB000) {
        video.write(segment, offset, v);
        return;
    }
    Access a(*this);
    // Maps addresses as peek does; a write outside the emulated areas is dropped.
    std::uint32_t linear = (static_cast<std::uint32_t>(segment) << 4) + offset;
    if (linear >= 0x400 && linear < 0x500) bda[linear - 0x400] = v;
    else if (linear == 0x500) printScreenStatus = v;
}

void Machine::rtcReprogrammed() {
    // The new rate's ticks start from now; nothing earlier is owed.
    rtcCursor_ = backend.now();
}

std::uint8_t Machine::in(std::uint16_t port) {
    Access a(*this);
    switch (port) {
        case 0x21: return pic.masterMask;
        case 0xA1: return pic.slaveMask;
        case 0x60: return keyboard.data;
        case 0x61: return static_cast<std::uint8_t>((timer.port61 & 0x03) | (keyboard.port61 & 0x80));
        case 0x71: {
            // The status registers do not depend on the time of day.
            const std::uint8_t reg = rtc.index;
            return rtc.readRegister(reg >= 0x0A && reg <= 0x0D ? 0 : backend.now(), reg);
        }
        case 0x3BA:
            // A Hercules card's vertical retrace bit toggles; an MDA's stays.
            retraceBit_ ^= 0x80;
            return profile.herculesRetrace ? retraceBit_ : 0x00;
        case 0x3C9: {
            std::uint8_t v = video.dac[video.dacReadIndex % 768].load();
            video.dacReadIndex = static_cast<std::uint16_t>((video.dacReadIndex + 1) % 768);
            return v;
        }
        case 0x3FE: return serial.modemStatus;  // COM1 modem status
        case 0x2FE: return serial.modemStatus;  // COM2 modem status
        default: return 0xFF;
    }
}

void Machine::out(std::uint16_t port, std::uint8_t v) {
    Access a(*this);
    switch (port) {
        case 0x20:
        case 0xA0: break;  // end of interrupt
        case 0x21:
        case 0xA1: {
            if (port == 0x21) pic.masterMask = v;
            else pic.slaveMask = v;
            // Opening a line delivers the one request it held.
            for (int irq = 0; irq < 16; ++irq) {
                if ((pic.pending & (1u << irq)) && pic.isOpen(irq)) {
                    pic.pending = static_cast<std::uint16_t>(pic.pending & ~(1u << irq));
                    ++dispatchDepth_;
                    deliver(irq);
                    --dispatchDepth_;
                }
            }
            break;
        }
        case 0x42:
            if (timer.lowByteNext) timer.divisor2 = static_cast<std::uint16_t>((timer.divisor2 & 0xFF00) | v);
            else timer.divisor2 = static_cast<std::uint16_t>((timer.divisor2 & 0x00FF) | (v << 8));
            timer.lowByteNext = !timer.lowByteNext;
            if (timer.speakerOn()) backend.speaker(backend.now(), true, timer.toneHz());
            break;
        case 0x43:
            if ((v & 0xC0) == 0x80) timer.lowByteNext = true;
            break;
        case 0x61: {
            bool was = timer.speakerOn();
            timer.port61 = v & 0x03;
            keyboard.port61 = v & 0x80;
            if (was != timer.speakerOn()) backend.speaker(backend.now(), timer.speakerOn(), timer.toneHz());
            break;
        }
        case 0x70: rtc.index = v & 0x7F; break;
        case 0x71: {
            bool wasOn = rtc.periodicEnabled();
            unsigned oldRate = rtc.periodicRate();
            rtc.writeRegister(backend.now(), rtc.index, v);
            if (rtc.periodicEnabled() != wasOn || rtc.periodicRate() != oldRate) rtcReprogrammed();
            break;
        }
        case 0x3B8: break;
        case 0x3C7: video.dacReadIndex = static_cast<std::uint16_t>(v * 3); break;
        case 0x3C8: video.dacWriteIndex = static_cast<std::uint16_t>(v * 3); break;
        case 0x3C9:
            video.setColour(video.dac[video.dacWriteIndex % 768], v & 0x3F);
            video.dacWriteIndex = static_cast<std::uint16_t>((video.dacWriteIndex + 1) % 768);
            break;
        case 0x3F9: serial.interruptEnable[0] = v; break;
        case 0x3FC: serial.modemControl[0] = v; break;
        case 0x2F9: serial.interruptEnable[1] = v; break;
        case 0x2FC: serial.modemControl[1] = v; break;
        default: break;
    }
}

}  // namespace tpx
