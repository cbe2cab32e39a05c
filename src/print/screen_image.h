// The screen image file (F6 appends the screen, F7 prints the file and
// deletes it) and Print Screen.
#pragma once

#include <cstdint>

namespace tpx {

struct Program;
struct Regs;

// 25 rows of 80 characters, each followed by CR LF.
inline constexpr int SCREEN_IMAGE_SIZE = 2050;

void appendScreenImage(Program& p);  // F6
void printImageFile(Program& p);     // F7
// INT 05h: records the request when no printer report is open and nothing prints.
void requestPrintScreen(Program& p, Regs& r);
// Carries out a recorded request; called by the input loop when no key waits.
void servePrintScreen(Program& p);
// The character a screen cell is printed as (control glyphs become
// look-alikes or spaces).
std::uint8_t printableChar(std::uint8_t c);

}  // namespace tpx
