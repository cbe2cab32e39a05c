/*
 * Answers the host's own options in plain text, or starts the emulated PC on the real terminal.
 * parseCommandLine sorts the arguments and hostMain acts on the result: help, version, an export
 * or a refusal returns without starting the screen. A plain run first checks the settings, serial
 * line, overlay address and terminal, while a failure can still be told on standard error. It then
 * builds terminal, backend and machine in that order, runs the program, and stops them before the
 * last messages are printed. An export instead gives the program two callbacks, one that reads the
 * file by offset and one that writes CSV text to standard output.
 */
#include "platform/host/host_main.h"
#include "platform/host/host_serial.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_backend.h"
#include "platform/host/host_render.h"
#include "platform/host/host_settings.h"
#include "platform/host/host_terminal.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"

namespace tpx {

namespace {

// The build gives the version (the project's, in CMakeLists.txt).
constexpr const char* VERSION = TPX_VERSION;

// Lowers A to Z by adding 32 to the character code and leaves other characters alone, so the
// result does not depend on the locale: "TPX16" becomes "tpx16". The messages use this form as the
// command's name, while file names keep program.stem as it is.
std::string lowerStem(const HostProgram& program) {
    std::string s(program.stem);
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

// The product name for the terminal (it is code page 437): UTF-8, or the
// ASCII look-alikes of its glyphs where the locale has no UTF-8.
std::string productName(const HostProgram& program, bool utf8) {
    // The name ends at its first zero byte, so the array must have one. With utf8 set a glyph may
    // take several bytes, and glyphUtf8's return value says how many of buf to append; otherwise
    // each glyph becomes one ASCII character.
    std::string out;
    for (const std::uint8_t* p = program.productName; *p; ++p) {
        char buf[4];
        if (utf8) out.append(buf, glyphUtf8(*p, buf));
        else out += glyphAscii(*p);
    }
    return out;
}

void printHelp(const HostProgram& program) {
    const std::string name = lowerStem(program);
    // The result of readHostSettings is ignored on purpose: help must work with settings that
    // would end a normal start. The "Here:" line shows the data directory, or the error text when
    // the directory stayed empty.
    HostSettings s;
    std::string error;
    readHostSettings(s, program.stem, false, error);
    // The arguments fill the %s places strictly in order, ten of each: three times the command
    // name, the product name, twice the stem, the command name, the stem, the data directory or
    // error, and the command name again. A %s added to the text needs its argument at the same
    // place in the list.
    std::printf(
        "Usage: %s [/B] [/P] [-- ARGUMENT...]\n"
        "       %s -h | --help | --version\n"
        "       %s --export FILE\n"
        "\n"
        "%s, a full-screen computer chronograph for the terminal.\n"
        "\n"
        "  /B          monochrome attributes on any display\n"
        "  /P          pause after each printed page\n"
        "  -h, --help  show this help and exit\n"
        "  --version   show the version and exit\n"
        "  --export FILE\n"
        "              write a lap or split record file (%s.LAP, %s.SWH) as CSV\n"
        "              to standard output, one row per lap or per segment (one\n"
        "              with those columns empty for a run of none; a split row's\n"
        "              count is the record's byte, 255 at most, its total_count\n"
        "              the run's true total), texts in UTF-8; the file is only\n"
        "              read. A file that is no regular record file, a trailing\n"
        "              part shorter than a record (the whole records are\n"
        "              written) or a CSV that cannot be written gives a message\n"
        "              and exit code 1.\n"
        "  --          end of the options: the arguments after it are all for the\n"
        "              DOS command tail\n"
        "Any other argument that starts with a dash is refused (exit code 2).\n"
        "Every other argument is passed on as the DOS command tail (a space\n"
        "before each one, as DOS builds it); only its first 10 characters are\n"
        "read, so \"%s 12345678/B\" leaves /B unread.\n"
        "\n"
        "The terminal: 80 x 25 at least. A smaller one is asked to become that\n"
        "size (and gets its size back at exit); one that stays smaller shows a\n"
        "notice until it is large enough, where Esc, q or Ctrl-C quit (exit code\n"
        "1). Under a locale without UTF-8 (LANG=C) the screen and the title show\n"
        "ASCII look-alikes of the glyphs.\n"
        "  NO_COLOR      set and not empty: the monochrome display.\n"
        "\n"
        "Host settings (environment variables), checked before the screen starts;\n"
        "one that cannot work ends the start with a message and exit code 1:\n"
        "  TPX_PRINTER   where printing goes: a file (appended to), a device node\n"
        "                such as /dev/usb/lp0 (raw code page 437 bytes), a FIFO,\n"
        "                or \"|command\" to pipe it to a command, e.g. \"|lp\" or\n"
        "                \"|lp -d NAME\" for the print spooler. A file, FIFO or\n"
        "                command gets UTF-8 text; each print is one job. A\n"
        "                command's messages go to the printer log,\n"
        "                $XDG_STATE_HOME/temporix/printer.log (by default\n"
        "                ~/.local/state/temporix/printer.log). Unset: no printer\n"
        "                (printing shows NOT SELECTED).\n"
        "  TPX_PRINTER_RAW  set (not 0): raw code page 437 bytes to a file or\n"
        "                command too.\n"
        "  TPX_DATA_DIR  the directory of the data files (drive C:), created if\n"
        "                missing.\n"
        "  TPX_SERIAL    the serial stop line of the High precision timer: a\n"
        "                device and its modem line, CTS or DCD, e.g. /dev/ttyS0:CTS\n"
        "                or /dev/ttyUSB0:DCD (CTS when no line is named).\n"
        "  TPX_SOUND     \"off\": silent, no tone and no bell. \"bell\": the terminal\n"
        "                bell once for each chime, no tone. \"on\" or unset: the\n"
        "                tones through the sound server where one answers, and\n"
        "                the bell once for each chime. Upper or lower case alike.\n"
        "  TPX_TITLE     \"off\": leave the terminal's window title alone. Otherwise\n"
        "                it shows the running time during a run (a count-down's\n"
        "                rounded up to the whole second), and the screen's\n"
        "                function outside runs; the user's title comes back on exit.\n"
        "  TPX_ON_ALARM  a shell command run, detached and without output, when a\n"
        "                down timer reaches zero, a game quarter ends, at the\n"
        "                two-minute warning and at the end of a calibration run;\n"
        "                it finds TPX_ALARM (zero, quarter, warning, calibration),\n"
        "                TPX_EVENT (the event name, UTF-8) and TPX_TIMER (1 or 2) in\n"
        "                its environment, e.g.\n"
        "                TPX_ON_ALARM='notify-send Temporix \"$TPX_EVENT\"'\n"
        "  TPX_LIVE_FILE a file that holds the running timers' labels and times\n"
        "                during a run (UTF-8, replaced at most once a second by\n"
        "                renaming a new file over it); after the run it keeps the\n"
        "                final figures.\n"
        "  TPX_OVERLAY   ADDRESS:PORT, or a port alone (127.0.0.1): a small web\n"
        "                server, read-only, for broadcast software's browser source:\n"
        "                / the running timers in large digits on a transparent page\n"
        "                (?font=sans|serif|mono|system, ?size=small|medium|large|huge,\n"
        "                ?color= and ?bg= a colour name or six hex digits), /events\n"
        "                the figures and alarms as Server-Sent Events, /live.json\n"
        "                the figures. Only this machine unless ADDRESS says otherwise\n"
        "                (e.g. 0.0.0.0:8787, named on standard error at the start).\n"
        "\n"
        "Keys a terminal cannot send plainly:\n"
        "  Ctrl-Backspace  where the terminal reports modified keys, or Alt-Backspace\n"
        "  Print Screen    the terminal's Print key where it reports one, or F12;\n"
        "                  it prints the screen\n"
        "  Alt + letter    Esc followed quickly by the letter also works\n"
        "\n"
        "F10 switches between the full-size cursor, shown as a block, and the\n"
        "normal one, shown as an underline (through the terminal's cursor-style\n"
        "sequence; where a terminal takes none, the full-size one is its very\n"
        "visible cursor). The terminal must be able to address its cursor\n"
        "(TERM=dumb cannot).\n"
        "\n"
        "Data files (%s.CAL, .LAP, .SWH, .PRN): in TPX_DATA_DIR when it is set\n"
        "(always that directory; one that cannot be created or written ends the\n"
        "start), else in $XDG_DATA_HOME/temporix, by default\n"
        "~/.local/share/temporix. Files an earlier version kept beside the program\n"
        "that this directory lacks are copied into it once, with a line on\n"
        "standard error at exit.\n"
        "Here: %s\n"
        "\n"
        "The manual page %s(1) tells more.\n",
        name.c_str(), name.c_str(), name.c_str(), productName(program, localeIsUtf8()).c_str(), program.stem, program.stem,
        name.c_str(), program.stem,
        s.dataDirectory.empty() ? error.c_str() : s.dataDirectory.c_str(), name.c_str());
}

// --export: reads the file a record at a time (never changes it) and
// writes the CSV. Only a regular file: a FIFO or a device could block or
// never end, so it is refused before anything is read.
int exportFile(const HostProgram& program, const std::string& name, const char* path) {
    // Comes before the first strerror, so that system messages appear in the user's language, and
    // before countryFromLocale below.
    std::setlocale(LC_ALL, "");
    // Prints "name: path: reason" and returns 1, so that an early exit can be written as one
    // return statement. Where the result is not used, as for the program's own message below, the
    // exit code stays what it was.
    auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "%s: %s: %s\n", name.c_str(), path, what.c_str());
        return 1;
    };
    // Not blocking in the open itself, which a FIFO without a writer would.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // errno is saved first because close may change it, and the message would then name the
        // wrong reason.
        const int e = errno;
        ::close(fd);
        return fail(std::strerror(e));
    }
    // The check is made on the open descriptor and not on the path, so the file that was checked
    // is the same one that is read, even if the path is replaced meanwhile.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file (a record file is one)");
    }
    // Loops until n bytes are there, since one pread may return fewer. A count below n therefore
    // means the end of the file: a request for 100 bytes with 30 left returns 30, and one at the
    // end returns 0. Each call gives its own offset, so no file position is shared between calls.
    const ExportReader read = [fd](std::uint64_t offset, std::uint8_t* buffer, std::size_t n, std::string& error) {
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd, buffer + got, n - got, static_cast<off_t>(offset + got));
            // A signal that arrived before any byte was read is no failure; the same range is
            // asked for again.
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                error = std::strerror(errno);
                return -1LL;
            }
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
        }
        return static_cast<long long>(got);
    };
    // True means only that stdio took the text. It may still sit in the buffer, which is why the
    // flush after the export has a check of its own.
    const ExportWriter write = [](const std::string& text, std::string& error) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
        error = std::strerror(errno);
        return false;
    };
    // Only the time separator of this profile is used; no machine is built for an export.
    MachineProfile country;
    countryFromLocale(country);
    std::string message;
    // The size is the one fstat gave at the start, so a file that grows during the export is still
    // treated as having its first length.
    int code = program.exportRecords(path, static_cast<std::uint64_t>(st.st_size), read, write,
                                     country.timeSeparator, message);
    ::close(fd);
    // What stdio still holds must reach the file too (a full disk shows here).
    const bool flushed = std::fflush(stdout) == 0;
    // Read directly after the flush, before another call can change errno. It has a meaning only
    // when flushed is false.
    const int flushError = errno;
    if (!message.empty()) fail(message);
    // A full disk can fail both a write inside exportRecords and this flush. A message that
    // already begins with "cannot write" has told the user, so the second one is left out;
    // otherwise the failed flush turns the exit code into 1.
    if (!flushed && message.rfind("cannot write", 0) != 0)
        code = fail(std::string("cannot write the CSV: ") + std::strerror(flushError));
    return code;
}

}  // namespace

// Goes from left to right and stops at the first host option or unknown dash argument, so what
// follows is not looked at: "--help --version" gives Help. Without one of these the action stays
// Run, and the tail holds the arguments in their order.
CommandLine parseCommandLine(int argc, char** argv) {
    CommandLine c;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // After "--" a dash has no meaning any more: "-- -x /P" gives the tail "-x", "/P". An
        // empty argument has the zero byte as its first character, so it goes to the tail too.
        if (!options || a[0] != '-') {
            c.tail.emplace_back(a);
            continue;
        }
        if (std::strcmp(a, "--") == 0) {
            options = false;
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            c.action = CommandLine::Help;
            return c;
        } else if (std::strcmp(a, "--version") == 0) {
            c.action = CommandLine::Version;
            return c;
        } else if (std::strcmp(a, "--export") == 0 || std::strncmp(a, "--export=", 9) == 0) {
            c.action = CommandLine::Export;
            // "--export" is 8 characters long, so a[8] is either the equals sign or the closing
            // zero and can be read in both cases. "--export=X.LAP" gives "X.LAP". With no file
            // named the argument stays empty, and hostMain answers that with a message.
            if (a[8] == '=') c.argument = a + 9;
            else if (i + 1 < argc) c.argument = argv[i + 1];
            return c;
        } else {
            // A DOS switch starts with a slash; a dash is a mistyped option,
            // which would otherwise start the full screen.
            c.action = CommandLine::Refused;
            c.argument = a;
            return c;
        }
    }
    return c;
}

// The order of the steps is what matters here: whatever can fail is tried before the terminal
// changes, and whatever prints after the run waits until the terminal is given back. Returns 0 for
// help and version, 2 for an unknown option, 1 for a failed start, and otherwise the code of the
// export or of the program.
int hostMain(const HostProgram& program, int argc, char** argv) {
    const std::string name = lowerStem(program);
    const CommandLine line = parseCommandLine(argc, argv);
    switch (line.action) {
        case CommandLine::Help:
            // localeIsUtf8 is asked inside printHelp, and a C program starts in the "C" locale, so
            // the user's locale has to be set first. The version branch does the same.
            std::setlocale(LC_ALL, "");
            printHelp(program);
            return 0;
        case CommandLine::Version:
            std::setlocale(LC_ALL, "");
            std::printf("%s (%s) %s\n", productName(program, localeIsUtf8()).c_str(), name.c_str(), VERSION);
            return 0;
        case CommandLine::Export:
            // Covers both "--export" as the last argument and "--export=" with nothing after it.
            if (line.argument.empty()) {
                std::fprintf(stderr, "%s: --export needs a lap or split record file, e.g. %s --export %s.LAP\n",
                             name.c_str(), name.c_str(), program.stem);
                return 1;
            }
            return exportFile(program, name, line.argument.c_str());
        case CommandLine::Refused:
            std::fprintf(stderr, "%s: unknown option \"%s\" (usage: %s [/B] [/P]; %s --help)\n", name.c_str(),
                         line.argument.c_str(), name.c_str(), name.c_str());
            return 2;
        case CommandLine::Run: break;
    }
    const std::vector<std::string>& arguments = line.tail;

    // Stands after the options so that help, version and an export can be piped or redirected;
    // only the full screen needs a terminal on both sides.
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "%s: standard input and output must be a terminal\n", name.c_str());
        return 1;
    }

    std::setlocale(LC_ALL, "");
    MachineProfile profile;
    countryFromLocale(profile);
    // tmux shows 256 colours in a pane even where its TERM says 8.
    if (const char* richer = richerMultiplexerTerm(std::getenv("TERM"), std::getenv("TMUX") != nullptr, &terminalKnown))
        ::setenv("TERM", richer, 1);
    // Asked for again and not kept from above, because the setenv may just have replaced the
    // value.
    const char* term = std::getenv("TERM");
    const bool utf8 = chooseUtf8Terminal(term);

    // A file-size limit (ulimit -f) makes a write fail with EFBIG, which the
    // program reports as a full disk, instead of ending it.
    std::signal(SIGXFSZ, SIG_IGN);
    HostSettings settings;
    std::string error;
    // Passes true where the help passes false, and here a failure ends the start.
    if (!readHostSettings(settings, program.stem, true, error)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    // Stays -1 when no serial device is set, and is handed to the stop line in that form. The &&
    // opens the device only when one is named, and a negative result is the failure.
    int serialFd = -1;
    if (!settings.serialDevice.empty() && (serialFd = openSerialDevice(settings.serialDevice, error)) < 0) {
        std::fprintf(stderr, "%s: TPX_SERIAL: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    // Bound before the screen starts, so an address in use ends the start.
    HostOverlay overlay;
    // An unset overlay leaves the object idle: it has no thread, socket or library loaded. It is
    // declared outside the block of the backend, which gets a pointer to it, so it outlives the
    // backend.
    if (!settings.overlay.empty()) {
        if (!overlay.start(settings.overlayAddress, error)) {
            std::fprintf(stderr, "%s: TPX_OVERLAY: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        if (!settings.overlayAddress.loopback)
            std::fprintf(stderr, "%s: TPX_OVERLAY: the overlay page is served on %s, to other machines too\n",
                         name.c_str(), settings.overlayAddress.text.c_str());
    }
    profile.dataDirectory = settings.dataDirectory;
    // The program sees a DOS path on drive C:, for example C:\TPX16.EXE for the stem TPX16,
    // whatever the real path of the command is.
    profile.programPath = std::string("C:\\") + program.stem + ".EXE";
    profile.commandTail = dosCommandTail(arguments);

    TerminalProbe probe = probeTerminal(STDOUT_FILENO);
    if (!probe.ok) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), probe.error.c_str());
        return 1;
    }
    // Overrides the probe before both of its uses, the machine's profile and the terminal's
    // options, so the two agree on a monochrome display.
    if (noColourWanted(std::getenv("NO_COLOR"))) probe.colours = ColourMode::Mono;
    applyProbe(probe, profile);

    std::signal(SIGPIPE, SIG_IGN);  // a print command that quit is an error of the printer
    // What the terminal may send is settled here from the probe, the locale and TERM. A title
    // needs both the user's setting and a terminal that takes one.
    TerminalOptions options;
    options.colours = probe.colours;
    options.mouse = probe.mouse;
    options.utf8 = utf8;
    options.cursorStyle = takesCursorStyle(term, std::getenv("TMUX") != nullptr);
    options.title = settings.title && takesTitle(term, std::getenv("TMUX") != nullptr);
    options.product = productName(program, true);  // the title is made ASCII where needed
    HostTerminal terminal(options);
    if (!terminal.begin(error)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }

    int code;
    {
        // Locals are destroyed in reverse order, so the machine goes before the backend it refers
        // to. The block also ends both before the closing notice and the return.
        HostBackend backend(settings);
        backend.setOverlay(overlay.running() ? &overlay : nullptr);
        Machine machine(backend, profile);
        // The terminal first: the dispatcher's thread tells it of new frames.
        terminal.start(machine, backend);
        // A terminal smaller than the picture first: the program starts once
        // it is large enough, or not at all.
        code = terminal.awaitRoom();
        // A code other than 0 means the terminal never became large enough or the user quit the
        // notice. The program is then not run, but the terminal is still stopped below.
        if (code == 0) {
            backend.start(machine, &terminal);
            // Made after backend.start and destroyed at the end of this block, so it lives through
            // the whole run and through backend.stop, and is gone before the terminal is stopped.
            SerialStopLine stopLine(machine, backend, serialFd, settings.serialLine);
            // ProgramExit lets the program end from deep inside its calls. Caught here, it becomes
            // the exit code, and backend.stop and the steps after it run just as for a normal
            // return.
            try {
                code = program.run(machine);
            } catch (const ProgramExit& e) {
                code = e.code;
            }
            backend.stop();
        }
        // Must come before the lines written to standard error below, which would otherwise land
        // in the picture and be lost with it.
        terminal.stop();
        // The terminal is given back: a print command still taking its job
        // gets a bounded time, and what did not finish is named.
        const std::vector<std::string> unfinished = backend.finishPrinting([&name] {
            std::fprintf(stderr, "%s: waiting for the print command to take its job...\n", name.c_str());
        });
        for (const std::string& line : unfinished) std::fprintf(stderr, "%s: %s\n", name.c_str(), line.c_str());
    }
    // Kept until now for the same reason: a line printed before the run would be covered by the
    // full screen.
    if (!settings.notice.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), settings.notice.c_str());
    return code;
}

}  // namespace tpx
