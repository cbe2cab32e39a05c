#include "calibration/calibrate_screen.h"

#include "calibration/calibrate_level.h"
#include "calibration/calibration_file.h"
#include "shell/input.h"
#include "shell/main_menu.h"
#include "text/cp437.h"
#include "ui/screen.h"
#include "ui/top_menu.h"

namespace tpx {

namespace {

constexpr auto LOW_LABEL = "    Low     "_cp;
constexpr auto MEDIUM_LABEL = "   Medium   "_cp;
constexpr auto HIGH_LABEL = "    High    "_cp;
const std::uint8_t* const LEVEL_LABELS[3] = {LOW_LABEL, MEDIUM_LABEL, HIGH_LABEL};
constexpr std::uint8_t LEVEL_COLUMNS[3] = {5, 23, 41};

const TopMenu LEVEL_MENU{LEVEL_LABELS, LEVEL_COLUMNS, 3, 12, TOP_MENU_SELECTED, TOP_MENU_NORMAL, 0x70, 0x07};

}  // namespace

InputEvent runCalibrateScreen(Program& p, int previous) {
    (void)previous;
    ShellState& s = p.shell;
    s.clockLineOn = OFF;
    s.helpTopic = 13;
    p.timing.selectedPrecision = LOW;
    int selected = 0;
    openTopMenu(p, LEVEL_MENU, selected);
    s.redrawStatusLine = &drawTopMenu;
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
            selected = next;
            p.timing.selectedPrecision = static_cast<PrecisionLevel>(selected);
            selectTopMenuOption(p, selected);
        }
        if (run) {
            markTopMenu(p, true);
            calibrateLevel(p, static_cast<PrecisionLevel>(selected));
            p.timing.selectedPrecision = static_cast<PrecisionLevel>(selected);
            markTopMenu(p, false);
            s.helpTopic = 13;
            clearWorkArea(p);
            drawCalibrationSummary(p);
        }
    }
}

}  // namespace tpx
