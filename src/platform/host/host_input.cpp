/*
 * Decodes a terminal's byte stream into BIOS key codes, Print Screen and mouse events. feed() and
 * flush() put bytes through drain(), which calls parseOne() on the front of buf_; that picks the
 * CSI, SS3, UTF-8 or plain path. A parser returns the number of bytes it used, or 0 to wait for
 * more, and with `final` set it must decide on what is there. Events leave through the callback
 * stored by the current feed() or flush() call, and the held mouse buttons persist between
 * reports.
 */
#include "platform/host/host_input.h"

#include <cstring>

#include "platform/bios/key_codes.h"
#include "platform/hardware/cp437_glyphs.h"

namespace tpx {

namespace {

// Make code of the letter key `index` (0 for A).
constexpr std::uint8_t letterScan(int index) { return ASCII_SCAN['a' - 0x20 + index]; }

// These values match the xterm modifier bits, so modsOf() can mask them straight out of the
// parameter.
constexpr int SHIFT = 1, ALT = 2, CTRL = 4;

// Modifier bits of an xterm-style parameter (1 + shift/alt/ctrl/meta bits).
int modsOf(int param) {
    // An absent parameter reads as 0 and an explicit 1 means no modifier. 5 gives 4, which is
    // CTRL; 9 gives 8, the meta bit, which becomes ALT.
    if (param <= 1) return 0;
    int m = param - 1;
    int mods = m & (SHIFT | ALT | CTRL);
    if (m & 8) mods |= ALT;  // meta
    return mods;
}

// A character typed without Alt: ASCII, control characters and Backspace.
std::uint16_t plainKey(std::uint8_t c) {
    // A key code holds the make code in the high byte and the character in the low byte. The cases
    // here are control characters that the letter rule below would get wrong or does not cover.
    switch (c) {
        case 0x00: return 0x0300;  // Ctrl-2 / Ctrl-Space
        case 0x08: return 0x2308;  // Ctrl-H, a character
        case 0x09: return KEY_TAB;
        case 0x0A: return 0x240A;  // Ctrl-J
        case 0x0D: return KEY_ENTER;
        case 0x1B: return KEY_ESC;
        case 0x1C: return 0x2B1C;
        case 0x1D: return 0x1B1D;
        case 0x1E: return 0x071E;
        case 0x1F: return 0x0C1F;
        case 0x7F: return KEY_BACKSPACE;  // the terminal's Backspace
        default: break;
    }
    // Control characters 1 to 26 are Ctrl with the matching letter: 03h takes the make code of C,
    // 2Eh, and gives 2E03h.
    if (c < 0x1B) return static_cast<std::uint16_t>((letterScan(c - 1) << 8) | c);
    if (c >= 0x20 && c < 0x7F) return typedKey(static_cast<char>(c));
    return 0;
}

// Alt with a letter, digit, '-' or '='; 0 for the keys whose Alt form only
// the enhanced functions report. The make code is the key's own.
std::uint16_t altKey(std::uint8_t c, std::uint8_t& scan) {
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c + 0x20);
    if (c >= 'a' && c <= 'z') {
        scan = letterScan(c - 'a');
        return static_cast<std::uint16_t>(scan << 8);
    }
    if (c >= '1' && c <= '9') {
        scan = static_cast<std::uint8_t>(0x02 + c - '1');
        // Alt with a digit has a code that is not its make code: Alt-1 is 7800h while the key
        // itself is 02h. This is why `scan` is returned separately.
        return static_cast<std::uint16_t>((0x78 + c - '1') << 8);
    }
    // The comma operator sets `scan` first and then returns the code after it.
    if (c == '0') return scan = 0x0B, 0x8100;
    if (c == '-') return scan = 0x0C, 0x8200;
    if (c == '=') return scan = 0x0D, 0x8300;
    return 0;
}

// Ctrl with a printable character.
std::uint16_t ctrlKey(std::uint8_t c) {
    // The low five bits of a letter are its control character, so Ctrl-H becomes 08h and
    // plainKey() returns 2308h, not Backspace.
    if (c >= 'a' && c <= 'z') return plainKey(static_cast<std::uint8_t>(c & 0x1F));
    if (c >= 'A' && c <= 'Z') return plainKey(static_cast<std::uint8_t>(c & 0x1F));
    switch (c) {
        case '2': case '@': case ' ': return 0x0300;
        case '6': case '^': return 0x071E;
        case '-': case '_': return 0x0C1F;
        case '[': return 0x011B;
        case '\\': return 0x2B1C;
        case ']': return 0x1B1D;
        default: return 0;
    }
}

// The editing and cursor keys: plain code and Ctrl code (0: none for
// function 00h).
enum CursorKey { UP, DOWN, RIGHT, LEFT, HOME, END, PGUP, PGDN, INS, DEL };
// Both tables are indexed by CursorKey and must keep its order: RIGHT is 2, giving 4Dh plain and
// 74h with Ctrl.
constexpr std::uint8_t CURSOR_SCAN[10] = {0x48, 0x50, 0x4D, 0x4B, 0x47, 0x4F, 0x49, 0x51, 0x52, 0x53};
constexpr std::uint8_t CURSOR_CTRL[10] = {0x00, 0x00, 0x74, 0x73, 0x77, 0x75, 0x84, 0x76, 0x00, 0x00};

// Keypad keys in application mode (SS3 p-y, n, M, k, m, j, o) with Num Lock
// on: the keypad's make code and the character.
struct KeypadKey {
    char ss3;
    std::uint16_t code;
};
// The high byte is the keypad's own make code, which tells these from the main row: 'p' gives
// 5230h, the Ins key's 52h with the character 0.
constexpr KeypadKey KEYPAD[] = {
    {'p', 0x5230}, {'q', 0x4F31}, {'r', 0x5032}, {'s', 0x5133}, {'t', 0x4B34}, {'u', 0x4C35},
    {'v', 0x4D36}, {'w', 0x4737}, {'x', 0x4838}, {'y', 0x4939}, {'n', 0x532E}, {'M', 0x1C0D},
    {'k', 0x4E2B}, {'m', 0x4A2D}, {'j', 0x372A}, {'o', 0x352F}};

}  // namespace

std::uint8_t cp437FromUnicode(char32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
    if (cp < 0x20 || cp == 0x7F) return 0;
    // The search starts at 1 because 0 is the answer for "no such character". ASCII was answered
    // above and is skipped.
    for (int i = 1; i < 256; ++i) {
        if (i >= 0x20 && i < 0x7F) continue;
        if (CP437_TO_UNICODE[i] == cp) return static_cast<std::uint8_t>(i);
    }
    return 0;
}

void InputDecoder::emitKey(std::uint16_t code, std::uint8_t scan) {
    // Code 0 means the key has no BIOS code, so callers can pass on a failed lookup without
    // testing it.
    if (code != 0) emit_(ctx_, HostInput::key(code, scan));
}

// A key reported by its Unicode code point and modifiers (CSI u, CSI 27;m;c~).
void InputDecoder::emitCodepoint(std::uint32_t cp, int mods) {
    // Functional keys of the progressive keyboard protocol.
    if (cp == 57361) {
        emit_(ctx_, HostInput{HostInput::PrintScreen, 0, 0x37, {}});
        return;
    }
    if (cp >= 57399 && cp <= 57414) {
        // The position in this string is the code point minus 57399, and its letter finds the row
        // in KEYPAD. 57399 gives 'p' and so 5230h; 57414 gives 'M' and so 1C0Dh.
        static constexpr char KP[] = "pqrstuvwxynojmkM";  // KP_0-9, . / * - + Enter
        for (const KeypadKey& k : KEYPAD)
            if (k.ss3 == KP[cp - 57399]) emitKey(k.code, static_cast<std::uint8_t>(k.code >> 8));
        return;
    }
    // Here a code point names a key, so 8 is Backspace. In the plain byte stream 8 is Ctrl-H,
    // which is why these cases come before plainKey().
    switch (cp) {
        case 127:
        case 8:
            if (mods & (CTRL | ALT)) emitKey(0x0E7F, 0x0E);
            else emitKey(0x0E08, 0x0E);
            return;
        case 13:
            if (mods & ALT) return;
            emitKey(mods & CTRL ? 0x1C0A : 0x1C0D, 0x1C);
            return;
        case 9:
            if (mods & (ALT | CTRL)) return;
            emitKey(mods & SHIFT ? 0x0F00 : 0x0F09, 0x0F);
            return;
        case 27:
            if (!(mods & ALT)) emitKey(0x011B, 0x01);
            return;
        default: break;
    }
    if (cp < 0x20) {
        if (!(mods & ALT)) emitKey(plainKey(static_cast<std::uint8_t>(cp)), 0);
        return;
    }
    if (cp < 0x7F) {
        auto c = static_cast<std::uint8_t>(cp);
        std::uint16_t code = 0;
        std::uint8_t scan = 0;
        // Alt is tested first and wins over Ctrl when both are held.
        if (mods & ALT) code = altKey(c, scan);
        else if (mods & CTRL) code = ctrlKey(c);
        else {
            // The report may name the unshifted letter and give Shift apart, so 'a' with SHIFT
            // becomes 'A' before the lookup.
            if ((mods & SHIFT) && c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 0x20);
            code = plainKey(c);
        }
        // altKey() has already set the make code for keys such as Alt-1, where the high byte would
        // be wrong. Otherwise the high byte is the make code.
        if (code && !scan) scan = static_cast<std::uint8_t>(code >> 8);
        emitKey(code, scan);
        return;
    }
    if (mods & (ALT | CTRL)) return;
    std::uint8_t b = cp437FromUnicode(static_cast<char32_t>(cp));
    if (b) emitKey(b, 0);
}

// `code` packs the button in bits 0-1, motion in bit 5 and the wheel in bit 6. `buttons_`
// accumulates what is held: left down gives 1, right down then gives 3, and releasing left leaves
// 2.
void InputDecoder::mouse(int code, int col, int row, bool release) {
    if (code & 64) return;  // the wheel
    const int button = code & 3;
    // The middle button maps to no bit, so it leaves the held buttons as they are but still
    // reports the position.
    const std::uint16_t bit = button == 0 ? 1 : button == 2 ? 2 : 0;
    if (release) {
        // A release names its button, so the other one stays held; button 3 names none and clears
        // both.
        buttons_ = static_cast<std::uint16_t>(button == 3 ? 0 : buttons_ & ~bit);
    } else if (code & 32) {
        // Motion names the button held (3: none); it also mends a lost report.
        if (button == 3) buttons_ = 0;
        else buttons_ = static_cast<std::uint16_t>(buttons_ | bit);
    } else if (button == 3) {
        buttons_ = 0;  // the classic reports say only "released"
    } else {
        buttons_ = static_cast<std::uint16_t>(buttons_ | bit);
    }
    HostInput in;
    in.kind = HostInput::Mouse;
    // Positions are clamped to the 80x25 screen, since the terminal window can be larger.
    in.mouse.col = col < 0 ? 0 : col > 79 ? 79 : col;
    in.mouse.row = row < 0 ? 0 : row > 24 ? 24 : row;
    in.mouse.buttons = buttons_;
    emit_(ctx_, in);
}

std::size_t InputDecoder::parseCsi(bool final) {
    // buf_ = ESC [ ...
    if (len_ < 3) {
        if (!final) return 0;
        // Nothing followed ESC [, so it was typed by hand: only the ESC is used up, and '[' is
        // decoded next as an ordinary character.
        emitKey(0x011B, 0x01);
        return 1;
    }
    const std::uint8_t first = buf_[2];
    if (first == 'M') {  // classic mouse report: three bytes offset by 32
        if (len_ < 6) return final ? len_ : 0;
        // Positions are sent one-based on top of the 32, hence 33. The bytes 32, 33, 33 are a left
        // press at column 0, row 0. Releases arrive as button 3, so the flag stays false.
        mouse(buf_[3] - 32, buf_[4] - 33, buf_[5] - 33, false);
        return 6;
    }
    if (first == '[') {  // Linux console F1-F5
        if (len_ < 4) return final ? len_ : 0;
        if (buf_[3] >= 'A' && buf_[3] <= 'E') {
            int i = buf_[3] - 'A';
            // ESC [ [ A is F1, 3B00h, and E is F5, 3F00h.
            emitKey(static_cast<std::uint16_t>((0x3B + i) << 8), static_cast<std::uint8_t>(0x3B + i));
        }
        return 4;
    }
    std::size_t j = 2;
    while (j < len_ && buf_[j] >= 0x20 && buf_[j] <= 0x3F) ++j;
    // An unfinished sequence waits for its last byte, unless input has ended or the length limit
    // is reached; then all of it is dropped.
    if (j == len_) return final || len_ >= MAX_SEQUENCE ? len_ : 0;
    const std::uint8_t f = buf_[j];
    const std::size_t used = j + 1;
    if (f < 0x40 || f > 0x7E) return used;  // malformed: drop it

    // Parameters: numbers separated by ';' (':' sub-parameters: the first).
    int params[4] = {0, 0, 0, 0};
    // During the scan this is the index of the parameter being filled; afterwards it becomes the
    // number of parameters.
    int count = 0;
    bool sub = false, any = false;
    char marker = 0;
    for (std::size_t k = 2; k < j; ++k) {
        std::uint8_t c = buf_[k];
        if (c >= '0' && c <= '9') {
            // The limit keeps a long run of digits from overflowing: the largest value is 999,999.
            // Parameters past the fourth are skipped, which keeps the index inside the array.
            if (!sub && count < 4 && params[count] < 100000) params[count] = params[count] * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            if (count < 4) ++count;
            sub = false;
        } else if (c == ':') {
            // Digits after ':' are ignored up to the next ';', so 97:65;5 reads as 97 and 5.
            sub = true;
        } else if (k == 2 && (c == '<' || c == '?' || c == '>' || c == '=')) {
            marker = static_cast<char>(c);
        }
    }
    // A bare CSI A keeps a count of 0, while 1;5 has one separator and becomes 2.
    if (any || count > 0) ++count;
    if (count > 4) count = 4;

    if (marker == '<') {
        // The final letter tells press (M) from release (m), and positions are one-based. <0;10;5M
        // is a left press at column 9, row 4.
        if ((f == 'M' || f == 'm') && count >= 3) mouse(params[0], params[1] - 1, params[2] - 1, f == 'm');
        return used;
    }
    if (marker) return used;  // answers to queries, not keys

    // Alt gives no key, and Shift changes nothing. CSI 1;5C is Ctrl-Right: code 7400h, with the
    // key's own make code 4Dh.
    auto cursor = [&](CursorKey k, int mods) {
        if (mods & ALT) return;
        std::uint8_t scan = CURSOR_SCAN[k];
        if (mods & CTRL) {
            if (CURSOR_CTRL[k]) emitKey(static_cast<std::uint16_t>(CURSOR_CTRL[k] << 8), scan);
            return;
        }
        emitKey(static_cast<std::uint16_t>(scan << 8), scan);
    };
    auto fkey = [&](int i, int mods) {
        if (i == 11) {  // F12: the Print Screen substitute
            emit_(ctx_, HostInput{HostInput::PrintScreen, 0, 0x37, {}});
            return;
        }
        if (i > 9) return;  // F11: function 00h never returns it
        // Each modifier has its own block of ten codes, with Alt before Ctrl before Shift. CSI
        // 15;2~ is Shift-F5: i is 4, so the code is 5800h and the make code 3Fh.
        int base = (mods & ALT) ? 0x68 : (mods & CTRL) ? 0x5E : (mods & SHIFT) ? 0x54 : 0x3B;
        emitKey(static_cast<std::uint16_t>((base + i) << 8), static_cast<std::uint8_t>(0x3B + i));
    };
    const int mods1 = count >= 2 ? modsOf(params[1]) : 0;

    switch (f) {
        case 'A': cursor(UP, mods1); break;
        case 'B': cursor(DOWN, mods1); break;
        case 'C': cursor(RIGHT, mods1); break;
        case 'D': cursor(LEFT, mods1); break;
        case 'H': cursor(HOME, mods1); break;
        case 'F': cursor(END, mods1); break;
        case 'P': fkey(0, mods1); break;
        case 'Q': fkey(1, mods1); break;
        case 'R': fkey(2, mods1); break;
        case 'S': fkey(3, mods1); break;
        case 'Z': emitKey(0x0F00, 0x0F); break;
        case 'u': emitCodepoint(static_cast<std::uint32_t>(params[0]), mods1); break;
        case '~':
        case '^':
        case '$':
        case '@': {
            // With '~' the modifiers come from the second parameter, while '^' itself means Ctrl:
            // CSI 7^ is Ctrl-Home, 7700h.
            int mods = f == '^' ? CTRL : f == '$' ? SHIFT : f == '@' ? (CTRL | SHIFT) : mods1;
            int n = params[0];
            switch (n) {
                case 1: case 7: cursor(HOME, mods); break;
                case 2: cursor(INS, mods); break;
                case 3: cursor(DEL, mods); break;
                case 4: case 8: cursor(END, mods); break;
                case 5: cursor(PGUP, mods); break;
                case 6: cursor(PGDN, mods); break;
                case 11: case 12: case 13: case 14: case 15: fkey(n - 11, mods); break;
                // The numbering skips 16, so F6 to F10 subtract one more than F1 to F5: 17 gives
                // index 5.
                case 17: case 18: case 19: case 20: case 21: fkey(n - 12, mods); break;
                case 23: fkey(10, mods); break;
                case 24: fkey(11, mods); break;
                case 27:
                    // In this form the character comes third and the modifiers second, so 27;5;97~
                    // is Ctrl-A.
                    if (f == '~' && count >= 3) emitCodepoint(static_cast<std::uint32_t>(params[2]), mods1);
                    break;
                default: break;  // bracketed paste marks and the like
            }
            break;
        }
        default: break;  // focus reports and anything else
    }
    // Unrecognised sequences are used up as well, so their bytes do not turn into typed text.
    return used;
}

std::size_t InputDecoder::parseSs3(bool final) {
    // buf_ = ESC O [modifier digits] final
    std::size_t j = 2;
    int param = 0;
    while (j < len_ && buf_[j] >= '0' && buf_[j] <= '9') param = param * 10 + (buf_[j++] - '0');
    if (j == len_) {
        if (!final) return 0;
        if (len_ == 2) {  // Esc and O typed slowly: Alt-O
            emitKey(0x1800, 0x18);
            return 2;
        }
        return len_;
    }
    const std::uint8_t f = buf_[j];
    const int mods = modsOf(param);
    // The match is case-sensitive: 'p' is a keypad key here, while 'P' falls through to F1 below.
    for (const KeypadKey& k : KEYPAD)
        if (k.ss3 == f) {
            emitKey(k.code, static_cast<std::uint8_t>(k.code >> 8));
            return j + 1;
        }
    auto cursor = [&](CursorKey k) {
        if (mods & ALT) return;
        std::uint8_t scan = CURSOR_SCAN[k];
        if (mods & CTRL) {
            if (CURSOR_CTRL[k]) emitKey(static_cast<std::uint16_t>(CURSOR_CTRL[k] << 8), scan);
            return;
        }
        emitKey(static_cast<std::uint16_t>(scan << 8), scan);
    };
    switch (f) {
        case 'A': cursor(UP); break;
        case 'B': cursor(DOWN); break;
        case 'C': cursor(RIGHT); break;
        case 'D': cursor(LEFT); break;
        case 'H': cursor(HOME); break;
        case 'F': cursor(END); break;
        case 'P':
        case 'Q':
        case 'R':
        case 'S': {
            int i = f - 'P';
            // ESC O 5 P carries parameter 5, which is Ctrl, and gives 5E00h with make code 3Bh.
            int base = (mods & ALT) ? 0x68 : (mods & CTRL) ? 0x5E : (mods & SHIFT) ? 0x54 : 0x3B;
            emitKey(static_cast<std::uint16_t>((base + i) << 8), static_cast<std::uint8_t>(0x3B + i));
            break;
        }
        default: break;
    }
    return j + 1;
}

std::size_t InputDecoder::parseUtf8(bool final) {
    const std::uint8_t lead = buf_[0];
    // Bytes that cannot start a valid sequence, such as 80h to C1h, get length 0 and go to the
    // Meta path.
    std::size_t need = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    bool valid = need != 0;
    if (valid) {
        std::size_t have = len_ < need ? len_ : need;
        // Only the bytes present are checked, so a wrong second byte is rejected at once instead
        // of waiting for the rest.
        for (std::size_t k = 1; k < have; ++k)
            if ((buf_[k] & 0xC0) != 0x80) valid = false;
        if (valid && len_ < need) {
            if (!final) return 0;
            valid = false;
        }
    }
    if (!valid) {
        // A terminal that sets the high bit for Meta.
        std::uint8_t scan = 0;
        // Only the lead byte is used up. E1h without continuation bytes loses its high bit,
        // becomes 'a' and gives Alt-A.
        std::uint16_t code = altKey(static_cast<std::uint8_t>(lead & 0x7F), scan);
        emitKey(code, scan);
        return 1;
    }
    std::uint32_t cp = lead & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
    // Each continuation byte adds six bits: C3h A9h gives 3, then 3 * 64 + 29h = E9h, the letter
    // é.
    for (std::size_t k = 1; k < need; ++k) cp = (cp << 6) | (buf_[k] & 0x3F);
    std::uint8_t b = cp437FromUnicode(static_cast<char32_t>(cp));
    emitKey(b, 0);  // 0: code page 437 has no such glyph
    return need;
}

std::size_t InputDecoder::parseOne(bool final) {
    const std::uint8_t b0 = buf_[0];
    if (b0 == 0x1B) {
        if (len_ == 1) {
            // A lone ESC may be the Esc key or the start of a sequence; only more input or flush()
            // can tell.
            if (!final) return 0;
            emitKey(0x011B, 0x01);
            return 1;
        }
        const std::uint8_t b1 = buf_[1];
        if (b1 == '[') return parseCsi(final);
        if (b1 == 'O') return parseSs3(final);
        if (b1 == 0x1B) {
            emitKey(0x011B, 0x01);
            // The second ESC stays in the buffer, because it may begin a sequence of its own.
            return 1;
        }
        if (b1 == 0x7F || b1 == 0x08) {  // Alt-Backspace: the Ctrl-Backspace substitute
            emitKey(0x0E7F, 0x0E);
            return 2;
        }
        if (b1 >= 0x80) return 1;  // Alt with a non-ASCII character: the character alone
        std::uint8_t scan = 0;
        const std::uint16_t code = altKey(b1, scan);
        emitKey(code, scan);
        // Both bytes go even when altKey() finds nothing, so an unmapped Alt key does not type its
        // character.
        return 2;
    }
    if (b0 < 0x80) {
        std::uint16_t code = plainKey(b0);
        emitKey(code, static_cast<std::uint8_t>(code >> 8));
        return 1;
    }
    return parseUtf8(final);
}

void InputDecoder::drain(bool final) {
    while (len_ > 0) {
        std::size_t used = parseOne(final);
        if (used == 0) {
            if (len_ >= MAX_SEQUENCE) used = len_;  // runaway sequence
            else return;
        }
        // `len_` is unsigned, so using more than it holds would wrap it around.
        if (used > len_) used = len_;
        std::memmove(buf_, buf_ + used, len_ - used);
        len_ -= used;
    }
}

void InputDecoder::feed(const std::uint8_t* data, std::size_t n, Emit emit, void* ctx) {
    emit_ = emit;
    ctx_ = ctx;
    for (std::size_t i = 0; i < n; ++i) {
        // Draining after each byte leaves fewer than MAX_SEQUENCE bytes waiting before the next
        // one is stored.
        buf_[len_++] = data[i];
        drain(false);
    }
}

void InputDecoder::flush(Emit emit, void* ctx) {
    emit_ = emit;
    ctx_ = ctx;
    // Whatever is still held is decided as it stands, which leaves the buffer empty: a waiting ESC
    // becomes the Esc key. Calling this in the middle of a sequence would break that sequence
    // apart.
    drain(true);
}

}  // namespace tpx
