#include "timers/run_display.h"

#include "base/input_event.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "shell/input.h"
#include "timing/layouts.h"
#include "ui/panels.h"
#include "ui/screen.h"

namespace tpx {

namespace {

std::uint16_t stripSave[saveBufferWords(19, 22, 24, 79, false)];

void value(Program& p, const char* s, std::uint8_t row, std::uint8_t column) {
    writeText(p, ascii(s), &WORK_AREA, row, column, RUN_VALUE_ATTR, RUN_VALUE_MONO);
}

}  // namespace

const TextWindow COMMAND_STRIP{stripSave, 19, 22, 24, 79, 0x17, 0x17, BLANK_FRAME};

void drawRunBar(Program& p, const CommandBar& bar, bool active) {
    drawBar(p, COMMAND_STRIP, bar, active ? Look::Normal : Look::Pressed);
}

void saveCommandStrip(Program& p) { saveUnder(p, COMMAND_STRIP, false); }
void restoreCommandStrip(Program& p) { restoreUnder(p, COMMAND_STRIP, false); }

AfterRun waitAfterRun(Program& p, const TextWindow& window, const CommandBar (&bars)[3]) {
    BarTracker tracker;
    for (;;) {
        const InputEvent e = waitEvent(p);
        std::uint8_t scan = e.scan();
        if (e.isMouse()) {
            scan = 0;
            if (e.released()) {
                const int hit = trackRelease(p, tracker, window, bars, 3, e.col, e.row);
                if (hit >= 0) return static_cast<AfterRun>(hit);
            } else {
                trackPress(p, tracker, window, bars, 3, e.col, e.row);
            }
        }
        if (scan == SCAN_I) return AfterRun::Info;
        if (scan == SCAN_D) return AfterRun::DoAgain;
        if (scan == SCAN_ESC) return AfterRun::Escape;
    }
}

void writeElapsedLine(Program& p, std::uint8_t row, ChronoCount count) {
    ElapsedText e;
    formatElapsed(p.layouts, count, e);
    // One write of columns 30 on (the gaps are blank), as a running timer
    // redraws it many times a second.
    constexpr int FIRST = 30;
    char line[32];
    const int secondsAt = (p.layouts.displayDecimals == 2 ? 49 : 48) - FIRST;
    int end = 0;
    auto put = [&](const char* field, int at) {
        while (end < at) line[end++] = ' ';
        for (const char* c = field; *c; ++c) line[end++] = *c;
    };
    put(e.hours, 0);
    put(e.minutes, 42 - FIRST);
    put(e.seconds, secondsAt);
    put(e.fraction, secondsAt + 2);
    line[end] = '\0';
    value(p, line, row, FIRST);
}

void writeMoment(Program& p, std::uint8_t row, std::uint8_t column, ChronoCount count) {
    MomentText m;
    formatMoment(p.layouts, count, m);
    value(p, m.date, row, column);
    value(p, m.time, static_cast<std::uint8_t>(row + 1), column);
}

}  // namespace tpx
