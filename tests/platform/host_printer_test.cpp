// The host's printer sink: what a file or a command receives, one job per
// burst, and a command that quits early.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/host/host_printer.h"

namespace tpx {
namespace {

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
    std::string path;
};

void sendAll(PrinterSink& sink, const std::string& bytes) {
    for (char c : bytes) {
        ASSERT_EQ(sink.status(), PrinterSink::READY);
        ASSERT_EQ(sink.send(static_cast<std::uint8_t>(c)), PrinterSink::READY);
    }
}

// Box drawing, the arrow glyphs, an accented letter, and the controls a
// printer needs.
const std::string CP437 = "\xC9\xCD\xBB\x10\x11\x82\x01\r\n\fA";

TEST(HostPrinterSink, SettingsAreReadInOnePlace) {
    using K = PrinterTarget::Kind;
    struct Case {
        const char* setting;
        K kind;
        const char* target;
    } cases[] = {{"", K::None, ""},
                 {"|lp -d PDF", K::Command, "lp -d PDF"},
                 {"/dev/null", K::Device, "/dev/null"},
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

TEST(HostPrinterSink, AFileGetsUtf8OrTheRawBytes) {
    Dir d;
    {
        PrinterSink text(d.path + "/text.prn");
        sendAll(text, CP437);
        PrinterSink raw(d.path + "/raw.prn", true);
        sendAll(raw, CP437);
    }
    EXPECT_EQ(d.read("text.prn"), "╔═╗►◄é☺\r\n\fA");
    EXPECT_EQ(d.read("raw.prn"), CP437);
}

TEST(HostPrinterSink, ACommandGetsOneJobPerBurst) {
    Dir d;
    {
        // Each job goes to a file of its own, named by the job's shell.
        PrinterSink sink("|cat > '" + d.path + "'/job.$$", false, std::chrono::milliseconds(50));
        sendAll(sink, "AB");
        const auto now = std::chrono::steady_clock::now();
        EXPECT_FALSE(sink.endJobIfIdle(now - std::chrono::seconds(1)));
        EXPECT_TRUE(sink.endJobIfIdle(now + std::chrono::seconds(1)));
        EXPECT_FALSE(sink.endJobIfIdle(now + std::chrono::seconds(1)));  // no job open
        sendAll(sink, "\xC4\xC4");
        sink.endJob();
        sendAll(sink, "C");
    }  // the end waits for the commands
    std::multiset<std::string> jobs;
    for (const auto& e : std::filesystem::directory_iterator(d.path)) jobs.insert(d.read(e.path().filename()));
    EXPECT_EQ(jobs, (std::multiset<std::string>{"AB", "──", "C"}));
}

TEST(HostPrinterSink, ABurstEndsByItselfAfterTheIdleTime) {
    Dir d;
    PrinterSink sink("|cat > '" + d.path + "'/job.$$", false, std::chrono::milliseconds(20));
    sendAll(sink, "X");
    // The sink's own thread ends the job; a bounded wait for its command.
    std::string got;
    for (int i = 0; i < 500 && got.empty(); ++i) {
        for (const auto& e : std::filesystem::directory_iterator(d.path)) got = d.read(e.path().filename());
        if (got.empty()) ::usleep(10'000);
    }
    EXPECT_EQ(got, "X");
}

TEST(HostPrinterSink, AReaderThatTakesNothingIsATimeOutUntilItReadsAgainAndNothingIsLost) {
    Dir d;
    std::string sent;
    {
        // The command reads nothing until the test opens its gate.
        PrinterSink sink("|cd '" + d.path + "' && while [ ! -e gate ]; do sleep 0.02; done; exec cat > out");
        std::uint8_t seen = PrinterSink::READY;
        // As the BIOS prints: a character only while the status shows no fault.
        for (int i = 0; i < 1'000'000; ++i) {
            seen = sink.status();
            if (seen != PrinterSink::READY) break;
            const char c = static_cast<char>('a' + i % 26);
            sink.send(static_cast<std::uint8_t>(c));
            sent.push_back(c);
        }
        ASSERT_EQ(seen, PrinterSink::TIMED_OUT);
        // Retry while it still takes nothing: the fault again, and the job
        // is not ended as idle meanwhile.
        EXPECT_FALSE(sink.endJobIfIdle(std::chrono::steady_clock::now() + std::chrono::hours(1)));
        EXPECT_EQ(sink.status(), PrinterSink::TIMED_OUT);
        std::ofstream(d.path + "/gate") << "";
        EXPECT_EQ(sink.status(), PrinterSink::READY);
        sink.send('!');
        sent.push_back('!');
    }  // the end waits for the command
    EXPECT_EQ(d.read("out"), sent);
}

TEST(HostPrinterSink, ACommandThatQuitsEarlyIsAPrinterErrorNotACrash) {
    Dir d;
    PrinterSink sink("|exit 3");
    std::uint8_t seen = 0;
    // Whatever the pipe takes before the command has gone, a status soon
    // shows the fault.
    for (int i = 0; i < 200'000 && seen != PrinterSink::IO_ERROR; ++i) {
        const std::uint8_t s = sink.status();
        if (s != PrinterSink::READY) {
            seen = s;
            break;
        }
        sink.send('x');
    }
    EXPECT_EQ(seen, PrinterSink::IO_ERROR);
}

}  // namespace
}  // namespace tpx
