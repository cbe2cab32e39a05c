// The quick help book: 44 pages of 14 AttrText lines each, one book per
// edition (the TPX32 book names TPX32 files and reads "◄► 32").
#pragma once

#include <cstdint>

#include "text/edition.h"

namespace tpx {

inline constexpr int HELP_PAGES = 44;
inline constexpr int HELP_PAGE_LINES = 14;
inline constexpr int HELP_LINE_WIDTH = 49;  // visible characters
inline constexpr std::uint16_t HELP_PAGE_END = 0xFFFF;

// The first page of each topic: what a screen puts into helpTopic, and where
// F1 opens the book.
enum HelpTopic : std::uint16_t {
    HELP_WELCOME = 0,
    HELP_FIELD_EDITOR = 6,
    HELP_CRITICAL_ERROR = 9,
    HELP_EXTENDED_ERROR = 11,
    HELP_PRINTER_ERROR = 12,
    HELP_CALIBRATION = 13,
    HELP_CLOCK_SYNC = 14,
    HELP_PS2 = 17,
    HELP_UP_TIMER = 19,
    HELP_DOWN_TIMER = 23,
    HELP_LAP_TIMER = 26,
    HELP_GAME_TIMER = 29,
    HELP_SPLIT_TIMER = 32,
    HELP_DATES = 35,
    HELP_CALENDAR = 40,
};

// One 16-bit offset per page into the text, in page order, ended by FFFFh;
// a page is 14 consecutive NUL-terminated AttrText lines.
struct HelpBook {
    const std::uint16_t* pageOffsets;  // HELP_PAGES entries and the end mark
    const std::uint8_t* text;
    const std::uint8_t* page(int index) const { return text + pageOffsets[index]; }
};

const HelpBook& helpBook(const Edition& edition);

}  // namespace tpx
