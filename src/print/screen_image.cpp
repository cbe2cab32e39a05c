#include "print/screen_image.h"

namespace tpx {

// Screen capture and printing are not in this build yet; the keys are guarded
// and consumed by the input loop and do nothing more.
void appendScreenImage(Program&) {}
void printScreenImageFile(Program&) {}
void printScreenService(Program&) {}

}  // namespace tpx
