// The real program on a pseudo-terminal that starts at 80 x 24: it asks the
// terminal to become 80 x 25; a terminal that takes the request gets its
// earlier size back at the end, one that ignores it gets the size notice,
// where Esc ends the program with exit code 1 and no size is sent back.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct PtyRun {
    int master = -1;
    pid_t pid = -1;
    std::string out;
    fs::path dir;

    PtyRun(int rows, int cols) {
        char pattern[] = "/tmp/tpxpty.XXXXXX";
        dir = ::mkdtemp(pattern);
        std::ofstream(dir / "TPX16.CAL", std::ios::binary) << std::string(64, '\0');
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        pid = ::forkpty(&master, nullptr, nullptr, &ws);
        if (pid == 0) {
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LANG", "C.UTF-8", 1);
            ::unsetenv("LC_ALL");
            ::unsetenv("TMUX");
            ::unsetenv("NO_COLOR");
            ::setenv("TPX_DATA_DIR", dir.c_str(), 1);
            ::execl(TPX16_BINARY, "tpx16", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~PtyRun() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (master >= 0) ::close(master);
        fs::remove_all(dir);
    }

    // Reads what the program writes until `text` appears after `from`, or
    // the deadline passes; false at the deadline or the end of the output.
    bool readUntil(const std::string& text, std::size_t from = 0, double seconds = 10) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (out.find(text, from) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || !readSome(static_cast<int>(left))) return out.find(text, from) != std::string::npos;
        }
        return true;
    }
    bool readSome(int ms) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return true;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) return false;
        out.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    void type(const std::string& s) { ASSERT_EQ(::write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &ws), 0);  // the kernel tells the program (SIGWINCH)
    }
    // The exit code, reading the output meanwhile; -1 if the program has not
    // ended within ten seconds.
    int exitCode() {
        const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (exited < 0) return -1;
        const auto end = Clock::now() + std::chrono::seconds(10);
        pollfd fds[2] = {{master, POLLIN, 0}, {exited, POLLIN, 0}};
        int code = -1;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || ::poll(fds, 2, static_cast<int>(left)) <= 0) break;
            if (fds[0].revents) {
                char buf[4096];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0) out.append(buf, static_cast<std::size_t>(n));
                else fds[0].fd = -1;  // the program closed its terminal
            }
            if (fds[1].revents && fds[0].fd < 0) {
                int st = 0;
                if (::waitpid(pid, &st, 0) == pid) {
                    pid = -1;
                    code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                }
                break;
            }
        }
        ::close(exited);
        return code;
    }
};

// Every size request the program sent (CSI 8 ; rows ; cols t).
std::vector<std::string> sizeRequests(const std::string& out) {
    static const std::regex request("\x1b\\[8;[0-9]+;[0-9]+t");
    std::vector<std::string> all;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), request); it != std::sregex_iterator(); ++it)
        all.push_back(it->str());
    return all;
}

constexpr const char* ASK = "\033[8;25;80t";
constexpr const char* GIVE_BACK = "\033[8;24;80t";

TEST(HostTerminalSize, ATerminalThatTakesTheRequestGetsItsEarlierSizeBackAtTheEnd) {
    PtyRun run(24, 80);
    ASSERT_TRUE(run.readUntil(ASK)) << run.out;
    run.resize(25, 80);  // as a terminal that takes the request
    ASSERT_TRUE(run.readUntil("Computer Chronograph")) << run.out;
    const std::size_t started = run.out.size();
    EXPECT_EQ(run.out.find(GIVE_BACK), std::string::npos);
    run.type("\033");  // Esc on the main menu: a normal quit
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_NE(run.out.find(GIVE_BACK, started), std::string::npos);
    EXPECT_EQ(sizeRequests(run.out), (std::vector<std::string>{ASK, GIVE_BACK}));
}

TEST(HostTerminalSize, ATerminalThatIgnoresItShowsTheNoticeAndKeepsItsSize) {
    PtyRun run(24, 80);
    ASSERT_TRUE(run.readUntil(ASK)) << run.out;
    ASSERT_TRUE(run.readUntil("this one is 80 x 24.")) << run.out;
    EXPECT_NE(run.out.find("needs a terminal of at least 80 x 25"), std::string::npos);
    EXPECT_EQ(run.out.find("Computer Chronograph"), std::string::npos);
    run.type("\033");
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_EQ(sizeRequests(run.out), std::vector<std::string>{ASK});
}

TEST(HostTerminalSize, ALargeEnoughTerminalIsNotAskedAnything) {
    PtyRun run(30, 100);
    ASSERT_TRUE(run.readUntil("Computer Chronograph")) << run.out;
    run.type("\033");
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(sizeRequests(run.out).empty());
}

}  // namespace
