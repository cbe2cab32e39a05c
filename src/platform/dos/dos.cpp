#include "platform/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/hardware/rtc.h"

namespace tpx {

namespace {

// Disk areas of the INT 24h flags (AH bits 1-2).
constexpr std::uint8_t AREA_FAT = 1, AREA_DIRECTORY = 2, AREA_DATA = 3;
// AH bits 3-5: fail, retry and ignore are all allowed answers.
constexpr std::uint8_t ANSWERS_ALLOWED = 0x38;
constexpr std::uint8_t DRIVE_C = 2;
constexpr int FAILED_IN_INT24 = -0x10000;
// A DOS file pointer has 32 bits: files of up to 4 GiB - 1 bytes.
constexpr std::uint64_t MAX_FILE_SIZE = 0xFFFFFFFFull;

constexpr __int128 NS_PER_DAY = static_cast<__int128>(86400) * NANOS_PER_SECOND;

__int128 floorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// ---- error tables ---------------------------------------------------------------

struct CodeRow {
    std::uint16_t code;
    std::uint8_t errorClass, action, locus;
};

// Class: 1 out of resource, 3 authorization, 5 hardware failure, 7 application
// error, 8 not found, 10 locked, 11 media, 12 already exists, 13 unknown.
// Action: 1 retry, 2 delay then retry, 3 enter correct data, 4 abort with
// cleanup, 5 abort without cleanup, 7 correct the error, then retry.
// Locus: 1 unknown, 2 block device, 5 memory.
constexpr CodeRow CODE_TABLE[] = {
    {1, 7, 4, 1},    // invalid function
    {2, 8, 3, 2},    // file not found
    {3, 8, 3, 2},    // path not found
    {4, 1, 4, 2},    // no handles left
    {5, 3, 3, 2},    // access denied
    {6, 7, 4, 2},    // invalid handle
    {8, 1, 4, 5},    // insufficient memory
    {12, 7, 4, 2},   // invalid access code
    {15, 8, 3, 2},   // invalid drive
    {17, 13, 3, 2},  // not the same device
    {19, 11, 7, 2},  // write protected
    {21, 5, 7, 2},   // drive not ready
    {26, 11, 7, 2},  // unknown media type
    {29, 5, 4, 2},   // write fault
    {30, 5, 4, 2},   // read fault
    {31, 13, 4, 2},  // general failure
    {32, 10, 2, 2},  // sharing violation
    {33, 10, 2, 2},  // lock violation
    {36, 1, 4, 2},   // sharing buffer overflow
    {39, 1, 4, 2},   // disk full
    {80, 12, 3, 2},  // file exists
    {83, 13, 4, 2},  // fail in INT 24h
    {87, 7, 4, 2},   // invalid parameter
};

struct ErrnoRow {
    int err;
    std::uint16_t code;
    int critical;  // INT 24h error code, -1 for a plain error
};

constexpr ErrnoRow ERRNO_TABLE[] = {
    {ENOENT, 2, -1},      {ENOTDIR, 3, -1},   {ENAMETOOLONG, 3, -1}, {ELOOP, 3, -1},
    {EMFILE, 4, -1},      {ENFILE, 4, -1},    {EACCES, 5, -1},       {EPERM, 5, -1},
    {EISDIR, 5, -1},      {ETXTBSY, 5, -1},   {ENOTEMPTY, 5, -1},    {EBADF, 6, -1},
    {ENOMEM, 8, -1},      {EXDEV, 17, -1},    {EBUSY, 32, -1},       {EAGAIN, 33, -1},
    {EDEADLK, 33, -1},    {ENOLCK, 36, -1},   {ENOSPC, 39, -1},      {EDQUOT, 39, -1},
    {EFBIG, 39, -1},      {EEXIST, 80, -1},   {EINVAL, 87, -1},      {EOVERFLOW, 87, -1},
    // Device faults: raised through INT 24h first.
    {EROFS, 19, 0x00},    {ENXIO, 21, 0x02},  {ENODEV, 21, 0x02},    {ENOMEDIUM, 21, 0x02},
    {ESTALE, 21, 0x02},   {ENOTCONN, 21, 0x02}, {ETIMEDOUT, 21, 0x02}, {EHOSTDOWN, 21, 0x02},
    {ENETDOWN, 21, 0x02}, {EMEDIUMTYPE, 26, 0x07},
};

// ---- sharing locks ----------------------------------------------------------------

// One byte per fact an open file description states about itself.
constexpr off_t LOCK_BASE = 0x7FFFFFF0;
enum : int { HAS_READ = 0, HAS_WRITE = 1, DENIES_READ = 2, DENIES_WRITE = 3, LOCK_BYTES = 4 };

struct flock lockByte(short type, int byte) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = LOCK_BASE + byte;
    fl.l_len = 1;
    return fl;
}

// A file system without these locks (or a handle it cannot lock) leaves the
// sharing modes unenforced rather than making every open fail.
void state(int fd, int byte) {
    struct flock fl = lockByte(F_RDLCK, byte);
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
}

bool heldElsewhere(int fd, int byte) {
    struct flock fl = lockByte(F_WRLCK, byte);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

// Places this description's facts first and then looks at the others', so of
// two conflicting opens racing each other at least one sees the other.
bool sharingAllows(int fd, int access, int share) {
    const bool reads = access != 1, writes = access != 0;
    bool denyRead = false, denyWrite = false;
    switch (share) {
        case 0:  // compatibility: readers keep writers out, writers keep everyone out
            denyWrite = true;
            denyRead = writes;
            break;
        case 1: denyRead = denyWrite = true; break;
        case 2: denyWrite = true; break;
        case 3: denyRead = true; break;
        default: break;
    }
    const bool mine[LOCK_BYTES] = {reads, writes, denyRead, denyWrite};
    for (int b = 0; b < LOCK_BYTES; ++b)
        if (mine[b]) state(fd, b);
    // Whose fact conflicts: a denier of what I do, a doer of what I deny.
    const bool conflicts[LOCK_BYTES] = {denyRead, denyWrite, reads, writes};
    for (int b = 0; b < LOCK_BYTES; ++b)
        if (conflicts[b] && heldElsewhere(fd, b)) return false;
    return true;
}

// Whether any open file description anywhere holds the file.
bool openElsewhere(const char* host) {
    int fd;
    do fd = ::open(host, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    bool held = false;
    for (int b = 0; b < LOCK_BYTES && !held; ++b) held = heldElsewhere(fd, b);
    ::close(fd);
    return held;
}

// ---- host files -------------------------------------------------------------------

// A missing name: "file not found" if its directory exists, else "path not found".
int notFound(char* host) {
    char* slash = std::strrchr(host, '/');
    if (!slash || slash == host) return ENOENT;
    *slash = '\0';
    struct stat st;
    const bool dirExists = ::stat(host, &st) == 0 && S_ISDIR(st.st_mode);
    *slash = '/';
    return dirExists ? ENOENT : -3;
}

bool isDirectory(const char* host) {
    struct stat st;
    return ::stat(host, &st) == 0 && S_ISDIR(st.st_mode);
}

int openRetry(const char* host, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::open(host, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

enum class Create { No, Truncate, New };

// Opens or creates a regular file for DOS access `access` (0 read, 1 write,
// 2 both) under sharing mode `share`. Returns 0, an errno or -(DOS error).
int openHost(char* host, int access, int share, Create create, bool readOnly, int& fdOut) {
    const int base = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd;
    bool created = false;
    if (create != Create::No) {
        fd = openRetry(host, base | O_RDWR | O_CREAT | O_EXCL, readOnly ? 0444 : 0666);
        if (fd >= 0) {
            created = true;
        } else if (errno == EEXIST) {
            if (create == Create::New) return isDirectory(host) ? -5 : EEXIST;
            fd = openRetry(host, base | O_RDWR);
        }
    } else {
        // Reading a write-only handle is refused by DOS itself; the host
        // descriptor is readable so that it can hold its sharing locks.
        fd = openRetry(host, base | (access == 0 ? O_RDONLY : O_RDWR));
        if (fd < 0 && access == 1 && errno == EACCES) fd = openRetry(host, base | O_WRONLY);
    }
    if (fd < 0) {
        const int e = errno;
        return e == ENOENT ? notFound(host) : e;
    }
    struct stat st;
    int status = 0;
    if (::fstat(fd, &st) != 0) status = errno;
    else if (!S_ISREG(st.st_mode)) status = -5;
    // The read-only attribute holds for every user.
    else if (!created && access != 0 && (st.st_mode & 0222) == 0) status = -5;
    // Truncation waits for the sharing check: another holder's data stays.
    else if (!sharingAllows(fd, access, share)) status = -32;
    else if (create == Create::Truncate && !created && ::ftruncate(fd, 0) != 0) status = errno;
    if (status != 0) {
        ::close(fd);
        return status;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    fdOut = fd;
    return 0;
}

int deleteHost(char* host) {
    struct stat st;
    if (::lstat(host, &st) != 0) {
        const int e = errno;
        return e == ENOENT ? notFound(host) : e;
    }
    if (S_ISDIR(st.st_mode)) return -5;
    if (S_ISREG(st.st_mode)) {
        if ((st.st_mode & 0222) == 0) return -5;
        if (openElsewhere(host)) return -32;
    }
    return ::unlink(host) == 0 ? 0 : errno;
}

bool validNameChar(unsigned char c) { return c >= 0x20 && !std::strchr("\"*?<>|:", c); }

int daysInMonth(int y, int m) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : DAYS[m - 1];
}

}  // namespace

ExtendedError dosErrorInfo(std::uint16_t code) {
    for (const CodeRow& row : CODE_TABLE)
        if (row.code == code) return ExtendedError{code, row.errorClass, row.action, row.locus};
    return ExtendedError{code, 13, 4, 2};
}

ErrnoMapping mapErrno(int err, FileOp op) {
    if (err == EIO) {
        // By direction: a failed write is a write fault, a failed read a read
        // fault, anything else (directory, allocation table) a general failure.
        const int di = op == FileOp::Write ? 0x0A : op == FileOp::Read ? 0x0B : 0x0C;
        return ErrnoMapping{dosErrorInfo(static_cast<std::uint16_t>(19 + di)), di};
    }
    for (const ErrnoRow& row : ERRNO_TABLE)
        if (row.err == err) return ErrnoMapping{dosErrorInfo(row.code), row.critical};
    return ErrnoMapping{dosErrorInfo(31), -1};
}

std::string dosCommandTail(const std::vector<std::string>& arguments) {
    constexpr std::size_t MAX_TAIL = 126;
    std::string tail;
    for (const std::string& a : arguments) {
        tail += ' ';
        tail += a;
    }
    if (tail.size() > MAX_TAIL) tail.resize(MAX_TAIL);
    tail += '\r';
    return tail;
}

FreeSpaceFields freeSpaceFields(std::uint64_t freeBytes, std::uint64_t totalBytes) {
    constexpr std::uint64_t SECTOR = 512, MAX_CLUSTERS = 0xFFFF;
    std::uint64_t spc = 1;
    while (spc < 64 && freeBytes / (SECTOR * spc) > MAX_CLUSTERS) spc *= 2;
    std::uint64_t freeClusters = freeBytes / (SECTOR * spc);
    std::uint64_t totalClusters = totalBytes / (SECTOR * spc);
    if (freeClusters > MAX_CLUSTERS) freeClusters = MAX_CLUSTERS;
    if (totalClusters > MAX_CLUSTERS) totalClusters = MAX_CLUSTERS;
    if (totalClusters < freeClusters) totalClusters = freeClusters;
    return FreeSpaceFields{static_cast<std::uint16_t>(spc), static_cast<std::uint16_t>(freeClusters),
                           static_cast<std::uint16_t>(SECTOR), static_cast<std::uint16_t>(totalClusters)};
}

// ---- the services ---------------------------------------------------------------

DosServices::DosServices(Machine& m) : m_(m) {
    // DOS takes its clock from the machine's calendar once, when it starts.
    clockOffset_ = m_.backend.initialClockNanos() - m_.startTime();
    // Standard input, output, error, auxiliary and printer.
    for (int h = 0; h < 5; ++h) files_[h] = OpenFile{Kind::Device, 2, -1};
}

DosServices::~DosServices() { closeAll(); }

void DosServices::closeAll() {
    for (OpenFile& f : files_) {
        if (f.kind != Kind::File) continue;
        if (f.fd >= 0) ::close(f.fd);
        f = OpenFile{};
    }
}

void Machine::installDos() {
    vectors_[0x21] = Handler::to<[](Machine& m, Regs& r) { m.dos().int21(r); }>(this);
    // Without a handler of the program's, a critical error fails the call.
    vectors_[0x24] = Handler::to<[](Machine&, Regs& r) { r.setAl(3); }>(this);
}

bool DosServices::mapPath(const char* p, char* out, const char** relative) const {
    const std::string& root = m_.profile.dataDirectory;
    if (!p || root.empty() || root.size() + 2 >= MAX_HOST_PATH) return false;
    if (p[0] && p[1] == ':') {
        if ((p[0] | 0x20) != 'c') return false;
        p += 2;
    }
    std::size_t n = root.size();
    std::memcpy(out, root.data(), n);
    const std::size_t base = n;
    constexpr int MAX_DEPTH = 64;
    std::size_t starts[MAX_DEPTH];
    int depth = 0;
    auto add = [&](const char* s) {
        while (*s) {
            while (*s == '\\' || *s == '/') ++s;
            const char* e = s;
            while (*e && *e != '\\' && *e != '/') ++e;
            const std::size_t len = static_cast<std::size_t>(e - s);
            if (len == 0) break;
            if (len == 1 && s[0] == '.') {
                // this directory
            } else if (len == 2 && s[0] == '.' && s[1] == '.') {
                if (depth == 0) return false;  // above the root of the drive
                n = starts[--depth];
            } else {
                if (s[0] == '.' && std::strspn(s, ".") >= len) return false;
                for (const char* c = s; c < e; ++c)
                    if (!validNameChar(static_cast<unsigned char>(*c))) return false;
                if (depth == MAX_DEPTH || n + 1 + len >= MAX_HOST_PATH) return false;
                starts[depth++] = n;
                out[n++] = '/';
                std::memcpy(out + n, s, len);
                n += len;
            }
            s = e;
        }
        return true;
    };
    if (*p != '\\' && *p != '/' && !add(currentDirectory_)) return false;
    if (!add(p)) return false;
    out[n] = '\0';
    *relative = n > base ? out + base + 1 : out + n;
    return true;
}

std::string DosServices::hostPath(const char* dosPath) const {
    char buf[MAX_HOST_PATH];
    const char* rel;
    if (!mapPath(dosPath, buf, &rel)) return {};
    return std::string(buf);
}

DosServices::OpenFile* DosServices::file(std::uint16_t handle) {
    if (handle >= MAX_HANDLES || files_[handle].kind == Kind::Free) return nullptr;
    return &files_[handle];
}

int DosServices::freeHandle() const {
    for (int h = 0; h < MAX_HANDLES; ++h)
        if (files_[h].kind == Kind::Free) return h;
    return -1;
}

template <typename F>
int DosServices::attempt(Lock& lk, FileOp op, bool writing, std::uint8_t area, F&& f) {
    for (;;) {
        int status = m_.backend.injectedFault(op);
        if (status == 0) status = f();
        if (status <= 0) return status;
        const int di = mapErrno(status, op).critical;
        if (di < 0) return status;
        if (!criticalError(lk, di, writing, area)) return FAILED_IN_INT24;
    }
}

bool DosServices::criticalError(Lock& lk, int di, bool writing, std::uint8_t area) {
    // While the handler runs, 59h describes the fault itself.
    lastError_ = dosErrorInfo(static_cast<std::uint16_t>(19 + di));
    const Handler h = m_.getVectorUnlocked(0x24);
    Regs c;
    c.setAh(static_cast<std::uint8_t>(ANSWERS_ALLOWED | (area << 1) | (writing ? 1 : 0)));
    c.setAl(DRIVE_C);
    c.di = static_cast<std::uint16_t>(di);
    // The handler shows a report through the input loop: interrupts go on.
    lk.reset();
    h(c);
    lk.emplace(m_);
    switch (c.al()) {
        case 1: return true;
        case 2:
            closeAll();
            throw ProgramExit{2};
        default: return false;  // fail, and ignore, which a file call cannot honour
    }
}

void DosServices::failCode(Regs& r, std::uint16_t code) {
    lastError_ = dosErrorInfo(code);
    r.ax = code;
    r.carry = true;
}

bool DosServices::failed(Regs& r, int status, FileOp op) {
    if (status == 0) {
        r.carry = false;
        return false;
    }
    if (status == FAILED_IN_INT24) {
        // Class, action and locus stay those of the fault.
        lastError_.code = 83;
        r.ax = 83;
        r.carry = true;
    } else if (status < 0) {
        failCode(r, static_cast<std::uint16_t>(-status));
    } else {
        failCode(r, mapErrno(status, op).error.code);
    }
    return true;
}

void DosServices::fileOpen(Lock& lk, Regs& r) {
    const std::uint8_t mode = r.al();
    const int access = mode & 0x07, share = (mode >> 4) & 0x07;
    // Bit 7 (not inherited) needs nothing: host descriptors are never inherited.
    if (access > 2 || share > 4 || (mode & 0x08)) return failCode(r, 12);
    char host[MAX_HOST_PATH];
    const char* rel;
    if (!mapPath(static_cast<const char*>(r.input), host, &rel)) return failCode(r, 3);
    const int h = freeHandle();
    if (h < 0) return failCode(r, 4);
    int fd = -1;
    const int status = attempt(lk, FileOp::Open, access != 0, AREA_DIRECTORY,
                               [&] { return openHost(host, access, share, Create::No, false, fd); });
    if (failed(r, status, FileOp::Open)) return;
    files_[h] = OpenFile{Kind::File, static_cast<std::uint8_t>(access), fd};
    r.ax = static_cast<std::uint16_t>(h);
}

void DosServices::fileCreate(Lock& lk, Regs& r, bool createNew) {
    const std::uint16_t attributes = r.cx;
    if (attributes & 0x18) return failCode(r, 5);  // volume label or directory
    char host[MAX_HOST_PATH];
    const char* rel;
    if (!mapPath(static_cast<const char*>(r.input), host, &rel)) return failCode(r, 3);
    const int h = freeHandle();
    if (h < 0) return failCode(r, 4);
    int fd = -1;
    const int status = attempt(lk, FileOp::Create, true, AREA_DIRECTORY, [&] {
        return openHost(host, 2, 0, createNew ? Create::New : Create::Truncate, attributes & 0x01, fd);
    });
    if (failed(r, status, FileOp::Create)) return;
    files_[h] = OpenFile{Kind::File, 2, fd};
    r.ax = static_cast<std::uint16_t>(h);
}

void DosServices::fileRead(Lock& lk, Regs& r) {
    OpenFile* f = file(r.bx);
    if (!f) return failCode(r, 6);
    if (f->kind == Kind::Device) {
        r.ax = 0;  // no console input through DOS here
        r.carry = false;
        return;
    }
    if (f->access == 1) return failCode(r, 5);
    auto* dst = static_cast<std::uint8_t*>(r.buffer);
    const std::size_t want = dst ? r.cx : 0;
    std::size_t done = 0;
    const int status = attempt(lk, FileOp::Read, false, AREA_DATA, [&] {
        while (done < want) {
            const ssize_t n = ::read(f->fd, dst + done, want - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return 0;
    });
    if (failed(r, status, FileOp::Read)) return;
    r.ax = static_cast<std::uint16_t>(done);
}

void DosServices::fileWrite(Lock& lk, Regs& r) {
    OpenFile* f = file(r.bx);
    if (!f) return failCode(r, 6);
    const auto* src = static_cast<const std::uint8_t*>(r.input);
    const std::size_t want = src ? r.cx : 0;
    if (f->kind == Kind::Device) {
        if ((r.bx == 1 || r.bx == 2) && want) m_.backend.consoleWrite(src, want);
        r.ax = static_cast<std::uint16_t>(want);
        r.carry = false;
        return;
    }
    if (f->access == 0) return failCode(r, 5);
    std::size_t done = 0;
    int status = attempt(lk, FileOp::Write, true, AREA_DATA, [&] {
        if (want == 0) {
            // A write of no bytes sets the file's size to the pointer.
            const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
            if (pos < 0 || ::ftruncate(f->fd, pos) != 0) return errno;
            return 0;
        }
        std::size_t room = m_.backend.writableBytes(want);
        // No file grows past what a DOS file pointer addresses: the rest is
        // a short write, as on a full disk.
        const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
        if (pos >= 0) {
            const std::uint64_t left = static_cast<std::uint64_t>(pos) >= MAX_FILE_SIZE
                                           ? 0
                                           : MAX_FILE_SIZE - static_cast<std::uint64_t>(pos);
            if (room > left) room = static_cast<std::size_t>(left);
        }
        while (done < room) {
            const ssize_t n = ::write(f->fd, src + done, room - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) return ENOSPC;
            done += static_cast<std::size_t>(n);
        }
        return done < want ? ENOSPC : 0;
    });
    // A full disk is a short write, not an error: the caller compares counts.
    if (status == ENOSPC || status == EDQUOT || status == EFBIG) status = 0;
    if (failed(r, status, FileOp::Write)) return;
    r.ax = static_cast<std::uint16_t>(done);
}

void DosServices::fileSeek(Lock& lk, Regs& r) {
    const std::uint8_t method = r.al();
    if (method > 2) return failCode(r, 1);
    OpenFile* f = file(r.bx);
    if (!f) return failCode(r, 6);
    if (f->kind == Kind::Device) {
        r.ax = r.dx = 0;
        r.carry = false;
        return;
    }
    // From the start CX:DX is a position of up to 4 GiB - 1; from the
    // pointer or the end a signed offset.
    const std::uint32_t raw = (static_cast<std::uint32_t>(r.cx) << 16) | r.dx;
    const off_t offset = method == 0 ? static_cast<off_t>(raw) : static_cast<off_t>(static_cast<std::int32_t>(raw));
    const int whence = method == 0 ? SEEK_SET : method == 1 ? SEEK_CUR : SEEK_END;
    off_t pos = 0;
    const int status = attempt(lk, FileOp::Seek, false, AREA_DATA, [&] {
        const off_t was = ::lseek(f->fd, 0, SEEK_CUR);
        pos = ::lseek(f->fd, offset, whence);
        if (pos < 0) return errno;
        // A position DX:AX cannot hold: the file is larger than DOS can
        // address, and the pointer stays where it was.
        if (static_cast<std::uint64_t>(pos) > MAX_FILE_SIZE) {
            if (was >= 0) ::lseek(f->fd, was, SEEK_SET);
            return EFBIG;
        }
        return 0;
    });
    if (failed(r, status, FileOp::Seek)) return;
    r.ax = static_cast<std::uint16_t>(pos);
    r.dx = static_cast<std::uint16_t>(pos >> 16);
}

void DosServices::fileClose(Lock& lk, Regs& r) {
    OpenFile* f = file(r.bx);
    if (!f) return failCode(r, 6);
    if (f->kind == Kind::Device) {
        *f = OpenFile{};
        r.carry = false;
        return;
    }
    int fd = f->fd;
    const int status = attempt(lk, FileOp::Close, f->access != 0, AREA_DIRECTORY, [&] {
        if (fd < 0) return 0;
        const int rc = ::close(fd);
        const int e = errno;
        fd = -1;  // gone even when close reports an error
        return rc == 0 || e == EINTR ? 0 : e;
    });
    // A close that failed still gives the handle back, as the host does.
    if (fd >= 0) ::close(fd);
    *f = OpenFile{};
    failed(r, status, FileOp::Close);
}

void DosServices::fileDelete(Lock& lk, Regs& r) {
    char host[MAX_HOST_PATH];
    const char* rel;
    if (!mapPath(static_cast<const char*>(r.input), host, &rel) || !*rel) return failCode(r, 3);
    const int status = attempt(lk, FileOp::Delete, true, AREA_DIRECTORY, [&] { return deleteHost(host); });
    failed(r, status, FileOp::Delete);
}

void DosServices::freeSpace(Lock& lk, Regs& r) {
    const std::uint8_t drive = r.dl();
    if (drive != 0 && drive != 3) {
        failCode(r, 15);
        r.ax = 0xFFFF;
        return;
    }
    struct statvfs sv;
    const int status = attempt(lk, FileOp::FreeSpace, false, AREA_FAT, [&] {
        return ::statvfs(m_.profile.dataDirectory.c_str(), &sv) == 0 ? 0 : errno;
    });
    if (failed(r, status, FileOp::FreeSpace)) {
        r.ax = 0xFFFF;
        return;
    }
    std::uint64_t freeBytes = static_cast<std::uint64_t>(sv.f_bavail) * sv.f_frsize;
    const std::int64_t limit = m_.backend.freeSpaceLimit();
    if (limit >= 0 && freeBytes > static_cast<std::uint64_t>(limit)) freeBytes = static_cast<std::uint64_t>(limit);
    const FreeSpaceFields s = freeSpaceFields(freeBytes, static_cast<std::uint64_t>(sv.f_blocks) * sv.f_frsize);
    r.ax = s.sectorsPerCluster;
    r.bx = s.freeClusters;
    r.cx = s.bytesPerSector;
    r.dx = s.totalClusters;
}

void DosServices::changeDirectory(Lock& lk, Regs& r) {
    char host[MAX_HOST_PATH];
    const char* rel;
    if (!mapPath(static_cast<const char*>(r.input), host, &rel)) return failCode(r, 3);
    const std::size_t len = std::strlen(rel);
    if (len >= MAX_DIRECTORY) return failCode(r, 3);
    const int status = attempt(lk, FileOp::ChangeDir, false, AREA_DIRECTORY, [&] {
        struct stat st;
        if (::stat(host, &st) != 0) {
            const int e = errno;
            return e == ENOENT || e == ENOTDIR ? -3 : e;
        }
        return S_ISDIR(st.st_mode) ? 0 : -3;
    });
    if (failed(r, status, FileOp::ChangeDir)) return;
    for (std::size_t i = 0; i <= len; ++i) currentDirectory_[i] = rel[i] == '/' ? '\\' : rel[i];
}

// ---- the DOS clock ------------------------------------------------------------

void DosServices::getDate(Regs& r) {
    const __int128 c = clockOffset_ + m_.now();
    const auto days = static_cast<std::int64_t>(floorDiv(c, NS_PER_DAY));
    int y, mo, d;
    civilFromDays(days, y, mo, d);
    r.cx = static_cast<std::uint16_t>(y);
    r.setDh(static_cast<std::uint8_t>(mo));
    r.setDl(static_cast<std::uint8_t>(d));
    // 1 January 1970 was a Thursday; Sunday is 0.
    r.setAl(static_cast<std::uint8_t>(((days + 4) % 7 + 7) % 7));
}

void DosServices::setDate(Regs& r) {
    const int y = r.cx, mo = r.dh(), d = r.dl();
    if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo)) {
        r.setAl(0xFF);
        return;
    }
    const Nanos now = m_.now();
    const __int128 c = clockOffset_ + now;
    const __int128 within = c - floorDiv(c, NS_PER_DAY) * NS_PER_DAY;
    clockOffset_ = static_cast<__int128>(daysFromCivil(y, mo, d)) * NS_PER_DAY + within - now;
    r.setAl(0);
}

void DosServices::getTime(Regs& r) {
    const __int128 c = clockOffset_ + m_.now();
    const auto within = static_cast<std::int64_t>(c - floorDiv(c, NS_PER_DAY) * NS_PER_DAY);
    const std::int64_t s = within / NANOS_PER_SECOND;
    r.setCh(static_cast<std::uint8_t>(s / 3600));
    r.setCl(static_cast<std::uint8_t>(s / 60 % 60));
    r.setDh(static_cast<std::uint8_t>(s % 60));
    r.setDl(static_cast<std::uint8_t>(within % NANOS_PER_SECOND / 10'000'000));
}

void DosServices::setTime(Regs& r) {
    const int h = r.ch(), mi = r.cl(), s = r.dh(), hs = r.dl();
    if (h > 23 || mi > 59 || s > 59 || hs > 99) {
        r.setAl(0xFF);
        return;
    }
    const Nanos now = m_.now();
    const __int128 c = clockOffset_ + now;
    const __int128 day = floorDiv(c, NS_PER_DAY) * NS_PER_DAY;
    clockOffset_ = day + static_cast<__int128>(h * 3600 + mi * 60 + s) * NANOS_PER_SECOND +
                   static_cast<__int128>(hs) * 10'000'000 - now;
    r.setAl(0);
}

// ---- INT 21h --------------------------------------------------------------------

void DosServices::int21(Regs& r) {
    // A DOS call is a foreground access: owed interrupts run first.
    Lock lk;
    lk.emplace(m_);
    switch (r.ah()) {
        case 0x09: {
            const auto* s = static_cast<const std::uint8_t*>(r.input);
            if (!s) return;
            std::size_t n = 0;
            while (s[n] != '$') ++n;
            m_.backend.consoleWrite(s, n);
            return;
        }
        case 0x0E: r.setAl(3); return;  // drives A: to C:; only C: is there to select
        case 0x19: r.setAl(DRIVE_C); return;
        case 0x25: m_.setVector(r.al(), *static_cast<const Handler*>(r.input)); return;
        case 0x2A: getDate(r); return;
        case 0x2B: setDate(r); return;
        case 0x2C: getTime(r); return;
        case 0x2D: setTime(r); return;
        case 0x30:
            r.setAl(m_.profile.dosMajor);
            r.setAh(m_.profile.dosMinor);
            r.bx = 0;
            r.cx = 0;
            return;
        case 0x35: *static_cast<Handler*>(r.buffer) = m_.getVector(r.al()); return;
        case 0x36: freeSpace(lk, r); return;
        case 0x38: {
            std::uint8_t info[34]{};
            info[0] = 0;  // date format: month, day, year
            info[2] = '$';
            info[7] = static_cast<std::uint8_t>(m_.profile.thousandsSeparator);
            info[9] = static_cast<std::uint8_t>(m_.profile.decimalSeparator);
            info[11] = static_cast<std::uint8_t>(m_.profile.dateSeparator);
            info[13] = static_cast<std::uint8_t>(m_.profile.timeSeparator);
            info[16] = 2;
            info[22] = ',';
            if (r.buffer) std::memcpy(r.buffer, info, sizeof info);
            r.bx = 1;
            r.carry = false;
            return;
        }
        case 0x3B: changeDirectory(lk, r); return;
        case 0x3C: fileCreate(lk, r, false); return;
        case 0x3D: fileOpen(lk, r); return;
        case 0x3E: fileClose(lk, r); return;
        case 0x3F: fileRead(lk, r); return;
        case 0x40: fileWrite(lk, r); return;
        case 0x41: fileDelete(lk, r); return;
        case 0x42: fileSeek(lk, r); return;
        case 0x47: {
            const std::uint8_t drive = r.dl();
            if (drive != 0 && drive != 3) return failCode(r, 15);
            if (r.buffer) std::memcpy(r.buffer, currentDirectory_, MAX_DIRECTORY);
            r.ax = 0x0100;
            r.carry = false;
            return;
        }
        case 0x4C:
            // DOS closes a program's files when it ends.
            closeAll();
            throw ProgramExit{r.al()};
        case 0x59:
            r.ax = lastError_.code;
            r.setBh(lastError_.errorClass);
            r.setBl(lastError_.action);
            r.setCh(lastError_.locus);
            return;
        case 0x5B: fileCreate(lk, r, true); return;
        default: failCode(r, 1); return;
    }
}

}  // namespace tpx
