#include "calibration/calibrate_screen.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "calibration/calibrate_level.h"
#include "calibration/calibration_file.h"
#include "core/input.h"
#include "program.h"
#include "text/help_pages.h"
#include "ui/panels.h"
#include "ui/top_menu.h"

namespace tpx {

InputEvent runCalibrateScreen(Program& p, int previous) {
    (void)previous;
    ShellState& s = p.shell;
    s.clockLineOn = OFF;
    s.helpTopic = HELP_CALIBRATION;
    p.timing.selectedPrecision = LOW;
    openTopMenu(p, LEVEL_MENU, 0);
    p.ui.redrawStatusLine = &drawTopMenu;
    clearWorkArea(p);
    drawCalibrationSummary(p);
    for (;;) {
        InputEvent e = waitEvent(p);
        if (leavesScreen(p, e, MENU_CALIBRATE)) {
            s.helpTopic = HELP_WELCOME;
            p.ui.redrawStatusLine = nullptr;
            return e;
        }
        const bool run = topMenuEvent(p, e);
        const auto level = static_cast<PrecisionLevel>(p.ui.topMenuSelected);
        p.timing.selectedPrecision = level;
        if (run) {
            markTopMenu(p, true);
            calibrateLevel(p, level);
            p.timing.selectedPrecision = level;
            markTopMenu(p, false);
            s.helpTopic = HELP_CALIBRATION;
            clearWorkArea(p);
            drawCalibrationSummary(p);
        }
    }
}

}  // namespace tpx
