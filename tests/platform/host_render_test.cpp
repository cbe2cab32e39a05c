// How the host draws cells: code page 437 glyphs as UTF-8 or look-alikes,
// colours through the palette registers and the DAC, the pointer's masks.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host_render.h"

namespace tpx {
namespace {

std::string utf8(std::uint8_t ch) {
    char buf[4];
    return std::string(buf, glyphUtf8(ch, buf));
}

TEST(HostRender, GlyphsAsUtf8AndAsciiLookAlikes) {
    struct G {
        std::uint8_t ch;
        const char* utf8;
        char ascii;
    };
    const G glyphs[] = {
        {0x41, "A", 'A'},      {0x00, " ", ' '},      {0x82, "é", 'e'},     {0x10, "►", '>'},
        {0x11, "◄", '<'},      {0xC9, "╔", '+'},      {0xCD, "═", '='},     {0xB3, "│", '|'},
        {0xDB, "█", '#'},      {0xFE, "■", '#'},      {0x7F, "⌂", '^'},     {0xFF, "\u00A0", ' '},
    };
    for (const G& g : glyphs) {
        EXPECT_EQ(utf8(g.ch), g.utf8) << int(g.ch);
        EXPECT_EQ(glyphAscii(g.ch), g.ascii) << int(g.ch);
    }
    for (int ch = 0; ch < 256; ++ch) {
        char a = glyphAscii(static_cast<std::uint8_t>(ch));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << ch;
    }
}

TEST(HostRender, ColoursFollowThePaletteRegistersAndTheDac) {
    VideoDevice v;
    Palette p;
    // The default palette: blue, light grey, white and brown in the 256 colours.
    EXPECT_TRUE(p.update(v, ColourMode::Approx256));
    EXPECT_EQ(p.colour[1], 19);
    EXPECT_EQ(p.colour[7], 248);
    EXPECT_EQ(p.colour[15], 231);
    EXPECT_EQ(p.colour[0], 16);
    EXPECT_FALSE(p.update(v, ColourMode::Approx256));

    // Dimming the DAC entry of colour 15 (palette register 3Fh) changes it.
    for (int c = 0; c < 3; ++c) v.dac[0x3F * 3 + c].store(31);
    EXPECT_TRUE(p.update(v, ColourMode::Approx256));
    EXPECT_EQ(p.rgb[15][0], 31);
    EXPECT_NE(p.colour[15], 231);
    const int dimmed = p.colour[15];

    // Exact mode keeps the colour numbers and carries the DAC values.
    Palette e;
    e.update(v, ColourMode::Exact);
    EXPECT_EQ(e.colour[15], 15);
    EXPECT_EQ(e.rgb[15][1], 31);

    // Blanking: every entry black.
    for (auto& d : v.dac) d.store(0);
    EXPECT_TRUE(p.update(v, ColourMode::Approx256));
    for (int n = 0; n < 16; ++n) EXPECT_EQ(p.colour[n], 16) << n;
    EXPECT_NE(dimmed, 16);

    // A palette register pointing elsewhere: nibble 1 shows what entry 4 holds.
    v.resetPalette();
    v.paletteRegs[1].store(0x04);
    p.update(v, ColourMode::Approx256);
    EXPECT_EQ(p.colour[1], nearest256(170, 0, 0));

    // The base colours ignore the palette and put the PC's order into the
    // terminal's.
    Palette b;
    b.update(v, ColourMode::Base16);
    EXPECT_EQ(b.colour[1], 4);   // blue
    EXPECT_EQ(b.colour[4], 1);   // red
    EXPECT_EQ(b.colour[6], 3);   // brown
    EXPECT_EQ(b.colour[9], 12);  // light blue
    EXPECT_EQ(b.colour[14], 11); // yellow
}

TEST(HostRender, AttributesBlinkBitAndMonochrome) {
    CellLook l = lookOf(0x1F, ColourMode::Approx256, true);
    EXPECT_EQ(l.fg, 15);
    EXPECT_EQ(l.bg, 1);
    EXPECT_FALSE(l.blink);
    l = lookOf(0x9F, ColourMode::Approx256, true);
    EXPECT_EQ(l.bg, 1);
    EXPECT_TRUE(l.blink);
    l = lookOf(0x9F, ColourMode::Approx256, false);  // bit 7 is a bright background
    EXPECT_EQ(l.bg, 9);
    EXPECT_FALSE(l.blink);
    l = lookOf(0x1E, ColourMode::Base8, false);  // bright foregrounds in bold
    EXPECT_EQ(l.fg, 6);
    EXPECT_TRUE(l.bold);

    struct M {
        std::uint8_t attr;
        bool invisible, reverse, underline, bold;
    };
    const M mono[] = {
        {0x07, false, false, false, false}, {0x0F, false, false, false, true}, {0x70, false, true, false, false},
        {0x01, false, false, true, false},  {0x00, true, false, false, false}, {0x09, false, false, true, true},
    };
    for (const M& m : mono) {
        l = lookOf(m.attr, ColourMode::Mono, true);
        EXPECT_EQ(l.invisible, m.invisible) << int(m.attr);
        EXPECT_EQ(l.reverse, m.reverse) << int(m.attr);
        EXPECT_EQ(l.underline, m.underline) << int(m.attr);
        EXPECT_EQ(l.bold, m.bold) << int(m.attr);
    }
}

TEST(HostRender, PointerIsTheCellThroughTheDriverMasks) {
    // The driver's defaults invert the attribute and keep the character.
    EXPECT_EQ(withPointer(0x1F41, 0x77FF, 0x7700), 0x6041);
    // A program's masks: keep the attribute, show a diamond.
    EXPECT_EQ(withPointer(0x1F41, 0xFF00, 0x0004), 0x1F04);
}

}  // namespace
}  // namespace tpx
