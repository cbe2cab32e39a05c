// The Dates screen of the main menu: today's date in full and the five
// command bars, with the functions Info, Delta and Plus-Minus (Life is in
// dates/life.h, the month calendar in dates/month_calendar.h).
#pragma once

#include <cstdint>

#include "clock/calendar.h"

namespace tpx {

struct Program;
struct InputEvent;

// Menu item 6; returns the event that left it (Esc, Up, Down or a press on
// another left-menu item).
InputEvent runDatesScreen(Program& p, int previous);

// Each returns to the Dates screen, which then restores its areas.
void runDateInfo(Program& p);
void runDaysBetween(Program& p);
void runPlusMinus(Program& p);

// ---- the information and command areas, shared with Life ------------------

// Saves both areas (frame rows included); restoreDateAreas puts them back.
void saveDateAreas(Program& p);
void restoreDateAreas(Program& p);
// Blank interiors: rows 3 to 18 and rows 20 to 23, columns 23 to 78.
void clearInformationArea(Program& p);
void clearCommandArea(Program& p);

// Information-area text (absolute cell) in yellow on blue.
void writeInformation(Program& p, const std::uint8_t* text, std::uint8_t row, std::uint8_t column,
                      std::uint8_t mono = 0x07);
// Day at column 52, month at 55, year at 59, "(Leap Year)" or blanks at 65.
void writeInformationDate(Program& p, std::uint8_t row, const DateRecord& date);
// Nine characters, right-aligned with thousands separators; a zero shows as
// "0" in the last place.
void writeGroupedNumber(Program& p, std::uint8_t row, std::uint8_t column, std::uint32_t value);
// "hh:mm:ss" with the country time separator.
void writeInformationTime(Program& p, std::uint8_t row, std::uint8_t column, unsigned hours, unsigned minutes,
                          unsigned seconds);
void writeTwoDigits(Program& p, std::uint8_t row, std::uint8_t column, unsigned value);

}  // namespace tpx
