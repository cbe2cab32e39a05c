// The picture is marked changed only when what the terminal would show
// changes: a cell, the cursor, the palette or the mouse pointer's look.
#include <gtest/gtest.h>

#include "platform/sim/sim_backend.h"

namespace tpx {
namespace {

std::uint32_t generation(Machine& m) { return m.video.generation.load(); }

void call(Machine& m, std::uint8_t n, Regs r) { m.interrupt(n, r); }

Regs ax(std::uint16_t v, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    Regs r;
    r.ax = v;
    r.cx = cx;
    r.dx = dx;
    return r;
}

TEST(VideoChange, ReadsAndRewritesOfTheSameValuesChangeNothing) {
    MachineProfile profile;
    profile.mousePresent = true;
    Simulation sim(profile);
    Machine& m = *sim.machine;
    m.poke(0xB800, 0, 'A');
    call(m, 0x33, ax(0x01));  // pointer shown
    const std::uint32_t g = generation(m);
    // What the input loop calls after every tick.
    for (std::uint16_t fn : {0x03, 0x05, 0x06}) call(m, 0x33, ax(fn));
    m.poke(0xB800, 0, 'A');
    Regs cur;
    cur.setAh(0x02);
    call(m, 0x10, cur);  // the cursor where it is
    cur = Regs{};
    cur.setAh(0x01);
    cur.cx = m.video.cursorShape.load();
    call(m, 0x10, cur);
    m.out(0x3C8, 1);
    m.out(0x3C9, m.video.dac[3].load());  // a DAC entry to its own value
    Regs pal;
    pal.setAh(0x10);
    pal.setAl(0x07);  // reading a palette register
    pal.setBl(1);
    call(m, 0x10, pal);
    call(m, 0x33, ax(0x04, static_cast<std::uint16_t>(m.mouse.x + 3), static_cast<std::uint16_t>(m.mouse.y)));  // same cell
    EXPECT_EQ(generation(m), g);

    // Each real change is seen.
    struct Change {
        const char* what;
        std::function<void()> act;
    } changes[] = {
        {"cell", [&] { m.poke(0xB800, 1, 0x1F); }},
        {"cursor", [&] {
             Regs r;
             r.setAh(0x02);
             r.setDh(3);
             call(m, 0x10, r);
         }},
        {"DAC", [&] { m.out(0x3C9, 63); }},
        {"pointer moved", [&] { call(m, 0x33, ax(0x04, 0, 0)); }},
        {"pointer mask", [&] { call(m, 0x33, ax(0x0A, 0x0000, 0xE104)); }},
        {"pointer hidden", [&] { call(m, 0x33, ax(0x02)); }},
    };
    for (const Change& c : changes) {
        const std::uint32_t before = generation(m);
        c.act();
        EXPECT_NE(generation(m), before) << c.what;
        // The renderer's word, read without the interrupt lock, is the
        // driver's look of now.
        EXPECT_TRUE(PointerLook::unpacked(m.video.pointerLook.load()) == PointerLook::of(m.mouse)) << c.what;
    }
    // A hidden pointer's moves and a button press show nothing.
    const std::uint32_t hidden = generation(m);
    call(m, 0x33, ax(0x04, 80, 80));
    m.postMouse(m.now() + 1000, MouseReport{20, 20, 1});
    sim.until(0.1);
    m.idle();
    EXPECT_EQ(generation(m), hidden);
}

TEST(VideoChange, ThePointersLookKeepsEveryFieldInItsOneWord) {
    for (const PointerLook look : {PointerLook{}, PointerLook{true, 12, 40, 0x77FF, 0x7700},
                                   PointerLook{true, 8191, 8191, 0xFFFF, 0xFFFF}, PointerLook{true, 0, 0, 0, 0}}) {
        EXPECT_TRUE(PointerLook::unpacked(look.packed()) == look) << look.row << " " << look.col;
    }
}

}  // namespace
}  // namespace tpx
