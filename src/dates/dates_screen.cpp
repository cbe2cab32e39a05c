/*
 * Draws today's date in full and runs the functions offered by the five command bars.
 * runDatesScreen turns a key or a released mouse press into a bar index and dispatches it. The
 * three functions here save both panel areas, then loop through dialog, validation by editDates,
 * completeDateRecord, results and resultPhase. They return with the areas still overwritten, and
 * runDatesScreen restores them. The dates travel in p.dates, and a day number may be used only
 * after completeDateRecord has filled it. Number formatting shares p.layouts.scratch.
 */
#include "dates/dates_screen.h"

#include "base/flags.h"
#include "base/input_event.h"
#include "clock/rtc_access.h"
#include "core/input.h"
#include "dates/date_entry.h"
#include "dates/life.h"
#include "dates/month_calendar.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "text/help_pages.h"
#include "timing/layouts.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/setting_pad.h"

namespace tpx {

namespace {

constexpr std::uint8_t INFO_ATTR = 0x1E;
constexpr std::uint8_t TITLE_MONO = 0x0F;

// The corners given to saveBufferWords repeat those of the TextWindow objects below, so a window
// and its buffer must change together. Row 19 belongs to both areas and is held in both buffers.
std::uint16_t informationSave[saveBufferWords(2, 22, 19, 79, false)];
std::uint16_t commandSave[saveBufferWords(19, 22, 24, 79, false)];
const TextWindow INFORMATION_AREA{informationSave, 2, 22, 19, 79, 0x17, 0x17, BLANK_FRAME};
const TextWindow COMMAND_AREA{commandSave, 19, 22, 24, 79, 0x17, 0x17, BLANK_FRAME};
// Bars and texts at absolute cells, shadows on the panel's blue.
constexpr TextWindow SCREEN{nullptr, 0, 0, 24, 79, 0x17, 0x17, BLANK_FRAME};

constexpr auto DIVIDER = "╠═╣"_cp;
constexpr auto FRAME_SIDES = "║ ║"_cp;

constexpr auto INFO_LABEL = "    I`71nfo    "_cp;
constexpr auto DELTA_LABEL = "    D`71elta   "_cp;
constexpr auto PLUS_MINUS_LABEL = " P`71lus-Minus "_cp;
constexpr auto LIFE_LABEL = "    L`71ife    "_cp;
constexpr auto CALENDAR_LABEL = "  C`71alendar  "_cp;
constexpr CommandBar DATES_BARS[5] = {
    {INFO_LABEL.bytes, 20, 27, 0x74, 12},  {DELTA_LABEL.bytes, 20, 44, 0x74, 12},
    {PLUS_MINUS_LABEL.bytes, 20, 61, 0x74, 12}, {LIFE_LABEL.bytes, 22, 33, 0x74, 12},
    {CALENDAR_LABEL.bytes, 22, 55, 0x74, 12},
};
// The index ties three places together: the bar in DATES_BARS, its key here and the case in
// runDatesScreen, where 0 to 2 are the functions here, 3 is Life and 4 the calendar. Reordering
// one means reordering all three.
constexpr std::uint8_t BAR_SCANS[5] = {SCAN_I, SCAN_D, SCAN_P, SCAN_L, SCAN_C};

constexpr auto CURRENT_DATE = "Current Date:"_cp;
// Padded to the 13 characters of CURRENT_DATE, so that writing it at the same cell also wipes out
// the word "Current".
constexpr auto INFO_DATE = "        Date:"_cp;
constexpr auto JULIAN_DAY_NUMBER = "Julian Day Number (Noon):"_cp;
constexpr auto DATE_NO_1 = "Date No. 1:"_cp;
constexpr auto DATE_NO_2 = "Date No. 2:"_cp;
constexpr auto DAYS_BETWEEN = "Days Between Dates"_cp;
constexpr auto PLUS_OR_MINUS = "Plus or Minus Days"_cp;
constexpr auto COLON = ":"_cp;
constexpr auto RULE = "───────────"_cp;
// As wide as LEAP_YEAR, so writing it over an earlier "(Leap Year)" leaves nothing behind.
constexpr auto ELEVEN_BLANKS = "           "_cp;
constexpr auto LEAP_YEAR = "(Leap Year)"_cp;

// ---- drawing ---------------------------------------------------------------

// The G10 layout of a value: 13 characters, separators at 1, 5 and 9.
const char* grouped(Program& p, std::uint32_t value) {
    // The digits pass through the shared p.layouts.scratch, so callers here use the returned text
    // before they format another number.
    valueToDigits(p.layouts.scratch, value, 10);
    return formatGrouped10(p.layouts);
}

// Writes exactly `digits` places, filled from the right: 476 in four places becomes "0476", and
// digits that do not fit are dropped. The zeroed buffer supplies the end mark, which limits
// `digits` to 10.
void writeDigits(Program& p, std::uint8_t row, std::uint8_t column, std::uint32_t value, int digits) {
    char text[11]{};
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    writeInformation(p, ascii(text), row, column);
}

// Six blanks, then the value from the same place with its separators.
void writeLeftAligned(Program& p, std::uint8_t row, std::uint32_t value) {
    static constexpr auto SIX_BLANKS = "      "_cp;
    // A shorter value does not cover a longer one written earlier: without the blanks, 7 written
    // over 36,525 would leave "6,525" standing behind it.
    writeInformation(p, SIX_BLANKS, row, 52);
    const char* g = grouped(p, value);
    // Stopping at 12, the last of the 13 characters, leaves at least one character to write even
    // when the text is all blanks.
    int first = 0;
    while (first < 12 && g[first] == ' ') ++first;
    writeInformation(p, ascii(g + first), row, 52);
}

void writeCycle(Program& p, std::uint8_t row, std::uint32_t year, std::uint32_t cycle) {
    writeTwoDigits(p, row, 57, year);
    char text[4] = {' ', ' ', ' ', 0};
    // Fills from the right and stops when no digits are left, so 45 becomes " 45". The test for i
    // == 2 lets a zero still produce one "0".
    for (int i = 2; i >= 0 && (cycle != 0 || i == 2); --i) {
        text[i] = static_cast<char>('0' + cycle % 10);
        cycle /= 10;
    }
    writeInformation(p, ascii(text), row, 69);
}

void drawInformationLabels(Program& p, AttrText firstLabel) {
    static constexpr auto PERIOD = "1 Julian Period Equals:  7,980 Years"_cp;
    static constexpr auto PERIOD_YEAR = "Year of Julian Period:"_cp;
    static constexpr auto CYCLES = "Chronological Cycles:"_cp;
    static constexpr auto SOLAR = "Solar (28):  Year    of Cycle"_cp;
    static constexpr auto LUNAR = "Lunar (19):  Year    of Cycle"_cp;
    static constexpr auto INDICTION = "Roman Indiction (15):  Year    of Cycle"_cp;
    static constexpr auto WEEKDAY = "Day of the Week:"_cp;
    static constexpr auto DAY_OF_YEAR = "Day of the Year:"_cp;
    static constexpr auto DAY_OF_CENTURY = "Day of the Century:"_cp;
    writeInformation(p, firstLabel, 4, 37);
    writeInformation(p, PERIOD, 6, 27);
    writeInformation(p, PERIOD_YEAR, 7, 28);
    writeInformation(p, JULIAN_DAY_NUMBER, 8, 25);
    writeInformation(p, CYCLES, 10, 29);
    writeInformation(p, SOLAR, 11, 39);
    writeInformation(p, LUNAR, 12, 39);
    writeInformation(p, INDICTION, 13, 29);
    writeInformation(p, WEEKDAY, 15, 34);
    writeInformation(p, DAY_OF_YEAR, 16, 34);
    writeInformation(p, DAY_OF_CENTURY, 17, 31);
}

void showDateInformation(Program& p, const DateRecord& d) {
    writeInformationDate(p, 4, d);
    writeDigits(p, 7, 52, d.julianPeriodYear, 4);
    writeGroupedNumber(p, 8, 52, d.dayNumber);
    writeCycle(p, 11, d.solarYear, cycleNumber(d.julianPeriodYear, 28));
    writeCycle(p, 12, d.lunarYear, cycleNumber(d.julianPeriodYear, 19));
    writeCycle(p, 13, d.indictionYear, cycleNumber(d.julianPeriodYear, 15));
    writeInformation(p, WEEKDAY_NAMES[d.weekday % 7], 15, 52);
    writeLeftAligned(p, 16, d.dayOfYear);
    writeLeftAligned(p, 17, d.dayOfCentury);
}

void drawDatesBars(Program& p) {
    for (const CommandBar& bar : DATES_BARS) drawBar(p, SCREEN, bar, Look::Normal);
}

// Leaving for the main menu: the divider gives way to the plain frame.
void removeDivider(Program& p) { drawLine(p, FRAME_SIDES, RIGHT_PANEL, 19, 0, 58); }

// ---- result phase ----------------------------------------------------------

enum class ResultChoice { Quit, Again };

// Quit, Do Again and Calendar on the pad; the calendar shows `date`.
ResultChoice resultPhase(Program& p, const DateRecord& date) {
    // The calendar is shown from inside the loop and comes back to it, so only Quit and Again end
    // this phase. padEvent gets each event first; whatever is still a mouse event afterwards, or
    // carries no key, is ignored.
    showPad(p, PAD_DATES, PAD_DATE_MODE, true);
    for (;;) {
        const InputEvent e = padEvent(p, waitEvent(p));
        if (e.isMouse() || e.key == 0) continue;
        const std::uint8_t scan = e.scan();
        if (scan == SCAN_ESC || scan == SCAN_Q) return ResultChoice::Quit;
        if (scan == SCAN_D) return ResultChoice::Again;
        if (scan == SCAN_C) showCalendar(p, date);
    }
}

// Edits the dialog's date lines until Enter with valid dates (true) or a
// key that leaves (false).
bool editDates(Program& p, EntryLines lines, std::uint8_t firstRow, std::uint8_t secondRow) {
    DatesState& d = p.dates;
    for (;;) {
        const std::uint16_t key = editEntryFields(p, lines, firstRow, secondRow, false);
        // The high byte of the key word is the scan code. A return of false tells the caller only
        // that the user left, and the dialog is still open then; closing it is the caller's task.
        if (static_cast<std::uint8_t>(key >> 8) != SCAN_ENTER) return false;
        // The first date is checked before the second, so with two bad dates the second message
        // appears only after the first date has been corrected. After a message the loop goes back
        // to editing and the dialog stays open.
        if (!isValidDate(d.entryDate.day, d.entryDate.month, d.entryDate.year)) {
            showDateMessage(p, lines == EntryLines::TwoDates ? DateMessage::FirstDateInvalid : DateMessage::DateInvalid);
            continue;
        }
        if (lines == EntryLines::TwoDates && !isValidDate(d.secondDate.day, d.secondDate.month, d.secondDate.year)) {
            showDateMessage(p, DateMessage::SecondDateInvalid);
            continue;
        }
        return true;
    }
}

// The clock's date, read again, as the first date of a dialog.
void entryDateFromClock(Program& p) {
    // This also refreshes the shared todayDate, not just the dialog's copy. The record is
    // completed before it is copied, so both carry the derived values such as the day number.
    readRtcDate(p);
    completeDateRecord(p.clock.todayDate);
    p.dates.entryDate = p.clock.todayDate;
}

// ---- Plus-Minus day count --------------------------------------------------

void drawDayCount(Program& p) {
    const DatesState& d = p.dates;
    const std::uint8_t sign[2] = {static_cast<std::uint8_t>(d.sign ? '-' : '+'), 0};
    writeDialogField(p, sign, 8, 12, true);
    valueToDigits(p.layouts.scratch, d.dayCount, 6);
    const char* g = formatGrouped10(p.layouts);
    char text[8];
    // With separators at 1, 5 and 9, characters 6 to 12 are the last six digits and their
    // separator: 1234 gives "  1,234". The units digit lands in text[6], which is set to "0" for a
    // zero count.
    for (int i = 0; i < 7; ++i) text[i] = g[6 + i];
    if (d.dayCount == 0) text[6] = '0';
    text[7] = 0;
    writeDialogField(p, ascii(text), 8, 17, true);
}

// The signed count moves by delta; the result stays within the range.
void changeDayCount(Program& p, std::int32_t delta) {
    DatesState& d = p.dates;
    // Sign and magnitude are joined into one 64-bit number so that a step can cross zero: +50 with
    // a delta of -100 becomes -50, stored as sign 1 and count 50.
    std::int64_t v = d.sign ? -static_cast<std::int64_t>(d.dayCount) : d.dayCount;
    v += delta;
    d.sign = v < 0 ? 1 : 0;
    d.dayCount = static_cast<std::uint32_t>(v < 0 ? -v : v);
    const JulianDayNumber first = d.entryDate.dayNumber;
    // The limits are compared as distances from the entry date, which keeps the unsigned
    // arithmetic from wrapping as long as that date lies between FIRST_DAY_NUMBER and
    // LAST_DAY_NUMBER. Its dayNumber must already be filled in.
    if (d.sign && first - FIRST_DAY_NUMBER < d.dayCount) d.dayCount = first - FIRST_DAY_NUMBER;
    if (!d.sign && d.dayCount > LAST_DAY_NUMBER - first) d.dayCount = LAST_DAY_NUMBER - first;
    // Reached by counting back to zero or by clamping at the first day; a zero count is kept
    // positive so that the display shows "+ 0".
    if (d.dayCount == 0) d.sign = 0;
}

// Returns Enter, or the key that leaves.
std::uint16_t dayCountPhase(Program& p) {
    showPad(p, PAD_DAY_COUNT, PAD_PAGING_MODE);
    for (;;) {
        const InputEvent e = padEvent(p, waitEvent(p));
        if (e.isMouse() || e.key == 0) continue;
        // Tested before the character check below, because Enter, Esc and Q carry a character
        // themselves and would be dropped there.
        if (e.scan() == SCAN_ENTER || e.scan() == SCAN_ESC || isCharacter(e.key, 'Q')) return e.key;
        if (e.character() != 0) continue;
        std::int32_t delta = 0;
        switch (e.key) {
            case KEY_UP: delta = 1; break;
            case KEY_DOWN: delta = -1; break;
            case KEY_PGUP: delta = 100; break;
            case KEY_PGDN: delta = -100; break;
            default: continue;
        }
        changeDayCount(p, delta);
        drawDayCount(p);
    }
}

}  // namespace

// ---- shared drawing -----------------------------------------------------------

void saveDateAreas(Program& p) {
    // There is one buffer per area, so saves do not nest: a second save before the restore would
    // replace the first image.
    saveUnder(p, INFORMATION_AREA, false);
    saveUnder(p, COMMAND_AREA, false);
}

void restoreDateAreas(Program& p) {
    restoreUnder(p, INFORMATION_AREA, false);
    restoreUnder(p, COMMAND_AREA, false);
}

// Only interiors are cleared, so the divider on row 19, the border between the two areas, survives
// both calls.
void clearInformationArea(Program& p) { scrollInterior(p, INFORMATION_AREA, 0x0600); }
void clearCommandArea(Program& p) { scrollInterior(p, COMMAND_AREA, 0x0600); }

void writeInformation(Program& p, const std::uint8_t* text, std::uint8_t row, std::uint8_t column, std::uint8_t mono) {
    writeText(p, text, nullptr, row, column, INFO_ATTR, mono);
}

void writeTwoDigits(Program& p, std::uint8_t row, std::uint8_t column, unsigned value) {
    char text[3]{};
    formatTwoDigits(value, text);
    writeInformation(p, ascii(text), row, column);
}

void writeInformationDate(Program& p, std::uint8_t row, const DateRecord& date) {
    writeTwoDigits(p, row, 52, date.day);
    // A month outside 1 to 12 would index past the table; in that case the month cells keep what
    // they showed before.
    if (date.month >= 1 && date.month <= 12) writeInformation(p, MONTH_ABBREVIATIONS[date.month - 1], row, 55);
    writeDigits(p, row, 59, date.year, 4);
    writeInformation(p, date.leapYear ? LEAP_YEAR.data() : ELEVEN_BLANKS.data(), row, 65);
}

void writeGroupedNumber(Program& p, std::uint8_t row, std::uint8_t column, std::uint32_t value) {
    const char* g = grouped(p, value);
    char text[10];
    // Characters 4 to 12 of the layout hold seven digits and two separators, so 2451545 appears as
    // "2,451,545". Values above 9,999,999 lose their leading digits. The fixed width of nine also
    // covers whatever number stood there before.
    for (int i = 0; i < 9; ++i) text[i] = g[4 + i];
    if (value == 0) text[8] = '0';
    text[9] = 0;
    writeInformation(p, ascii(text), row, column);
}

void writeInformationTime(Program& p, std::uint8_t row, std::uint8_t column, unsigned hours, unsigned minutes,
                          unsigned seconds) {
    char text[9];
    formatTwoDigits(hours, text);
    text[2] = p.layouts.separators.time;
    formatTwoDigits(minutes, text + 3);
    text[5] = p.layouts.separators.time;
    formatTwoDigits(seconds, text + 6);
    text[8] = 0;
    writeInformation(p, ascii(text), row, column);
}

// ---- the functions -------------------------------------------------------------

void runDateInfo(Program& p) {
    static constexpr auto TITLE = "Date Information"_cp;
    static constexpr auto DATE = "Date"_cp;
    DatesState& d = p.dates;
    saveDateAreas(p);
    clearCommandArea(p);
    // The information area is not cleared here: the labels drawn by runDatesScreen are reused, and
    // only the first one is replaced. restoreDateAreas later brings back "Current Date:".
    writeInformation(p, INFO_DATE, 4, 37);
    for (;;) {
        showPad(p, PAD_ENTRY, PAD_DATE_MODE, true);
        openDateEntryDialog(p);
        writeDialogTitle(p, TITLE, 10);
        writeDialogLabel(p, DATE, 4, 16);
        // The clock is not read again in this loop, so Do Again opens with the date entered last.
        // The first round starts from the entryDate that runDatesScreen set to today.
        drawDateLine(p, 5, d.entryDate, 0);
        d.currentField = 0;
        const bool confirmed = editDates(p, EntryLines::OneDate, 5, 0);
        closeDateEntryDialog(p);
        if (!confirmed) return;
        completeDateRecord(d.entryDate);
        showDateInformation(p, d.entryDate);
        if (resultPhase(p, d.entryDate) == ResultChoice::Quit) return;
    }
}

void runDaysBetween(Program& p) {
    static constexpr auto NO_1 = "Date No. 1"_cp;
    static constexpr auto NO_2 = "Date No. 2"_cp;
    static constexpr auto MINUS = "-"_cp;
    DatesState& d = p.dates;
    d.entryDate = p.clock.todayDate;
    d.secondDate = p.clock.todayDate;
    saveDateAreas(p);
    clearInformationArea(p);
    clearCommandArea(p);
    writeInformation(p, DAYS_BETWEEN, 4, 41, TITLE_MONO);
    writeInformation(p, DATE_NO_1, 6, 39);
    writeInformation(p, JULIAN_DAY_NUMBER, 7, 25);
    writeInformation(p, DATE_NO_2, 10, 39);
    writeInformation(p, JULIAN_DAY_NUMBER, 11, 25);
    writeInformation(p, MINUS, 15, 52);
    writeInformation(p, RULE, 16, 52);
    writeInformation(p, DAYS_BETWEEN, 17, 31);
    writeInformation(p, COLON, 17, 49);
    for (;;) {
        showPad(p, PAD_ENTRY, PAD_DATE_MODE, true);
        openDateEntryDialog(p);
        writeDialogTitle(p, DAYS_BETWEEN, 9);
        writeDialogLabel(p, NO_1, 3, 13);
        writeDialogLabel(p, NO_2, 7, 13);
        // Runs in every round, so after Do Again the first date is back at today while the second
        // keeps its last entry.
        entryDateFromClock(p);
        drawDateLine(p, 4, d.entryDate, 0);
        drawDateLine(p, 8, d.secondDate, NO_FIELD);
        d.currentField = 0;
        const bool confirmed = editDates(p, EntryLines::TwoDates, 4, 8);
        closeDateEntryDialog(p);
        if (!confirmed) return;
        completeDateRecord(d.entryDate);
        completeDateRecord(d.secondDate);
        // Day numbers are unsigned, so the larger one goes on top and the smaller is subtracted
        // from it: 2,451,545 and 2,451,550 give 5 in either order.
        const JulianDayNumber n1 = d.entryDate.dayNumber, n2 = d.secondDate.dayNumber;
        writeInformationDate(p, 6, d.entryDate);
        writeGroupedNumber(p, 7, 52, n1);
        writeInformationDate(p, 10, d.secondDate);
        writeGroupedNumber(p, 11, 52, n2);
        writeGroupedNumber(p, 14, 54, n1 > n2 ? n1 : n2);
        writeGroupedNumber(p, 15, 54, n1 > n2 ? n2 : n1);
        writeInformation(p, ELEVEN_BLANKS, 17, 53);
        writeGroupedNumber(p, 17, 54, n1 > n2 ? n1 - n2 : n2 - n1);
        if (resultPhase(p, d.secondDate) == ResultChoice::Quit) return;
    }
}

void runPlusMinus(Program& p) {
    static constexpr auto DATE = "Date"_cp;
    static constexpr auto DAYS = "± Days"_cp;
    static constexpr auto ZERO = "0"_cp;
    DatesState& d = p.dates;
    d.entryDate = p.clock.todayDate;
    saveDateAreas(p);
    clearInformationArea(p);
    clearCommandArea(p);
    writeInformation(p, PLUS_OR_MINUS, 4, 41, TITLE_MONO);
    writeInformation(p, DATE_NO_1, 6, 39);
    writeInformation(p, JULIAN_DAY_NUMBER, 7, 25);
    writeInformation(p, PLUS_OR_MINUS, 11, 31);
    writeInformation(p, COLON, 11, 49);
    writeInformation(p, RULE, 12, 52);
    writeInformation(p, DATE_NO_2, 16, 39);
    writeInformation(p, JULIAN_DAY_NUMBER, 17, 25);
    for (;;) {
        showPad(p, PAD_ENTRY, PAD_PAGING_MODE);
        openDateEntryDialog(p);
        writeDialogTitle(p, PLUS_OR_MINUS, 9);
        writeDialogLabel(p, DATE, 3, 16);
        entryDateFromClock(p);
        drawDateLine(p, 4, d.entryDate, 0);
        writeDialogLabel(p, DAYS, 7, 15);
        drawEntryLineBar(p, 8);
        // Column 23 is where drawDayCount puts the units digit, since its seven characters start
        // at column 17. The placeholder therefore sits in the same cell as the later count.
        writeDialogField(p, ZERO, 8, 23, false);
        d.currentField = 0;
        if (!editDates(p, EntryLines::OneDate, 4, 0)) {
            closeDateEntryDialog(p);
            return;
        }
        // changeDayCount measures its limits from entryDate.dayNumber, so the record has to be
        // complete before dayCountPhase starts. The date line is then redrawn without an active
        // field because the keys now move the count, which starts at zero in each round.
        completeDateRecord(d.entryDate);
        drawDateFields(p, 4, d.entryDate, NO_FIELD);
        d.sign = 0;
        d.dayCount = 0;
        drawDayCount(p);
        const std::uint16_t key = dayCountPhase(p);
        closeDateEntryDialog(p);
        // The key is judged only after the dialog is closed, so Enter and the leaving keys share
        // the same cleanup.
        if (static_cast<std::uint8_t>(key >> 8) != SCAN_ENTER) return;

        const JulianDayNumber first = d.entryDate.dayNumber;
        // Starts from an empty record with nothing but the day number: dayNumberToDate derives the
        // calendar date and completeDateRecord the remaining values. Going back 100 days from
        // 2,451,545 gives 2,451,445. The clamping in changeDayCount keeps the number within the
        // supported range.
        d.resultDate = DateRecord{};
        d.resultDate.dayNumber = d.sign ? first - d.dayCount : first + d.dayCount;
        dayNumberToDate(d.resultDate);
        completeDateRecord(d.resultDate);
        writeInformationDate(p, 6, d.entryDate);
        writeGroupedNumber(p, 7, 52, first);
        writeGroupedNumber(p, 10, 54, first);
        writeInformation(p, ELEVEN_BLANKS, 11, 52);
        const std::uint8_t sign[2] = {static_cast<std::uint8_t>(d.sign ? '-' : '+'), 0};
        writeInformation(p, sign, 11, 52);
        valueToDigits(p.layouts.scratch, d.dayCount, 6);
        const char* g = formatGrouped10(p.layouts);
        char count[8];
        // The same seven characters as in drawDayCount. Starting at column 56, they put the units
        // digit in column 62, under that of the nine-character number written at column 54.
        for (int i = 0; i < 7; ++i) count[i] = g[6 + i];
        if (d.dayCount == 0) count[6] = '0';
        count[7] = 0;
        writeInformation(p, ascii(count), 11, 56);
        writeGroupedNumber(p, 13, 54, d.resultDate.dayNumber);
        writeInformationDate(p, 16, d.resultDate);
        writeGroupedNumber(p, 17, 52, d.resultDate.dayNumber);
        if (resultPhase(p, d.resultDate) == ResultChoice::Quit) return;
    }
}

// ---- the screen ------------------------------------------------------------------

InputEvent runDatesScreen(Program& p, int previous) {
    ShellState& s = p.shell;
    DatesState& d = p.dates;
    if (previous >= MENU_CALIBRATE && previous <= MENU_GAME_SPLIT) {
        drawTitleLine(p);
        s.clockLineOn = ON;
    }
    const std::uint16_t savedTopic = s.helpTopic;
    clearWorkArea(p);
    d.entryDate = p.clock.todayDate;
    BarTracker tracker;
    drawInformationLabels(p, CURRENT_DATE);
    drawLine(p, DIVIDER, RIGHT_PANEL, 19, 0, 58);
    drawDatesBars(p);
    s.helpTopic = HELP_DATES;
    for (;;) {
        // Runs again after each function, because the restored image may show an older day than
        // todayDate, which the dialogs can refresh from the clock.
        showDateInformation(p, p.clock.todayDate);
        flushKeyboard(p);
        int chosen = -1;
        while (chosen < 0) {
            const InputEvent e = waitEvent(p);
            // Asked before the event is handled here, so an event that leaves goes back to the
            // caller untouched. This is the only way out, and it puts the help topic back.
            if (leavesScreen(p, e, MENU_DATES)) {
                removeDivider(p);
                s.helpTopic = savedTopic;
                return e;
            }
            if (e.isMouse()) {
                if (e.pressed()) {
                    trackPress(p, tracker, SCREEN, DATES_BARS, 5, e.col, e.row);
                } else if (e.released() && (e.row == 20 || e.row == 22)) {
                    chosen = trackRelease(p, tracker, SCREEN, DATES_BARS, 5, e.col, e.row);
                }
                continue;
            }
            // Comparing scan codes makes upper and lower case letters work alike.
            for (int i = 0; i < 5; ++i)
                if (e.scan() == BAR_SCANS[i]) chosen = i;
        }
        // The calendar branch skips the restore below, since no saveDateAreas has been made for
        // it.
        if (chosen == 4) {
            showCalendar(p, p.clock.todayDate);
            continue;
        }
        // The earlier setting is kept and put back rather than simply switched on, so a value that
        // was already off stays off.
        const std::uint16_t savedPrint = s.imagePrintAllowed;
        s.imagePrintAllowed = OFF;
        switch (chosen) {
            case 0: runDateInfo(p); break;
            case 1: runDaysBetween(p); break;
            case 2: runPlusMinus(p); break;
            default: runLife(p); break;
        }
        s.imagePrintAllowed = savedPrint;
        // Pairs with the saveDateAreas call that each of the four functions makes on entry. Any
        // new case in the switch has to save as well, or an old image would be painted here.
        restoreDateAreas(p);
        d.entryDate = p.clock.todayDate;
    }
}

}  // namespace tpx
