// The status service on the host: the title text, the live file and its
// atomic replacement, and the alarm command with its environment.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/host/host_printer.h"
#include "platform/host/host_status.h"

namespace tpx {
namespace {

namespace fs = std::filesystem;

struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/tpxstatus.XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string dir;
};

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Polls a condition the host's own threads make true, with a deadline.
template <typename F>
bool eventually(F f, double seconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return f();
}

// Children of this process not yet reaped (zombies included).
int unreapedChildren() {
    int n = 0;
    DIR* d = ::opendir("/proc/self/task");
    if (!d) return -1;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::istringstream pids(contents(std::string("/proc/self/task/") + e->d_name + "/children"));
        for (int pid; pids >> pid;) ++n;
    }
    ::closedir(d);
    return n;
}

template <std::size_t N>
void set(std::array<std::uint8_t, N>& a, const std::string& s) {
    for (std::size_t i = 0; i < N; ++i) a[i] = i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
}

StatusText twoTimers(bool run) {
    StatusText s;
    set(s.screen, "Up Timer");
    s.run = run;
    s.count = 2;
    set(s.lines[0].label, "Relay \x10 leg 1");  // 10h: the glyph
    set(s.lines[0].time, "0:12:03.45");
    s.lines[0].wholeLength = 7;
    s.lines[0].running = run;
    set(s.lines[1].label, "Event Timer 2");
    set(s.lines[1].time, "1,234:00:09.00");
    s.lines[1].wholeLength = 11;
    s.lines[1].running = false;  // stopped: in the file, not in the title
    return s;
}

TEST(HostStatus, TitleAndLiveFileTexts) {
    const std::string product = "Temporix ◄► 16";
    EXPECT_EQ(statusTitle(twoTimers(true), product), "0:12:03 – Temporix ◄► 16");
    StatusText both = twoTimers(true);
    both.lines[1].running = true;
    EXPECT_EQ(statusTitle(both, product), "0:12:03 · 1,234:00:09 – Temporix ◄► 16");
    EXPECT_EQ(statusTitle(twoTimers(false), product), "Temporix ◄► 16 – Up Timer");
    EXPECT_EQ(statusTitle(StatusText{}, product), product);
    EXPECT_EQ(liveFileText(twoTimers(true)), "Relay ► leg 1: 0:12:03.45\nEvent Timer 2: 1,234:00:09.00\n");
    EXPECT_EQ(liveFileText(StatusText{}), "");
    // Timer 2 alone started: no line for timer 1.
    StatusText second = twoTimers(true);
    second.lines[0] = StatusLine{};
    second.lines[1].running = true;
    EXPECT_EQ(liveFileText(second), "Event Timer 2: 1,234:00:09.00\n");
    EXPECT_EQ(statusTitle(second, product), "1,234:00:09 – Temporix ◄► 16");
    // A count-down's title figure is its own (rounded up): 0:00:01 while the
    // screen still shows 00.18.
    StatusText down = twoTimers(true);
    set(down.lines[0].time, "0:00:00.18");
    set(down.lines[0].titleTime, "0:00:01");
    EXPECT_EQ(statusTitle(down, product), "0:00:01 – Temporix ◄► 16");
    EXPECT_EQ(liveFileText(down), "Relay ► leg 1: 0:00:00.18\nEvent Timer 2: 1,234:00:09.00\n");
    // A terminal without UTF-8 gets the look-alikes its screen shows.
    EXPECT_EQ(asciiTitle(statusTitle(both, product)), "0:12:03 . 1,234:00:09 - Temporix <> 16");
    // Letters of code page 437 above U+00FF (\xE3 π, \xE4 Σ, \x9F ƒ) as
    // valid two-byte UTF-8, in the file and in the title.
    StatusText greek = twoTimers(false);
    set(greek.screen, "\xE3 \xE4 \x9F");
    set(greek.lines[0].label, "\xE3r\xFD \xE4 \x9F");
    EXPECT_EQ(liveFileText(greek), "\xCF\x80r\xC2\xB2 \xCE\xA3 \xC6\x92: 0:12:03.45\nEvent Timer 2: 1,234:00:09.00\n");
    EXPECT_EQ(statusTitle(greek, product), "Temporix ◄► 16 – \xCF\x80 \xCE\xA3 \xC6\x92");
    EXPECT_EQ(asciiTitle(statusTitle(greek, product)), "Temporix <> 16 - p S f");
}

// A reader polling the file while it is replaced again and again sees one
// whole text or the other, never a part or an empty file, and nothing else
// is left in the directory.
TEST(HostStatus, TheLiveFileIsReplacedAtomically) {
    Scratch t;
    const std::string path = t.dir + "/live.txt";
    const std::string a = std::string(5000, 'a') + "\n", b = std::string(7000, 'b') + "\n";
    std::string error;
    ASSERT_TRUE(replaceFile(path, a, error)) << error;
    std::atomic<bool> done{false};
    int bad = 0, reads = 0;
    std::thread reader([&] {
        while (!done.load()) {
            const std::string s = contents(path);
            if (s != a && s != b) ++bad;
            ++reads;
        }
    });
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(replaceFile(path, i % 2 ? a : b, error)) << error;
    done.store(true);
    reader.join();
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_EQ(std::distance(fs::directory_iterator(t.dir), fs::directory_iterator{}), 1);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_read, fs::perms::others_read);
    EXPECT_FALSE(replaceFile(t.dir + "/gone/live.txt", a, error));
    EXPECT_NE(error.find("gone/live.txt"), std::string::npos) << error;
}

// The file follows the reports: the first figures at once, a change within
// the second held back, a report without figures changes nothing, and the
// last figures are written when the program ends.
TEST(HostStatus, TheLiveFileFollowsTheRunAtMostOnceASecond) {
    Scratch t;
    const std::string path = t.dir + "/live.txt";
    HostStatus status(path, "");
    StatusText s = twoTimers(true);
    status.update(s);
    ASSERT_TRUE(eventually([&] { return fs::exists(path); }));
    EXPECT_EQ(contents(path), liveFileText(s));
    set(s.lines[0].time, "0:12:04.00");
    status.update(s);
    EXPECT_EQ(contents(path), liveFileText(twoTimers(true)));  // not before a second has passed
    ASSERT_TRUE(eventually([&] { return contents(path) == liveFileText(s); }, 3.0));
    StatusText final = twoTimers(false);
    set(final.lines[0].time, "0:12:04.37");
    status.update(final);
    status.update(StatusText{});  // leaving the screen: the figures stay
    status.stop();
    EXPECT_EQ(contents(path), "Relay ► leg 1: 0:12:04.37\nEvent Timer 2: 1,234:00:09.00\n");
}

// A down timer loses its first whole second one tick after its start: the
// two reports are one change of the file, which then keeps pace with the
// seconds that follow instead of staying a second behind them. (The test
// reports at the program's pace: the start, a tick later, a second later.)
TEST(HostStatus, AStartAndItsFirstTickAreOneChangeOfTheLiveFile) {
    Scratch t;
    const std::string path = t.dir + "/live.txt";
    HostStatus status(path, "");
    StatusText s = twoTimers(true);
    s.count = 1;
    const auto report = [&](const char* time) {
        set(s.lines[0].time, time);
        status.update(s);
    };
    const auto start = std::chrono::steady_clock::now();
    report("0:00:03.00");
    std::this_thread::sleep_until(start + std::chrono::milliseconds(40));
    report("0:00:02.96");
    std::this_thread::sleep_until(start + std::chrono::milliseconds(1040));
    report("0:00:01.96");
    EXPECT_TRUE(eventually([&] { return contents(path) == "Relay ► leg 1: 0:00:01.96\n"; }, 0.6)) << contents(path);
}

// The alarm command gets what happened in its environment only: an event
// name full of shell metacharacters reaches it unchanged and runs nothing.
// Its output stays off the screen, and it is reaped without disturbing the
// print command's own wait.
TEST(HostStatus, TheAlarmCommandHearsTheEventInItsEnvironmentAndIsReaped) {
    Scratch t;
    ASSERT_EQ(::chdir(t.dir.c_str()), 0);
    const std::string out = t.dir + "/alarm.out";
    const std::string command = "echo to-the-screen; echo oops >&2; sleep 0.2; printf '%s|%s|%s' \"$TPX_ALARM\" "
                                "\"$TPX_EVENT\" \"$TPX_TIMER\" >'" + out + ".part' && mv '" + out + ".part' '" + out + "'";
    const std::string printed = t.dir + "/printed";
    std::optional<PrinterSink> printer(std::in_place, "|sleep 0.3; cat >'" + printed + "'");
    {
        HostStatus status("", command);
        Alarm a;
        a.kind = AlarmKind::Zero;
        a.timer = 2;
        // 34 of the 38 characters an event name has.
        const std::string name = "Caf\x82 $(touch p1);`touch p2`\"'|&>p3";
        set(a.event, name);
        status.alarm(a);
        for (char c : std::string("job")) ASSERT_EQ(printer->send(static_cast<std::uint8_t>(c)), PrinterSink::READY);
        ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
        EXPECT_EQ(contents(out), "zero|Café $(touch p1);`touch p2`\"'|&>p3|2");
        for (const char* f : {"p1", "p2", "p3"}) EXPECT_FALSE(fs::exists(t.dir + "/" + f)) << f;
        EXPECT_TRUE(eventually([] { return unreapedChildren() == 1; })) << unreapedChildren();
    }
    printer.reset();  // ends the job and waits for its command
    EXPECT_EQ(contents(printed), "job");
    EXPECT_EQ(unreapedChildren(), 0);
    ASSERT_EQ(::chdir("/"), 0);
}

TEST(HostStatus, TheAlarmEnvironmentReplacesOldValues) {
    char a[] = "PATH=/bin", b[] = "TPX_EVENT=stale", c[] = "TPX_TIMER=9";
    char* environment[] = {a, b, c, nullptr};
    Alarm alarm;
    alarm.kind = AlarmKind::Warning;
    const std::vector<std::string> env = alarmEnvironment(environment, alarm);
    EXPECT_EQ(env, (std::vector<std::string>{"PATH=/bin", "TPX_ALARM=warning", "TPX_EVENT=", "TPX_TIMER=1"}));
}

}  // namespace
}  // namespace tpx
