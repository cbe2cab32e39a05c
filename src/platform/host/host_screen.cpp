/*
 * Composes terminal output in out_ and remembers where it leaves the cursor and which look is in
 * force, so that sequences which would change nothing are left out. open() loads the control
 * strings and must succeed before drawing, since the formatting calls use them. Drawing then runs
 * as moveTo(), setLook() and put() for a cell, which add to out_, until flush() writes the lot to
 * standard output. A place of -1, or lookKnown_ false, means the terminal's state is not known,
 * and the next call sends the full sequence again.
 */
#include "platform/host/host_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace tpx {

namespace {

// Without the padding marks ($<5>): a terminal emulator needs no delays.
std::string withoutPadding(const char* s) {
    std::string out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            if (const char* q = std::strchr(p, '>')) {
                // q is on the ">" and the loop's own ++p steps past it, so "ab$<5>cd" becomes
                // "abcd". A "$<" with no ">" after it is copied as it stands.
                p = q;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

void writeAllTo(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

}  // namespace

bool TerminalScreen::open(int fd) {
    if (open_) return true;
    int err = 0;
    if (setupterm(nullptr, fd, &err) != OK) return false;
    term_ = cur_term;
    cupCap_ = fetch("cup");
    if (cupCap_.empty()) {
        del_curterm(static_cast<TERMINAL*>(term_));
        term_ = nullptr;
        return false;
    }
    colours_ = tigetnum(const_cast<char*>("colors"));
    pairs_ = tigetnum(const_cast<char*>("pairs"));
    // tigetflag() gives 0 for an absent flag and -1 for a name that is no flag; both count as
    // absent.
    ccc_ = tigetflag(const_cast<char*>("ccc")) > 0;
    am_ = tigetflag(const_cast<char*>("am")) > 0;
    xenl_ = tigetflag(const_cast<char*>("xenl")) > 0;
    smcup_ = fetch("smcup");
    rmcup_ = fetch("rmcup");
    smkx_ = fetch("smkx");
    rmkx_ = fetch("rmkx");
    smm_ = fetch("smm");
    civis_ = fetch("civis");
    cnorm_ = fetch("cnorm");
    cvvis_ = fetch("cvvis");
    clear_ = fetch("clear");
    el_ = fetch("el");
    sgr0_ = fetch("sgr0");
    bold_ = fetch("bold");
    blink_ = fetch("blink");
    rev_ = fetch("rev");
    smul_ = fetch("smul");
    setaf_ = fetch("setaf");
    setab_ = fetch("setab");
    setf_ = fetch("setf");
    setb_ = fetch("setb");
    op_ = fetch("op");
    initc_ = fetch("initc");
    oc_ = fetch("oc");
    csr_ = fetch("csr");
    rmam_ = fetch("rmam");
    smam_ = fetch("smam");
    bel_ = fetch("bel");
    flash_ = fetch("flash");
    ss_ = fetch("Ss");
    // An empty entry means not formatted yet, so strings made from an earlier description must go
    // before cup() and colour() use the new one.
    for (auto& s : cupCache_) s.clear();
    for (auto& s : fgCache_) s.clear();
    for (auto& s : bgCache_) s.clear();
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) setSize(ws.ws_row, ws.ws_col);
    out_.reserve(64 * 1024);
    open_ = true;
    return true;
}

void TerminalScreen::close() {
    if (!open_) return;
    flush();
    if (term_) del_curterm(static_cast<TERMINAL*>(term_));
    term_ = nullptr;
    open_ = false;
}

std::string TerminalScreen::fetch(const char* name) const {
    const char* s = tigetstr(const_cast<char*>(name));
    // Null means the terminal lacks the string, -1 that the name is no string capability. Both
    // become an empty string, which callers can append without a test.
    if (!s || s == reinterpret_cast<const char*>(-1)) return {};
    return withoutPadding(s);
}

std::string TerminalScreen::capability(const char* name) const { return open_ ? fetch(name) : std::string(); }

std::string TerminalScreen::format(const std::string& cap, int p1) { return cap.empty() ? cap : tiparm(cap.c_str(), p1); }

bool TerminalScreen::hasColours() const {
    return colours_ >= 0 && pairs_ >= 0 && ((!setaf_.empty() && !setab_.empty()) || (!setf_.empty() && !setb_.empty()));
}

void TerminalScreen::setSize(int rows, int cols) {
    if (rows == rows_ && cols == cols_) return;
    rows_ = rows;
    cols_ = cols;
    curRow_ = curCol_ = -1;
}

const std::string& TerminalScreen::cup(int row, int col) {
    if (row >= 0 && row < 25 && col >= 0 && col < 80) {
        // Row 2, column 5 is entry 165.
        std::string& s = cupCache_[static_cast<std::size_t>(row * 80 + col)];
        if (s.empty()) s = tiparm(cupCap_.c_str(), row, col);
        return s;
    }
    cupOutside_ = tiparm(cupCap_.c_str(), row, col);
    return cupOutside_;
}

const std::string& TerminalScreen::colour(bool fg, int n) {
    std::string& s = (fg ? fgCache_ : bgCache_)[static_cast<std::size_t>(n & 0xFF)];
    if (!s.empty()) return s;
    const std::string& ansi = fg ? setaf_ : setab_;
    if (!ansi.empty()) {
        s = tiparm(ansi.c_str(), n);
    } else {
        // The older strings number the colours blue, green, red.
        static constexpr int ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        const std::string& old = fg ? setf_ : setb_;
        // Red, ANSI 1, goes out as 4 and bright red, 9, as 12: the low three bits are reordered
        // and the brightness bit is kept.
        if (!old.empty()) s = tiparm(old.c_str(), ORDER[n & 7] | (n & 8));
    }
    return s;
}

void TerminalScreen::enterFullScreen() {
    out_ += smcup_;
    if (!csr_.empty()) out_ += tiparm(csr_.c_str(), 0, rows_ - 1);
    out_ += sgr0_;
    // Without auto margins the last cell of the last row never scrolls.
    out_ += rmam_;
    out_ += smm_;
    out_ += smkx_;
    // Forgets the level, since cursorVisibility() sends nothing for a level it already has.
    visibility_ = -1;
    cursorVisibility(0);
    blank();
}

void TerminalScreen::leaveFullScreen() {
    out_ += sgr0_;
    out_ += op_;
    out_ += rmkx_;
    out_ += cnorm_;
    if (!rmam_.empty() && am_) out_ += smam_;
    // Where the terminal has no second screen, the shell goes on at the
    // bottom, on a line of its own.
    out_ += cup(rows_ - 1, 0);
    out_ += el_;
    out_ += rmcup_;
    lookKnown_ = false;
    curRow_ = curCol_ = -1;
    visibility_ = -1;
    flush();
}

void TerminalScreen::blank() {
    // The colours go back to the default first because many terminals erase with the current
    // background.
    out_ += sgr0_;
    out_ += op_;
    out_ += clear_;
    look_ = Look{};
    lookKnown_ = true;
    curRow_ = curCol_ = -1;
}

void TerminalScreen::moveTo(int row, int col) {
    if (row == curRow_ && col == curCol_) return;
    out_ += cup(row, col);
    curRow_ = row;
    curCol_ = col;
}

void TerminalScreen::setLook(const Look& l) {
    if (lookKnown_ && l == look_) return;
    Look from = look_;
    // Attributes are switched on singly but taken away here only by sgr0, which also counts as
    // dropping the colours. Going from bold in colour 7 to plain in colour 7 therefore sends sgr0
    // and then colour 7 again; going from colour 7 to 2 with the same attributes sends one colour
    // string.
    const bool reset = !lookKnown_ || (from.bold && !l.bold) || (from.blink && !l.blink) || (from.reverse && !l.reverse) ||
                       (from.underline && !l.underline) || (l.fg < 0 && from.fg >= 0) || (l.bg < 0 && from.bg >= 0);
    if (reset) {
        out_ += sgr0_;
        from = Look{};
    }
    if (l.bold && !from.bold) out_ += bold_;
    if (l.blink && !from.blink) out_ += blink_;
    if (l.reverse && !from.reverse) out_ += rev_;
    if (l.underline && !from.underline) out_ += smul_;
    if (l.fg >= 0 && l.fg != from.fg) out_ += colour(true, l.fg);
    if (l.bg >= 0 && l.bg != from.bg) out_ += colour(false, l.bg);
    look_ = l;
    lookKnown_ = true;
}

void TerminalScreen::put(const char* glyph, std::size_t n, bool single) {
    out_.append(glyph, n);
    if (curCol_ < 0) return;
    // On 80 columns a glyph at column 79 brings the count to 80. Where the cursor then stands
    // depends on the terminal's margins, so the place is forgotten and the next moveTo() sends a
    // full move.
    if (!single || ++curCol_ >= cols_) curRow_ = curCol_ = -1;
}

void TerminalScreen::cursorVisibility(int level) {
    if (level == visibility_) return;
    visibility_ = level;
    if (level == 0) out_ += civis_;
    else if (level == 2 && !cvvis_.empty()) out_ += cvvis_;
    else out_ += cnorm_;
}

void TerminalScreen::defineColour(int n, int r, int g, int b) {
    if (initc_.empty()) return;
    // initc counts from 0 to 1000: component 42 becomes 666 and 63 becomes 1000.
    out_ += tiparm(initc_.c_str(), n, r * 1000 / 63, g * 1000 / 63, b * 1000 / 63);
}

void TerminalScreen::ringBell() { out_ += bel_.empty() ? flash_ : bel_; }

void TerminalScreen::flush() {
    if (out_.empty()) return;
    writeAllTo(STDOUT_FILENO, out_.data(), out_.size());
    out_.clear();
}

}  // namespace tpx
