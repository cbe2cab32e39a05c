// Host settings: the data directory, the country separators from the locale,
// and the printer sink's status bits.
#include <gtest/gtest.h>

#include <clocale>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/host_main.h"
#include "platform/host/host_printer.h"
#include "platform/host/host_serial.h"
#include "platform/host/host_settings.h"
#include "platform/host/host_sound.h"

namespace tpx {
namespace {

// Checks how the host turns environment values, locale data and command-line words into settings,
// and how the printer sink turns the results of its writes into status values. Many of the tests
// walk a table of inputs and expected results in one loop and print the input when a row fails.
// Tests that need files work in a TempDir, which makes a fresh directory when constructed and
// removes it with its contents when destroyed; readFile and isDirectory then look at the results
// without going through the tested code. The locale belongs to the whole process, so a test that
// changes it saves its name first and sets it back at the end.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tpxhost.XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempDir() {
        // With an error_code, remove_all reports a file it cannot delete there instead of
        // throwing, which a destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened gives an empty string here, so a missing file shows up as a
    // failed comparison in the test.
    ss << in.rdbuf();
    return ss.str();
}

bool isDirectory(const std::string& path) {
    struct stat st;
    // A path that does not exist gives false like a plain file does, so the tests also use this to
    // show that a directory was not created.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(HostSettings, SeparatorsFromTheLocaleOrTheDefaults) {
    // The third argument is the fallback. In the first four calls it differs from the expected
    // character, so a pass shows that the code point itself was used; the last three expect the
    // fallback back.
    EXPECT_EQ(separatorFromCodepoint(U'.', true, ','), '.');
    EXPECT_EQ(separatorFromCodepoint(U',', true, '.'), ',');
    EXPECT_EQ(separatorFromCodepoint(U'\u202F', true, ','), ' ');  // narrow no-break space
    EXPECT_EQ(separatorFromCodepoint(U'\u00A0', true, ','), ' ');  // never FFh
    EXPECT_EQ(separatorFromCodepoint(U'\u2019', true, ','), ',');  // no such glyph
    EXPECT_EQ(separatorFromCodepoint(0, false, ','), ',');          // C and POSIX: none
    // A tab is a control character and cannot stand between digits on the screen, so the fallback
    // is taken although the locale did supply a value.
    EXPECT_EQ(separatorFromCodepoint(U'\t', true, ':'), ':');

    EXPECT_EQ(timeSeparatorText("%H:%M:%S"), ":");
    EXPECT_EQ(timeSeparatorText("%H.%M.%S"), ".");
    // %T is short for %H:%M:%S and %r for the 12-hour time, so the colon has to be found although
    // neither format spells it out.
    EXPECT_EQ(timeSeparatorText("%T"), ":");
    EXPECT_EQ(timeSeparatorText("%r"), ":");
    EXPECT_EQ(timeSeparatorText("%I:%M:%S %p"), ":");
    // The O modifier between the percent sign and the letter is passed over: %OH still counts as
    // the hour and %OM as the minutes.
    EXPECT_EQ(timeSeparatorText("%OH.%OM"), ".");
    // No hour comes before the minutes, so the blank after %p is not taken for a time separator.
    EXPECT_EQ(timeSeparatorText("%p %M"), "");
    EXPECT_EQ(timeSeparatorText(""), "");
}

TEST(HostSettings, DataDirectoryIsTheChosenOneOrThePerUserOne) {
    TempDir t;
    std::string error;
    // The override wins and is created.
    EXPECT_EQ(chooseDataDirectory((t.path + "/over/data/").c_str(), (t.path + "/xdg").c_str(), t.path.c_str(), true,
                                  error),
              t.path + "/over/data");
    // The trailing slash is gone from the returned path, and both missing levels, over and data,
    // have been made.
    EXPECT_TRUE(isDirectory(t.path + "/over/data"));
    // Else the XDG data directory, or the one under the home (a relative
    // XDG_DATA_HOME is no setting); wherever the program lies.
    EXPECT_EQ(chooseDataDirectory(nullptr, (t.path + "/xdg").c_str(), t.path.c_str(), true, error),
              t.path + "/xdg/temporix");
    EXPECT_TRUE(isDirectory(t.path + "/xdg/temporix"));
    // An empty override counts as unset, just like a null one. The fourth argument says whether
    // the directory is to be made, and it is false here.
    EXPECT_EQ(chooseDataDirectory("", "relative", t.path.c_str(), false, error), t.path + "/.local/share/temporix");
    EXPECT_FALSE(isDirectory(t.path + "/.local"));  // only says where
    // Neither the XDG directory nor the home gives an absolute path, so there is no place left:
    // the result is empty and the error names the variable that would settle it.
    EXPECT_EQ(chooseDataDirectory(nullptr, nullptr, "relative", true, error), "");
    EXPECT_NE(error.find("TPX_DATA_DIR"), std::string::npos) << error;
}

TEST(HostSettings, AChosenDataDirectoryIsNeverReplaced) {
    TempDir t;
    std::string error;
    // A plain file where a directory is needed: the first bad path is the file itself, the second
    // has it as a parent.
    std::ofstream(t.path + "/plain") << "x";
    // A file, or a path through one: refused, naming the setting; the
    // per-user directory does not stand in.
    for (const std::string& bad : {t.path + "/plain", t.path + "/plain/data"}) {
        // Cleared so that the message of the first round cannot satisfy the checks of the second.
        error.clear();
        EXPECT_EQ(chooseDataDirectory(bad.c_str(), (t.path + "/xdg").c_str(), t.path.c_str(), true, error), "") << bad;
        // rfind with position 0 tries only the start of the string, so a result of 0 means that
        // the message begins with this prefix.
        EXPECT_EQ(error.rfind("TPX_DATA_DIR: ", 0), 0u) << error;
        EXPECT_NE(error.find(t.path + "/plain"), std::string::npos) << error;
    }
}

TEST(HostSettings, FilesBesideTheProgramAreCopiedToThePerUserDirectoryOnce) {
    TempDir t;
    std::string error;
    const std::string exe = t.path + "/bin", user = t.path + "/user";
    ::mkdir(exe.c_str(), 0755);
    ::mkdir(user.c_str(), 0700);
    const std::vector<std::string> names{"TPX16.CAL", "TPX16.LAP", "TPX16.SWH", "TPX16.PRN"};
    // The explicit length 4 matters: built from the literal alone, the string would end at its
    // first zero byte and be empty. With zero bytes at both ends of its 66 bytes, the file also
    // shows that the copy does not stop at one.
    const std::string figures = std::string("\x00\xE2\x04\x00", 4) + std::string(56, '\x11') + std::string(6, '\0');
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before the copying starts.
    std::ofstream(exe + "/TPX16.CAL", std::ios::binary) << figures;
    std::ofstream(exe + "/TPX16.LAP", std::ios::binary) << "old laps";
    std::ofstream(exe + "/TPX16.SWH", std::ios::binary) << "old splits";
    std::ofstream(user + "/TPX16.SWH", std::ios::binary) << "own splits";
    std::vector<std::string> copied;

    // What the per-user directory lacks is copied whole; its own files stay.
    EXPECT_TRUE(adoptOldDataFiles(exe, user, names, copied, error)) << error;
    // The list follows the order of names and holds only what was really copied: TPX16.SWH is left
    // out because the user has one, TPX16.PRN because there is none to copy.
    EXPECT_EQ(copied, (std::vector<std::string>{"TPX16.CAL", "TPX16.LAP"}));
    EXPECT_EQ(readFile(user + "/TPX16.CAL"), figures);
    EXPECT_EQ(readFile(user + "/TPX16.LAP"), "old laps");
    EXPECT_EQ(readFile(user + "/TPX16.SWH"), "own splits");
    EXPECT_FALSE(std::filesystem::exists(user + "/TPX16.PRN"));
    EXPECT_EQ(readFile(exe + "/TPX16.LAP"), "old laps");  // the old files are left as they were

    // Once only: a file deleted since (a lap file printed) does not come back.
    std::filesystem::remove(user + "/TPX16.LAP");
    EXPECT_TRUE(adoptOldDataFiles(exe, user, names, copied, error));
    // The vector still held two names from the first call, so this also shows that each call
    // starts the list afresh.
    EXPECT_TRUE(copied.empty());
    EXPECT_FALSE(std::filesystem::exists(user + "/TPX16.LAP"));
    // Also when the directory is named another way.
    EXPECT_TRUE(adoptOldDataFiles(exe + "/../bin/", user, names, copied, error));
    // TPX16.LAP is still absent from the user directory, so if the earlier directory were
    // recognised only by the spelling of its path, the file would have been copied again here.
    EXPECT_TRUE(copied.empty());

    // Another earlier directory is taken from once too; nothing from the
    // data directory itself.
    const std::string other = t.path + "/other";
    ::mkdir(other.c_str(), 0755);
    std::ofstream(other + "/TPX16.PRN", std::ios::binary) << "screens";
    EXPECT_TRUE(adoptOldDataFiles(other, user, names, copied, error));
    EXPECT_EQ(copied, std::vector<std::string>{"TPX16.PRN"});
    EXPECT_TRUE(adoptOldDataFiles(user, user, names, copied, error));
    EXPECT_TRUE(copied.empty());

    // A copy that cannot be made is an error, not an empty start, and it
    // is tried again the next time.
    const std::string missing = t.path + "/missing";
    EXPECT_FALSE(adoptOldDataFiles(exe, missing, names, copied, error));
    EXPECT_NE(error.find("cannot copy"), std::string::npos) << error;
    ::mkdir(missing.c_str(), 0700);
    EXPECT_TRUE(adoptOldDataFiles(exe, missing, names, copied, error)) << error;
    // What has been taken is remembered for each data directory by itself. The files of exe were
    // already used up for user, yet this new directory gets three, TPX16.SWH among them since it
    // has none of its own. The failed attempt before did not count as the one time.
    EXPECT_EQ(copied, (std::vector<std::string>{"TPX16.CAL", "TPX16.LAP", "TPX16.SWH"}));
}

TEST(HostSettings, SoundIsOffBellOrOnInAnyCase) {
    const struct {
        const char* setting;
        bool ok;
        SoundMode mode;
    } cases[] = {
        {nullptr, true, SoundMode::On}, {"", true, SoundMode::On},     {"on", true, SoundMode::On},
        {"ON", true, SoundMode::On},    {"off", true, SoundMode::Off}, {"Off", true, SoundMode::Off},
        {"bell", true, SoundMode::Bell}, {"BELL", true, SoundMode::Bell}, {"quiet", false, SoundMode::On},
        {"off ", false, SoundMode::On},
    };
    // Null and empty both mean On. Case is ignored but blanks are not trimmed, so "off " with a
    // blank at its end is refused.
    for (const auto& c : cases) {
        // Starts as Bell so that the On and Off rows fail if the function succeeds without setting
        // the mode.
        SoundMode mode = SoundMode::Bell;
        std::string error;
        EXPECT_EQ(parseSoundSetting(c.setting, mode, error), c.ok) << (c.setting ? c.setting : "(unset)");
        if (c.ok) EXPECT_EQ(mode, c.mode) << c.setting;
        else EXPECT_NE(error.find("\"off\", \"bell\", or \"on\""), std::string::npos) << error;
    }
}

TEST(HostSettings, TheSoundServerIsLookedForWhereItListens) {
    // The first argument is a list separated by blanks. "unix:/run/a/native" and the bare "/c"
    // each give a socket path, and the "{abc}" before "unix:/b" is dropped. The tcp entry gives no
    // socket and only sets remote.
    auto places = soundServerPlaces("unix:/run/a/native {abc}unix:/b /c tcp:host:4713", nullptr, nullptr, 1000);
    EXPECT_EQ(places.sockets, (std::vector<std::string>{"/run/a/native", "/b", "/c"}));
    EXPECT_TRUE(places.remote);
    // The second argument is used before the XDG directory, which then does not appear at all; the
    // system-wide socket comes last.
    places = soundServerPlaces(nullptr, "/rt/pulse", "/xdg", 1000);
    EXPECT_EQ(places.sockets, (std::vector<std::string>{"/rt/pulse/native", "/run/pulse/native"}));
    EXPECT_FALSE(places.remote);
    // An empty server string counts as none. The XDG directory gets "/pulse/native" added, and
    // without any directory the same path is built from the user number, here 7.
    places = soundServerPlaces("", nullptr, "/run/user/7", 7);
    EXPECT_EQ(places.sockets.front(), "/run/user/7/pulse/native");
    places = soundServerPlaces(nullptr, nullptr, nullptr, 7);
    EXPECT_EQ(places.sockets.front(), "/run/user/7/pulse/native");
    // A socket that is not there, or that nobody listens on, does not answer.
    TempDir t;
    EXPECT_FALSE(soundServerAnswers(soundServerPlaces(("unix:" + t.path + "/none").c_str(), nullptr, nullptr, 0)));
    std::ofstream(t.path + "/plain") << "x";
    // The path exists this time but is a plain file, so finding the name in the file system is not
    // enough to count as an answer.
    EXPECT_FALSE(soundServerAnswers(soundServerPlaces((t.path + "/plain").c_str(), nullptr, nullptr, 0)));
}

TEST(HostSettings, SettingsThatCannotWorkAreNamedWithWhatIsWrong) {
    struct SerialCase {
        const char* setting;
        bool ok;
        const char* device;
        const char* line;
        const char* says;
    };
    // The name after the colon is matched in any case and handed back in capitals, so "dcd" gives
    // "DCD". Without a colon the line is CTS, but a colon with nothing after it is an error and
    // does not fall back to CTS.
    const SerialCase serial[] = {
        {"/dev/ttyS0:CTS", true, "/dev/ttyS0", "CTS", ""},
        {"/dev/ttyUSB0:dcd", true, "/dev/ttyUSB0", "DCD", ""},
        {"/dev/ttyS1", true, "/dev/ttyS1", "CTS", ""},
        {"/dev/zero:XYZ", false, "", "", "\"XYZ\" is not a modem-status line"},
        {"/dev/ttyS0:", false, "", "", "\"\" is not a modem-status line"},
        {":CTS", false, "", "", "no serial device before \":CTS\""},
    };
    for (const SerialCase& c : serial) {
        std::string device, line, error;
        EXPECT_EQ(parseSerialSetting(c.setting, device, line, error), c.ok) << c.setting;
        if (c.ok) {
            EXPECT_EQ(device, c.device);
            EXPECT_EQ(line, c.line);
        } else {
            EXPECT_EQ(error.rfind("TPX_SERIAL: ", 0), 0u) << error;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
    std::string error;
    // /dev/zero can be opened, so it is refused for not being a serial line. The second name fails
    // at the opening itself, and the message carries the system's reason.
    EXPECT_EQ(openSerialDevice("/dev/zero", error), -1);
    EXPECT_NE(error.find("not a serial line"), std::string::npos) << error;
    EXPECT_EQ(openSerialDevice("/dev/tpx-no-such-tty", error), -1);
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;

    TempDir t;
    struct PrinterCase {
        std::string setting;
        std::string says;  // empty: usable
    };
    // An empty setting is valid and means no printer. After "|" only the presence of a command is
    // checked, and blanks do not count as one. A missing name under /dev is reported as a missing
    // device, where a missing file in an existing directory is accepted.
    const PrinterCase printer[] = {
        {"", ""},
        {"|lp -d office", ""},
        {"/dev/null", ""},
        {t.path + "/print.out", ""},
        {"|", "no command after \"|\""},
        {"|   ", "no command after \"|\""},
        {t.path, "is a directory"},
        {"/dev/tpx-no-such-lp", "no device /dev/tpx-no-such-lp"},
        {t.path + "/missing/print.out", "cannot create " + t.path + "/missing/print.out"},
    };
    for (const PrinterCase& c : printer) {
        error.clear();
        const bool usable = c.says.empty();
        EXPECT_EQ(checkPrinterSetting(c.setting, error), usable) << c.setting;
        if (!usable) {
            EXPECT_EQ(error.rfind("TPX_PRINTER: ", 0), 0u) << error;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(t.path + "/print.out"));  // checked, not created

    struct LiveCase {
        std::string setting;
        std::string says;  // empty: usable
    };
    // With the usual limit of 255 bytes for a name, 300 characters are too long by themselves. 250
    // would fit, but the temporary name needs 250 + 8 = 258 and does not.
    const LiveCase live[] = {
        {t.path + "/live.txt", ""},
        {t.path, "is a directory"},
        {t.path + "/", "is a directory"},
        {t.path + "/missing/live.txt", "no directory " + t.path + "/missing/"},
        // A name the file system cannot take, and one whose temporary file
        // beside it (8 characters longer) it cannot: refused at the start,
        // as the first write would fail.
        {t.path + "/" + std::string(300, 'a'), "cannot create a file beside " + t.path + "/aaa"},
        {t.path + "/" + std::string(250, 'b'), ": File name too long"},
    };
    for (const LiveCase& c : live) {
        std::string path;
        error.clear();
        EXPECT_EQ(checkLiveFileSetting(c.setting, path, error), c.says.empty()) << c.setting;
        if (c.says.empty()) EXPECT_EQ(path, c.setting);
        else EXPECT_EQ(error.rfind("TPX_LIVE_FILE: ", 0), 0u) << error;
        // This runs for the usable rows too: their text is empty, and an empty string is found at
        // position 0 of any string.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    EXPECT_TRUE(std::filesystem::is_empty(t.path));  // the trial leaves nothing behind
    std::string path;
    ASSERT_TRUE(checkLiveFileSetting("live.txt", path, error));
    EXPECT_EQ(path, std::filesystem::current_path().string() + "/live.txt");  // fixed at the start

    // The whole reading: one line naming the variable.
    struct EnvCase {
        const char *name, *value, *says;
    } env[] = {
        {"TPX_TITLE", "maybe", "TPX_TITLE: \"maybe\" is not a choice"},
        {"TPX_ON_ALARM", "  ", "TPX_ON_ALARM: no command"},
        {"TPX_LIVE_FILE", "/tpx-no-such-dir/live", "TPX_LIVE_FILE: no directory /tpx-no-such-dir/"},
    };
    ::setenv("TPX_DATA_DIR", t.path.c_str(), 1);
    // Each variable is set for its own round only, so the error of one row cannot hide that of the
    // next. The data directory points into the TempDir, which keeps the reading away from the
    // user's own files.
    for (const EnvCase& c : env) {
        ::setenv(c.name, c.value, 1);
        HostSettings settings;
        error.clear();
        EXPECT_FALSE(readHostSettings(settings, "TPX16", true, error)) << c.name;
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        ::unsetenv(c.name);
    }
    ::setenv("TPX_TITLE", "off", 1);
    ::setenv("TPX_ON_ALARM", "notify-send \"$TPX_EVENT\"", 1);
    HostSettings settings;
    ASSERT_TRUE(readHostSettings(settings, "TPX16", true, error)) << error;
    EXPECT_FALSE(settings.title);
    // The command is kept as written. $TPX_EVENT is not expanded here, because it gets its value
    // only when an alarm runs the command.
    EXPECT_EQ(settings.alarmCommand, "notify-send \"$TPX_EVENT\"");
    // The loop above unset TPX_LIVE_FILE after its round, so no live file is configured here.
    EXPECT_TRUE(settings.liveFile.empty());
}

// A value of 64 KB is not echoed whole: its first characters and an
// ellipsis, never half a character.
TEST(HostSettings, ALongValueIsCutWithAnEllipsisInItsErrorLine) {
    TempDir t;
    ::setenv("TPX_DATA_DIR", t.path.c_str(), 1);
    const std::string huge(65536, 'x');
    ::setenv("TPX_TITLE", huge.c_str(), 1);
    HostSettings settings;
    std::string error;
    EXPECT_FALSE(readHostSettings(settings, "TPX16", true, error));
    // Only the value is cut: the dots stand inside the quotes, and the list of choices after them
    // is still complete.
    EXPECT_EQ(error, "TPX_TITLE: \"" + std::string(SHOWN_VALUE_MAX, 'x') +
                         "...\" is not a choice (\"off\", or \"on\", the default)");
    ::unsetenv("TPX_TITLE");
    error.clear();
    // Linux refuses a path this long before it looks up any directory in it, so the reason given
    // is the length and not the missing directory.
    const std::string printer = "/tpx-no-such-dir/" + huge;
    EXPECT_FALSE(checkPrinterSetting(printer, error));
    EXPECT_EQ(error, "TPX_PRINTER: " + printer.substr(0, SHOWN_VALUE_MAX) + "...: File name too long")
        << error.substr(0, 300);
    EXPECT_LT(error.size(), 200u);
    // Characters of the locale, and its own ellipsis.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Where this locale is not installed, setlocale returns null and changes nothing, and the
    // checks inside are left out.
    if (std::setlocale(LC_ALL, "C.UTF-8")) {
        std::string accents;
        for (int i = 0; i < 70; ++i) accents += "\xC3\xA9";
        std::string cut;
        // The limit counts characters and not bytes: each accented letter takes two bytes, so the
        // expected text is twice SHOWN_VALUE_MAX bytes long before the ellipsis.
        for (std::size_t i = 0; i < SHOWN_VALUE_MAX; ++i) cut += "\xC3\xA9";
        EXPECT_EQ(shownSettingValue(accents), cut + "\xE2\x80\xA6");
        // A value of exactly the limit is shown whole, without an ellipsis.
        EXPECT_EQ(shownSettingValue(cut), cut);
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(HostPrinter, NoSinkIsOffLineAndAFileCollectsTheBytes) {
    PrinterSink none("");
    EXPECT_EQ(none.status(), PrinterSink::OFF_LINE);
    // F9h has every bit but 1 and 2, so OFF_LINE may use only those two.
    EXPECT_EQ(none.status() & 0xF9, 0);  // "no printer answering"

    TempDir t;
    const std::string path = t.path + "/out.prn";
    {
        // The text is in the file before the sink opens it. It must survive, since the sink
        // appends to an existing file.
        std::ofstream(path) << "old ";
        PrinterSink file(path);
        EXPECT_EQ(file.status(), PrinterSink::READY);
        for (char c : std::string("ab\r\n")) EXPECT_EQ(file.send(static_cast<std::uint8_t>(c)), PrinterSink::READY);
    }
    // Read only after the block has destroyed the sink, which closes the file.
    EXPECT_EQ(readFile(path), "old ab\r\n");

    {
        // The text after the bar is run by a shell, as the redirection in it needs one.
        PrinterSink piped("|cat >" + t.path + "/piped.prn");
        EXPECT_EQ(piped.status(), PrinterSink::READY);
        piped.send('x');
        piped.send('y');
    }  // closing waits for the command
    EXPECT_EQ(readFile(t.path + "/piped.prn"), "xy");
}

TEST(HostPrinter, FailuresAreRealStatusBitsAndRetryWorks) {
    TempDir t;
    // A file in a directory that does not exist yet: an I/O error, until it does.
    PrinterSink missing(t.path + "/later/out.prn");
    EXPECT_EQ(missing.status(), PrinterSink::IO_ERROR);
    // 29h is bits 0, 3 and 5; an I/O error must set at least one of them.
    EXPECT_NE(missing.status() & 0x29, 0);
    ::mkdir((t.path + "/later").c_str(), 0755);
    // The same sink recovers without being rebuilt, because asking for the status tries the file
    // again.
    EXPECT_EQ(missing.status(), PrinterSink::READY);

    // A full device: out of paper, and still so at every Retry while it is full.
    PrinterSink full("/dev/full");
    // /dev/full opens normally and fails only when written to, so the sink is ready until the
    // first byte.
    EXPECT_EQ(full.status(), PrinterSink::READY);
    // The failure must come back from the very call that sent the byte, so the byte cannot be left
    // waiting in a buffer.
    EXPECT_EQ(full.send('x'), PrinterSink::NO_PAPER);
    EXPECT_EQ(full.status(), PrinterSink::NO_PAPER);
    // Asked twice, so that a status call that forgot the failure once it had reported it would be
    // noticed.
    EXPECT_EQ(full.status(), PrinterSink::NO_PAPER);
}

}  // namespace
TEST(HostSettings, InsideTmuxAnEightColourScreenTermBecomesItsRicherDescription) {
    // Decides which terminal descriptions exist, so that the outcome does not depend on what the
    // machine has installed. Being static, it can be used by the lambda below without a capture,
    // which keeps that lambda convertible to a plain function pointer.
    static auto known = [](const char* name) { return std::string(name) == "tmux-256color"; };
    struct Case {
        const char* term;
        bool tmux;
        const char* expected;
    } cases[] = {
        {"screen", true, "tmux-256color"},
        {"tmux", true, "tmux-256color"},
        {"screen", false, nullptr},          // not inside tmux: screen itself may be 8-colour
        {"screen-256color", true, nullptr},  // already rich
        {"xterm-256color", true, nullptr},
        {nullptr, true, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = richerMultiplexerTerm(c.term, c.tmux, [](const char* n) { return known(n); });
        // A null result means that TERM is to stay as it is.
        if (c.expected) {
            ASSERT_NE(got, nullptr) << c.term;
            EXPECT_STREQ(got, c.expected);
        } else {
            EXPECT_EQ(got, nullptr) << (c.term ? c.term : "(null)");
        }
    }
}

TEST(HostSettings, CursorStyleWhereTheTerminalTakesItWithoutSs) {
    struct Case {
        const char* term;
        bool tmux, takes;
    } cases[] = {
        {"rxvt-unicode-256color", false, true}, {"xterm-kitty", false, true}, {"st-256color", false, true},
        {"screen-256color", true, true},        {"screen", false, false},     {"linux", false, false},
        {"dumb", false, false},                 {"vt100", false, false},      {"stterm", false, false},
        {nullptr, true, false},
    };
    // The names are not matched by their first letters alone: "st-256color" is accepted and
    // "stterm" is not. A null name is refused even inside tmux.
    for (const Case& c : cases) {
        EXPECT_EQ(takesCursorStyle(c.term, c.tmux), c.takes) << (c.term ? c.term : "(null)") << " " << c.tmux;
        // The same terminals show a title set by OSC 0.
        EXPECT_EQ(takesTitle(c.term, c.tmux), c.takes) << (c.term ? c.term : "(null)") << " " << c.tmux;
    }
    // Kept out of the table, whose rows expect the same answer for the cursor style and the title;
    // only the title is checked for this terminal.
    EXPECT_TRUE(takesTitle("putty-256color", false));
}

// The host's options anywhere before "--"; any other dash is refused;
// slashes and everything after "--" are the DOS command tail.
TEST(HostCommandLine, OptionsRefusalsAndTheDosTail) {
    using A = CommandLine::Action;
    struct Row {
        std::vector<const char*> args;
        A action;
        std::string argument;
        std::vector<std::string> tail;
    } rows[] = {
        {{}, A::Run, "", {}},
        {{"/B", "/p", "x"}, A::Run, "", {"/B", "/p", "x"}},
        {{"/B", "--help"}, A::Help, "", {"/B"}},
        {{"-h"}, A::Help, "", {}},
        {{"--version", "--hlep"}, A::Version, "", {}},
        {{"--export", "A.LAP"}, A::Export, "A.LAP", {}},
        {{"--export=B.SWH"}, A::Export, "B.SWH", {}},
        {{"--export"}, A::Export, "", {}},
        {{"--hlep"}, A::Refused, "--hlep", {}},
        {{"/B", "-v"}, A::Refused, "-v", {"/B"}},
        {{"-"}, A::Refused, "-", {}},
        {{"--usage", "--help"}, A::Refused, "--usage", {}},
        {{"--", "-x", "--help", "/P"}, A::Run, "", {"-x", "--help", "/P"}},
        {{"/B", "--", "--"}, A::Run, "", {"/B", "--"}},
    };
    // The first option decides: "--version" before "--hlep" gives Version, and "--usage" before
    // "--help" is refused. Words before it stay in the tail, and "--export" without a name is
    // still Export with an empty argument.
    for (const Row& r : rows) {
        std::vector<char*> argv{const_cast<char*>("tpx16")};
        for (const char* a : r.args) argv.push_back(const_cast<char*>(a));
        // argv ends with a null pointer as it does in main, and the count passed below leaves it
        // out, hence the size minus one.
        argv.push_back(nullptr);
        const CommandLine c = parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
        std::string joined;
        for (const char* a : r.args) joined += std::string(a) + " ";
        EXPECT_EQ(c.action, r.action) << joined;
        EXPECT_EQ(c.argument, r.argument) << joined;
        EXPECT_EQ(c.tail, r.tail) << joined;
    }
}

// NO_COLOR counts when set and not empty; a locale without UTF-8 (C, POSIX)
// gets the look-alikes, as a vt100 does.
TEST(HostSettings, NoColorAndTheLocalesCharacterSet) {
    EXPECT_TRUE(noColourWanted("1"));
    // The text is not interpreted, so "no" asks for no colour just as "1" does.
    EXPECT_TRUE(noColourWanted("no"));
    EXPECT_FALSE(noColourWanted(""));
    EXPECT_FALSE(noColourWanted(nullptr));
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer leads to.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    // The terminal name is the same as in the UTF-8 check below, so only the locale can make the
    // difference.
    EXPECT_FALSE(chooseUtf8Terminal("xterm-256color"));
    if (std::setlocale(LC_CTYPE, "C.UTF-8")) {
        EXPECT_TRUE(chooseUtf8Terminal("xterm-256color"));
        // Both conditions must hold: a UTF-8 locale does not help a terminal that cannot show the
        // characters.
        EXPECT_FALSE(chooseUtf8Terminal("vt100"));
    }
    std::setlocale(LC_CTYPE, before.c_str());
}

}  // namespace tpx
