/*
 * Describes the Calibrate screen as one constant record, with callbacks for its summary and its
 * runs, which runCalibrateScreen hands to runTopMenuScreen.
 */
#include "calibration/calibrate_screen.h"

#include "base/input_event.h"
#include "calibration/calibrate_level.h"
#include "calibration/calibration_file.h"
#include "program.h"
#include "text/help_pages.h"
#include "ui/panels.h"
#include "ui/top_menu.h"
#include "ui/top_menu_screen.h"

namespace tpx {

namespace {

void describe(Program& p) {
    clearWorkArea(p);
    drawCalibrationSummary(p);
}

// The option number becomes the level by a plain cast, so the menu's numbering must follow
// PrecisionLevel.
void run(Program& p, int option) { calibrateLevel(p, static_cast<PrecisionLevel>(option)); }

const TopMenuScreen CALIBRATE_SCREEN{MENU_CALIBRATE, &LEVEL_MENU, HELP_CALIBRATION, &describe, &run,
                                     TopMenuScreen::LEVELS};

}  // namespace

InputEvent runCalibrateScreen(Program& p, int previous) {
    (void)previous;
    return runTopMenuScreen(p, CALIBRATE_SCREEN);
}

}  // namespace tpx
