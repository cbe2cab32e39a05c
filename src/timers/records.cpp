/*
 * Fills the text fields of the records, cutting long texts and padding short ones with spaces, so
 * that each field keeps its fixed place.
 */
#include "timers/records.h"

namespace tpx {

static_assert(sizeof(LapRecord) == 8327);
static_assert(sizeof(SplitRecord) == 8937);

void LapRecord::setName(const char* text, int length) {
    if (length > NAME_SIZE) length = NAME_SIZE;
    std::memset(bytes + NAME, ' ', NAME_SIZE);
    putText(NAME, text, length);
    put(NAME_LENGTH, 2, static_cast<std::uint64_t>(length));
}

LapRecord LapRecord::empty() {
    LapRecord r;
    std::memset(r.bytes + NAME, ' ', NAME_SIZE);
    std::memset(r.bytes + SPACES, ' ', 40);
    return r;
}

// Takes width + 3 bytes from `at`: the length, the padded text and a 00h, so 14 for width 11.
void SplitRecord::setField(int at, int width, const char* text) {
    int n = static_cast<int>(std::strlen(text));
    if (n > width) n = width;
    put(at, 2, static_cast<std::uint64_t>(n));
    std::memset(bytes + at + 2, ' ', static_cast<std::size_t>(width));
    putText(at + 2, text, n);
    bytes[at + 2 + width] = 0;
}

}  // namespace tpx
