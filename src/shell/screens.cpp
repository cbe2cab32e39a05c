/*
 * Maps a left-menu item to the screen routine that runs it and passes that routine's event
 * straight back to the caller.
 */
#include "shell/screens.h"

#include "base/input_event.h"
#include "calibration/calibrate_screen.h"
#include "dates/dates_screen.h"
#include "timers/down_timer.h"
#include "timers/game_timer.h"
#include "timers/lap_timer.h"
#include "timers/up_timer.h"
#include "ui/panels.h"

namespace tpx {

InputEvent functionScreen(Program& p, int item, int previous) {
    switch (item) {
        case MENU_CALIBRATE: return runCalibrateScreen(p, previous);
        case MENU_UP_TIMER: return runUpTimerScreen(p, previous);
        case MENU_DOWN_TIMER: return runDownTimerScreen(p, previous);
        case MENU_LAP_TIMER: return runLapTimerScreen(p, previous);
        case MENU_GAME_SPLIT: return runGameSplitScreen(p, previous);
        // Item numbers without a case of their own land here too, so a bad number still opens a
        // screen.
        default: return runDatesScreen(p, previous);
    }
}

}  // namespace tpx
