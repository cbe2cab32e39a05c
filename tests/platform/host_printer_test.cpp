// The host's printer sink: what a file, a FIFO or a command receives, one
// job per print, faults of commands that fail, Retry and Cancel, the log of
// a command's messages, and the end of the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/host/host_printer.h"

namespace tpx {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Dir {
    Dir() {
        char pattern[] = "/tmp/tpxprn.XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Dir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path + "/" + name, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path + "/" + name); }
    std::string at(const std::string& name) const { return "'" + path + "/" + name + "'"; }
    std::string path;
};

bool faulty(std::uint8_t status) { return status != PrinterSink::READY; }

// As the program prints: a character only while the status shows no fault.
// Stops at the first fault and returns it (READY when all went).
std::uint8_t sendAll(PrinterSink& sink, const std::string& bytes, std::size_t* sent = nullptr) {
    std::size_t i = 0;
    for (; i < bytes.size(); ++i) {
        const std::uint8_t s = sink.status();
        if (faulty(s)) break;
        sink.send(static_cast<std::uint8_t>(bytes[i]));
    }
    if (sent) *sent = i;
    return i == bytes.size() ? PrinterSink::READY : sink.status();
}

// As the program ends a job: looks again while the job is on its way, for
// at most `limit`.
std::uint8_t endJobOnce(PrinterSink& sink, std::chrono::milliseconds limit = 8000ms) {
    const auto until = Clock::now() + limit;
    for (;;) {
        const std::uint8_t s = sink.endJob();
        if (s != PrinterSink::FINISHING || Clock::now() >= until) return s;
        std::this_thread::sleep_for(10ms);
    }
}

// The same, answering a time-out with Retry (another second, nothing sent
// again): on a loaded machine a command may take a while to start reading,
// and the tests that do not look at time-outs must not fail for it.
std::uint8_t endJob(PrinterSink& sink, std::uint8_t s = PrinterSink::FINISHING) {
    const auto until = Clock::now() + 20s;
    while ((s == PrinterSink::FINISHING || s == PrinterSink::TIMED_OUT) && Clock::now() < until) {
        if (s == PrinterSink::TIMED_OUT) sink.retry();
        s = endJobOnce(sink, 1000ms);
    }
    return s;
}

// A job printed to the end, answering every fault with Retry (at most
// `retries` times). The status of its end.
std::uint8_t printWithRetry(PrinterSink& sink, const std::string& bytes, int retries) {
    sink.beginJob();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (std::uint8_t s; faulty(s = sink.status());) {
            // A time-out (a command slow to start reading) is not counted.
            if (s != PrinterSink::TIMED_OUT && retries-- == 0) return s;
            sink.retry();
            std::this_thread::sleep_for(10ms);
        }
        sink.send(static_cast<std::uint8_t>(bytes[i]));
    }
    for (;;) {
        const std::uint8_t s = endJob(sink);
        if (!faulty(s) || retries-- == 0) return s;
        sink.retry();
    }
}

std::string job(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(i % 80 == 79 ? '\n' : static_cast<char>('a' + i % 26));
    return s;
}

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// Waits (bounded) until the process is gone.
bool gone(pid_t pid) {
    for (int i = 0; i < 300; ++i) {
        if (::kill(pid, 0) != 0) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Box drawing, the arrow glyphs, an accented letter, and the controls a
// printer needs.
const std::string CP437 = "\xC9\xCD\xBB\x10\x11\x82\x01\r\n\fA";

TEST(HostPrinterSink, SettingsAreReadInOnePlace) {
    Dir d;
    const std::string fifo = d.path + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    using K = PrinterTarget::Kind;
    struct Case {
        std::string setting;
        K kind;
        std::string target;
    } cases[] = {{"", K::None, ""},
                 {"|lp -d PDF", K::Command, "lp -d PDF"},
                 {"/dev/null", K::Device, "/dev/null"},
                 {fifo, K::Fifo, fifo},
                 {"/tmp/nowhere/out.prn", K::File, "/tmp/nowhere/out.prn"}};
    for (const Case& c : cases) {
        const PrinterTarget t = parsePrinterSetting(c.setting);
        EXPECT_EQ(t.kind, c.kind) << c.setting;
        EXPECT_EQ(t.target, c.target) << c.setting;
    }
    EXPECT_FALSE(rawPrinterSetting(nullptr));
    EXPECT_FALSE(rawPrinterSetting(""));
    EXPECT_FALSE(rawPrinterSetting("0"));
    EXPECT_TRUE(rawPrinterSetting("1"));
    EXPECT_TRUE(rawPrinterSetting("yes"));
}

TEST(HostPrinterSink, TheLogIsInTheUsersStateDirectory) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string state = savedState ? savedState : "", home = savedHome ? savedHome : "";
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_STATE_HOME", "/var/state", 1);
    EXPECT_EQ(printerLogPath(), "/var/state/temporix/printer.log");
    ::setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored
    EXPECT_EQ(printerLogPath(), "/home/someone/.local/state/temporix/printer.log");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(printerLogPath(), "/home/someone/.local/state/temporix/printer.log");
    if (savedState) ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    if (savedHome) ::setenv("HOME", home.c_str(), 1);
    else ::unsetenv("HOME");
}

TEST(HostPrinterSink, AFileGetsUtf8OrTheRawBytes) {
    Dir d;
    {
        PrinterSink text(d.path + "/text.prn");
        EXPECT_EQ(sendAll(text, CP437), PrinterSink::READY);
        PrinterSink raw(d.path + "/raw.prn", true);
        EXPECT_EQ(sendAll(raw, CP437), PrinterSink::READY);
    }
    EXPECT_EQ(d.read("text.prn"), "╔═╗►◄é☺\r\n\fA");
    EXPECT_EQ(d.read("raw.prn"), CP437);
}

TEST(HostPrinterSink, EachMarkedJobIsOneCommandWhateverItsPauses) {
    Dir d;
    // Each job goes to a file of its own, named by the job's shell; the idle
    // time is far shorter than the pause inside the first job.
    PrinterSink sink("|cat > " + d.at("job") + ".$$", false, 20ms, d.path + "/printer.log");
    sink.beginJob();
    EXPECT_EQ(sendAll(sink, "page 1\f"), PrinterSink::READY);
    std::this_thread::sleep_for(200ms);  // the /P pause: the job stays open
    EXPECT_FALSE(sink.endJobIfIdle(Clock::now() + 1h));
    EXPECT_EQ(sendAll(sink, "page 2\f"), PrinterSink::READY);
    EXPECT_EQ(endJob(sink), PrinterSink::READY);
    // Two prints in quick succession are two jobs.
    sink.beginJob();
    EXPECT_EQ(sendAll(sink, "\xC4\xC4"), PrinterSink::READY);
    EXPECT_EQ(endJob(sink), PrinterSink::READY);
    sink.beginJob();
    EXPECT_EQ(endJob(sink), PrinterSink::READY);  // an empty job starts no command
    std::multiset<std::string> jobs;
    for (const auto& e : std::filesystem::directory_iterator(d.path))
        if (e.path().filename() != "printer.log") jobs.insert(d.read(e.path().filename()));
    EXPECT_EQ(jobs, (std::multiset<std::string>{"page 1\fpage 2\f", "──"}));
}

TEST(HostPrinterSink, OutputOutsideAJobEndsByItselfAfterTheIdleTime) {
    Dir d;
    PrinterSink sink("|cat > " + d.at("job") + ".$$", false, 20ms, "");
    EXPECT_EQ(sendAll(sink, "X"), PrinterSink::READY);
    // The sink's own thread ends the job; a bounded wait for its command.
    std::string got;
    for (int i = 0; i < 500 && got.empty(); ++i) {
        for (const auto& e : std::filesystem::directory_iterator(d.path)) got = d.read(e.path().filename());
        if (got.empty()) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(got, "X");
}

// Commands that fail: an I/O error that the program sees, never another
// command started by itself; Retry starts it once more; Cancel stops it.
TEST(HostPrinterSink, ACommandThatFailsIsAnIoErrorAndRetryStartsItOnceMore) {
    struct Case {
        const char* what;
        const char* command;
        std::size_t size;
    } cases[] = {
        {"false", "false", 3000},
        {"no such command", "nosuchcmd-tpx", 3000},
        {"takes a part and exits with 0", "head -c 100 >" "OUT", 3000},
        {"takes a part of a large job", "head -c 100 >" "OUT", 200'000},
        {"fails after taking all", "cat >/dev/null; exit 3", 3000},
    };
    for (const Case& c : cases) {
        Dir d;
        std::string command = c.command;
        if (const auto at = command.find("OUT"); at != std::string::npos) command.replace(at, 3, d.at("out"));
        PrinterSink sink("|echo run >>" + d.at("runs") + "; " + command, false, PrinterSink::JOB_IDLE,
                         d.path + "/printer.log");
        sink.beginJob();
        std::uint8_t s = sendAll(sink, job(c.size));
        s = endJob(sink, s == PrinterSink::READY ? PrinterSink::FINISHING : s);
        EXPECT_EQ(s, PrinterSink::IO_ERROR) << c.what;
        // The fault is held: every look shows it, and nothing starts again.
        EXPECT_EQ(sink.status(), PrinterSink::IO_ERROR) << c.what;
        EXPECT_EQ(sink.send('x'), PrinterSink::IO_ERROR) << c.what;
        EXPECT_EQ(sink.endJob(), PrinterSink::IO_ERROR) << c.what;
        EXPECT_EQ(lines(d.read("runs")), 1) << c.what;
        sink.retry();
        EXPECT_EQ(endJob(sink), PrinterSink::IO_ERROR) << c.what;
        EXPECT_EQ(lines(d.read("runs")), 2) << c.what;
        sink.dropJob();
        EXPECT_EQ(sink.status(), PrinterSink::READY) << c.what;
        EXPECT_EQ(lines(d.read("runs")), 2) << c.what;
        // The log names the command with the time, and why it failed.
        const std::string log = d.read("printer.log");
        const std::size_t at = log.find("|echo run >>");
        ASSERT_GE(at, 20u) << c.what;
        EXPECT_TRUE(std::regex_match(log.substr(at - 20, 20), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )")))
            << log.substr(at - 20, 20);
    }
}

TEST(HostPrinterSink, AJobBeyondTheKeptBoundCannotBeSentAgainOnlyCancelled) {
    Dir d;
    PrinterSink sink("|echo run >>" + d.at("runs") + "; head -c 50000 >/dev/null", false, PrinterSink::JOB_IDLE,
                     d.path + "/printer.log");
    sink.keepAtMost(10'000);
    sink.beginJob();
    std::uint8_t s = sendAll(sink, job(100'000));
    s = endJob(sink, s == PrinterSink::READY ? PrinterSink::FINISHING : s);
    EXPECT_EQ(s, PrinterSink::IO_ERROR);
    sink.retry();  // nothing to send again from: the fault stays, no command starts
    EXPECT_EQ(sink.status(), PrinterSink::IO_ERROR);
    EXPECT_EQ(lines(d.read("runs")), 1);
    EXPECT_NE(d.read("printer.log").find("can no longer be sent again"), std::string::npos);
    sink.dropJob();
    EXPECT_EQ(sink.status(), PrinterSink::READY);
}

TEST(HostPrinterSink, ACommandThatFailsOnceThenWorksGetsTheWholeJobByteForByte) {
    Dir d;
    // The first start fails at once; the second takes the job.
    PrinterSink sink("|if [ -e " + d.at("once") + " ]; then exec cat >" + d.at("out") + "; fi; touch " + d.at("once") +
                         "; echo 'queue is down' >&2; exit 1",
                     false, PrinterSink::JOB_IDLE, d.path + "/printer.log");
    const std::string bytes = job(300'000);  // larger than a pipe
    EXPECT_EQ(printWithRetry(sink, bytes, 3), PrinterSink::READY);
    EXPECT_EQ(d.read("out"), bytes);
    const std::string log = d.read("printer.log");
    EXPECT_NE(log.find("queue is down"), std::string::npos);
    EXPECT_NE(log.find("exit status 1"), std::string::npos);
}

TEST(HostPrinterSink, ACommandThatTakesNothingIsATimeOutWhateverTheJobsSize) {
    Dir d;
    PrinterSink sink("|echo $$ >" + d.at("pid") + "; exec sleep 30", false, PrinterSink::JOB_IDLE, "");
    sink.beginJob();
    EXPECT_EQ(sendAll(sink, job(3000)), PrinterSink::READY);  // it all fits in the pipe
    const auto start = Clock::now();
    EXPECT_EQ(endJobOnce(sink), PrinterSink::TIMED_OUT);
    EXPECT_GE(Clock::now() - start, 900ms);
    EXPECT_EQ(sink.status(), PrinterSink::TIMED_OUT);
    // Retry gives it another second; Cancel stops it.
    sink.retry();
    EXPECT_EQ(sink.endJob(), PrinterSink::FINISHING);
    const pid_t pid = std::atoi(d.read("pid").c_str());
    ASSERT_GT(pid, 0);
    sink.dropJob();
    EXPECT_TRUE(gone(pid));
    EXPECT_EQ(sink.status(), PrinterSink::READY);
}

TEST(HostPrinterSink, AReaderThatStopsReadingNeverBlocksTheCallerAndNothingIsLost) {
    Dir d;
    std::string sent;
    {
        // The command reads nothing until the test opens its gate.
        PrinterSink sink("|cd '" + d.path + "' && while [ ! -e gate ]; do sleep 0.02; done; exec cat > out", false,
                         PrinterSink::JOB_IDLE, "");
        sink.beginJob();
        std::uint8_t seen = PrinterSink::READY;
        auto slowest = Clock::duration::zero();
        for (int i = 0; i < 2'000'000; ++i) {
            const auto before = Clock::now();
            seen = sink.status();
            if (seen == PrinterSink::READY) {
                const char c = static_cast<char>('a' + i % 26);
                sink.send(static_cast<std::uint8_t>(c));
                sent.push_back(c);
            }
            slowest = std::max(slowest, Clock::now() - before);
            if (seen != PrinterSink::READY) break;
        }
        ASSERT_EQ(seen, PrinterSink::TIMED_OUT);
        EXPECT_GT(sent.size(), 65536u);  // more than the pipe holds went into the job
        EXPECT_LT(slowest, 500ms);       // no call waited for the reader
        // The fault lasts while it takes nothing; the job is not ended as idle.
        EXPECT_FALSE(sink.endJobIfIdle(Clock::now() + 1h));
        EXPECT_EQ(sink.status(), PrinterSink::TIMED_OUT);
        std::ofstream(d.path + "/gate") << "";
        sink.retry();
        EXPECT_EQ(sink.status(), PrinterSink::READY);
        sink.send('!');
        sent.push_back('!');
        EXPECT_EQ(endJob(sink), PrinterSink::READY);
    }
    EXPECT_EQ(d.read("out"), sent);
}

TEST(HostPrinterSink, CancelSendsNothingMoreOfTheJob) {
    Dir d;
    PrinterSink sink("|while [ ! -e " + d.at("gate") + " ]; do sleep 0.02; done; exec cat >>" + d.at("out"), false,
                     PrinterSink::JOB_IDLE, "");
    sink.beginJob();
    EXPECT_EQ(sendAll(sink, "CANCELLED"), PrinterSink::READY);
    EXPECT_EQ(endJobOnce(sink), PrinterSink::TIMED_OUT);
    sink.dropJob();
    std::ofstream(d.path + "/gate") << "";
    sink.beginJob();
    EXPECT_EQ(sendAll(sink, "next"), PrinterSink::READY);
    EXPECT_EQ(endJob(sink), PrinterSink::READY);
    EXPECT_EQ(d.read("out"), "next");
}

TEST(HostPrinterSink, AFifoWithoutAReaderIsNotSelectedAtOnceAndRetryReachesALaterReader) {
    Dir d;
    const std::string fifo = d.path + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PrinterSink sink(fifo);
    sink.beginJob();
    EXPECT_EQ(sink.status(), PrinterSink::OFF_LINE);  // answered at once, not blocked in open
    EXPECT_EQ(sink.status(), PrinterSink::OFF_LINE);
    std::string got;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        got = ss.str();
    });
    const std::string bytes = job(200'000);
    EXPECT_EQ(printWithRetry(sink, bytes, 200), PrinterSink::READY);
    reader.join();
    EXPECT_EQ(got, bytes);
}

TEST(HostPrinterSink, TheLogKeepsABoundedPartOfEachCommandAndStartsAfreshWhenLarge) {
    Dir d;
    const std::string logPath = d.path + "/state/temporix/printer.log";
    {
        PrinterSink sink("|head -c 300000 /dev/zero | tr '\\0' e >&2; cat >/dev/null", false, PrinterSink::JOB_IDLE, logPath);
        EXPECT_EQ(printWithRetry(sink, "x", 0), PrinterSink::READY);
    }
    const auto size = std::filesystem::file_size(logPath);
    EXPECT_GT(size, PrinterSink::LOG_COMMAND_LIMIT);
    EXPECT_LT(size, PrinterSink::LOG_COMMAND_LIMIT + 1000);
    // A log beyond its limit is kept as printer.log.1 when the next command starts.
    std::filesystem::resize_file(logPath, PrinterSink::LOG_LIMIT + 1);
    {
        PrinterSink sink("|cat >/dev/null", false, PrinterSink::JOB_IDLE, logPath);
        EXPECT_EQ(printWithRetry(sink, "y", 0), PrinterSink::READY);
    }
    EXPECT_TRUE(std::filesystem::exists(logPath + ".1"));
    EXPECT_LT(std::filesystem::file_size(logPath), 200u);
}

TEST(HostPrinterSink, AtTheEndACommandStillTakingItsJobIsNamedAndStopped) {
    Dir d;
    PrinterSink sink("|echo $$ >" + d.at("pid") + "; exec sleep 30", false, PrinterSink::JOB_IDLE, "");
    EXPECT_EQ(sendAll(sink, job(5000)), PrinterSink::READY);
    bool told = false;
    const std::vector<std::string> left = sink.finish(400ms, [&] { told = true; });
    EXPECT_TRUE(told);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("\"|echo"), std::string::npos) << left[0];
    EXPECT_NE(left[0].find("5,000 bytes not taken"), std::string::npos) << left[0];
    const pid_t pid = std::atoi(d.read("pid").c_str());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(gone(pid));
    // A command that takes its job in time leaves nothing to say.
    PrinterSink quick("|cat >" + d.at("out"), false, PrinterSink::JOB_IDLE, "");
    EXPECT_EQ(sendAll(quick, "done"), PrinterSink::READY);
    EXPECT_TRUE(quick.finish(5000ms).empty());
    EXPECT_EQ(d.read("out"), "done");
}

}  // namespace
}  // namespace tpx
