#include "calibration/calibrate_screen.h"

#include "calibration/calibrate_level.h"
#include "calibration/calibration_file.h"
#include "shell/input.h"
#include "shell/main_menu.h"
#include "text/cp437.h"
#include "ui/screen.h"

namespace tpx {

namespace {

constexpr auto LOW_LABEL = "    Low     "_cp;
constexpr auto MEDIUM_LABEL = "   Medium   "_cp;
constexpr auto HIGH_LABEL = "    High    "_cp;
const std::uint8_t* const LEVEL_LABELS[3] = {LOW_LABEL, MEDIUM_LABEL, HIGH_LABEL};
constexpr std::uint8_t LEVEL_COLUMNS[3] = {5, 23, 41};

void drawLevelLabel(Program& p, int level, bool selected) {
    writeText(p, LEVEL_LABELS[level], &RIGHT_PANEL, 1, LEVEL_COLUMNS[level], selected ? TOP_MENU_SELECTED : TOP_MENU_NORMAL,
              selected ? 0x70 : 0x07);
}

void drawMenuBar(Program& p) {
    static constexpr auto BLANK56 = "                                                        "_cp;
    writeText(p, BLANK56, nullptr, 1, 23, 0x17, 0x07);
    for (int level = 0; level < 3; ++level) drawLevelLabel(p, level, level == p.timing.selectedPrecision);
}

// The selected label between ► and ◄ while its calibration runs.
void markLabel(Program& p, int level, bool on) {
    const std::uint8_t first = LEVEL_COLUMNS[level], last = static_cast<std::uint8_t>(first + 11);
    if (on) {
        putChar(p, 0x10, RIGHT_PANEL, 1, first, 0xF4, 0x70);
        putChar(p, 0x11, RIGHT_PANEL, 1, last, 0xF4, 0x70);
    } else {
        drawLevelLabel(p, level, true);
    }
}

}  // namespace

InputEvent runCalibrateScreen(Program& p, int previous) {
    (void)previous;
    ShellState& s = p.shell;
    s.clockLineOn = OFF;
    s.helpTopic = 13;
    p.timing.selectedPrecision = LOW;
    int selected = 0;
    s.redrawStatusLine = &drawMenuBar;
    drawMenuBar(p);
    clearWorkArea(p);
    drawCalibrationSummary(p);
    for (;;) {
        InputEvent e = waitEvent(p);
        if (leavesScreen(p, e, 1)) {
            s.helpTopic = 0;
            s.redrawStatusLine = nullptr;
            return e;
        }
        int next = selected;
        bool run = false;
        if (e.isMouse()) {
            MenuHit h = menuHitTest(p, e.col, e.row);
            if (h.kind == MenuHit::TopMenu && e.pressed()) next = h.index;
            if (h.kind == MenuHit::TopMenu && e.released()) run = true;
        } else if (e.scan() == SCAN_ENTER) {
            run = true;
        } else if (e.key == KEY_LEFT) {
            next = selected == 0 ? 2 : selected - 1;
        } else if (e.key == KEY_RIGHT) {
            next = selected == 2 ? 0 : selected + 1;
        }
        if (next != selected) {
            drawLevelLabel(p, selected, false);
            selected = next;
            p.timing.selectedPrecision = static_cast<PrecisionLevel>(selected);
            drawLevelLabel(p, selected, true);
        }
        if (run) {
            markLabel(p, selected, true);
            calibrateLevel(p, static_cast<PrecisionLevel>(selected));
            p.timing.selectedPrecision = static_cast<PrecisionLevel>(selected);
            markLabel(p, selected, false);
            s.helpTopic = 13;
            clearWorkArea(p);
            drawCalibrationSummary(p);
        }
    }
}

}  // namespace tpx
