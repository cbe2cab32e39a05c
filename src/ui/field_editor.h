// The single-line field editor every free-text field goes through: insert
// and overlay modes, cursor keys, the mode indicator and the data-entry
// escape bar, with input read through waitEvent so function keys still work.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/edit_field.h"
#include "ui/screen.h"

namespace tpx {

struct Program;

struct EditResult {
    std::uint16_t key;  // Enter, Esc (011Bh for the escape bar), Up or Down, as read
    bool escaped;       // the scan code of `key` is 01h
};

// Edits the field record at `record` (length word, then `width` characters)
// at (row, column) of `window`, in background * 16 + foreground (07h in
// monochrome). The record is written back on every exit.
EditResult editField(Program& p, std::uint8_t foreground, std::uint8_t background, const TextWindow& window,
                     std::uint8_t column, std::uint8_t row, std::uint8_t page, std::uint8_t width,
                     std::uint8_t* record);

template <std::size_t Width>
EditResult editField(Program& p, std::uint8_t foreground, std::uint8_t background, const TextWindow& window,
                     std::uint8_t column, std::uint8_t row, std::uint8_t page, EditField<Width>& field) {
    return editField(p, foreground, background, window, column, row, page, static_cast<std::uint8_t>(Width),
                     field.bytes);
}

// Where the data-entry escape bar stands (absolute); it is 29 cells wide.
void setEscapeBarPosition(Program& p, std::uint8_t row, std::uint8_t firstColumn);
// Puts back the start-up position, row 22, columns 36 to 64.
void resetEscapeBarPosition(Program& p);

// Draws "  Escape to Quit Data Entry  " at the escape-bar position in the
// colours that go with fields of this background.
void drawEscapeBar(Program& p, std::uint8_t background, Look look);

}  // namespace tpx
