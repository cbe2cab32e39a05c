#include "calibration/calibrate_screen.h"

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

void drawMenuBar(Program& p, int selected) {
    static constexpr auto BLANK56 = "                                                        "_cp;
    writeText(p, BLANK56, nullptr, 1, 23, 0x17, 0x07);
    for (int level = 0; level < 3; ++level) drawLevelLabel(p, level, level == selected);
}

}  // namespace

InputEvent runCalibrateScreen(Program& p, int previous) {
    (void)previous;
    ShellState& s = p.shell;
    s.clockLineOn = OFF;
    s.helpTopic = 13;
    int selected = 0;
    drawMenuBar(p, selected);
    clearWorkArea(p);
    drawCalibrationSummary(p);
    for (;;) {
        InputEvent e = waitEvent(p);
        if (leavesScreen(p, e, 1)) {
            s.helpTopic = 0;
            return e;
        }
        int next = selected;
        if (e.isMouse()) {
            MenuHit h = menuHitTest(p, e.col, e.row);
            if (h.kind == MenuHit::TopMenu && e.pressed()) next = h.index;
        } else if (e.key == KEY_LEFT) {
            next = selected == 0 ? 2 : selected - 1;
        } else if (e.key == KEY_RIGHT) {
            next = selected == 2 ? 0 : selected + 1;
        }
        if (next != selected) {
            drawLevelLabel(p, selected, false);
            selected = next;
            drawLevelLabel(p, selected, true);
        }
    }
}

}  // namespace tpx
