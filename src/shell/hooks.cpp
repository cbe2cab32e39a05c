// What the floors below call back into: the main screen's clock line and
// Time screen, the help from any screen, the other subsystems' function
// keys, and the blank screen at exit.
#include "base/flags.h"
#include "core/input.h"
#include "core/services.h"
#include "dates/life.h"
#include "help/help.h"
#include "print/screen_image.h"
#include "program.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "timers/record_files.h"
#include "ui/panels.h"
#include "ui/screen.h"

namespace tpx {

namespace {

// F1 and the Help bar: the Help item is lit while the help shows.
void openHelpFromKey(Program& p) {
    ShellState& s = p.shell;
    if (s.errorReportShown || s.helpOpen) return;
    const std::uint16_t previous = s.selectedItem;
    drawMenuItem(p, previous, false);
    s.selectedItem = MENU_HELP;
    drawMenuItem(p, MENU_HELP, true);
    openHelp(p, s.helpTopic);
    drawMenuItem(p, MENU_HELP, false);
    s.selectedItem = previous;
    drawMenuItem(p, previous, true);
    if (previous == MENU_TIME && !s.printerErrorShown && !s.ps2QuestionShown) redrawTimeScreen(p);
}

void addScreenImageFromKey(Program& p) {
    const ShellState& s = p.shell;
    hideMouse(p);
    if (s.screenImageAllowed && !s.criticalErrorShown) appendScreenImage(p);
    showMouse(p);
}

void printRecordFileFromKey(Program& p) {
    const std::uint16_t item = p.shell.selectedItem;
    if (item == MENU_LAP_TIMER || item == MENU_GAME_SPLIT) printRecordFile(p, item);
}

void writeClockLine(Program& p) { writeText(p, p.clock.clockText, nullptr, 1, 46, 0x1F, 0x0F); }

void clearScreenAtExit(Program& p, std::uint8_t attr) {
    const TextWindow screen{nullptr, 0, 0, 24, 79, attr, attr, BLANK_FRAME};
    scrollInterior(p, screen, 0x0600);
    drawFrame(p, screen, false);
    setCursor(p, 0, 0, 0);
}

}  // namespace

TimeScreenHooks shellTimeScreenHooks() { return {&writeClockLine, &updateTimeBars, &redrawTimeScreen}; }

FunctionKeyHooks shellFunctionKeyHooks() {
    FunctionKeyHooks h;
    h.help = &openHelpFromKey;
    h.addScreenImage = &addScreenImageFromKey;
    h.printScreenImage = &printImageFile;
    h.printRecordFile = &printRecordFileFromKey;
    h.ps2Question = [](Program& p) { askPs2Question(p); };
    h.servePrintScreen = &servePrintScreen;
    h.lifeSecond = &lifeSecond;
    return h;
}

ExitHooks shellExitHooks() { return {&clearScreenAtExit}; }

}  // namespace tpx
