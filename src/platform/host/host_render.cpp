/*
 * Converts a character byte to UTF-8 or an ASCII look-alike, and splits an attribute byte into
 * colours and styles. lookOf gives colour nibbles and style flags, while Palette::update keeps the
 * terminal colour number that each nibble stands for in the chosen mode. Only the Palette holds
 * state between calls; it compares each new reading with the previous one to report a change.
 */
#include "platform/host/host_render.h"

#include "platform/hardware/cp437_glyphs.h"

namespace tpx {

namespace {

// One ASCII look-alike per code page 437 byte.
constexpr char LOOK_ALIKE[257] =
    " oo*****#o#oodd*><|!PS-|^v><L-^v !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>.:#|++++++|+++++"
    "++++-++++++++=+++++++++++++#####aBGpSsutFTOd8fen=+><()/~o..Vn2# ";

}  // namespace

// Writes no terminator, so the caller must use the returned length. U+00E9 takes two bytes, C3 A9;
// U+2500 takes three, E2 94 80.
std::size_t glyphUtf8(std::uint8_t ch, char out[4]) {
    char32_t cp = CP437_TO_UNICODE[ch];
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

char glyphAscii(std::uint8_t ch) { return LOOK_ALIKE[ch]; }

// Finds the best cube colour and the best grey separately, then keeps the closer. For 128,128,128
// the cube offers 135 per channel (distance 441) and the ramp offers exactly 128, so the result is
// 244.
int nearest256(int r, int g, int b) {
    static constexpr int LEVEL[6] = {0, 95, 135, 175, 215, 255};
    auto cubeIndex = [](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i) {
            int d = v - LEVEL[i], e = v - LEVEL[best];
            // The strict comparison leaves a tie with the darker level: 115 stays at 95, not 135.
            if (d * d < e * e) best = i;
        }
        return best;
    };
    auto dist = [](int r1, int g1, int b1, int r2, int g2, int b2) {
        // Weighted for the eye's sensitivity.
        return 2 * (r1 - r2) * (r1 - r2) + 4 * (g1 - g2) * (g1 - g2) + 3 * (b1 - b2) * (b1 - b2);
    };
    int ri = cubeIndex(r), gi = cubeIndex(g), bi = cubeIndex(b);
    int cube = 16 + 36 * ri + 6 * gi + bi;
    int cubeDist = dist(r, g, b, LEVEL[ri], LEVEL[gi], LEVEL[bi]);
    int grey = (r + g + b) / 3;
    // Adding 5 rounds to the nearest step of ten.
    int gk = grey < 8 ? 0 : grey > 238 ? 23 : (grey - 8 + 5) / 10;
    if (gk > 23) gk = 23;
    int gv = 8 + 10 * gk;
    int greyDist = dist(r, g, b, gv, gv, gv);
    return greyDist < cubeDist ? 232 + gk : cube;
}

// Swaps bits 0 and 2 and keeps the bright bit: 1 becomes 4, 9 becomes 12.
int ansiColour(int nibble) {
    int low = nibble & 7;
    int swapped = ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
    return swapped | (nibble & 8);
}

bool Palette::update(const VideoDevice& v, ColourMode mode) {
    bool changed = false;
    for (int n = 0; n < 16; ++n) {
        std::uint8_t c[3];
        v.colourOf(n, c);
        int colour = 0;
        switch (mode) {
            case ColourMode::Exact: colour = n; break;
            case ColourMode::Approx256: colour = nearest256(dacTo8(c[0]), dacTo8(c[1]), dacTo8(c[2])); break;
            case ColourMode::Base16: colour = ansiColour(n); break;
            case ColourMode::Base8:
            case ColourMode::Mono: colour = ansiColour(n) & 7; break;
        }
        for (int k = 0; k < 3; ++k) {
            // In Exact mode the colour number is constant, so only this comparison notices a
            // changed DAC value.
            if (rgb[n][k] != c[k]) changed = true;
            rgb[n][k] = c[k];
        }
        if (colour != this->colour[n]) changed = true;
        this->colour[n] = colour;
    }
    return changed;
}

CellLook lookOf(std::uint8_t attr, ColourMode mode, bool blinkEnabled) {
    CellLook l;
    l.blink = blinkEnabled && (attr & 0x80);
    if (mode == ColourMode::Mono) {
        // The monochrome display's reading of the attribute byte.
        const int fore = attr & 0x07, back = (attr >> 4) & 0x07;
        if (fore == 0 && back == 0) {
            l.invisible = true;
        } else if (fore == 0 && back == 7) {
            l.reverse = true;
        } else {
            l.underline = fore == 1 && back == 0;
        }
        l.bold = (attr & 0x08) != 0;
        if (!blinkEnabled && (attr & 0x80) && !l.reverse) l.bold = true;  // bright background
        l.fg = 7;
        l.bg = 0;
        return l;
    }
    l.fg = attr & 0x0F;
    // With blinking, 0x9E gives background 1; without it, background 9.
    l.bg = blinkEnabled ? (attr >> 4) & 0x07 : attr >> 4;
    if (mode == ColourMode::Base8) {
        l.bold = (l.fg & 8) != 0;
        l.fg &= 7;
        l.bg &= 7;
    }
    return l;
}

}  // namespace tpx
