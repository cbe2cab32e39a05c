/*
 * Asks for a name and a moment of birth, then shows the time lived and keeps it counting. runLife
 * alternates between entry and display: timeLived computes the starting value once, and from then
 * on lifeSecond advances p.dates.lifeCounter and raises p.shell.lifeRedraw, which the display loop
 * answers by redrawing. p.shell.lifeActive is on only during the display, so the counter must be
 * set before it is switched on. The panel areas are saved here but restored by the caller.
 */
#include "dates/life.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "core/input.h"
#include "dates/dates_screen.h"
#include "dates/month_calendar.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/help_pages.h"
#include "ui/field_editor.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/setting_pad.h"

namespace tpx {

namespace {

constexpr std::uint8_t BLUE = 1, YELLOW = 0x0E;
void drawLifeLabels(Program& p) {
    static constexpr auto LIFE = "Life"_cp;
    static constexpr auto NAME = "Name:"_cp;
    static constexpr auto BIRTHDAY = "Birthday"_cp;
    static constexpr auto TIME_OF_BIRTH = "Time of Birth"_cp;
    static constexpr auto JULIAN = "Julian Day Number (Noon):"_cp;
    static constexpr auto CURRENT_DATE = "Current Date:"_cp;
    static constexpr auto CURRENT_TIME = "Current Time"_cp;
    static constexpr auto BETWEEN = "Days Between Dates"_cp;
    static constexpr auto LIVED = "You have lived for:"_cp;
    static constexpr auto DAYS = "Days"_cp;
    static constexpr auto HOURS = "Hours"_cp;
    static constexpr auto MINUTES = "Minutes"_cp;
    static constexpr auto SECONDS = "Seconds"_cp;
    static constexpr auto COLON = ":"_cp;
    writeInformation(p, LIFE, 3, 48, 0x0F);
    writeInformation(p, NAME, 5, 45);
    writeInformation(p, BIRTHDAY, 6, 41);
    writeInformation(p, COLON, 6, 49);
    writeInformation(p, TIME_OF_BIRTH, 7, 36);
    writeInformation(p, COLON, 7, 49);
    writeInformation(p, JULIAN, 8, 25);
    writeInformation(p, CURRENT_DATE, 10, 37);
    writeInformation(p, CURRENT_TIME, 11, 37);
    writeInformation(p, COLON, 11, 49);
    writeInformation(p, JULIAN, 12, 25);
    writeInformation(p, BETWEEN, 13, 31);
    writeInformation(p, COLON, 13, 49);
    writeInformation(p, LIVED, 15, 31);
    writeInformation(p, DAYS, 15, 63);
    writeInformation(p, HOURS, 16, 63);
    writeInformation(p, MINUTES, 17, 63);
    writeInformation(p, SECONDS, 18, 63);
}

// The name: Enter or Esc ends it (Esc does not leave Life).
void enterName(Program& p) {
    ShellState& s = p.shell;
    DatesState& d = p.dates;
    // The text starts at offset 2, so the buffer must hold LIFE_NAME_WIDTH + 2 bytes. Every round
    // begins with a blank name.
    d.lifeName[0] = d.lifeName[1] = 0;
    for (int i = 0; i < LIFE_NAME_WIDTH; ++i) d.lifeName[2 + i] = ' ';
    const std::uint16_t savedTopic = s.helpTopic;
    s.helpTopic = HELP_FIELD_EDITOR;
    drawEscapeBar(p, BLUE, Look::Normal);
    for (;;) {
        // Any other key that ends the editor simply starts it again on the same buffer.
        const EditResult r = editField(p, YELLOW, BLUE, FULL_SCREEN, 52, 5, 0, LIFE_NAME_WIDTH, d.lifeName);
        const auto scan = static_cast<std::uint8_t>(r.key >> 8);
        if (scan == SCAN_ENTER || scan == SCAN_ESC) break;
    }
    s.helpTopic = savedTopic;
    clearCommandArea(p);
}

EnteredTime timeNow(const Program& p) {
    const ClockReading& r = p.clock.reading;
    return EnteredTime{r.hour, r.minute, r.second};
}

// The entered moment lies after today's date and the time last read.
bool inTheFuture(const Program& p) {
    const DateRecord& b = p.dates.entryDate;
    const DateRecord& t = p.clock.todayDate;
    const EnteredTime& bt = p.dates.enteredTime;
    const EnteredTime now = timeNow(p);
    // Ordered from year down to second, so the first difference decides: with the same day, hour
    // and minute, second 1 against second 0 is in the future. Equal moments are not, and give a
    // life of zero length.
    const std::uint32_t birth[6] = {b.year, b.month, b.day, bt.hours, bt.minutes, bt.seconds};
    const std::uint32_t today[6] = {t.year, t.month, t.day, now.hours, now.minutes, now.seconds};
    for (int i = 0; i < 6; ++i)
        if (birth[i] != today[i]) return birth[i] > today[i];
    return false;
}

// The birth date and time: true on a valid moment, false when the user left.
bool enterBirth(Program& p) {
    static constexpr auto TITLE = "Life"_cp;
    static constexpr auto BIRTHDAY = "Birthday"_cp;
    static constexpr auto TIME_OF_BIRTH = "Time of Birth"_cp;
    DatesState& d = p.dates;
    showPad(p, PAD_ENTRY, PAD_DATE_MODE, true);
    openDateEntryDialog(p);
    writeDialogTitle(p, TITLE, 16);
    writeDialogLabel(p, BIRTHDAY, 3, 14);
    writeDialogLabel(p, TIME_OF_BIRTH, 7, 11);
    std::uint16_t key = enterDateAndTime(p);
    for (;;) {
        const auto scan = static_cast<std::uint8_t>(key >> 8);
        if (scan == SCAN_ESC || isCharacter(key, 'Q')) {
            closeDateEntryDialog(p);
            return false;
        }
        if (scan == SCAN_ENTER) {
            // Both checks protect timeLived, which subtracts unsigned day numbers and needs a real
            // date that is not after now. Other keys, and Enter on a refused entry, continue the
            // editing below.
            if (!isValidDate(d.entryDate.day, d.entryDate.month, d.entryDate.year)) {
                showDateMessage(p, DateMessage::DateInvalid);
            } else if (inTheFuture(p)) {
                showDateMessage(p, DateMessage::FutureMoment);
            } else {
                closeDateEntryDialog(p);
                return true;
            }
        }
        key = continueDateAndTime(p);
    }
}

// The values that move: today, now, and the time lived.
void lifeRedraw(Program& p) {
    const DatesState& d = p.dates;
    const DateRecord& today = p.clock.todayDate;
    const ClockReading& now = p.clock.reading;
    writeInformationDate(p, 10, today);
    writeInformationTime(p, 11, 52, now.hour, now.minute, now.second);
    writeGroupedNumber(p, 12, 52, today.dayNumber);
    // Counts calendar days, whereas row 15 counts full 24-hour days. Someone born yesterday at
    // 18:00 sees 1 here at noon today, but 0 days and 18 hours below.
    writeGroupedNumber(p, 13, 52, today.dayNumber - d.birthDate.dayNumber);
    writeGroupedNumber(p, 15, 52, d.lifeCounter.days);
    writeTwoDigits(p, 16, 59, d.lifeCounter.hours);
    writeTwoDigits(p, 17, 59, d.lifeCounter.minutes);
    writeTwoDigits(p, 18, 59, d.lifeCounter.seconds);
}

}  // namespace

// Each unit carries into the next only when it is full: 23:59:59 becomes 0:00:00 with one more
// day.
void advanceLivedTime(LivedTime& t) {
    if (++t.seconds < 60) return;
    t.seconds = 0;
    if (++t.minutes < 60) return;
    t.minutes = 0;
    if (++t.hours < 24) return;
    t.hours = 0;
    ++t.days;
}

// Subtracts from the seconds upward, borrowing as in written subtraction. Born at 22:30:45 and now
// 10:15:20 two days later: seconds 80 - 45 = 35, minutes 74 - 30 = 44, hours 33 - 22 = 11, days 2
// - 1 = 1. The birth must not lie after now, or the day count would wrap.
LivedTime timeLived(JulianDayNumber birthDay, const EnteredTime& birthTime, JulianDayNumber today,
                    const EnteredTime& now) {
    LivedTime t;
    t.days = today - birthDay;
    unsigned h = now.hours, m = now.minutes, s = now.seconds;
    auto borrowHour = [&] {
        if (h == 0) {
            h = 23;
            --t.days;
        } else {
            --h;
        }
    };
    if (s < birthTime.seconds) {
        s += 60;
        // At minute 0 the borrow passes on to the hour. The minutes are then 59, which no valid
        // birth minute exceeds, so the hour is not borrowed a second time below.
        if (m == 0) {
            m = 59;
            borrowHour();
        } else {
            --m;
        }
    }
    t.seconds = static_cast<std::uint16_t>(s - birthTime.seconds);
    if (m < birthTime.minutes) {
        m += 60;
        borrowHour();
    }
    t.minutes = static_cast<std::uint16_t>(m - birthTime.minutes);
    // If borrowHour already wrapped the hour to 23 and took a day, this test fails for birth hours
    // up to 23, so at most one day is taken in total.
    if (h < birthTime.hours) {
        h += 24;
        --t.days;
    }
    t.hours = static_cast<std::uint16_t>(h - birthTime.hours);
    return t;
}

void lifeSecond(Program& p) {
    // Only counts and sets the flag; the drawing is left to the loop in runLife. Several calls
    // before a redraw are all counted but drawn once.
    advanceLivedTime(p.dates.lifeCounter);
    p.shell.lifeRedraw = ON;
}

void runLife(Program& p) {
    ShellState& s = p.shell;
    DatesState& d = p.dates;
    saveDateAreas(p);
    for (;;) {
        s.lifeActive = OFF;
        d.entryDate = p.clock.todayDate;
        clearInformationArea(p);
        clearCommandArea(p);
        drawLifeLabels(p);
        enterName(p);
        if (!enterBirth(p)) return;

        // Copied because entryDate is the shared dialog field and is reset to today in the next
        // round. completeDateRecord supplies the day number that timeLived needs.
        d.birthDate = d.entryDate;
        completeDateRecord(d.birthDate);
        d.birthTime = d.enteredTime;
        writeInformationDate(p, 6, d.birthDate);
        writeInformationTime(p, 7, 52, d.birthTime.hours, d.birthTime.minutes, d.birthTime.seconds);
        writeGroupedNumber(p, 8, 52, d.birthDate.dayNumber);
        d.lifeCounter = timeLived(d.birthDate.dayNumber, d.birthTime, p.clock.todayDate.dayNumber, timeNow(p));
        lifeRedraw(p);

        s.lifeRedraw = OFF;
        s.lifeActive = ON;
        showPad(p, PAD_DATES, PAD_DATE_MODE, true);
        bool again = false;
        while (!again) {
            // Polling lets the loop come round without input, so the redraw flag is looked at
            // between keys.
            const InputEvent e = padEvent(p, waitEvent(p, WaitMode::Poll));
            if (!e.isMouse() && e.key != 0) {
                const std::uint8_t scan = e.scan();
                if (scan == SCAN_ESC || scan == SCAN_Q) {
                    s.lifeActive = OFF;
                    return;
                }
                if (scan == SCAN_D) again = true;
            }
            if (again) break;
            if (s.lifeRedraw) {
                // Cleared before drawing, so a second counted while the values are being written
                // raises the flag again and is not lost.
                s.lifeRedraw = OFF;
                lifeRedraw(p);
            }
            // lifeActive stays on while the calendar is open; the loop catches up with any pending
            // redraw after it returns.
            if (!e.isMouse() && e.key != 0 && e.scan() == SCAN_C) showCalendar(p, d.birthDate);
        }
    }
}

}  // namespace tpx
