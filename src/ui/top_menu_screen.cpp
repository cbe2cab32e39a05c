/*
 * Runs a screen built around a top menu bar: it opens the menu, draws the description, then loops
 * on events, running the chosen option each time until an event means leaving. That event is
 * returned so the caller can act on it. The status-line hook and help topic are set for the stay
 * and reset on leaving.
 */
#include "ui/top_menu_screen.h"

#include "base/flags.h"
#include "clock/rtc_access.h"
#include "core/input.h"
#include "program.h"
#include "text/help_pages.h"
#include "timing/precision.h"
#include "ui/panels.h"
#include "ui/top_menu.h"

namespace tpx {

InputEvent runTopMenuScreen(Program& p, const TopMenuScreen& screen) {
    ShellState& s = p.shell;
    const bool levels = screen.flags & TopMenuScreen::LEVELS;
    s.clockLineOn = OFF;
    s.helpTopic = screen.helpTopic;
    if (levels) p.timing.selectedPrecision = LOW;
    openTopMenu(p, *screen.menu, 0);
    p.ui.redrawStatusLine = &drawTopMenu;
    screen.describe(p);
    if (screen.flags & TopMenuScreen::FLUSH_ON_OPEN) flushKeyboard(p);
    for (;;) {
        const InputEvent e = waitEvent(p);
        if (leavesScreen(p, e, screen.menuItem)) {
            s.helpTopic = HELP_WELCOME;
            p.ui.redrawStatusLine = nullptr;
            return e;
        }
        const bool run = topMenuEvent(p, e);
        const int option = p.ui.topMenuSelected;
        // The option index is the level itself, so the menu's labels must stand in PrecisionLevel
        // order.
        if (levels) p.timing.selectedPrecision = static_cast<PrecisionLevel>(option);
        if (!run) continue;
        // F8 prints the record file from this screen only, never during a run.
        if (screen.flags & TopMenuScreen::RECORD_FILE) s.runFinished = OFF;
        markTopMenu(p, true);
        screen.run(p, option);
        // Sets the level again from the option saved before the run, whatever the run did to it.
        if (levels) p.timing.selectedPrecision = static_cast<PrecisionLevel>(option);
        markTopMenu(p, false);
        if (screen.flags & TopMenuScreen::RECORD_FILE) s.runFinished = ON;
        if (screen.flags & TopMenuScreen::TIMER) readRtcDate(p);
        s.helpTopic = screen.helpTopic;
        screen.describe(p);
    }
}

}  // namespace tpx
