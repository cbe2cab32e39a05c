// State of the program shell: start-up results, the main menu, the input
// loop's counters and guard flags, and what shutdown puts back.
#pragma once

#include <cstdint>

#include "base/flags.h"
#include "core/input.h"
#include "core/services.h"
#include "platform/handler.h"

namespace tpx {

struct Program;

TimeScreenHooks shellTimeScreenHooks();
FunctionKeyHooks shellFunctionKeyHooks();
ExitHooks shellExitHooks();

struct ShellState {
    // Data files: screen image, calibration, lap, split.
    static constexpr int PATH_SIZE = 81;
    char dataFilePaths[4][PATH_SIZE]{};
    char reportFileName[10]{};
    char startDirectory[68]{};
    std::uint16_t blackAndWhite = 0, pausePrinting = 0;
    std::uint16_t keyboardInterceptAvailable = 0;
    std::uint32_t firstRepeatDelay = 0, nextRepeatDelay = 0;
    std::uint8_t exitCode = 0;
    // The digit of "...INT Hook is IRQ n" for the High timer's serial stop.
    std::uint8_t serialIrqDigit = '4';

    // Saved machine state.
    std::uint8_t startAttribute = 0x07;
    std::uint16_t startCursorShape = 0x0607, fullCursorShape = 0x0007;
    std::uint8_t savedMasterMask = 0, savedSlaveMask = 0, savedRtcA = 0, savedRtcB = 0;
    Handler oldInt05, oldInt08, oldInt1B, oldInt24;
    std::uint8_t palette[768]{};
    std::uint8_t savedPaletteReg6[3]{};
    std::uint16_t printScreenRequest = 0;
    bool hooked = false;

    // Main menu.
    std::uint16_t selectedItem = 0;
    std::uint16_t clockLineOn = 0, timeBarsOn = 0, screenImageAllowed = ON, imagePrintAllowed = ON;

    // Input loop.
    std::uint32_t tickCounter = 0;  // 16 bits in TPX16
    std::uint8_t refreshTicks = 0;
    std::int8_t brightness = 0;
    std::uint16_t helpOpen = 0, errorReportShown = 0, criticalErrorShown = 0, printerErrorShown = 0;
    std::uint16_t printerIdle = ON, runFinished = ON, ps2QuestionShown = 0;
    std::uint16_t helpTopic = 0;  // a HelpTopic (text/help_pages.h)
    bool fullCursor = false;
    bool leftPointerShape = false;  // the right-panel shape is in use at start
    bool pointerHidden = false;
    std::uint16_t lifeActive = 0, lifeRedraw = 0;

    // The calls up from the floors below, to the shell's screens and the
    // other subsystems' function keys (shell/hooks.cpp).
    TimeScreenHooks timeScreenHooks = shellTimeScreenHooks();
    FunctionKeyHooks functionKeyHooks = shellFunctionKeyHooks();
    ExitHooks exitHooks = shellExitHooks();
};

// The function-key guards and help topic a pop-up report sets for itself and
// puts back when it closes.
struct GuardSnapshot {
    std::uint16_t helpTopic, errorReportShown, criticalErrorShown, screenImageAllowed, imagePrintAllowed,
        runFinished;
    static GuardSnapshot of(const ShellState& s) {
        return {s.helpTopic,         s.errorReportShown,  s.criticalErrorShown,
                s.screenImageAllowed, s.imagePrintAllowed, s.runFinished};
    }
    void restore(ShellState& s) const {
        s.helpTopic = helpTopic;
        s.errorReportShown = errorReportShown;
        s.criticalErrorShown = criticalErrorShown;
        s.screenImageAllowed = screenImageAllowed;
        s.imagePrintAllowed = imagePrintAllowed;
        s.runFinished = runFinished;
    }
};

}  // namespace tpx
