// Date and time entry: the DateEntryDialog with its date and time lines, the
// DateMessageBox, the field stepping, and enterDateAndTime, the six-field
// entry that the clock setting, the calibration stop entry and Life share.
// Also the state of the whole dates subsystem (one plain struct).
//
// A caller of enterDateAndTime: showPad (entry or sync set, date mode),
// openDateEntryDialog, its title and labels (writeDialogTitle,
// writeDialogLabel), then enterDateAndTime; it handles the returned key and,
// to go on with the fields as they are (after a message, or for a key it
// ignores), calls continueDateAndTime. The result is in p.dates.entryDate
// (day, month, year) and p.dates.enteredTime.
#pragma once

#include <cstdint>

#include "clock/calendar.h"

namespace tpx {

struct Program;

struct EnteredTime {
    std::uint16_t hours = 0, minutes = 0, seconds = 0;
};

// Days, hours, minutes and seconds lived (Life).
struct LivedTime {
    std::uint32_t days = 0;
    std::uint16_t hours = 0, minutes = 0, seconds = 0;
};

inline constexpr int LIFE_NAME_WIDTH = 25;

struct DatesState {
    // Entry.
    DateRecord entryDate{};   // being edited in the dialog (first date)
    DateRecord secondDate{};  // Date No. 2 of Delta
    DateRecord resultDate{};  // the result of Plus-Minus
    EnteredTime enteredTime{};  // the time line of enterDateAndTime
    std::uint16_t currentField = 0;
    std::uint16_t entryYearMode = 0;  // FFFFh: years step within 1980..2099
    // Plus-Minus.
    std::uint16_t sign = 0;  // 0 plus, 1 minus
    std::uint32_t dayCount = 0;
    // Life.
    DateRecord birthDate{};
    EnteredTime birthTime{};
    std::uint8_t lifeName[2 + LIFE_NAME_WIDTH]{};  // length word, then the characters
    LivedTime lifeCounter{};
};

// Dialog box: frame rows 7 to 17, columns 33 to 68.
inline constexpr std::uint8_t DIALOG_TOP = 7, DIALOG_LEFT = 33;

void openDateEntryDialog(Program& p);
void closeDateEntryDialog(Program& p);
// Box-relative; the title on row 1 in red, labels in the box colour.
void writeDialogTitle(Program& p, const std::uint8_t* title, std::uint8_t column);
void writeDialogLabel(Program& p, const std::uint8_t* label, std::uint8_t row, std::uint8_t column);
// A value on a line bar: highlighted (the field being edited) or normal.
void writeDialogField(Program& p, const std::uint8_t* text, std::uint8_t row, std::uint8_t column, bool highlighted);

// Which field of a line is highlighted: 0 day (hours), 1 month (minutes),
// 2 year (seconds), or NO_FIELD.
inline constexpr int NO_FIELD = -1;
// The 17-blank line bar at box column 9 of a box row.
void drawEntryLineBar(Program& p, std::uint8_t row);
// Bar and values: day at column 11, month at 15, year at 20.
void drawDateLine(Program& p, std::uint8_t row, const DateRecord& date, int highlighted);
// The values only, without the bar.
void drawDateFields(Program& p, std::uint8_t row, const DateRecord& date, int highlighted);
// Bar and "hh:mm:ss" from column 14, with the country time separator.
void drawTimeLine(Program& p, std::uint8_t row, const EnteredTime& time, int highlighted);

enum class DateMessage : std::uint8_t {
    DateInvalid,
    FirstDateInvalid,
    SecondDateInvalid,
    FutureMoment,
    StopNotAfterStart,  // a calibration's stop instant
    RunTooShort,        // a calibration count too small for its length
};
// Shows the message box over the dialog and returns when it is dismissed
// (Enter, Esc, or a release on its Ok bar); what it covered comes back.
void showDateMessage(Program& p, DateMessage message);

// Field stepping with wrap; the year range is 1980..2099 while entryYearMode
// is set.
std::uint32_t stepDay(std::uint32_t day, bool up);
std::uint32_t stepMonth(std::uint32_t month, bool up);
std::uint32_t stepYear(const Program& p, std::uint32_t year, bool up);
std::uint16_t stepHours(std::uint16_t hours, bool up);
std::uint16_t stepSixty(std::uint16_t value, bool up);

// Date line at box row 4 from the clock's date (todayDate is read again and
// completed), time line at row 8 from 00:00:00, then the six fields are
// edited. Returns the key that ended it: Esc, Enter, or the characters S, s,
// Q or q.
std::uint16_t enterDateAndTime(Program& p);
std::uint16_t continueDateAndTime(Program& p);

// The field editing of the date functions' dialogs: one date line, two date
// lines (Delta), or a date and a time line. Enter, Esc, Q and q end it, and S
// and s too when `skipEnds`. Starts at p.dates.currentField.
enum class EntryLines : std::uint8_t { OneDate, TwoDates, DateAndTime };
std::uint16_t editEntryFields(Program& p, EntryLines lines, std::uint8_t firstRow, std::uint8_t secondRow,
                              bool skipEnds);

// Key helpers: letters by character code.
inline bool isCharacter(std::uint16_t key, char upper) {
    const auto c = static_cast<std::uint8_t>(key);
    return c == static_cast<std::uint8_t>(upper) || c == static_cast<std::uint8_t>(upper + 0x20);
}

}  // namespace tpx
