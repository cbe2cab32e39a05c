/*
 * Runs the dialog where dates and times are set with the arrow keys instead of being typed. The
 * values and the selected field live in p.dates, so editing can stop for a message and go on where
 * it was. The lines must be drawn before editEntryFields starts: it steps the selected value,
 * redraws just the fields that change, and returns the key that ended it. Each field is kept in
 * range on its own, so a day need not exist in its month; showDateMessage tells the user of a
 * rejected entry.
 */
#include "dates/date_entry.h"

#include "base/input_event.h"
#include "clock/rtc_access.h"
#include "core/input.h"
#include "platform/bios/key_codes.h"
#include "program.h"
#include "ui/screen.h"
#include "ui/setting_pad.h"

namespace tpx {

namespace {

// One buffer per window, because the message box opens over the dialog. Sharing one would
// overwrite the screen cells that closing the dialog has to put back.
std::uint16_t dialogSave[saveBufferWords(7, 33, 17, 68, true)];
std::uint16_t messageSave[saveBufferWords(7, 33, 17, 68, true)];
const TextWindow DATE_DIALOG{dialogSave, DIALOG_TOP, DIALOG_LEFT, 17, 68, 0x71, 0x71, SINGLE_FRAME};
const TextWindow MESSAGE_BOX{messageSave, DIALOG_TOP, DIALOG_LEFT, 17, 68, 0xE4, 0xE4, SINGLE_FRAME};

constexpr std::uint8_t TITLE_ATTR = 0x74, LABEL_MONO = 0x0F;
constexpr std::uint8_t FIELD_HIGHLIGHT = 0x1F, FIELD_HIGHLIGHT_MONO = 0x0F;
constexpr std::uint8_t FIELD_NORMAL = 0x1E, FIELD_NORMAL_MONO = 0x07;
constexpr std::uint8_t LINE_BAR_COLUMN = 9;
constexpr std::uint8_t DAY_COLUMN = 11, MONTH_COLUMN = 15, YEAR_COLUMN = 20;
// Two digits each: hours at 14 and 15, minutes at 17 and 18, seconds at 20 and 21. Columns 16 and
// 19 stay free for the separators.
constexpr std::uint8_t TIME_COLUMNS[3] = {14, 17, 20};

constexpr auto LINE_BAR = "                 "_cp;
// From column 9 the bar reaches column 25, which covers the widest line: the year ends at column
// 23.
static_assert(LINE_BAR.size() == 17);

constexpr auto OK_LABEL = "  O`1Fk  "_cp;
constexpr CommandBar OK_BAR{OK_LABEL.bytes, 7, 14, 0x1E, 6};

constexpr auto TRY_AGAIN = "Please Try Again"_cp;
constexpr auto DATE_INVALID = "Date Invalid"_cp;
constexpr auto FIRST_INVALID = "Date No. 1 Invalid"_cp;
constexpr auto SECOND_INVALID = "Date No. 2 Invalid"_cp;
constexpr auto FUTURE = "Future Date/Time not Allowed"_cp;
constexpr auto STOP_NOT_AFTER_START = "Stop Must Follow Start"_cp;
constexpr auto RUN_TOO_SHORT = "Too Few Ticks for the Time"_cp;

constexpr std::uint32_t ENTRY_FIRST_YEAR = 1980, ENTRY_LAST_YEAR = 2099;
std::uint8_t fieldAttr(bool highlighted) { return highlighted ? FIELD_HIGHLIGHT : FIELD_NORMAL; }
std::uint8_t fieldMono(bool highlighted) { return highlighted ? FIELD_HIGHLIGHT_MONO : FIELD_NORMAL_MONO; }

void writeField(Program& p, const std::uint8_t* text, std::uint8_t row, std::uint8_t column, bool highlighted) {
    writeDialogField(p, text, row, column, highlighted);
}

// Fills from the right, so short values get leading zeros and long ones lose their high digits:
// with two digits, 7 gives "07" and 123 gives "23". The array starts zeroed and has room for four
// digits and the zero that ends the text, so `digits` must not exceed 4.
void writeDigits(Program& p, std::uint32_t value, int digits, std::uint8_t row, std::uint8_t column,
                 bool highlighted) {
    std::uint8_t text[5]{};
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<std::uint8_t>('0' + value % 10);
        value /= 10;
    }
    writeField(p, text, row, column, highlighted);
}

// One field of a date line: 0 day, 1 month, 2 year.
void drawDatePart(Program& p, std::uint8_t row, const DateRecord& d, int part, bool highlighted) {
    switch (part) {
        case 0: writeDigits(p, d.day, 2, row, DAY_COLUMN, highlighted); break;
        case 1:
            // The month indexes the table as month - 1, so 0 or 13 would read outside it. Such a
            // month draws nothing, and what the screen showed there stays.
            if (d.month >= 1 && d.month <= 12) writeField(p, MONTH_ABBREVIATIONS[d.month - 1], row, MONTH_COLUMN, highlighted);
            break;
        default: writeDigits(p, d.year, 4, row, YEAR_COLUMN, highlighted); break;
    }
}

void drawTimePart(Program& p, std::uint8_t row, const EnteredTime& t, int part, bool highlighted) {
    const std::uint16_t value = part == 0 ? t.hours : part == 1 ? t.minutes : t.seconds;
    writeDigits(p, value, 2, row, TIME_COLUMNS[part], highlighted);
}

void stepDatePart(const Program& p, DateRecord& d, int part, bool up) {
    switch (part) {
        case 0: d.day = stepDay(d.day, up); break;
        case 1: d.month = stepMonth(d.month, up); break;
        default: d.year = stepYear(p, d.year, up); break;
    }
}

// A part that wraps carries nothing over: minutes stepped up from 59 become 0 and the hours stay
// as they are.
void stepTimePart(EnteredTime& t, int part, bool up) {
    switch (part) {
        case 0: t.hours = stepHours(t.hours, up); break;
        case 1: t.minutes = stepSixty(t.minutes, up); break;
        default: t.seconds = stepSixty(t.seconds, up); break;
    }
}

// The fields of one editing call: the first three are always the entry
// date; the next three the second date or the time.
struct FieldSet {
    EntryLines lines;
    // With OneDate the second row is never used, since field numbers stop at 2.
    std::uint8_t firstRow, secondRow;
    int count() const { return lines == EntryLines::OneDate ? 3 : 6; }
};

// Turns a field number into a line and a part of it. Field 4 is part 1 of the second line: the
// month of secondDate with TwoDates, the minutes of enteredTime with DateAndTime. stepEntryField
// must keep the same mapping, or a key would change one value and redraw another.
void drawEntryField(Program& p, const FieldSet& f, int field, bool highlighted) {
    DatesState& d = p.dates;
    if (field < 3) {
        drawDatePart(p, f.firstRow, d.entryDate, field, highlighted);
    } else if (f.lines == EntryLines::TwoDates) {
        drawDatePart(p, f.secondRow, d.secondDate, field - 3, highlighted);
    } else {
        drawTimePart(p, f.secondRow, d.enteredTime, field - 3, highlighted);
    }
}

void stepEntryField(Program& p, const FieldSet& f, int field, bool up) {
    DatesState& d = p.dates;
    if (field < 3) stepDatePart(p, d.entryDate, field, up);
    else if (f.lines == EntryLines::TwoDates) stepDatePart(p, d.secondDate, field - 3, up);
    else stepTimePart(d.enteredTime, field - 3, up);
}

}  // namespace

void openDateEntryDialog(Program& p) { openWindow(p, DATE_DIALOG, true, 0); }

void closeDateEntryDialog(Program& p) { restoreUnder(p, DATE_DIALOG, true); }

void writeDialogTitle(Program& p, const std::uint8_t* title, std::uint8_t column) {
    writeText(p, title, &DATE_DIALOG, 1, column, TITLE_ATTR, LABEL_MONO);
}

void writeDialogLabel(Program& p, const std::uint8_t* label, std::uint8_t row, std::uint8_t column) {
    writeText(p, label, &DATE_DIALOG, row, column, DATE_DIALOG.textAttr, LABEL_MONO);
}

void writeDialogField(Program& p, const std::uint8_t* text, std::uint8_t row, std::uint8_t column, bool highlighted) {
    writeText(p, text, &DATE_DIALOG, row, column, fieldAttr(highlighted), fieldMono(highlighted));
}

void drawEntryLineBar(Program& p, std::uint8_t row) {
    drawCommandBar(p, LINE_BAR, DATE_DIALOG, row, LINE_BAR_COLUMN, 0x17, SHADOW_PRESSED, 0x00);
}

void drawDateFields(Program& p, std::uint8_t row, const DateRecord& date, int highlighted) {
    for (int part = 0; part < 3; ++part) drawDatePart(p, row, date, part, part == highlighted);
}

void drawDateLine(Program& p, std::uint8_t row, const DateRecord& date, int highlighted) {
    // The bar goes first, because its blanks would wipe out values already written.
    drawEntryLineBar(p, row);
    drawDateFields(p, row, date, highlighted);
}

void drawTimeLine(Program& p, std::uint8_t row, const EnteredTime& time, int highlighted) {
    drawEntryLineBar(p, row);
    // A one-character text with its closing zero. The separators are written only here, as
    // stepping a field redraws just its two digits.
    const std::uint8_t separator[2] = {static_cast<std::uint8_t>(p.layouts.separators.time), 0};
    writeField(p, separator, row, 16, false);
    writeField(p, separator, row, 19, false);
    for (int part = 0; part < 3; ++part) drawTimePart(p, row, time, part, part == highlighted);
}

// Each column centres its text in the 36-column box, as (36 - length) / 2: "Date Invalid" has 12
// characters and starts at 12, the 28 of the future message start at 4. A new or reworded message
// needs its column worked out again.
void showDateMessage(Program& p, DateMessage message) {
    AttrText line = DATE_INVALID;
    std::uint8_t column = 12;
    switch (message) {
        case DateMessage::DateInvalid: break;
        case DateMessage::FirstDateInvalid: line = FIRST_INVALID; column = 9; break;
        case DateMessage::SecondDateInvalid: line = SECOND_INVALID; column = 9; break;
        case DateMessage::FutureMoment: line = FUTURE; column = 4; break;
        case DateMessage::StopNotAfterStart: line = STOP_NOT_AFTER_START; column = 7; break;
        case DateMessage::RunTooShort: line = RUN_TOO_SHORT; column = 5; break;
    }
    openWindow(p, MESSAGE_BOX, true, 0);
    writeText(p, line, &MESSAGE_BOX, 2, column, MESSAGE_BOX.textAttr, 0x0F);
    writeText(p, TRY_AGAIN, &MESSAGE_BOX, 3, 10, MESSAGE_BOX.textAttr, 0x0F);
    drawBar(p, MESSAGE_BOX, OK_BAR, Look::Normal);
    // Keys typed ahead, such as a repeating Enter, would otherwise dismiss the message before it
    // could be read.
    flushKeyboard(p);
    // Lives outside the loop because a press and its release arrive as separate events and the
    // tracker links them.
    BarTracker tracker;
    for (;;) {
        const InputEvent e = waitEvent(p);
        if (e.isMouse()) {
            if (e.released()) {
                if (trackRelease(p, tracker, MESSAGE_BOX, &OK_BAR, 1, e.col, e.row) == 0) break;
            } else {
                trackPress(p, tracker, MESSAGE_BOX, &OK_BAR, 1, e.col, e.row);
            }
            continue;
        }
        if (e.scan() == SCAN_ENTER || e.scan() == SCAN_ESC) break;
    }
    restoreUnder(p, MESSAGE_BOX, true);
}

// The limit is 31 whatever the month, so changing the month never alters the day. The comparisons
// also bring in stray values: 0 steps up to 1 and down to 31.
std::uint32_t stepDay(std::uint32_t day, bool up) {
    if (up) return day >= 31 ? 1 : day + 1;
    return day <= 1 ? 31 : day - 1;
}

std::uint32_t stepMonth(std::uint32_t month, bool up) {
    if (up) return month >= 12 ? 1 : month + 1;
    return month <= 1 ? 12 : month - 1;
}

std::uint32_t stepYear(const Program& p, std::uint32_t year, bool up) {
    const bool narrow = p.dates.entryYearMode != 0;
    const std::uint32_t first = narrow ? ENTRY_FIRST_YEAR : FIRST_YEAR;
    const std::uint32_t last = narrow ? ENTRY_LAST_YEAR : LAST_YEAR;
    // A year outside the range (the clock's, before the range narrowed)
    // wraps like one at its end.
    if (up) return year >= last || year < first ? first : year + 1;
    // With the narrow range, 1980 steps down to 2099, and so does an outside year such as 1975 or
    // 2150; stepping up, both give 1980.
    return year <= first || year > last ? last : year - 1;
}

std::uint16_t stepHours(std::uint16_t hours, bool up) {
    if (up) return static_cast<std::uint16_t>(hours >= 23 ? 0 : hours + 1);
    // Zero is tested before the subtraction, since -1 would become 65535 in the unsigned result.
    return static_cast<std::uint16_t>(hours == 0 || hours > 23 ? 23 : hours - 1);
}

std::uint16_t stepSixty(std::uint16_t value, bool up) {
    if (up) return static_cast<std::uint16_t>(value >= 59 ? 0 : value + 1);
    return static_cast<std::uint16_t>(value == 0 || value > 59 ? 59 : value - 1);
}

// Draws nothing until a key arrives, so the caller must already show the lines with currentField
// highlighted. On return the values, the selection and its highlight stay as they are, whichever
// key ended the editing; undoing changes after Esc is up to the caller.
std::uint16_t editEntryFields(Program& p, EntryLines lines, std::uint8_t firstRow, std::uint8_t secondRow,
                              bool skipEnds) {
    DatesState& d = p.dates;
    const FieldSet f{lines, firstRow, secondRow};
    const int count = f.count();
    // The selection is shared by all the entry dialogs: field 5 left from a six-field entry does
    // not exist among the three of a single date.
    if (d.currentField >= count) d.currentField = 0;
    for (;;) {
        const InputEvent e = padEvent(p, waitEvent(p));
        if (e.isMouse() || e.key == 0) continue;
        if (e.scan() == SCAN_ENTER || e.scan() == SCAN_ESC) return e.key;
        if (isCharacter(e.key, 'Q') || (skipEnds && isCharacter(e.key, 'S'))) return e.key;
        // Arrow keys carry character code 0. A keypad digit shares its scan code with an arrow, 8
        // with Up for instance, and without this test would step the field.
        if (e.character() != 0) continue;
        const int field = d.currentField;
        switch (e.scan()) {
            case SCAN_LEFT:
            case SCAN_RIGHT: {
                drawEntryField(p, f, field, false);
                // Adding count - 1 moves left without going negative: with six fields, left from 0
                // gives 5 % 6 = 5, and right from 5 gives 6 % 6 = 0.
                const int next = e.scan() == SCAN_RIGHT ? (field + 1) % count : (field + count - 1) % count;
                d.currentField = static_cast<std::uint16_t>(next);
                drawEntryField(p, f, next, true);
                break;
            }
            case SCAN_UP:
            case SCAN_DOWN:
                stepEntryField(p, f, field, e.scan() == SCAN_UP);
                drawEntryField(p, f, field, true);
                break;
            default: break;
        }
    }
}

std::uint16_t enterDateAndTime(Program& p) {
    DatesState& d = p.dates;
    // The result is not tested: after a failed read the entry starts from whatever date todayDate
    // holds.
    readRtcDate(p);
    completeDateRecord(p.clock.todayDate);
    d.entryDate = p.clock.todayDate;
    drawDateLine(p, 4, d.entryDate, 0);
    d.enteredTime = EnteredTime{};
    drawTimeLine(p, 8, d.enteredTime, NO_FIELD);
    // Must match the highlight just drawn, which is on the day; the time line was drawn with none.
    d.currentField = 0;
    return continueDateAndTime(p);
}

// The rows must be those enterDateAndTime drew, 4 and 8, because nothing is drawn again here.
std::uint16_t continueDateAndTime(Program& p) { return editEntryFields(p, EntryLines::DateAndTime, 4, 8, true); }

}  // namespace tpx
