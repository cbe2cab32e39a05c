#include "platform/host/host_settings.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/host/host_input.h"

// The terminal description's header names its capabilities as macros.
#include <curses.h>
#include <term.h>
#undef columns
#undef lines

namespace tpx {

namespace {

bool makeDirectories(const std::string& path, std::string& error) {
    std::string partial;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        partial = path.substr(0, j);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create " + partial + ": " + std::strerror(errno);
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
    std::string path(buf, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// An installed program (its prefix holds share/doc/temporix beside bin/, as
// cmake --install and the package leave it) keeps its data in the per-user
// directory, even where it may write beside itself (as root in /usr/bin, or
// in ~/.local/bin).
bool installedProgramDirectory(const std::string& dir) { return isDirectory(dir + "/../share/doc/temporix"); }

bool validString(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s; }

// The first character of a text in the current locale's encoding.
bool firstCodepoint(const char* text, char32_t& cp) {
    if (!text || !*text) return false;
    std::mbstate_t st{};
    wchar_t wc = 0;
    std::size_t n = std::mbrtowc(&wc, text, std::strlen(text), &st);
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

std::string chooseDataDirectory(const char* override, const std::string& exeDir, const char* xdgDataHome,
                                const char* home, bool create, std::string& error) {
    std::string dir;
    if (override && *override) {
        dir = override;
    } else if (writableDirectory(exeDir) && !installedProgramDirectory(exeDir)) {
        return exeDir;
    } else if (xdgDataHome && xdgDataHome[0] == '/') {
        dir = std::string(xdgDataHome) + "/temporix";
    } else if (home && home[0] == '/') {
        dir = std::string(home) + "/.local/share/temporix";
    } else {
        error = "no directory for the data files: set TPX_DATA_DIR";
        return {};
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!create) return dir;
    if (!makeDirectories(dir, error)) return {};
    if (!writableDirectory(dir)) {
        error = "the data directory " + dir + " is not writable";
        return {};
    }
    return dir;
}

bool readHostSettings(HostSettings& s, bool create, std::string& error) {
    if (const char* p = std::getenv("TPX_PRINTER")) s.printer = p;
    if (const char* v = std::getenv("TPX_SERIAL"); v && *v) {
        std::string setting(v);
        s.serialDevice = setting;
        s.serialLine = "CTS";
        std::size_t colon = setting.rfind(':');
        if (colon != std::string::npos) {
            std::string line = setting.substr(colon + 1);
            for (char& c : line) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            if (line == "CTS" || line == "DCD") {
                s.serialDevice = setting.substr(0, colon);
                s.serialLine = line;
            }
        }
    }
    if (const char* v = std::getenv("TPX_SOUND")) s.sound = std::strcmp(v, "bell") != 0 && std::strcmp(v, "off") != 0;
    s.dataDirectory = chooseDataDirectory(std::getenv("TPX_DATA_DIR"), executableDirectory(), std::getenv("XDG_DATA_HOME"),
                                          std::getenv("HOME"), create, error);
    return !s.dataDirectory.empty();
}

char separatorFromCodepoint(char32_t cp, bool present, char fallback) {
    if (!present) return fallback;
    switch (cp) {
        case 0x00A0: case 0x2007: case 0x2008: case 0x2009: case 0x200A: case 0x202F: case 0x205F: case 0x3000:
            return ' ';
        default: break;
    }
    std::uint8_t b = cp437FromUnicode(cp);
    if (b < 0x20 || b == 0x7F || b == 0xFF) return fallback;
    return static_cast<char>(b);
}

std::string timeSeparatorText(const char* fmt) {
    if (!fmt) return {};
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') continue;
        const char* q = p + 1;
        while (*q && std::strchr("-_0^#EO", *q)) ++q;
        if (!*q) break;
        if (std::strchr("TRr", *q)) return ":";
        if (std::strchr("HIkl", *q)) {
            const char* start = q + 1;
            const char* end = start;
            while (*end && *end != '%') ++end;
            return std::string(start, static_cast<std::size_t>(end - start));
        }
        p = q;
    }
    return {};
}

void countryFromLocale(MachineProfile& p) {
    if (const std::lconv* lc = std::localeconv()) {
        p.thousandsSeparator = separatorFromText(lc->thousands_sep, ',');
        p.decimalSeparator = separatorFromText(lc->decimal_point, '.');
    }
    std::string t = timeSeparatorText(nl_langinfo(T_FMT));
    p.timeSeparator = separatorFromText(t.c_str(), ':');
}

bool chooseUtf8Terminal(const char* term) {
    // Terminals of this kind cannot show UTF-8 whatever the locale says.
    if (term && (std::strncmp(term, "vt", 2) == 0 || std::strcmp(term, "dumb") == 0)) return false;
    const char* cs = nl_langinfo(CODESET);
    if (std::strcmp(cs, "UTF-8") == 0) return true;
    if (std::strcmp(cs, "ANSI_X3.4-1968") != 0) return false;  // a locale with its own 8-bit set
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name)) return true;
    return false;
}

const char* richerMultiplexerTerm(const char* term, bool insideTmux, bool (*known)(const char*)) {
    if (!insideTmux || !term) return nullptr;
    const std::string t(term);
    // Only the plain names; a -256color (or richer) description is kept.
    if (t != "screen" && t != "tmux" && t != "screen.xterm-new" && t != "screen-bce") return nullptr;
    for (const char* candidate : {"tmux-256color", "screen-256color"})
        if (known(candidate)) return candidate;
    return nullptr;
}

bool terminalKnown(const char* name) {
    int err = 0;
    if (setupterm(const_cast<char*>(name), -1, &err) != OK) return false;
    del_curterm(cur_term);
    return true;
}

TerminalProbe probeTerminal(int fd) {
    TerminalProbe t;
    int err = 0;
    if (setupterm(nullptr, fd, &err) != OK) {
        const char* term = std::getenv("TERM");
        t.error = std::string("unknown terminal type ") + (term && *term ? term : "(TERM is not set)");
        return t;
    }
    const int colours = tigetnum(const_cast<char*>("colors"));
    const int pairs = tigetnum(const_cast<char*>("pairs"));
    const bool ccc = tigetflag(const_cast<char*>("ccc")) > 0 && validString(tigetstr(const_cast<char*>("initc")));
    if (colours < 8 || pairs < 64) t.colours = ColourMode::Mono;
    else if (ccc && colours >= 16 && pairs >= 256) t.colours = ColourMode::Exact;
    else if (colours >= 256 && pairs > 256) t.colours = ColourMode::Approx256;
    else if (colours >= 16 && pairs >= 256) t.colours = ColourMode::Base16;
    else t.colours = ColourMode::Base8;
    t.mouse = validString(tigetstr(const_cast<char*>("kmous")));
    winsize ws{};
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
    p.rows = static_cast<std::uint8_t>(t.rows > 25 ? 25 : t.rows < 1 ? 1 : t.rows);
    p.columns = static_cast<std::uint8_t>(t.cols > 80 ? 80 : t.cols < 1 ? 1 : t.cols);
    p.mousePresent = t.mouse;
    if (t.colours == ColourMode::Mono) {
        // A monochrome VGA display.
        p.colourDisplay = false;
        p.startVideoMode = 7;
        p.displayCode = 7;
        p.egaMonitorBh = 1;
        p.equipmentWord = static_cast<std::uint16_t>((p.equipmentWord & ~0x30) | 0x30);
        p.canChangeColours = false;
    } else {
        p.colourDisplay = true;
        p.canChangeColours = t.colours == ColourMode::Exact || t.colours == ColourMode::Approx256;
    }
}

}  // namespace tpx
