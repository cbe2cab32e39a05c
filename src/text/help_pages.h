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

// One 16-bit offset per page into the text, in page order, ended by FFFFh;
// a page is 14 consecutive NUL-terminated AttrText lines.
struct HelpBook {
    const std::uint16_t* pageOffsets;  // HELP_PAGES entries and the end mark
    const std::uint8_t* text;
    const std::uint8_t* page(int index) const { return text + pageOffsets[index]; }
};

const HelpBook& helpBook(const Edition& edition);

}  // namespace tpx
