/*
 * Defines the two constant edition records; their code page 437 names are built at compile time
 * and referred to by pointer.
 */
#include "text/edition.h"

#include "text/cp437.h"

namespace tpx {

namespace {
constexpr auto NAME16 = "Temporix ◄► 16"_cp;
constexpr auto NAME32 = "Temporix ◄► 32"_cp;
constexpr auto MARK16 = "◄► 16"_cp;
constexpr auto MARK32 = "◄► 32"_cp;
}  // namespace

const Edition TPX16_EDITION{16, "TPX16", NAME16.bytes, MARK16.bytes, 2, 2};
const Edition TPX32_EDITION{32, "TPX32", NAME32.bytes, MARK32.bytes, 3, 4};

}  // namespace tpx
