// The BIOS's names for keys: key codes as INT 16h function 00h returns them
// (scan code in the high byte, character in the low byte) and the make codes
// of the keys on port 60h.
#pragma once

#include <cstdint>

namespace tpx {

// Make codes.
inline constexpr std::uint8_t SCAN_ESC = 0x01, SCAN_BACKSPACE = 0x0E, SCAN_TAB = 0x0F, SCAN_ENTER = 0x1C;
inline constexpr std::uint8_t SCAN_F1 = 0x3B, SCAN_F2 = 0x3C, SCAN_F3 = 0x3D, SCAN_F4 = 0x3E, SCAN_F5 = 0x3F,
                              SCAN_F6 = 0x40, SCAN_F7 = 0x41, SCAN_F8 = 0x42, SCAN_F9 = 0x43, SCAN_F10 = 0x44;
inline constexpr std::uint8_t SCAN_HOME = 0x47, SCAN_UP = 0x48, SCAN_PGUP = 0x49, SCAN_LEFT = 0x4B,
                              SCAN_RIGHT = 0x4D, SCAN_END = 0x4F, SCAN_DOWN = 0x50, SCAN_PGDN = 0x51,
                              SCAN_INS = 0x52, SCAN_DEL = 0x53;
inline constexpr std::uint8_t SCAN_A = 0x1E, SCAN_B = 0x30, SCAN_C = 0x2E, SCAN_D = 0x20, SCAN_E = 0x12,
                              SCAN_F = 0x21, SCAN_G = 0x22, SCAN_H = 0x23, SCAN_I = 0x17, SCAN_J = 0x24,
                              SCAN_K = 0x25, SCAN_L = 0x26, SCAN_M = 0x32, SCAN_N = 0x31, SCAN_O = 0x18,
                              SCAN_P = 0x19, SCAN_Q = 0x10, SCAN_R = 0x13, SCAN_S = 0x1F, SCAN_T = 0x14,
                              SCAN_U = 0x16, SCAN_V = 0x2F, SCAN_W = 0x11, SCAN_X = 0x2D, SCAN_Y = 0x15,
                              SCAN_Z = 0x2C;

// Make codes of the US keys that type 20h-7Eh.
inline constexpr std::uint8_t ASCII_SCAN[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // sp-/
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,                                      // 0-9
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                                                        // :-@
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,                    // A-M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                    // N-Z
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                                              // [-`
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,                    // a-m
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                    // n-z
    0x1A, 0x2B, 0x1B, 0x29};                                                                         // {-~

// The key code of the key that types a printable ASCII character: typedKey('q')
// is 1071h, typedKey('Q') 1051h.
constexpr std::uint16_t typedKey(char c) {
    return static_cast<std::uint16_t>((ASCII_SCAN[static_cast<unsigned char>(c) - 0x20] << 8) |
                                      static_cast<unsigned char>(c));
}

// Key codes of the keys without a character of their own.
inline constexpr std::uint16_t KEY_ESC = 0x011B;
inline constexpr std::uint16_t KEY_ENTER = 0x1C0D;
inline constexpr std::uint16_t KEY_UP = 0x4800;
inline constexpr std::uint16_t KEY_DOWN = 0x5000;
inline constexpr std::uint16_t KEY_LEFT = 0x4B00;
inline constexpr std::uint16_t KEY_RIGHT = 0x4D00;
inline constexpr std::uint16_t KEY_PGUP = 0x4900;
inline constexpr std::uint16_t KEY_PGDN = 0x5100;
inline constexpr std::uint16_t KEY_HOME = 0x4700;
inline constexpr std::uint16_t KEY_END = 0x4F00;
inline constexpr std::uint16_t KEY_INS = 0x5200;
inline constexpr std::uint16_t KEY_DEL = 0x5300;
inline constexpr std::uint16_t KEY_BACKSPACE = 0x0E08;
inline constexpr std::uint16_t KEY_CTRL_BACKSPACE = 0x0E7F;
inline constexpr std::uint16_t KEY_TAB = 0x0F09;
inline constexpr std::uint16_t KEY_F1 = 0x3B00, KEY_F2 = 0x3C00, KEY_F3 = 0x3D00, KEY_F4 = 0x3E00, KEY_F5 = 0x3F00,
                               KEY_F6 = 0x4000, KEY_F7 = 0x4100, KEY_F8 = 0x4200, KEY_F9 = 0x4300, KEY_F10 = 0x4400;

}  // namespace tpx
