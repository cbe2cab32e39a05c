#include "calibration/clock_sync.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "core/input.h"
#include "dates/date_entry.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/setting_pad.h"

namespace tpx {

namespace {

enum class Phase { Setting, Checking };

// The date fields and the running time of the clock, in the dialog.
void showClock(Program& p) {
    drawDateFields(p, 4, p.clock.todayDate, NO_FIELD);
    std::uint8_t time[9];
    for (int i = 0; i < 8; ++i) time[i] = p.clock.clockText[24 + i];
    time[8] = 0;
    writeDialogField(p, time, 8, 14, false);
}

}  // namespace

SyncResult synchronizeClock(Program& p) {
    ShellState& s = p.shell;
    const std::uint16_t savedImage = s.screenImageAllowed, savedPrint = s.imagePrintAllowed;
    const std::uint16_t savedTopic = s.helpTopic;
    s.imagePrintAllowed = OFF;
    s.helpTopic = HELP_CLOCK_SYNC;
    clearWorkArea(p);
    redrawStatusLine(p);
    openDateEntryDialog(p);
    static constexpr auto TITLE = "Synchronize Real Time Clock"_cp;
    static constexpr auto DATE = "Date"_cp;
    static constexpr auto TIME = "Time"_cp;
    writeDialogTitle(p, TITLE, 4);
    writeDialogLabel(p, DATE, 3, 16);
    writeDialogLabel(p, TIME, 7, 16);

    SyncResult result = SyncResult::Escape;
    bool done = false;
    while (!done) {
        // Setting: the clock is untouched until a valid date is entered.
        showPad(p, PAD_SYNC_SETTING, PAD_DATE_MODE);
        p.dates.entryYearMode = ON;
        std::uint16_t key = enterDateAndTime(p);
        bool set = false;
        while (!set && !done) {
            if ((key >> 8) == SCAN_ESC) {
                result = SyncResult::Escape;
                done = true;
            } else if (isCharacter(key, 'S')) {
                result = SyncResult::Skip;
                done = true;
            } else if (isCharacter(key, 'Q')) {
                result = SyncResult::Quit;
                done = true;
            } else if ((key >> 8) == SCAN_ENTER) {
                const DateRecord& d = p.dates.entryDate;
                if (!isValidDate(d.day, d.month, d.year)) {
                    showDateMessage(p, DateMessage::DateInvalid);
                    key = continueDateAndTime(p);
                    continue;
                }
                const EnteredTime& t = p.dates.enteredTime;
                setRtcTime(p, t.hours, t.minutes, t.seconds);
                setRtcDate(p, d.year, d.month, d.day);
                // The clock line follows at once.
                s.refreshTicks = 18;
                set = true;
            } else {
                key = continueDateAndTime(p);
            }
        }
        if (done) break;
        // Checking: the clock runs from the entered instant and is shown as
        // it goes, until the second Enter confirms it agrees with the source.
        clearPad(p);
        showPad(p, PAD_SYNC_CHECKING, PAD_DATE_MODE);
        bool again = false;
        std::uint8_t shownUnits = 0;
        while (!done && !again) {
            InputEvent e = padEvent(p, waitEvent(p, WaitMode::Poll));
            if (e.key == 0 || e.isMouse()) {
                // Each poll waits for the next interrupt; the display follows
                // every new second of the clock.
                readRtcTime(p);
                if (p.clock.clockText[CLOCK_TEXT_LENGTH - 1] != shownUnits) {
                    shownUnits = p.clock.clockText[CLOCK_TEXT_LENGTH - 1];
                    readRtcDate(p);
                    completeDateRecord(p.clock.todayDate);
                    showClock(p);
                }
                continue;
            }
            if (e.scan() == SCAN_ENTER) {
                result = SyncResult::Enter;
                done = true;
            } else if (e.scan() == SCAN_ESC) {
                result = SyncResult::Escape;
                done = true;
            } else if (isCharacter(e.key, 'Q')) {
                result = SyncResult::Quit;
                done = true;
            } else if (isCharacter(e.key, 'D')) {
                clearPad(p);
                again = true;
            }
        }
    }
    p.dates.entryYearMode = OFF;
    s.printScreenRequest = OFF;
    closeDateEntryDialog(p);
    clearPad(p);
    redrawStatusLine(p);
    // The clock may have been set: the clock line's date and todayDate follow.
    if (readRtcDate(p) == RtcRead::Read) completeDateRecord(p.clock.todayDate);
    s.helpTopic = savedTopic;
    s.screenImageAllowed = savedImage;
    s.imagePrintAllowed = savedPrint;
    return result;
}

}  // namespace tpx
