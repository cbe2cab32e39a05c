// The screen image file and Print Screen.
#pragma once

namespace tpx {

struct Program;
void appendScreenImage(Program& p);     // F6
void printScreenImageFile(Program& p);  // F7
void printScreenService(Program& p);    // a Print Screen request, carried out by the input loop

}  // namespace tpx
