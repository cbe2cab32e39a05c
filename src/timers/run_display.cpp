#include "timers/run_display.h"

#include "program.h"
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

std::uint16_t afterRunKey(Program& p, BarTracker& tracker, const InputEvent& e, const TextWindow& window,
                          const CommandBar* bars, const std::uint16_t* keys, int count) {
    if (!e.isMouse()) return e.key;
    if (e.released()) {
        const int hit = trackRelease(p, tracker, window, bars, count, e.col, e.row);
        return hit < 0 ? 0 : keys[hit];
    }
    trackPress(p, tracker, window, bars, count, e.col, e.row);
    return 0;
}

void writeElapsedLine(Program& p, std::uint8_t row, ChronoCount count) {
    ElapsedText e;
    formatElapsed(p.layouts, count, e);
    const std::uint8_t secondsColumn = p.layouts.displayDecimals == 2 ? 49 : 48;
    value(p, e.hours, row, 30);
    value(p, e.minutes, row, 42);
    value(p, e.seconds, row, secondsColumn);
    value(p, e.fraction, row, static_cast<std::uint8_t>(secondsColumn + 2));
}

void writeMoment(Program& p, std::uint8_t row, std::uint8_t column, ChronoCount count) {
    MomentText m;
    formatMoment(p.layouts, count, m);
    value(p, m.date, row, column);
    value(p, m.time, static_cast<std::uint8_t>(row + 1), column);
}

}  // namespace tpx
