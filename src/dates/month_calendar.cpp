/*
 * Opens a calendar window over the right panel, steps it by month or year through keys and mouse
 * bars, and puts the screen back on leaving. showCalendar copies the caller's date into
 * p.calendar.shown and runs the event loop; CalendarSession turns keys and mouse events into one
 * set of bar actions, which change that record and call drawMonth. The moving holidays are
 * computed in drawMonth while holidayFlag is on, so code that changes the year must set the flag
 * before drawing.
 */
#include "dates/month_calendar.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "core/input.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/cp437.h"
#include "text/help_pages.h"
#include "ui/screen.h"
#include "ui/setting_pad.h"

namespace tpx {

namespace {


// The right panel below its title line, and its two areas that the calendar
// leaves empty around itself.
std::uint16_t panelSave[saveBufferWords(2, 22, 24, 79, false)];
const TextWindow PANEL{panelSave, 2, 22, 24, 79, 0x17, 0x17, BLANK_FRAME};
// These two have no save buffer because they are just cleared; what was under them is held in
// panelSave, which spans rows 2 to 24.
const TextWindow INFORMATION_AREA{nullptr, 2, 22, 19, 79, 0x17, 0x17, BLANK_FRAME};
const TextWindow COMMAND_AREA{nullptr, 19, 22, 24, 79, 0x17, 0x17, BLANK_FRAME};

std::uint16_t calendarSave[saveBufferWords(2, 30, 23, 72, true)];
const TextWindow CALENDAR_WINDOW{calendarSave, 2, 30, 23, 72, 0x71, 0x71, SINGLE_FRAME};

std::uint16_t holidaySave[saveBufferWords(2, 29, 23, 72, true)];
const TextWindow HOLIDAY_WINDOW{holidaySave, 2, 29, 23, 72, 0x71, 0x71, SINGLE_FRAME};

// The whole face of the calendar window; the product name goes on line 1.
constexpr auto CALENDAR_FACE =
    "┌─────────────────────────────────────────┐\0"
    "│                                         │\0"
    "├─────┬─────┬─────┬─────┬─────┬─────┬─────┤\0"
    "│ `74SUN`71 │ MON │ TUE │ WED │ THU │ FRI │ SAT │\0"
    "├─────┼─────┼─────┼─────┼─────┼─────┼─────┤\0"
    "│     │     │     │     │     │     │     │\0"
    "├─────┼─────┼─────┼─────┼─────┼─────┼─────┤\0"
    "│     │     │     │     │     │     │     │\0"
    "├─────┼─────┼─────┼─────┼─────┼─────┼─────┤\0"
    "│     │     │     │     │     │     │     │\0"
    "├─────┼─────┼─────┼─────┼─────┼─────┼─────┤\0"
    "│     │     │     │     │     │     │     │\0"
    "├─────┼─────┼─────┼─────┼─────┼─────┼─────┤\0"
    "│     │     │     │     │     │     │     │\0"
    "├─────┼─────┼─────┼─────┼─────┼─────┼─────┤\0"
    "│     │     │     │     │     │     │     │\0"
    "├─────┴─────┴─────┴─────┴─────┴─────┴─────┤\0"
    "│                                         │\0"
    "│                                         │\0"
    "│                                         │\0"
    "│                                         │\0"
    "└─────────────────────────────────────────┘"_cp;
constexpr int FACE_LINES = 22;

// Right-aligned to nine columns, so that a short name wipes out a longer one: "      MAY" covers
// the whole of "    APRIL".
constexpr Cp437Text<9> MONTH_TITLES[12] = {
    "  JANUARY"_cp, " FEBRUARY"_cp, "    MARCH"_cp, "    APRIL"_cp, "      MAY"_cp, "     JUNE"_cp,
    "     JULY"_cp, "   AUGUST"_cp, "SEPTEMBER"_cp, "  OCTOBER"_cp, " NOVEMBER"_cp, " DECEMBER"_cp,
};
constexpr std::uint8_t TITLE_ROW = 3, MONTH_COLUMN = 56, YEAR_COLUMN = 67;
constexpr std::uint8_t TITLE_ATTR = 0x74, TITLE_MONO = 0x0F;

// Day cells: week row k on screen row 7 + 2k, weekday j (0 Sunday) on
// column 33 + 6j.
constexpr int FIRST_WEEK_ROW = 7, FIRST_DAY_COLUMN = 33, WEEKS = 6;

struct DayColour {
    std::uint8_t colour, mono;
};
constexpr DayColour RED{0x74, 0x0F}, YELLOW{0x7E, 0x0F}, NORMAL{0x70, 0x07};

// Indexes BARS, so both keep one order. The four stepping bars come first because mouse() takes a
// value above YEAR_UP as a bar that does not repeat.
enum Bar { MONTH_DOWN = 0, MONTH_UP, YEAR_DOWN, YEAR_UP, QUIT, HOLIDAYS, BAR_COUNT };
constexpr std::uint8_t UPPER_BAR_ROW = 17, LOWER_BAR_ROW = 19;
constexpr auto MONTH_DOWN_LABEL = "  < MONTH "_cp;
constexpr auto MONTH_UP_LABEL = "  MONTH > "_cp;
constexpr auto YEAR_DOWN_LABEL = "  < YEAR  "_cp;
constexpr auto YEAR_UP_LABEL = "  YEAR >  "_cp;
// A backquote and two hex digits change the attribute and fill no column: this shows as ten
// columns, with Q in the bar's 0x1E and the letters after it in 0x1F.
constexpr auto QUIT_LABEL = "   Q`1Fuit   "_cp;
constexpr auto HOLIDAYS_LABEL = " H`1Folidays "_cp;
const CommandBar BARS[BAR_COUNT] = {
    {MONTH_DOWN_LABEL, UPPER_BAR_ROW, 3, 0x1F, 10}, {MONTH_UP_LABEL, LOWER_BAR_ROW, 3, 0x1F, 10},
    {YEAR_DOWN_LABEL, UPPER_BAR_ROW, 29, 0x1F, 10}, {YEAR_UP_LABEL, LOWER_BAR_ROW, 29, 0x1F, 10},
    {QUIT_LABEL, LOWER_BAR_ROW, 16, 0x1E, 10},      {HOLIDAYS_LABEL, UPPER_BAR_ROW, 16, 0x1E, 10},
};

constexpr auto OK_LABEL = "    O`1Fk    "_cp;
const CommandBar OK_BAR{OK_LABEL, 19, 17, 0x1E, 10};

// A letter by its scan code, upper or lower case; Alt and Ctrl combinations
// carry no letter and do not count.
bool isLetter(const InputEvent& e, std::uint8_t scan) { return e.scan() == scan && e.character() > 0x40; }

// The first match wins, so order matters: 14 February on a Sunday is red through column 0, not
// yellow. The moving dates come from the state, which drawMonth brings up to date before asking.
DayColour colourOf(const CalendarState& c, std::uint32_t day, int column) {
    const std::uint32_t month = c.shown.month;
    if (column == 0) return RED;
    if (day == 1 && (month == 1 || month == 4)) return RED;
    if (month == 2 && day == 14) return YELLOW;
    if (month == 2 && day == c.washingtonsBirthday) return RED;
    if (month == 3 && day == 17) return YELLOW;
    if (month == 5 && day == c.armedForcesDay) return YELLOW;
    if (month == 5 && day == c.memorialDay) return RED;
    if (month == 7 && day == 4) return RED;
    if (month == 9 && day == c.laborDay) return RED;
    if (month == 10 && day == c.columbusDay) return RED;
    if (month == 11 && (day == 11 || day == c.thanksgivingDay)) return RED;
    if (month == 11 && day == c.sadieHawkinsDay) return YELLOW;
    if (month == 12 && day == 25) return RED;
    return NORMAL;
}

void drawMonth(Program& p) {
    CalendarState& c = p.calendar;
    DateRecord& d = c.shown;
    if (c.holidayFlag) computeHolidays(c, d.year);
    // The day is 1 here, so the weekday found is that of the first of the month; the leap flag
    // then decides February's length.
    dateToDayNumber(d);
    computeWeekday(d);
    computeLeapFlag(d);

    writeText(p, MONTH_TITLES[d.month - 1], nullptr, TITLE_ROW, MONTH_COLUMN, TITLE_ATTR, TITLE_MONO);
    std::uint8_t year[5]{};
    // Digits are taken from the right: 1996 gives 6, 9, 9, 1. The fifth byte stays 0 and ends the
    // text.
    for (int i = 3, y = static_cast<int>(d.year); i >= 0; --i, y /= 10) year[i] = static_cast<std::uint8_t>('0' + y % 10);
    writeText(p, year, nullptr, TITLE_ROW, YEAR_COLUMN, TITLE_ATTR, TITLE_MONO);

    // The 42 cells are wiped first, since the next month may start in another column or end sooner
    // and would leave old numbers standing.
    static constexpr auto BLANK_CELL = "  "_cp;
    for (int week = 0; week < WEEKS; ++week)
        for (int column = 0; column < 7; ++column)
            writeText(p, BLANK_CELL, nullptr, static_cast<std::uint8_t>(FIRST_WEEK_ROW + 2 * week),
                      static_cast<std::uint8_t>(FIRST_DAY_COLUMN + 6 * column), CALENDAR_WINDOW.textAttr, 0x07);

    const std::uint32_t length = daysInMonth(d.month, d.leapYear != 0);
    int week = 0;
    // The record counts weekdays from Monday as 0 while column 0 is Sunday: 6 becomes (6 + 1) % 7
    // = 0, and 0 becomes 1.
    int column = static_cast<int>((d.weekday + 1) % 7);
    // Six rows are enough: 31 days starting on Saturday, column 6, use 6 + 31 = 37 of the 42
    // cells.
    for (std::uint32_t day = 1; day <= length && week < WEEKS; ++day) {
        const std::uint8_t text[3] = {day >= 10 ? static_cast<std::uint8_t>('0' + day / 10) : std::uint8_t{' '},
                                      static_cast<std::uint8_t>('0' + day % 10), 0};
        const DayColour colour = colourOf(c, day, column);
        writeText(p, text, nullptr, static_cast<std::uint8_t>(FIRST_WEEK_ROW + 2 * week),
                  static_cast<std::uint8_t>(FIRST_DAY_COLUMN + 6 * column), colour.colour, colour.mono);
        if (++column == 7) {
            column = 0;
            ++week;
        }
    }
}

// Runs its own event loop over the calendar, so the calendar gets no events until this window
// closes.
void showHolidayList(Program& p) {
    const HolidayTable& t = p.calendar.holidayTable;
    openWindow(p, HOLIDAY_WINDOW, true, SHADOW_NORMAL);
    // n is both the list line, from 1, and the window row, so the list has to end above the bar on
    // row 19.
    for (int n = 1; n <= HolidayTable::LINES; ++n) {
        const bool emphasis = n == 1 || t.federal(n);
        writeText(p, t.line(n), &HOLIDAY_WINDOW, static_cast<std::uint8_t>(n), 2, emphasis ? 0x74 : 0x71,
                  emphasis ? 0x0F : 0x07);
    }
    drawBar(p, HOLIDAY_WINDOW, OK_BAR, Look::Normal);
    BarTracker ok;
    for (;;) {
        const InputEvent e = waitEvent(p);
        if (e.isMouse()) {
            if (e.pressed()) trackPress(p, ok, HOLIDAY_WINDOW, &OK_BAR, 1, e.col, e.row);
            else if (trackRelease(p, ok, HOLIDAY_WINDOW, &OK_BAR, 1, e.col, e.row) == 0) break;
            continue;
        }
        if (e.scan() == SCAN_ENTER || e.scan() == SCAN_ESC || isLetter(e, SCAN_O)) break;
    }
    // The saved screen brings the calendar back as it was, which is why act() does not redraw
    // after the list.
    restoreUnder(p, HOLIDAY_WINDOW, true);
}

struct CalendarSession {
    Program& p;
    BarTracker bars;

    // Returns false when the calendar is to close.
    bool act(int bar) {
        DateRecord& d = p.calendar.shown;
        switch (bar) {
            // The month wraps within its year: December steps up to January of the same year.
            case MONTH_DOWN: d.month = d.month == 1 ? 12 : d.month - 1; break;
            case MONTH_UP: d.month = d.month == 12 ? 1 : d.month + 1; break;
            case YEAR_DOWN:
                d.year = d.year == FIRST_YEAR ? LAST_YEAR : d.year - 1;
                // Moving holidays fall on other dates in the new year, so drawMonth must compute
                // them again.
                p.calendar.holidayFlag = ON;
                break;
            case YEAR_UP:
                d.year = d.year == LAST_YEAR ? FIRST_YEAR : d.year + 1;
                p.calendar.holidayFlag = ON;
                break;
            case QUIT: return false;
            case HOLIDAYS: showHolidayList(p); return true;
            default: return true;
        }
        drawMonth(p);
        return true;
    }

    bool key(const InputEvent& e) {
        switch (e.scan()) {
            case SCAN_DOWN: return act(MONTH_DOWN);
            case SCAN_UP: return act(MONTH_UP);
            case SCAN_PGDN: return act(YEAR_DOWN);
            case SCAN_PGUP: return act(YEAR_UP);
            case SCAN_ESC: return act(QUIT);
            default: break;
        }
        if (isLetter(e, SCAN_Q)) return act(QUIT);
        if (isLetter(e, SCAN_H)) return act(HOLIDAYS);
        return true;
    }

    bool mouse(const InputEvent& e) {
        const int hit = barUnder(CALENDAR_WINDOW, BARS, BAR_COUNT, e.col, e.row);
        if (e.pressed()) {
            if (hit >= 0 && hit == bars.tracked && bars.pressed) {
                // Held on its bar: every poll reports a press, so the delays
                // count polls. Only the month and year bars repeat.
                if (hit > YEAR_UP) return true;
                // Steps when repeatOnHold says a repeat is due; otherwise the poll just keeps the
                // calendar open.
                return !repeatOnHold(p) || act(hit);
            }
            trackPress(p, bars, CALENDAR_WINDOW, BARS, BAR_COUNT, e.col, e.row);
            return true;
        }
        const int row = e.row - CALENDAR_WINDOW.top;
        if (row != UPPER_BAR_ROW && row != LOWER_BAR_ROW) {
            // The hold is over even here; a later click must not be taken
            // for the end of its repeat.
            holdHadRepeated(p);
            return true;
        }
        trackRelease(p, bars, CALENDAR_WINDOW, BARS, BAR_COUNT, e.col, e.row);
        // The release that ends a repeat steps no further.
        if (holdHadRepeated(p)) return true;
        return hit < 0 || act(hit);
    }
};

}  // namespace

void showCalendar(Program& p, const DateRecord& date) {
    ShellState& s = p.shell;
    CalendarState& c = p.calendar;
    const std::uint16_t savedTopic = s.helpTopic;
    s.helpTopic = HELP_CALENDAR;

    c.shown = date;
    // Day 1 exists in each month, so stepping from the 31st cannot produce an invalid date; the
    // caller's day has no part in the display.
    c.shown.day = 1;
    saveUnder(p, PANEL, false);
    scrollInterior(p, INFORMATION_AREA, 0x0600);
    scrollInterior(p, COMMAND_AREA, 0x0600);
    openWindow(p, CALENDAR_WINDOW, true, SHADOW_NORMAL);
    writeTextLines(p, CALENDAR_FACE, CALENDAR_WINDOW, FACE_LINES, 0, 0, CALENDAR_WINDOW.textAttr, 0x07);
    writeText(p, p.edition.productName, &CALENDAR_WINDOW, 1, 2, RED_ON_GREY);
    for (const CommandBar& bar : BARS) drawBar(p, CALENDAR_WINDOW, bar, Look::Normal);

    drawMonth(p);
    flushKeyboard(p);
    CalendarSession session{p, {}};
    resetRepeat(p);
    for (;;) {
        const InputEvent e = waitEvent(p);
        if (!(e.isMouse() ? session.mouse(e) : session.key(e))) break;
    }

    // Reverse order of saving: the calendar's buffer holds the cleared panel, so restoring it last
    // would leave the panel empty.
    restoreUnder(p, CALENDAR_WINDOW, true);
    restoreUnder(p, PANEL, false);
    // The next opening may show another year, so its first drawMonth has to compute the holidays
    // afresh.
    c.holidayFlag = ON;
    s.helpTopic = savedTopic;
}

}  // namespace tpx
