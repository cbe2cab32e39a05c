#include "timing/run_status.h"

#include "program.h"
#include "timing/layouts.h"

#include <cstring>

namespace tpx {

namespace {

// Copying ends at the first zero byte, at length or at N - 1 bytes, and the rest is zeroed, so the
// text is terminated and no old tail stays: with N = 4, "ABCDE" becomes "ABC".
template <std::size_t N>
void copyText(std::array<std::uint8_t, N>& to, const std::uint8_t* from, std::size_t length) {
    std::size_t i = 0;
    for (; i < length && i + 1 < N && from[i]; ++i) to[i] = from[i];
    for (; i < N; ++i) to[i] = 0;
}

std::size_t textLength(const std::uint8_t* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// The caller must have checked line against STATUS_LINES. An empty or all-blank name falls back to
// title.
StatusLine& lineOf(Program& p, int line, const std::uint8_t* title, const std::uint8_t* name, std::size_t length) {
    StatusText& s = p.status.text;
    if (s.count <= line) s.count = static_cast<std::uint8_t>(line + 1);
    StatusLine& l = s.lines[line];
    // Trailing blanks of a name field are padding, not the name.
    while (length > 0 && name[length - 1] == ' ') --length;
    if (length > 0) copyText(l.label, name, length);
    else copyText(l.label, title, textLength(title));
    return l;
}

void report(Program& p) { p.m.reportStatus(p.status.text); }

// "0:12:03.45": the hours without their blanks, the country's time
// separator, and the fraction as the screen cuts it. Returns the bytes
// before the fraction.
std::size_t formatFigure(Program& p, ChronoCount count, char (&time)[24]) {
    ElapsedText e;
    formatElapsed(p.layouts, count, e);
    std::size_t n = 0;
    for (const char* h = e.hours; *h; ++h)
        if (*h != ' ') time[n++] = *h;
    time[n++] = p.layouts.separators.time;
    time[n++] = e.minutes[0];
    time[n++] = e.minutes[1];
    time[n++] = p.layouts.separators.time;
    time[n++] = e.seconds[0];
    time[n++] = e.seconds[1];
    const std::size_t whole = n;
    for (const char* f = e.fraction; *f && n + 1 < sizeof time; ++f) time[n++] = *f;
    time[n] = 0;
    return whole;
}

}  // namespace

void reportScreen(Program& p, const std::uint8_t* name) {
    StatusText& s = p.status.text;
    copyText(s.screen, name, textLength(name));
    s.run = false;
    s.count = 0;
    report(p);
}

// Nothing is published here; the cleared lines go out with the next report.
void reportRunBegins(Program& p) {
    StatusText& s = p.status.text;
    s.run = true;
    s.count = 0;
    for (StatusLine& l : s.lines) l = StatusLine{};
}

void reportFigure(Program& p, int line, const std::uint8_t* title, const std::uint8_t* name, std::size_t length,
                  ChronoCount count, bool running, bool countsDown) {
    if (line < 0 || line >= STATUS_LINES) return;
    StatusState& st = p.status;
    // Reported when the whole seconds change, cut (the live file, as the
    // screen shows them) or, for a count-down, rounded up (the title): the
    // two part where a tick lands on a whole second.
    const bool fraction = count % UNITS_PER_SECOND != 0;
    const std::uint64_t second = countsDown ? count / UNITS_PER_SECOND * 2 + (fraction ? 1 : 0) : count / UNITS_PER_SECOND;
    const bool known = line < st.text.count && st.text.lines[line].time[0] != 0;
    const bool due = !(known && running && st.text.lines[line].running && st.reportedSecond[line] == second);

    // The line always holds the latest figure, so the report another line
    // makes carries this one as it stands, not as it was a second ago.
    char time[24];
    const std::size_t whole = formatFigure(p, count, time);
    StatusLine& l = lineOf(p, line, title, name, length);
    copyText(l.time, reinterpret_cast<const std::uint8_t*>(time), std::strlen(time));
    l.wholeLength = static_cast<std::uint8_t>(whole);
    if (countsDown && fraction && count <= ~ChronoCount{0} - UNITS_PER_SECOND) {
        char up[24];
        const std::size_t upWhole = formatFigure(p, (count / UNITS_PER_SECOND + 1) * UNITS_PER_SECOND, up);
        copyText(l.titleTime, reinterpret_cast<const std::uint8_t*>(up), upWhole);
    } else {
        copyText(l.titleTime, reinterpret_cast<const std::uint8_t*>(time), whole);
    }
    l.running = running;
    if (!due) return;
    st.reportedSecond[line] = second;
    report(p);
}

void reportFigureText(Program& p, int line, const std::uint8_t* title, const std::uint8_t* name, std::size_t length,
                      const char* time, bool running) {
    if (line < 0 || line >= STATUS_LINES) return;
    StatusLine& l = lineOf(p, line, title, name, length);
    const auto* t = reinterpret_cast<const std::uint8_t*>(time);
    copyText(l.time, t, textLength(t));
    copyText(l.titleTime, t, textLength(t));
    l.wholeLength = static_cast<std::uint8_t>(textLength(t));
    l.running = running;
    report(p);
}

void reportRunEnds(Program& p) {
    StatusText& s = p.status.text;
    s.run = false;
    for (StatusLine& l : s.lines) l.running = false;
    report(p);
}

void raiseAlarm(Program& p, AlarmKind kind, int timer, const std::uint8_t* name, std::size_t length) {
    Alarm a;
    a.kind = kind;
    a.timer = static_cast<std::uint8_t>(timer);
    // A null name leaves a.event as Alarm initialises it.
    if (name) copyText(a.event, name, length);
    p.m.raiseAlarm(a);
}

}  // namespace tpx
