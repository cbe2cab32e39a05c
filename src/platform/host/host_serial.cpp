/*
 * Watches one modem-status line of a serial device on a detached thread and posts its changes to
 * the machine as stamped status bytes. openSerialDevice supplies the descriptor, the constructor
 * starts the thread, and the destructor only marks the shared Watch as stopped. The machine and
 * the backend must outlive the SerialStopLine, because the thread uses them until then.
 */
#include "platform/host/host_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/host/host_backend.h"
#include "platform/machine.h"

namespace tpx {

namespace {

// The modem status register's view of the lines: CTS bit 4, DCD bit 7.
std::uint8_t modemStatus(int lines) {
    std::uint8_t s = 0;
    if (lines & TIOCM_CTS) s |= 0x10;
    if (lines & TIOCM_DSR) s |= 0x20;
    if (lines & TIOCM_RI) s |= 0x40;
    if (lines & TIOCM_CD) s |= 0x80;
    return s;
}

}  // namespace

struct SerialStopLine::Watch {
    std::mutex lock;
    bool stopped = false;
    Machine* m;
    HostBackend* backend;
    int fd, bit;

    void post(int lines) {
        std::lock_guard<std::mutex> g(lock);
        // Testing and posting under one lock makes the destructor wait for a post in progress, and
        // no post can start after it.
        if (stopped) return;
        backend->stamped([&](Nanos t) { m->postSerial(t, modemStatus(lines)); });
    }
    bool isStopped() {
        std::lock_guard<std::mutex> g(lock);
        return stopped;
    }

    void run() {
        int last = 0;
        ::ioctl(fd, TIOCMGET, &last);
        while (!isStopped()) {
            // Sleeps in the kernel until the line changes.
            if (::ioctl(fd, TIOCMIWAIT, bit) != 0) {
                if (errno == EINTR) continue;
                // Drivers without TIOCMIWAIT: look at the line every millisecond.
                int lines = 0;
                if (::ioctl(fd, TIOCMGET, &lines) != 0) return;
                // Only the watched bit triggers a post, though the byte posted carries all four
                // lines.
                if ((lines ^ last) & bit) {
                    last = lines;
                    post(lines);
                }
                ::poll(nullptr, 0, 1);
                continue;
            }
            // The wait tells only that the line changed, so its level is read afterwards.
            int lines = 0;
            if (::ioctl(fd, TIOCMGET, &lines) != 0) return;
            last = lines;
            post(lines);
        }
    }
};

int openSerialDevice(const std::string& device, std::string& error) {
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the line from
    // becoming the controlling terminal.
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = device + ": " + std::strerror(errno);
        return -1;
    }
    int lines = 0;
    if (::ioctl(fd, TIOCMGET, &lines) != 0) {
        error = device + ": not a serial line (" + std::strerror(errno) + ")";
        ::close(fd);
        return -1;
    }
    return fd;
}

SerialStopLine::SerialStopLine(Machine& m, HostBackend& backend, int fd, const std::string& line) : fd_(fd) {
    if (fd_ < 0) return;
    watch_ = std::make_shared<Watch>();
    watch_->m = &m;
    watch_->backend = &backend;
    watch_->fd = fd_;
    // Any text other than exactly "DCD" selects CTS.
    watch_->bit = line == "DCD" ? TIOCM_CD : TIOCM_CTS;
    std::thread([w = watch_] { w->run(); }).detach();
}

SerialStopLine::~SerialStopLine() {
    if (!watch_) return;
    std::lock_guard<std::mutex> g(watch_->lock);
    watch_->stopped = true;
}

}  // namespace tpx
