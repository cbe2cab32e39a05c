#include "shell/screens.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "calibration/calibrate_screen.h"
#include "dates/dates_screen.h"
#include "program.h"
#include "shell/input.h"
#include "text/cp437.h"
#include "ui/panels.h"
#include "timers/down_timer.h"
#include "timers/lap_timer.h"
#include "timers/up_timer.h"

namespace tpx {

namespace {

// Items whose screens are not in this build yet: a notice, and the loop
// stays whole.
InputEvent notYetAvailable(Program& p, int item, int previous) {
    static constexpr auto NOTICE = "This function is not available in this build yet."_cp;
    (void)previous;
    p.shell.clockLineOn = ON;
    drawTitleLine(p);
    clearWorkArea(p);
    writeText(p, NOTICE, &WORK_AREA, 10, 4, 0x1F, 0x0F);
    for (;;) {
        InputEvent e = waitEvent(p);
        if (leavesScreen(p, e, item)) return e;
    }
}

}  // namespace

InputEvent functionScreen(Program& p, int item, int previous) {
    if (item == MENU_CALIBRATE) return runCalibrateScreen(p, previous);
    if (item == MENU_UP_TIMER) return runUpTimerScreen(p, previous);
    if (item == MENU_DOWN_TIMER) return runDownTimerScreen(p, previous);
    if (item == MENU_LAP_TIMER) return runLapTimerScreen(p, previous);
    if (item == MENU_DATES) return runDatesScreen(p, previous);
    return notYetAvailable(p, item, previous);
}

}  // namespace tpx
