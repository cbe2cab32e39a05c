// The emulated DOS: files on the data directory, sharing modes between open
// file descriptions and between processes, errno mapping, critical errors
// through INT 24h, free space and the DOS clock.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/sim/sim_backend.h"

namespace tpx {
namespace {

// A fresh machine and data directory serve each test. The helpers load registers for one DOS
// function, raise INT 21h and hand back the registers afterwards. Open handles, the current
// directory and the last extended error live in the machine, so within a test the calls depend on
// the ones before them.
class DosTest : public ::testing::Test {
protected:
    Simulation sim;
    // Refers into sim, so it must stay declared after it: members are initialised in declaration
    // order.
    Machine& m = *sim.machine;

    // The registers are taken by value, so the caller's block stays as it was set up and can be
    // reused for the next call; results are seen only in the returned copy.
    Regs dos(Regs r) {
        m.interrupt(0x21, r);
        return r;
    }
    // The mode byte holds the access code in its low three bits and the sharing mode in bits 4 to
    // 6. A0h is read access with deny-write, 92h is read-write with deny-all, 41h is write access
    // with deny-none; bit 7 keeps the handle from child programs.
    Regs open(const char* path, std::uint8_t mode) {
        Regs r;
        r.ax = static_cast<std::uint16_t>(0x3D00 | mode);
        r.input = path;
        return dos(r);
    }
    // By default this is create-new (5Bh), which fails on an existing file; pass 3Ch for the
    // create that truncates one.
    Regs create(const char* path, std::uint8_t function = 0x5B, std::uint16_t attributes = 0) {
        Regs r;
        r.setAh(function);
        r.cx = attributes;
        r.input = path;
        return dos(r);
    }
    // The count travels in the 16-bit CX, so the string must be shorter than 65536 bytes. An empty
    // string is not a no-op: it sets the file's length to the current pointer.
    Regs write(std::uint16_t h, const std::string& bytes) {
        Regs r;
        r.setAh(0x40);
        r.bx = h;
        r.cx = static_cast<std::uint16_t>(bytes.size());
        r.input = bytes.data();
        return dos(r);
    }
    Regs read(std::uint16_t h, std::string& into, std::uint16_t n) {
        // The string must have its full size before the call, because DOS stores straight into it.
        into.assign(n, '\0');
        Regs r;
        r.setAh(0x3F);
        r.bx = h;
        r.cx = n;
        r.buffer = into.data();
        r = dos(r);
        // AX is a byte count only on success. After an error it is the error code, so the string
        // then keeps its n zero bytes.
        if (!r.carry) into.resize(r.ax);
        return r;
    }
    Regs seek(std::uint16_t h, std::uint8_t method, std::int32_t offset) {
        Regs r;
        r.ax = static_cast<std::uint16_t>(0x4200 | method);
        r.bx = h;
        // The offset is split into CX:DX. Going through unsigned makes the shift well defined for
        // negative offsets: -1 becomes FFFFh:FFFFh. The new position comes back in DX:AX.
        r.cx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) >> 16);
        r.dx = static_cast<std::uint16_t>(offset);
        return dos(r);
    }
    Regs close(std::uint16_t h) {
        Regs r;
        r.setAh(0x3E);
        r.bx = h;
        return dos(r);
    }
    Regs remove(const char* path) {
        Regs r;
        r.setAh(0x41);
        r.input = path;
        return dos(r);
    }
    Regs simple(std::uint8_t function, std::uint8_t dl = 0) {
        Regs r;
        r.setAh(function);
        r.setDl(dl);
        return dos(r);
    }
    // Reads the error of the last failed call through function 59h. Reading does not clear it, so
    // a test can call this again after expectError to look at the class, action or locus.
    ExtendedError extended() {
        Regs r;
        r.setAh(0x59);
        r = dos(r);
        return ExtendedError{r.ax, r.bh(), r.bl(), r.ch()};
    }
    // Checks the code twice: as AX with carry from the call itself, and as the extended error DOS
    // has stored. It must follow the failing call directly, since a later failure would replace
    // the stored error.
    void expectError(const Regs& r, std::uint16_t code, const char* what) {
        EXPECT_TRUE(r.carry) << what;
        EXPECT_EQ(r.ax, code) << what;
        EXPECT_EQ(extended().code, code) << what;
    }
};

// ---- errno mapping ----------------------------------------------------------

TEST(DosCommandTail, ASpaceBeforeEachWordACarriageReturnAfterAt126) {
    EXPECT_EQ(dosCommandTail({}), "\r");
    EXPECT_EQ(dosCommandTail({"/B"}), " /B\r");
    EXPECT_EQ(dosCommandTail({"/B", "/P"}), " /B /P\r");
    // The leading space takes one of the 126 places, so 125 of the 200 letters survive; the
    // carriage return comes on top, for 127 characters in total.
    const std::string tail = dosCommandTail({std::string(200, 'x')});
    EXPECT_EQ(tail, " " + std::string(125, 'x') + "\r");
}

TEST(DosErrors, EveryErrnoHasItsCodeClassActionLocusAndFault) {
    struct Row {
        int err;
        FileOp op;
        std::uint16_t code;
        std::uint8_t errorClass, action, locus;
        // The code handed to INT 24h in DI, or -1 when the error goes straight back to the
        // program. In the rows that have one, the DOS code is this number plus 19, for example 0Ah
        // and 29.
        int critical;
    };
    // The operation matters for EIO: a write gives 29, a read 30 and anything else here 31. The
    // last row gives 31 as well, but without a critical error.
    const Row rows[] = {
        {ENOENT, FileOp::Open, 2, 8, 3, 2, -1},
        {ENOTDIR, FileOp::Open, 3, 8, 3, 2, -1},
        {ENAMETOOLONG, FileOp::Open, 3, 8, 3, 2, -1},
        {EMFILE, FileOp::Open, 4, 1, 4, 2, -1},
        {ENFILE, FileOp::Create, 4, 1, 4, 2, -1},
        {EACCES, FileOp::Open, 5, 3, 3, 2, -1},
        {EPERM, FileOp::Delete, 5, 3, 3, 2, -1},
        {EISDIR, FileOp::Create, 5, 3, 3, 2, -1},
        {EBADF, FileOp::Read, 6, 7, 4, 2, -1},
        {ENOMEM, FileOp::Read, 8, 1, 4, 5, -1},
        {EXDEV, FileOp::Delete, 17, 13, 3, 2, -1},
        {EBUSY, FileOp::Delete, 32, 10, 2, 2, -1},
        {EAGAIN, FileOp::Write, 33, 10, 2, 2, -1},
        {ENOLCK, FileOp::Open, 36, 1, 4, 2, -1},
        {ENOSPC, FileOp::Create, 39, 1, 4, 2, -1},
        {EDQUOT, FileOp::Write, 39, 1, 4, 2, -1},
        {EEXIST, FileOp::Create, 80, 12, 3, 2, -1},
        {EINVAL, FileOp::Seek, 87, 7, 4, 2, -1},
        {EROFS, FileOp::Write, 19, 11, 7, 2, 0x00},
        {ENXIO, FileOp::Open, 21, 5, 7, 2, 0x02},
        {ENODEV, FileOp::Open, 21, 5, 7, 2, 0x02},
        {ENOMEDIUM, FileOp::Read, 21, 5, 7, 2, 0x02},
        {ESTALE, FileOp::Close, 21, 5, 7, 2, 0x02},
        {ENOTCONN, FileOp::FreeSpace, 21, 5, 7, 2, 0x02},
        {EMEDIUMTYPE, FileOp::Open, 26, 11, 7, 2, 0x07},
        {EIO, FileOp::Write, 29, 5, 4, 2, 0x0A},
        {EIO, FileOp::Read, 30, 5, 4, 2, 0x0B},
        {EIO, FileOp::Open, 31, 13, 4, 2, 0x0C},
        {ECHILD, FileOp::Open, 31, 13, 4, 2, -1},  // anything unforeseen
    };
    for (const Row& row : rows) {
        const ErrnoMapping got = mapErrno(row.err, row.op);
        const std::string what = std::strerror(row.err);
        EXPECT_EQ(got.error.code, row.code) << what;
        EXPECT_EQ(got.error.errorClass, row.errorClass) << what;
        EXPECT_EQ(got.error.action, row.action) << what;
        EXPECT_EQ(got.error.locus, row.locus) << what;
        EXPECT_EQ(got.critical, row.critical) << what;
    }
}

// ---- files --------------------------------------------------------------------

TEST_F(DosTest, CreateWriteSeekReadCloseDeleteRoundTrip) {
    Regs r = create("C:\\DATA.BIN");
    ASSERT_FALSE(r.carry);
    // Kept apart because r is overwritten by the calls that follow.
    const std::uint16_t h = r.ax;
    EXPECT_GE(h, 5);  // after the five standard devices
    r = write(h, std::string("0123456789", 10));
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 10);
    r = seek(h, 0, 2);
    EXPECT_EQ(r.ax, 2);
    EXPECT_EQ(r.dx, 0);
    std::string got;
    r = read(h, got, 3);
    EXPECT_EQ(got, "234");
    // The read left the pointer at 5, so one back is 4 and the next write replaces the digit 4.
    // The length stays 10, as the seek to the end confirms.
    r = seek(h, 1, -1);
    EXPECT_EQ(r.ax, 4);
    r = write(h, "x");
    r = seek(h, 2, 0);
    EXPECT_EQ(r.ax, 10);
    // Reading at the end of the file is a success with a count of zero, not an error.
    r = read(h, got, 5);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 0);  // at the end
    // A write of no bytes cuts the file at the pointer.
    seek(h, 0, 6);
    r = write(h, "");
    EXPECT_FALSE(r.carry);
    ASSERT_FALSE(close(h).carry);
    // The cut at 6 leaves bytes 0 to 5, with the x at offset 4.
    EXPECT_EQ(sim.file("DATA.BIN"), "0123x5");
    expectError(close(h), 6, "closed twice");

    r = open("DATA.BIN", 0xA0);
    ASSERT_FALSE(r.carry);
    // The result overwrites the handle in r, so this deny-write reader stays open on purpose: the
    // truncating create below has to meet it, and ending the program has to close it.
    r = read(r.ax, got, 100);
    EXPECT_EQ(got, "0123x5");
    EXPECT_EQ(sim.file("DATA.BIN"), "0123x5");

    // Create-new refuses an existing file; create truncates it.
    expectError(create("DATA.BIN"), 80, "create new on existing");
    const ExtendedError e = extended();
    EXPECT_EQ(e.errorClass, 12);
    EXPECT_EQ(e.locus, 2);
    r = create("DATA.BIN", 0x3C);
    ASSERT_TRUE(r.carry);  // the reader above denies writing
    EXPECT_EQ(r.ax, 32);
    // The sharing check must come before the truncation, otherwise the refused create would
    // already have emptied the file.
    EXPECT_EQ(sim.file("DATA.BIN"), "0123x5");

    Regs end;
    // Function 4Ch with the exit code 7 in AL. It does not return to the caller but leaves as a
    // ProgramExit exception.
    end.ax = 0x4C07;
    try {
        dos(end);
        FAIL() << "4Ch returned";
    } catch (const ProgramExit& x) {
        EXPECT_EQ(x.code, 7);
    }
    // Ending the program closed its files.
    r = create("DATA.BIN", 0x3C);
    // This same call was refused with 32 while the reader was open, so its success shows that the
    // handle is gone.
    ASSERT_FALSE(r.carry);
    close(r.ax);
    EXPECT_EQ(sim.file("DATA.BIN"), "");
    ASSERT_FALSE(remove("DATA.BIN").carry);
    EXPECT_FALSE(sim.fileExists("DATA.BIN"));
    expectError(open("DATA.BIN", 0x00), 2, "deleted file");
    EXPECT_EQ(extended().errorClass, 8);
}

TEST_F(DosTest, PathsHandlesAndAttributesGiveTheirErrors) {
    ASSERT_EQ(::mkdir((sim.dataDir + "/SUB").c_str(), 0755), 0);
    // A directory under the name of a data file, to provoke the access-denied cases below.
    ASSERT_EQ(::mkdir((sim.dataDir + "/TPX16.LAP").c_str(), 0755), 0);
    sim.writeFile("RO.DAT", "keep");
    ASSERT_EQ(::chmod((sim.dataDir + "/RO.DAT").c_str(), 0444), 0);
    sim.writeFile("F.TXT", "abc");

    // hostPath turns a DOS path into one below the data directory and resolves ".." as text. An
    // empty result means the path has no place there: it climbs above the root or names another
    // drive. In the fourth case the depth goes 1, 0, then below zero.
    EXPECT_EQ(m.dos().hostPath("C:\\SUB\\X.DAT"), sim.dataDir + "/SUB/X.DAT");
    EXPECT_EQ(m.dos().hostPath("sub\\..\\F.TXT"), sim.dataDir + "/F.TXT");
    EXPECT_EQ(m.dos().hostPath("..\\F.TXT"), "");
    EXPECT_EQ(m.dos().hostPath("\\SUB\\..\\..\\F.TXT"), "");
    EXPECT_EQ(m.dos().hostPath("A:\\F.TXT"), "");

    // A missing last component gives 2, while a fault in the path leading to it gives 3.
    expectError(open("NONE.DAT", 0xA0), 2, "missing file");
    expectError(open("NODIR\\F.TXT", 0xA0), 3, "missing directory");
    expectError(open("..\\F.TXT", 0xA0), 3, "above the drive");
    expectError(open("C:\\SUB\\..\\..\\tmp\\F.TXT", 0xA0), 3, "above the drive through a directory");
    expectError(open("F.TXT\\X", 0xA0), 3, "a file as a directory");
    expectError(open("F*.TXT", 0xA0), 3, "wildcard");
    // A directory where the data file should be.
    expectError(open("TPX16.LAP", 0x92), 5, "open a directory");
    expectError(open("TPX16.LAP", 0xA0), 5, "open a directory for reading");
    expectError(create("TPX16.LAP"), 5, "create new over a directory");
    expectError(create("TPX16.LAP", 0x3C), 5, "create over a directory");
    expectError(remove("TPX16.LAP"), 5, "delete a directory");
    const ExtendedError e = extended();
    EXPECT_EQ(e.errorClass, 3);
    EXPECT_EQ(e.locus, 2);
    // The read-only attribute holds for every user.
    expectError(open("RO.DAT", 0x91), 5, "read-only file for writing");
    expectError(remove("RO.DAT"), 5, "delete a read-only file");
    EXPECT_EQ(sim.file("RO.DAT"), "keep");
    // Attribute 01h is read-only. It binds later opens, not the handle returned by the create
    // itself.
    Regs r = create("NEWRO.DAT", 0x5B, 0x01);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(write(r.ax, "ok").ax, 2);  // the creator may still write it
    close(r.ax);
    expectError(open("NEWRO.DAT", 0x92), 5, "created read-only");

    // Access codes run from 0 to 2 and sharing modes from 0 to 4. 50h has a valid access code but
    // sharing mode 5; both bytes are refused with 12 before any file is opened.
    expectError(open("F.TXT", 0x03), 12, "access code 3");
    expectError(open("F.TXT", 0x50), 12, "sharing mode 5");
    std::string got;
    // 19 is the last slot of the twenty-entry handle table and is free here; 400 lies outside the
    // table. Both must give the same error.
    expectError(read(19, got, 1), 6, "free handle");
    expectError(read(400, got, 1), 6, "handle out of range");
    r = open("F.TXT", 0x41);  // write only
    ASSERT_FALSE(r.carry);
    expectError(read(r.ax, got, 1), 5, "read a write-only handle");
    close(r.ax);
    r = open("F.TXT", 0x40);
    expectError(write(r.ax, "z"), 5, "write a read-only handle");
    expectError(seek(r.ax, 3, 0), 1, "seek method 3");
    close(r.ax);
    EXPECT_EQ(sim.file("F.TXT"), "abc");

    // Handles run out at twenty, five of them the standard devices.
    std::vector<std::uint16_t> hs;
    // Deny-none lets one file be opened over and over, so what stops the loop is the handle table.
    // The failed call's registers stay in r for the check of error 4.
    for (;;) {
        r = open("F.TXT", 0x40);
        if (r.carry) break;
        hs.push_back(r.ax);
    }
    EXPECT_EQ(hs.size(), 15u);
    EXPECT_EQ(r.ax, 4);
    for (std::uint16_t h : hs) close(h);
}

TEST_F(DosTest, CurrentDirectoryAndDrive) {
    ASSERT_EQ(::mkdir((sim.dataDir + "/SUB").c_str(), 0755), 0);
    // Function 19h counts drives from zero, so C: is 2. Function 47h takes 0 for the current drive
    // and counts from one, so C: is 3 and D: is 4.
    EXPECT_EQ(simple(0x19).al(), 2);
    // 64 bytes is the buffer size function 47h calls for.
    char dir[64];
    Regs r;
    r.setAh(0x47);
    r.setDl(0);
    r.buffer = dir;
    ASSERT_FALSE(dos(r).carry);
    // The root is reported as an empty string; the path comes without drive or leading backslash,
    // as "SUB" shows below.
    EXPECT_STREQ(dir, "");
    r.setDl(3);
    r.setAh(0x3B);
    r.input = "C:\\SUB";
    ASSERT_FALSE(dos(r).carry);
    // Since dos works on a copy, r still carries the buffer and drive number set earlier; only the
    // function needs changing.
    r.setAh(0x47);
    ASSERT_FALSE(dos(r).carry);
    EXPECT_STREQ(dir, "SUB");
    // Relative names now land in SUB.
    Regs c = create("REL.DAT");
    ASSERT_FALSE(c.carry);
    close(c.ax);
    EXPECT_TRUE(sim.fileExists("SUB/REL.DAT"));
    r.setAh(0x3B);
    r.input = "NOWHERE";
    expectError(dos(r), 3, "change to a missing directory");
    r.input = "..";
    ASSERT_FALSE(dos(r).carry);
    r.setAh(0x47);
    dos(r);
    EXPECT_STREQ(dir, "");
    r.setAh(0x3B);
    r.input = "..";
    // Going above the root is an error here, not a silent stay at the root.
    expectError(dos(r), 3, "above the root");
    r.setAh(0x47);
    r.setDl(4);
    expectError(dos(r), 15, "drive D:");
}

// ---- sharing ----------------------------------------------------------------------

TEST_F(DosTest, SharingModesHoldBetweenOpenFileDescriptions) {
    sim.writeFile("S.DAT", "shared");
    struct Row {
        std::uint8_t first, second;
        bool allowed;
        const char* what;
    };
    // An open must pass in both directions: its access must not be denied by the holder, and its
    // own denial must not hit access the holder already has. With 41h then 20h the second open
    // only reads, yet fails because it denies the writing under way.
    const Row rows[] = {
        {0xA0, 0x41, false, "deny-write reader keeps a writer out"},
        {0xA0, 0x42, false, "deny-write reader keeps a reader-writer out"},
        {0xA0, 0xA0, true, "two deny-write readers"},
        {0xA0, 0x40, true, "deny-write reader and a plain reader"},
        {0x41, 0x20, false, "deny-write open while someone writes"},
        {0x41, 0x40, true, "writer and reader"},
        {0x40, 0x30, false, "deny-read open while someone reads"},
        {0x30, 0x40, false, "reader while someone denies reading"},
        {0x30, 0x41, true, "writer beside a deny-read reader"},
        {0x92, 0x40, false, "deny-all keeps a reader out"},
        {0x40, 0x92, false, "deny-all open while someone reads"},
        {0x00, 0x00, true, "two compatibility readers"},
        {0x02, 0x40, false, "compatibility writer keeps everyone out"},
    };
    for (const Row& row : rows) {
        Regs a = open("S.DAT", row.first);
        ASSERT_FALSE(a.carry) << row.what;
        Regs b = open("S.DAT", row.second);
        EXPECT_EQ(!b.carry, row.allowed) << row.what;
        if (b.carry) {
            EXPECT_EQ(b.ax, 32) << row.what;
            const ExtendedError e = extended();
            EXPECT_EQ(e.code, 32);
            EXPECT_EQ(e.errorClass, 10);
            EXPECT_EQ(e.action, 2);
            EXPECT_EQ(e.locus, 2);
        } else {
            close(b.ax);
        }
        // Both handles must be closed before the next row, or they would take part in its sharing
        // check.
        close(a.ax);
    }
    // A holder's data is safe from a truncating create and from deletion;
    // once it closes, both go ahead.
    Regs a = open("S.DAT", 0xA0);
    // Both attempts are refused while the deny-write reader holds the file, and the contents must
    // come through unchanged.
    expectError(create("S.DAT", 0x3C), 32, "truncate a held file");
    expectError(remove("S.DAT"), 32, "delete a held file");
    EXPECT_EQ(sim.file("S.DAT"), "shared");
    close(a.ax);
    Regs w = open("S.DAT", 0x41);
    ASSERT_FALSE(w.carry);
    close(w.ax);
    EXPECT_FALSE(remove("S.DAT").carry);
}

// Reads one byte from fd; false at the end of the pipe.
bool await(int fd) {
    char c;
    ssize_t n;
    // A signal can interrupt the read before a byte has arrived; that is not the end of the pipe,
    // so it is tried again.
    do n = ::read(fd, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1;
}

TEST_F(DosTest, SharingModesHoldBetweenInstances) {
    sim.writeFile("TPX16.CAL", std::string(64, '\0'));
    // One pipe for each direction: the child reports that it has tried its open, and the parent
    // tells it when to end.
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Another instance of the program on the same data directory.
        ::close(toParent[0]);
        ::close(toChild[1]);
        // The child builds its own backend and machine, sharing only the data directory. A
        // conflict between the two therefore has to be found through the host's files, not through
        // state in memory.
        SimBackend backend;
        MachineProfile profile;
        profile.dataDirectory = sim.dataDir;
        Machine other(backend, profile);
        Regs r;
        r.ax = 0x3DA0;
        r.input = "C:\\TPX16.CAL";
        other.interrupt(0x21, r);
        const char ok = r.carry ? 'n' : 'y';
        // The parent waits for this byte, so its own opens come after the child's. _exit leaves
        // without running destructors, so the inherited fixture is not torn down in the child.
        if (::write(toParent[1], &ok, 1) != 1) ::_exit(2);
        // The file stays open while the child blocks here, which is what the parent's attempts
        // need.
        await(toChild[0]);  // until the parent has tried
        ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    // The parent has closed its copy of the write end, so a child that dies early gives an end of
    // pipe and a failed assertion instead of a hang.
    ASSERT_TRUE(await(toParent[0]));
    expectError(open("TPX16.CAL", 0x92), 32, "writer while another instance reads deny-write");
    Regs reader = open("TPX16.CAL", 0xA0);
    EXPECT_FALSE(reader.carry) << "a second deny-write reader";
    close(reader.ax);
    const char go = 'g';
    ASSERT_EQ(::write(toChild[1], &go, 1), 1);
    int status = 0;
    // The wait is needed before the last open: the child's locks go when the process ends, not
    // when it is told to go on.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(toParent[0]);
    ::close(toChild[1]);
    // The other instance has ended: its locks went with it.
    Regs w = open("TPX16.CAL", 0x92);
    EXPECT_FALSE(w.carry);
    close(w.ax);
}

// ---- disk full ----------------------------------------------------------------------

TEST_F(DosTest, DiskFullIsAShortWriteWithoutCarry) {
    Regs r = create("TPX16.LAP");
    ASSERT_FALSE(r.carry);
    const std::uint16_t h = r.ax;
    sim.backend.injectFault(FileOp::Write, ENOSPC);
    r = write(h, std::string(100, 'a'));
    EXPECT_FALSE(r.carry);
    // A full disk shows up as AX below CX with carry clear, so a caller has to compare the counts
    // to notice it. No critical error is involved.
    EXPECT_EQ(r.ax, 0);
    close(h);

    // A real short write: the host stops the file at 100 bytes.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, reaching the limit no longer kills the child: a write across it
        // comes back short, 100 of the 250 bytes. The exit codes 3, 4 and 5 tell which step
        // failed.
        struct rlimit lim{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(3);
        Regs o = open("TPX16.LAP", 0x92);
        if (o.carry) ::_exit(4);
        Regs w = write(o.ax, std::string(250, 'b'));
        ::_exit(!w.carry && w.ax == 100 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The part that did fit stays in the file.
    EXPECT_EQ(sim.file("TPX16.LAP"), std::string(100, 'b'));
}

// ---- critical errors ------------------------------------------------------------------

struct CriticalHandler {
    Machine* m;
    SimBackend* backend;
    // The operation whose injected fault is lifted when the first answer is retry.
    FileOp op;
    std::uint8_t answer;  // after the first call, which answers `first`
    std::uint8_t first;
    int calls = 0;
    // Registers as seen on entry to the latest call.
    std::uint8_t ah = 0, al = 0;
    std::uint16_t di = 0, seenCode = 0;
    bool lockFree = false;
};

void onCritical(CriticalHandler& c, Regs& r) {
    c.ah = r.ah();
    c.al = r.al();
    c.di = r.di;
    Regs e;
    e.setAh(0x59);
    // A nested DOS call. It shows that the original error is already stored when the handler runs;
    // a later answer of fail replaces it with 83.
    c.m->interrupt(0x21, e);
    c.seenCode = e.ax;
    // Another thread (the dispatcher on the host) can take the lock meanwhile.
    std::thread t([&c] {
        // The lock is recursive, so trying it on this thread would succeed even while it is held.
        // Only a different thread can tell whether DOS released it around the handler.
        c.lockFree = c.m->interruptLock().try_lock();
        if (c.lockFree) c.m->interruptLock().unlock();
    });
    t.join();
    // The comparison uses the count before the increment, so the first call answers with first;
    // afterwards calls is 1, which the next line relies on.
    const std::uint8_t a = c.calls++ == 0 ? c.first : c.answer;
    if (a == 1 && c.calls == 1) c.backend->clearFault(c.op);
    r.setAl(a);
}

TEST_F(DosTest, CriticalErrorRetriedAfterTheFaultIsLiftedCompletesTheWrite) {
    Regs r = create("TPX16.PRN");
    ASSERT_FALSE(r.carry);
    const std::uint16_t h = r.ax;
    // Mind the field order: the later answer (3, fail) comes before the first one (1, retry). If
    // the fault were still there after the retry, the second call would fail it instead of
    // looping.
    CriticalHandler c{&m, &sim.backend, FileOp::Write, 3, 1};
    // The handler is given the address of c, so c must outlive the calls that may raise INT 24h.
    m.setVector(0x24, Handler::to<&onCritical>(&c));
    sim.backend.injectFault(FileOp::Write, EROFS, 0);  // until lifted
    r = write(h, "image");
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 5);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.ah, 0x3F);  // fail, retry, ignore allowed; data area; write
    EXPECT_EQ(c.al, 2);     // drive C:
    EXPECT_EQ(c.di, 0x00);  // write protected
    EXPECT_EQ(c.seenCode, 19);
    EXPECT_TRUE(c.lockFree);
    close(h);
    EXPECT_EQ(sim.file("TPX16.PRN"), "image");
}

TEST_F(DosTest, CriticalErrorFailedGivesError83) {
    sim.writeFile("F.DAT", "data");
    struct Row {
        FileOp op;
        int err;
        // Bit 0 is set for a write, bits 1 and 2 give the disk area, and bits 3 to 5 allow fail,
        // retry and ignore. So 3Eh is a data-area read, 3Ch a directory read and 3Ah a read of the
        // allocation table.
        std::uint8_t ah;
        // The code in DI, then the extended error read while the handler runs, before it turns
        // into 83.
        std::uint16_t di, during;
        std::uint8_t errorClass;
    };
    const Row rows[] = {
        {FileOp::Open, ENOMEDIUM, 0x3C, 0x02, 21, 5},
        {FileOp::Read, EIO, 0x3E, 0x0B, 30, 5},
        {FileOp::Write, EIO, 0x3F, 0x0A, 29, 5},
        {FileOp::Write, EROFS, 0x3F, 0x00, 19, 11},
        {FileOp::Delete, ESTALE, 0x3D, 0x02, 21, 5},
        {FileOp::FreeSpace, ENXIO, 0x3A, 0x02, 21, 5},
        {FileOp::Close, EIO, 0x3D, 0x0C, 31, 13},
    };
    for (const Row& row : rows) {
        const std::string what = std::string(std::strerror(row.err)) + " op " + std::to_string(int(row.op));
        // Opened before the fault is injected, so that read, write and close have a handle. It
        // denies everything, yet the open and delete rows expect the device error, so the fault
        // has to be met ahead of sharing violation 32.
        Regs o = open("F.DAT", 0x92);
        ASSERT_FALSE(o.carry) << what;
        CriticalHandler c{&m, &sim.backend, row.op, 3, 3};
        m.setVector(0x24, Handler::to<&onCritical>(&c));
        sim.backend.injectFault(row.op, row.err, 0);
        Regs r;
        std::string got;
        switch (row.op) {
            case FileOp::Open: r = open("F.DAT", 0x40); break;
            case FileOp::Read: r = read(o.ax, got, 4); break;
            case FileOp::Write: r = write(o.ax, "x"); break;
            case FileOp::Delete: r = remove("F.DAT"); break;
            case FileOp::FreeSpace: r = simple(0x36); break;
            case FileOp::Close: r = close(o.ax); break;
            default: break;
        }
        // With a third argument of 0 the fault lasts until this call; it must go before the
        // cleanup and the next row's open.
        sim.backend.clearFault(row.op);
        EXPECT_TRUE(r.carry) << what;
        // Function 36h reports failure as FFFFh in AX, so there the 83 is found only through the
        // extended error.
        EXPECT_EQ(r.ax, row.op == FileOp::FreeSpace ? 0xFFFF : 83) << what;
        EXPECT_EQ(c.calls, 1) << what;
        EXPECT_EQ(c.ah, row.ah) << what;
        EXPECT_EQ(c.di, row.di) << what;
        EXPECT_EQ(c.seenCode, row.during) << what;
        const ExtendedError e = extended();
        EXPECT_EQ(e.code, 83) << what;
        // The code changes to 83 but the class stays that of the original error, for example 11
        // for a write-protected disk.
        EXPECT_EQ(e.errorClass, row.errorClass) << what;
        EXPECT_EQ(e.locus, 2) << what;
        close(o.ax);
    }
    EXPECT_EQ(sim.file("F.DAT"), "data");

    // Ignore cannot be honoured by a file call: it fails too.
    CriticalHandler ignore{&m, &sim.backend, FileOp::Open, 0, 0};
    m.setVector(0x24, Handler::to<&onCritical>(&ignore));
    sim.backend.injectFault(FileOp::Open, ENODEV, 0);
    expectError(open("F.DAT", 0x40), 83, "ignored");
    // Abort ends the program.
    CriticalHandler abort{&m, &sim.backend, FileOp::Open, 2, 2};
    m.setVector(0x24, Handler::to<&onCritical>(&abort));
    try {
        // The fault injected for the ignore case is still in force, so this open reaches the new
        // handler.
        open("F.DAT", 0x40);
        FAIL() << "abort returned";
    } catch (const ProgramExit& x) {
        EXPECT_EQ(x.code, 2);
    }
}

// ---- free space ---------------------------------------------------------------------

TEST(DosFreeSpace, FieldsAreClampedNeverWrapped) {
    struct Row {
        std::uint64_t freeBytes, totalBytes;
        std::uint16_t spc, freeClusters;
    };
    // 20,000 bytes are 39 whole sectors, the remainder being dropped. 65535 sectors still fit with
    // one sector per cluster; one more doubles the cluster to 2 and gives 8000h. A terabyte stops
    // at 64 sectors and FFFFh clusters.
    const Row rows[] = {
        {0, 1'000'000, 1, 0},
        {20'000, 1'000'000, 1, 39},
        {0xFFFFull * 512, 0xFFFFull * 512, 1, 0xFFFF},
        {0xFFFFull * 512 + 512, 1ull << 40, 2, 0x8000},
        {1ull << 40, 1ull << 41, 64, 0xFFFF},
    };
    for (const Row& row : rows) {
        const FreeSpaceFields f = freeSpaceFields(row.freeBytes, row.totalBytes);
        EXPECT_EQ(f.sectorsPerCluster, row.spc) << row.freeBytes;
        EXPECT_EQ(f.freeClusters, row.freeClusters) << row.freeBytes;
        EXPECT_EQ(f.bytesPerSector, 512);
        EXPECT_GE(f.totalClusters, f.freeClusters);
        const std::uint64_t product = std::uint64_t{f.sectorsPerCluster} * f.freeClusters * f.bytesPerSector;
        EXPECT_LE(product, row.freeBytes);
        // The largest product is 64 * 65535 * 512 = 2,147,450,880, just below 2^31, so it stays
        // positive in a signed 32-bit number.
        EXPECT_LT(product, 1ull << 31);
    }
    // A terabyte free still passes every size check the program makes.
    const FreeSpaceFields big = freeSpaceFields(1ull << 40, 1ull << 41);
    EXPECT_GT(std::uint32_t{big.sectorsPerCluster} * big.freeClusters * big.bytesPerSector, 2'000'000'000u);
}

TEST_F(DosTest, FreeSpaceOfTheDataDrive) {
    for (std::uint8_t drive : {0, 3}) {
        Regs r = simple(0x36, drive);
        EXPECT_FALSE(r.carry);
        EXPECT_NE(r.ax, 0xFFFF);
        // The free bytes are sectors per cluster in AX times free clusters in BX times bytes per
        // sector in CX; DX holds the total clusters.
        EXPECT_GT(std::uint32_t{r.ax} * r.bx * r.cx, 0u);
        EXPECT_GE(r.dx, r.bx);
    }
    Regs bad = simple(0x36, 1);
    EXPECT_EQ(bad.ax, 0xFFFF);
    EXPECT_EQ(extended().code, 15);
}

// ---- the DOS clock ----------------------------------------------------------------

TEST_F(DosTest, DosClockIsSetAndRunsOnTheTimelineApartFromTheRtc) {
    Regs d;
    d.setAh(0x2B);
    d.cx = 2024;
    d.setDh(2);
    d.setDl(29);
    EXPECT_EQ(dos(d).al(), 0);
    Regs t;
    t.setAh(0x2D);
    t.setCh(23);
    t.setCl(59);
    t.setDh(59);
    // DL counts hundredths, so the clock is half a second short of midnight on a leap day.
    t.setDl(50);
    EXPECT_EQ(dos(t).al(), 0);
    Regs g = simple(0x2C);
    EXPECT_EQ(g.ch(), 23);
    EXPECT_EQ(g.cl(), 59);
    EXPECT_EQ(g.dh(), 59);
    EXPECT_EQ(g.dl(), 50);
    g = simple(0x2A);
    EXPECT_EQ(g.cx, 2024);
    EXPECT_EQ(g.dh(), 2);
    EXPECT_EQ(g.dl(), 29);
    EXPECT_EQ(g.al(), 4);  // Thursday

    // Each call now costs a virtual second: midnight passes.
    sim.backend.accessCost = NANOS_PER_SECOND;
    g = simple(0x2A);
    EXPECT_EQ(g.cx, 2024);
    EXPECT_EQ(g.dh(), 3);
    EXPECT_EQ(g.dl(), 1);
    EXPECT_EQ(g.al(), 5);
    sim.backend.accessCost = 0;
    EXPECT_EQ(m.rtc.civil(m.now()).year, 2000);  // the real-time clock is its own

    struct Bad {
        std::uint8_t function;
        std::uint16_t cx, dx;
    };
    // CX is the year and DX month and day for 2Bh; for 2Dh they are hour and minute, then second
    // and hundredth. The rows lie just past a limit: 1979, 2100, 29 February 2023, 30 February
    // 2024, month 13, day 0, hour 24, minute 60, second 60, hundredth 100.
    const Bad bad[] = {
        {0x2B, 1979, 0x0C1F}, {0x2B, 2100, 0x0101}, {0x2B, 2023, 0x021D}, {0x2B, 2024, 0x021E},
        {0x2B, 2024, 0x0D01}, {0x2B, 2024, 0x0100}, {0x2D, 0x1800, 0}, {0x2D, 0x0C3C, 0},
        {0x2D, 0x0C00, 0x3C00}, {0x2D, 0x0C00, 0x0064},
    };
    for (const Bad& b : bad) {
        Regs r;
        r.setAh(b.function);
        r.cx = b.cx;
        r.dx = b.dx;
        EXPECT_EQ(dos(r).al(), 0xFF) << std::hex << b.cx << " " << b.dx;
    }
    // The refused calls must leave the clock as it was.
    g = simple(0x2A);
    EXPECT_EQ(g.cx, 2024);
    EXPECT_EQ(g.dh(), 3);
}

TEST_F(DosTest, ADosCallDispatchesTheTicksOwedBeforeIt) {
    struct Ticks {
        int n = 0;
    } ticks;
    m.setVector(0x08, Handler::to<[](Ticks& t, Regs&) { ++t.n; }>(&ticks));
    sim.backend.accessCost = NANOS_PER_SECOND;
    const int before = ticks.n;
    Regs r;
    r.setAh(0x19);
    m.dos().int21(r);  // straight to DOS, not through the vector call
    // The timer ticks about 18.2 times a second, so the one second charged to the call owes at
    // least 18 whole ticks.
    EXPECT_GE(ticks.n - before, 18);
}

}  // namespace
}  // namespace tpx
