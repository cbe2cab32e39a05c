// The DOS services (INT 21h) and the critical-error call (INT 24h), over the
// host's files. Drive C: is the data directory.
//
// Sharing modes hold between every open of a file, in this process or in
// another instance on the same data directory: each open file description
// carries shared locks on a few bytes far past any real data, one byte per
// fact (has read access, has write access, denies read, denies write), and an
// open checks the bytes of the others after placing its own.
//
// Device faults (write protection, drive not ready, I/O errors) go through
// INT 24h on the foreground, outside the interrupt lock, and the handler's
// answer decides: retry repeats the operation, anything else fails it with
// error 83, and abort ends the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/regs.h"

namespace tpx {

// DOS extended error information (function 59h).
struct ExtendedError {
    std::uint16_t code = 0;
    std::uint8_t errorClass = 0, action = 0, locus = 0;
};

// Class, action and locus DOS reports with an error code.
ExtendedError dosErrorInfo(std::uint16_t code);

// What a host errno becomes in a DOS file call of kind `op`: the error the
// call returns and, for a device fault, the INT 24h error code (DI) raised
// first (-1: a plain error return). For a fault, `error` is the code 59h
// reports while the handler runs (19 + DI).
struct ErrnoMapping {
    ExtendedError error;
    int critical = -1;
};
ErrnoMapping mapErrno(int err, FileOp op);

// The fields of function 36h for a free and a total byte count: 512-byte
// sectors in clusters of up to 64 sectors, counts clamped to 16 bits, so the
// product of the fields never overflows 31 bits and a large disk shows about
// 2 GB free rather than a wrapped small number.
struct FreeSpaceFields {
    std::uint16_t sectorsPerCluster, freeClusters, bytesPerSector, totalClusters;
};
FreeSpaceFields freeSpaceFields(std::uint64_t freeBytes, std::uint64_t totalBytes);

// The command tail of the program segment prefix, as DOS builds it from the
// words after the program's name: each one after a space, at most 126
// characters, then a carriage return ("TPX16 /B" gives " /B" and CR).
std::string dosCommandTail(const std::vector<std::string>& arguments);

class DosServices {
public:
    explicit DosServices(Machine& m);
    ~DosServices();
    DosServices(const DosServices&) = delete;
    DosServices& operator=(const DosServices&) = delete;
    void int21(Regs& r);

    const ExtendedError& lastError() const { return lastError_; }
    // Host path of a DOS path on drive C:, or empty when the path is invalid
    // or would leave the drive.
    std::string hostPath(const char* dosPath) const;

    static constexpr int MAX_HANDLES = 20;
    static constexpr std::size_t MAX_HOST_PATH = 1024;
    // DOS paths: at most 64 characters of directory, as DOS keeps them.
    static constexpr std::size_t MAX_DIRECTORY = 64;

private:
    using Lock = std::optional<Machine::Access>;
    enum class Kind : std::uint8_t { Free, Device, File };
    struct OpenFile {
        Kind kind = Kind::Free;
        std::uint8_t access = 0;  // 0 read, 1 write, 2 read and write
        int fd = -1;
    };

    // Host path into `out`; `relative` points at the drive-relative part
    // ('/'-separated, empty for the root). False for an invalid path.
    bool mapPath(const char* dosPath, char* out, const char** relative) const;
    OpenFile* file(std::uint16_t handle);
    int freeHandle() const;

    // Runs a file operation, first asking the backend for an injected fault.
    // Returns 0, an errno, a negative DOS error code, or FAILED_IN_INT24.
    template <typename F>
    int attempt(Lock& lk, FileOp op, bool writing, std::uint8_t area, F&& f);
    // Calls INT 24h; true when the handler answers retry.
    bool criticalError(Lock& lk, int di, bool writing, std::uint8_t area);

    void fileOpen(Lock& lk, Regs& r);
    void fileCreate(Lock& lk, Regs& r, bool createNew);
    void fileRead(Lock& lk, Regs& r);
    void fileWrite(Lock& lk, Regs& r);
    void fileSeek(Lock& lk, Regs& r);
    void fileClose(Lock& lk, Regs& r);
    void fileDelete(Lock& lk, Regs& r);
    void freeSpace(Lock& lk, Regs& r);
    void changeDirectory(Lock& lk, Regs& r);
    void getDate(Regs& r);
    void setDate(Regs& r);
    void getTime(Regs& r);
    void setTime(Regs& r);
    void closeAll();

    // A call's outcome from attempt(): success leaves carry clear.
    bool failed(Regs& r, int status, FileOp op);
    void failCode(Regs& r, std::uint16_t code);

    Machine& m_;
    ExtendedError lastError_;
    // The DOS clock: clock nanoseconds (local time since 1970) minus the
    // machine's timeline; set by 2Bh/2Dh, independent of the real-time clock.
    __int128 clockOffset_ = 0;
    char currentDirectory_[MAX_DIRECTORY] = {};  // without drive and leading backslash
    OpenFile files_[MAX_HANDLES];
};

}  // namespace tpx
