#include "platform/dos/dos.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/machine.h"

namespace tpx {

DosServices::DosServices(Machine& m) : m_(m) {
    for (int& fd : fds_) fd = -1;
}

DosServices::~DosServices() {
    for (int fd : fds_)
        if (fd >= 0) ::close(fd);
}

void Machine::installDos() {
    vectors_[0x21] = Handler::to<[](Machine& m, Regs& r) { m.dos().int21(r); }>(this);
    // Without a handler of the program's, a critical error fails the call.
    vectors_[0x24] = Handler::to<[](Machine&, Regs& r) { r.setAl(3); }>(this);
}

std::string DosServices::hostPath(const char* dosPath) const {
    std::string p(dosPath);
    if (p.size() >= 2 && p[1] == ':') {
        if ((p[0] | 0x20) != 'c') return {};
        p = p.substr(2);
    }
    std::string rel;
    if (!p.empty() && p[0] == '\\') rel = p.substr(1);
    else rel = currentDirectory_.empty() ? p : currentDirectory_ + "\\" + p;
    std::string out = m_.profile.dataDirectory;
    std::size_t i = 0;
    while (i <= rel.size()) {
        std::size_t j = rel.find('\\', i);
        if (j == std::string::npos) j = rel.size();
        std::string part = rel.substr(i, j - i);
        if (part == "..") return {};  // never leave the data drive's root
        if (!part.empty() && part != ".") {
            if (part.find('/') != std::string::npos) return {};
            out += "/" + part;
        }
        i = j + 1;
    }
    return out;
}

void DosServices::fail(Regs& r, int err) {
    lastError_.code = static_cast<std::uint16_t>(err);
    lastError_.errorClass = 0x0D;
    lastError_.action = 0x04;
    lastError_.locus = 0x02;
    r.ax = static_cast<std::uint16_t>(err);
    r.carry = true;
}

void DosServices::succeed(Regs& r) { r.carry = false; }

void DosServices::int21(Regs& r) {
    switch (r.ah()) {
        case 0x09: {
            const auto* s = static_cast<const std::uint8_t*>(r.input);
            std::size_t n = 0;
            while (s[n] != '$') ++n;
            m_.backend.consoleWrite(s, n);
            return;
        }
        case 0x4C: throw ProgramExit{r.al()};
        case 0x30:
            r.setAl(m_.profile.dosMajor);
            r.setAh(m_.profile.dosMinor);
            return;
        case 0x38: {
            std::uint8_t info[34]{};
            info[0] = 0;  // date format: USA
            info[2] = '$';
            info[7] = static_cast<std::uint8_t>(m_.profile.thousandsSeparator);
            info[9] = static_cast<std::uint8_t>(m_.profile.decimalSeparator);
            info[11] = static_cast<std::uint8_t>(m_.profile.dateSeparator);
            info[13] = static_cast<std::uint8_t>(m_.profile.timeSeparator);
            info[16] = 2;
            if (r.buffer) std::memcpy(r.buffer, info, sizeof info);
            r.bx = 1;
            succeed(r);
            return;
        }
        case 0x19: r.setAl(2); return;  // C:
        case 0x47: {
            auto* out = static_cast<char*>(r.buffer);
            std::strncpy(out, currentDirectory_.c_str(), 63);
            out[63] = 0;
            succeed(r);
            return;
        }
        case 0x3B: {
            const char* p = static_cast<const char*>(r.input);
            std::string s(p);
            if (s.size() >= 2 && s[1] == ':') s = s.substr(2);
            if (!s.empty() && s[0] == '\\') s = s.substr(1);
            currentDirectory_ = s;
            succeed(r);
            return;
        }
        case 0x25:
            m_.setVector(r.al(), *static_cast<const Handler*>(r.input));
            return;
        case 0x35:
            *static_cast<Handler*>(r.buffer) = m_.getVector(r.al());
            return;
        case 0x2B:
        case 0x2D:
            r.setAl(0);
            return;
        case 0x59:
            r.ax = lastError_.code;
            r.setBh(lastError_.errorClass);
            r.setBl(lastError_.action);
            r.setCh(lastError_.locus);
            return;
        default: fail(r, 1); return;
    }
}

}  // namespace tpx
