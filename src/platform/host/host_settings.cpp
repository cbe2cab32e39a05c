/*
 * Turns environment variables, the locale and the terminal's description into checked settings and
 * a machine profile. readHostSettings() takes the variables in turn and stops at the first bad one
 * with a message that names it; it then settles the data directory and copies older data files
 * into it. Separately, countryFromLocale() fills the separators of the profile, and applyProbe()
 * fills its display fields from what probeTerminal() found. The character and separator functions
 * use the locale in force, so setlocale() has to run before them if the user's locale is to count.
 */
#include "platform/host/host_settings.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/host/host_input.h"
#include "platform/host/host_printer.h"
#include "platform/host/host_status.h"

// The terminal description's header names its capabilities as macros.
#include <curses.h>
#include <term.h>
#undef columns
#undef lines

namespace tpx {

namespace {

std::string shown(const std::string& value) { return shownSettingValue(value); }

// Makes the directories from the top down: "/a/b" gives an empty part, which is skipped, then
// "/a", then "/a/b". One that exists already is no error. After a failure the directories made so
// far stay.
bool makeDirectories(const std::string& path, std::string& error) {
    std::string partial;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        partial = path.substr(0, j);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create " + shown(partial) + ": " + std::strerror(errno);
            return false;
        }
        i = j + 1;
    }
    return true;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writableDirectory(const std::string& dir) { return isDirectory(dir) && ::access(dir.c_str(), W_OK) == 0; }

std::string executableDirectory() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink() adds no terminating NUL, so the length has to come from n.
    std::string path(buf, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    // "/usr/bin/x" gives "/usr/bin", and "/x" gives "/" rather than an empty string, which stands
    // for not found.
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool validString(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s; }

// The first character of a text in the current locale's encoding.
bool firstCodepoint(const char* text, char32_t& cp) {
    if (!text || !*text) return false;
    std::mbstate_t st{};
    wchar_t wc = 0;
    std::size_t n = std::mbrtowc(&wc, text, std::strlen(text), &st);
    // 0 is a NUL, -1 an invalid sequence and -2 a sequence cut short; none of them yields a
    // character.
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return false;
    cp = static_cast<char32_t>(wc);
    return true;
}

char separatorFromText(const char* text, char fallback) {
    char32_t cp = 0;
    bool present = firstCodepoint(text, cp);
    return separatorFromCodepoint(cp, present, fallback);
}

}  // namespace

// Shortens a value for a message. The limit counts characters of the locale, not bytes, so the cut
// does not split a multibyte character. A value of exactly SHOWN_VALUE_MAX characters comes back
// whole, because the loop ends before the limit is tested again.
std::string shownSettingValue(const std::string& value) {
    std::mbstate_t st{};
    std::size_t at = 0;
    for (std::size_t characters = 0; at < value.size(); ++characters) {
        if (characters == SHOWN_VALUE_MAX) {
            const char* cs = nl_langinfo(CODESET);
            return value.substr(0, at) + (std::strcmp(cs, "UTF-8") == 0 ? "\u2026" : "...");
        }
        std::size_t n = std::mbrlen(value.data() + at, value.size() - at, &st);
        // The error results of mbrlen() are -1 and -2 as unsigned numbers, so they too are larger
        // than the bytes left. The conversion state is of no use after an error and starts afresh.
        if (n == 0 || n > value.size() - at) {  // a NUL, or bytes of no character: one at a time
            n = 1;
            st = std::mbstate_t{};
        }
        at += n;
    }
    return value;
}

// The override wins and may be relative; the other two count only as absolute paths, so a relative
// XDG_DATA_HOME falls through to HOME. An empty result means failure, with the reason in error.
std::string chooseDataDirectory(const char* override, const char* xdgDataHome, const char* home, bool create,
                                std::string& error) {
    std::string dir;
    const bool chosen = override && *override;
    if (chosen) {
        dir = override;
    } else if (xdgDataHome && xdgDataHome[0] == '/') {
        dir = std::string(xdgDataHome) + "/temporix";
    } else if (home && home[0] == '/') {
        dir = std::string(home) + "/.local/share/temporix";
    } else {
        error = "no directory for the data files: set TPX_DATA_DIR";
        return {};
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Without create the path is only worked out: the disk is neither read nor changed.
    if (!create) return dir;
    const std::string setting = chosen ? "TPX_DATA_DIR: " : "";
    struct stat st;
    // Has to come before makeDirectories(), which takes EEXIST as success and would let a plain
    // file at this path through to a misleading "not writable".
    if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        error = setting + shown(dir) + " is not a directory";
        return {};
    }
    if (!makeDirectories(dir, error)) {
        error = setting + error;
        return {};
    }
    if (!writableDirectory(dir)) {
        error = setting + "the data directory " + shown(dir) + " is not writable";
        return {};
    }
    return dir;
}

namespace {

// A whole copy of one file, or none: a failed one leaves nothing behind.
bool copyFile(const std::string& from, const std::string& to, std::string& error) {
    auto fail = [&](int e) {
        error = "cannot copy " + from + " to " + to + ": " + std::strerror(e);
        return false;
    };
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(errno);
    // O_EXCL refuses a file that has appeared since the caller looked. It also means that the
    // unlink() after a failed copy removes a file created here, not someone else's.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        // close() may change errno, so the reason is kept first.
        const int e = errno;
        ::close(in);
        return fail(e);
    }
    char buf[4096];
    int err = 0;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write of 0 bytes is treated as a full disk; without that the loop would go round
            // for ever.
            if (w <= 0) err = w < 0 ? errno : ENOSPC;
            else done += w;
        }
        if (err) break;
    }
    ::close(in);
    // Some file systems report a failed write only at close, so this result counts too. An earlier
    // error keeps precedence.
    if (::close(out) != 0 && !err) err = errno;
    if (!err) return true;
    ::unlink(to.c_str());
    return fail(err);
}

std::string realPath(const std::string& path) {
    // With a null buffer realpath() allocates the result, which must be freed here. A path that
    // cannot be resolved is used as it was given.
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return path;
    std::string out(r);
    std::free(r);
    return out;
}

}  // namespace

// Copies the named files that toDir does not have yet, then notes fromDir in a record kept in
// toDir. True also covers having nothing to do: an empty path, the same directory under two
// spellings, or one already in the record. After a failure, copied holds the files that were
// finished, and the next run skips them because they exist.
bool adoptOldDataFiles(const std::string& fromDir, const std::string& toDir, const std::vector<std::string>& names,
                       std::vector<std::string>& copied, std::string& error) {
    copied.clear();
    if (fromDir.empty() || toDir.empty()) return true;
    const std::string from = realPath(fromDir);
    if (from == realPath(toDir)) return true;
    // Each earlier directory is taken from once: a file deleted here later
    // must not come back from there.
    const std::string record = toDir + "/" + ADOPTED_RECORD;
    {
        std::FILE* f = std::fopen(record.c_str(), "re");
        if (f) {
            char line[4096];
            bool seen = false;
            while (!seen && std::fgets(line, sizeof line, f)) {
                std::string l(line);
                if (!l.empty() && l.back() == '\n') l.pop_back();
                // The record holds resolved paths, one to a line, so the line without its newline
                // must equal from exactly.
                seen = l == from;
            }
            std::fclose(f);
            if (seen) return true;
        }
    }
    struct stat st;
    for (const std::string& name : names) {
        const std::string src = from + "/" + name, dst = toDir + "/" + name;
        // Only regular files are taken. lstat() makes even a dangling link at the destination
        // count as present, so it is left alone.
        if (::stat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::lstat(dst.c_str(), &st) == 0) continue;
        // A copy that cannot be made ends the start: the next one tries again.
        if (!copyFile(src, dst, error)) return false;
        copied.push_back(name);
    }
    // Reached only when no copy failed, and also when there was nothing to copy: the directory
    // then counts as dealt with. Append mode keeps the directories noted before.
    std::FILE* f = std::fopen(record.c_str(), "ae");
    // The text may sit in the buffer until fclose(), so a full disk can show only there.
    if (!f || std::fprintf(f, "%s\n", from.c_str()) < 0 || std::fclose(f) != 0) {
        error = "cannot write " + record + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool parseSoundSetting(const char* setting, SoundMode& mode, std::string& error) {
    mode = SoundMode::On;
    if (!setting || !*setting) return true;
    std::string v(setting);
    // Folds ASCII letters alone, whatever the locale: "BELL" is read as "bell".
    for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (v == "off") mode = SoundMode::Off;
    else if (v == "bell") mode = SoundMode::Bell;
    else if (v != "on") {
        error = "TPX_SOUND: \"" + shown(setting) + "\" is not a choice (\"off\", \"bell\", or \"on\", the default)";
        return false;
    }
    return true;
}

// Splits at the last colon: "/dev/ttyS0:dcd" gives "/dev/ttyS0" and "DCD", and without a colon the
// line is CTS. A device whose own name has a colon therefore needs its line spelled out:
// "/dev/a:b" is refused for line "B", while "/dev/a:b:CTS" works.
bool parseSerialSetting(const std::string& setting, std::string& device, std::string& line, std::string& error) {
    device = setting;
    line = "CTS";
    const std::size_t colon = setting.rfind(':');
    if (colon != std::string::npos) {
        line = setting.substr(colon + 1);
        for (char& c : line) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        device = setting.substr(0, colon);
        if (line != "CTS" && line != "DCD") {
            error = "TPX_SERIAL: \"" + shown(setting.substr(colon + 1)) +
                    "\" is not a modem-status line (CTS or DCD) in \"" + shown(setting) + "\"";
            return false;
        }
    }
    // The setting itself must not be empty, which readHostSettings() sees to. An empty device then
    // means that the text began with its last colon, so substr(colon) is in range.
    if (device.empty()) {
        error = "TPX_SERIAL: no serial device before \"" + shown(setting.substr(colon)) + "\" (e.g. /dev/ttyS0" +
                shown(setting.substr(colon)) + ")";
        return false;
    }
    return true;
}

// Checks the setting without opening the printer or running the command. error must be empty on
// entry, because for an existing path the result is read from whether a message was set.
bool checkPrinterSetting(const std::string& setting, std::string& error) {
    const PrinterTarget target = parsePrinterSetting(setting);
    if (target.kind == PrinterTarget::Kind::None) return true;
    if (target.kind == PrinterTarget::Kind::Command) {
        if (target.target.find_first_not_of(" \t") != std::string::npos) return true;
        error = "TPX_PRINTER: no command after \"|\" (e.g. \"|lp\")";
        return false;
    }
    struct stat st;
    if (::stat(setting.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) error = "TPX_PRINTER: " + shown(setting) + " is a directory";
        else if ((S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) && ::access(setting.c_str(), W_OK) != 0)
            error = "TPX_PRINTER: cannot write to " + shown(setting) + ": " + std::strerror(errno);
        return error.empty();
    }
    // Only a missing file can still be created; other failures, such as a directory that may not
    // be searched, are reported as they are.
    if (errno != ENOENT) {
        error = "TPX_PRINTER: " + shown(setting) + ": " + std::strerror(errno);
        return false;
    }
    // A missing name under /dev is taken for an absent device, not for a file to create there.
    if (setting.rfind("/dev/", 0) == 0) {
        error = "TPX_PRINTER: no device " + shown(setting) + " (is the printer connected?)";
        return false;
    }
    // A file that does not exist yet: its directory must take it.
    const std::size_t slash = setting.rfind('/');
    // "out.prn" gives ".", "/out.prn" gives "/" and "/tmp/out.prn" gives "/tmp".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : setting.substr(0, slash);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "TPX_PRINTER: cannot create " + shown(setting) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Makes the path absolute, so that a later change of the working directory does not move the file:
// "live.txt" in /home/u becomes "/home/u/live.txt". The tests go from the plainest cause to the
// trial in canReplaceFile(), so the message is as exact as it can be.
bool checkLiveFileSetting(const std::string& setting, std::string& path, std::string& error) {
    path = setting;
    if (path[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) {
            error = "TPX_LIVE_FILE: " + shown(setting) + ": " + std::strerror(errno);
            return false;
        }
        path = std::string(cwd) + "/" + setting;
    }
    struct stat st;
    if (path.back() == '/' || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        error = "TPX_LIVE_FILE: " + shown(setting) + " is a directory";
        return false;
    }
    // The path is absolute by now, so a slash is found. Keeping it makes "/live.txt" give "/" and
    // not an empty name.
    const std::string dir = path.substr(0, path.rfind('/') + 1);
    if (!isDirectory(dir)) {
        error = "TPX_LIVE_FILE: no directory " + shown(dir) + " for " + shown(setting);
        return false;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "TPX_LIVE_FILE: cannot create files in " + shown(dir) + ": " + std::strerror(errno);
        return false;
    }
    // What the first write does (a name too long for the file system shows
    // only here).
    if (!canReplaceFile(path, error)) {
        // Keeps the tail of the message from its last colon on. The message has to contain one, or
        // substr() would throw.
        error = "TPX_LIVE_FILE: cannot create a file beside " + shown(setting) + error.substr(error.rfind(':'));
        return false;
    }
    return true;
}

bool readHostSettings(HostSettings& s, const char* stem, bool create, std::string& error) {
    // Only where the data files are is wanted without create (--help).
    if (create) {
        // A variable that is set but empty replaces the value already in s, while an unset one
        // leaves it. The check below covers whichever stands.
        if (const char* p = std::getenv("TPX_PRINTER")) s.printer = p;
        if (!checkPrinterSetting(s.printer, error)) return false;
        s.printerRaw = rawPrinterSetting(std::getenv("TPX_PRINTER_RAW"));
        // Set but empty counts as unset here, as it does for the settings below.
        if (const char* v = std::getenv("TPX_SERIAL"); v && *v && !parseSerialSetting(v, s.serialDevice, s.serialLine, error))
            return false;
        if (!parseSoundSetting(std::getenv("TPX_SOUND"), s.sound, error)) return false;
        if (const char* v = std::getenv("TPX_TITLE"); v && *v) {
            // Unlike TPX_SOUND, this must be in lower case.
            if (std::strcmp(v, "off") != 0 && std::strcmp(v, "on") != 0) {
                error = "TPX_TITLE: \"" + shown(v) + "\" is not a choice (\"off\", or \"on\", the default)";
                return false;
            }
            s.title = std::strcmp(v, "on") == 0;
        }
        if (const char* v = std::getenv("TPX_ON_ALARM"); v && *v) {
            s.alarmCommand = v;
            if (s.alarmCommand.find_first_not_of(" \t\n") == std::string::npos) {
                error = "TPX_ON_ALARM: no command, only blanks (e.g. \"notify-send Temporix \\\"$TPX_EVENT\\\"\")";
                return false;
            }
        }
        if (const char* v = std::getenv("TPX_LIVE_FILE"); v && *v && !checkLiveFileSetting(v, s.liveFile, error))
            return false;
        if (const char* v = std::getenv("TPX_OVERLAY"); v && *v) {
            s.overlay = v;
            if (!parseOverlaySetting(v, s.overlayAddress, error)) return false;
        }
    }
    const char* override = std::getenv("TPX_DATA_DIR");
    s.dataDirectory = chooseDataDirectory(override, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), create, error);
    if (s.dataDirectory.empty()) return false;
    // Files an earlier version kept beside the program go on in the
    // per-user directory.
    if (create && !(override && *override)) {
        // Skipped when the user named a directory: that one is used as it is, with nothing copied
        // into it.
        const std::string exeDir = executableDirectory();
        std::vector<std::string> names, copied;
        for (const char* ext : {".CAL", ".LAP", ".SWH", ".PRN"}) names.push_back(std::string(stem) + ext);
        if (!adoptOldDataFiles(exeDir, s.dataDirectory, names, copied, error)) return false;
        if (!copied.empty()) {
            std::string list;
            for (const std::string& n : copied) list += (list.empty() ? "" : ", ") + n;
            s.notice = "copied " + list + " from " + exeDir + " to the data directory " + s.dataDirectory;
        }
    }
    return true;
}

// Gives the separator as one code page 437 byte. The various Unicode spaces, such as the no-break
// space some locales put between thousands, become a plain space.
char separatorFromCodepoint(char32_t cp, bool present, char fallback) {
    if (!present) return fallback;
    switch (cp) {
        case 0x00A0: case 0x2007: case 0x2008: case 0x2009: case 0x200A: case 0x202F: case 0x205F: case 0x3000:
            return ' ';
        default: break;
    }
    std::uint8_t b = cp437FromUnicode(cp);
    // Control codes, 0x7F and 0xFF, the code page's own no-break space, would not show as a
    // separator.
    if (b < 0x20 || b == 0x7F || b == 0xFF) return fallback;
    return static_cast<char>(b);
}

// Returns the text between the hour and the next conversion: "%H.%M.%S" gives "." and "%Hh%M"
// gives "h". The composite %T, %R and %r are taken to use ":". The result is empty when there is
// no hour or when the next conversion follows it directly, and the caller then falls back.
std::string timeSeparatorText(const char* fmt) {
    if (!fmt) return {};
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') continue;
        const char* q = p + 1;
        while (*q && std::strchr("-_0^#EO", *q)) ++q;
        // A format that ends in "%" must stop here, because strchr() would also find the
        // terminating NUL and take it for a match.
        if (!*q) break;
        if (std::strchr("TRr", *q)) return ":";
        if (std::strchr("HIkl", *q)) {
            const char* start = q + 1;
            const char* end = start;
            while (*end && *end != '%') ++end;
            return std::string(start, static_cast<std::size_t>(end - start));
        }
        // Steps over the whole conversion, so the H in "%%H" is plain text and not an hour.
        p = q;
    }
    return {};
}

void countryFromLocale(MachineProfile& p) {
    if (const std::lconv* lc = std::localeconv()) {
        // The C locale has an empty thousands_sep, which gives the fallback ",", and "." as its
        // decimal point.
        p.thousandsSeparator = separatorFromText(lc->thousands_sep, ',');
        p.decimalSeparator = separatorFromText(lc->decimal_point, '.');
    }
    std::string t = timeSeparatorText(nl_langinfo(T_FMT));
    p.timeSeparator = separatorFromText(t.c_str(), ':');
}

bool localeIsUtf8() {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

bool chooseUtf8Terminal(const char* term) {
    // Terminals of this kind cannot show UTF-8 whatever the locale says.
    if (term && (std::strncmp(term, "vt", 2) == 0 || std::strcmp(term, "dumb") == 0)) return false;
    // A C or POSIX locale, or one with an 8-bit set, is the user's word that
    // the terminal shows no UTF-8: its bytes would come out as garbage.
    return localeIsUtf8();
}

// The value itself does not matter: even "0" asks for no colour.
bool noColourWanted(const char* noColor) { return noColor && *noColor; }

// Returns the first candidate that known() accepts, or null when TERM should stay as it is. The
// result is a string literal, so the caller must not free it.
const char* richerMultiplexerTerm(const char* term, bool insideTmux, bool (*known)(const char*)) {
    if (!insideTmux || !term) return nullptr;
    const std::string t(term);
    // Only the plain names; a -256color (or richer) description is kept.
    if (t != "screen" && t != "tmux" && t != "screen.xterm-new" && t != "screen-bce") return nullptr;
    for (const char* candidate : {"tmux-256color", "screen-256color"})
        if (known(candidate)) return candidate;
    return nullptr;
}

// Passing err makes setupterm() return on failure; with a null pointer it would print a message
// and end the program. It also replaces the current terminal description, which is freed again
// here, so this belongs before TerminalScreen::open(), and so does probeTerminal().
bool terminalKnown(const char* name) {
    int err = 0;
    if (setupterm(const_cast<char*>(name), -1, &err) != OK) return false;
    del_curterm(cur_term);
    return true;
}

namespace {
// The terminals that take xterm's control sequences whatever their
// description lists (tmux also under its screen names; screen itself not).
bool xtermLike(const char* term, bool insideTmux) {
    if (!term) return false;
    const std::string t(term);
    // The name must end there or go on with "-" or ".": "xterm-256color" belongs to xterm, but
    // "stterm" does not belong to st.
    auto family = [&](const char* name) {
        const std::size_t n = std::strlen(name);
        return t.compare(0, n, name) == 0 && (t.size() == n || t[n] == '-' || t[n] == '.');
    };
    // tmux takes it under its screen names too; screen itself does not.
    if (family("screen")) return insideTmux;
    for (const char* name : {"xterm", "rxvt", "kitty", "st", "foot", "alacritty", "wezterm",
                             "tmux", "contour", "mintty", "konsole", "vte", "gnome"})
        if (family(name)) return true;
    return false;
}
}  // namespace

bool takesCursorStyle(const char* term, bool insideTmux) { return xtermLike(term, insideTmux); }

bool takesTitle(const char* term, bool insideTmux) {
    if (xtermLike(term, insideTmux)) return true;
    // These match by prefix alone and get titles but no cursor style.
    return term && (std::strncmp(term, "putty", 5) == 0 || std::strncmp(term, "iterm", 5) == 0);
}

// Reads the description and the window size and sends nothing to the terminal. ok is set only at
// the end; the early returns carry a message in error instead. Once setupterm() has succeeded,
// each way out must free the description.
TerminalProbe probeTerminal(int fd) {
    TerminalProbe t;
    int err = 0;
    if (setupterm(nullptr, fd, &err) != OK) {
        const char* term = std::getenv("TERM");
        t.error = std::string("unknown terminal type ") + (term && *term ? term : "(TERM is not set)");
        return t;
    }
    // Every frame is drawn cell by cell at addressed positions: a terminal
    // that cannot move its cursor would show only garbage.
    if (!validString(tigetstr(const_cast<char*>("cup")))) {
        const char* term = std::getenv("TERM");
        t.error = std::string("the terminal (TERM=") + (term ? term : "") + ") has no cursor addressing (cup)";
        del_curterm(cur_term);
        return t;
    }
    const int colours = tigetnum(const_cast<char*>("colors"));
    const int pairs = tigetnum(const_cast<char*>("pairs"));
    const bool ccc = tigetflag(const_cast<char*>("ccc")) > 0 && validString(tigetstr(const_cast<char*>("initc")));
    // The order decides. Absent numbers are negative and end as Mono. With 256 colours and 65536
    // pairs a terminal is Exact if its colours can be redefined, otherwise Approx256; with 256
    // colours but just 256 pairs and fixed colours it is Base16. The pair limits are 8 x 8 and 16
    // x 16, one for each foreground on each background.
    if (colours < 8 || pairs < 64) t.colours = ColourMode::Mono;
    else if (ccc && colours >= 16 && pairs >= 256) t.colours = ColourMode::Exact;
    else if (colours >= 256 && pairs > 256) t.colours = ColourMode::Approx256;
    else if (colours >= 16 && pairs >= 256) t.colours = ColourMode::Base16;
    else t.colours = ColourMode::Base8;
    t.mouse = validString(tigetstr(const_cast<char*>("kmous")));
    winsize ws{};
    // The kernel's window size comes first because the description holds only a nominal one; 24 x
    // 80 is the last resort.
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        t.rows = ws.ws_row;
        t.cols = ws.ws_col;
    } else {
        t.rows = tigetnum(const_cast<char*>("lines"));
        t.cols = tigetnum(const_cast<char*>("cols"));
        if (t.rows <= 0) t.rows = 24;
        if (t.cols <= 0) t.cols = 80;
    }
    del_curterm(cur_term);
    t.ok = true;
    return t;
}

void applyProbe(const TerminalProbe& t, MachineProfile& p) {
    // The emulated display is always 80 x 25; a smaller terminal is the
    // host's to deal with (it asks to grow, or shows its notice).
    p.rows = 25;
    p.columns = 80;
    p.mousePresent = t.mouse;
    if (t.colours == ColourMode::Mono) {
        // A monochrome VGA display.
        p.colourDisplay = false;
        p.startVideoMode = 7;
        p.displayCode = 7;
        p.egaMonitorBh = 1;
        // Bits 4 and 5 both set mean a monochrome display in the BIOS equipment word: 0x0021
        // becomes 0x0031, the other bits kept.
        p.equipmentWord = static_cast<std::uint16_t>((p.equipmentWord & ~0x30) | 0x30);
        p.canChangeColours = false;
    } else {
        p.colourDisplay = true;
        // Base8 and Base16 show fixed colours, so a change of the DAC could not be seen there.
        p.canChangeColours = t.colours == ColourMode::Exact || t.colours == ColourMode::Approx256;
    }
}

}  // namespace tpx
