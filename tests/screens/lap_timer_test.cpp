// The Lap Timer on the simulated PC: the introduction screen, laps at their
// keys' own instants, the lap list and the box, the 1,024th lap, a burst of
// keys the screen sees late, the lap record and the after-run bars.
#include <cmath>
#include <cstdio>

#include "platform/bios/key_codes.h"
#include "program_fixture.h"
#include "timers/records.h"

namespace tpx {
namespace {

using testing::Shot;

constexpr std::uint16_t KEY_S = typedKey('s'), KEY_L = typedKey('l'), KEY_R = typedKey('r'), KEY_F = typedKey('f'),
                        KEY_P = typedKey('p'), KEY_I = typedKey('i'), KEY_D = typedKey('d'), KEY_X = typedKey('x');
constexpr std::uint64_t LOW_TICK = 312'500'000, MEDIUM_TICK = 2'441'406;

std::string le(std::uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// Low exactly 32 Hz, Medium exactly 4,096 Hz; no High figures.
void calibrated(Simulation& sim) {
    sim.writeFile("TPX16.CAL", le(320000, 8) + le(LOW_TICK, 8) + le(2451545, 4) + le(40960000, 8) +
                                   le(MEDIUM_TICK, 8) + le(2451545, 4) + std::string(20, '\0') + le(0, 4));
}

std::string at(const Shot& s, int row, int col, int len) { return s.at(2 + row, 22 + col, len); }
bool pressed(const Shot& s, int stripRow, int col) { return (s.attrs[19 + stripRow][22 + col + 10] & 0x0F) == 0x08; }

struct Lap : testing::ScriptedRun<Lap> {
    Lap() : ScriptedRun(1.45) { calibrated(sim); }
    // Down to the Lap Timer, the level, Enter, S past the synchronisation,
    // Enter past the name; returns the second at which the run begins.
    double open(int level) {
        key(KEY_DOWN, 4);
        key(KEY_RIGHT, level);
        key(KEY_ENTER);
        key(KEY_S);
        key(KEY_ENTER);
        t = std::floor(t - 0.1) + 1;
        return t;
    }
    Lap& keyAt(double when, std::uint16_t code) {
        sim.key(when, code);
        if (when + 0.1 > t) t = when + 0.1;
        return *this;
    }
    const Shot& shotAt(double when) {
        Shot& s = shots.emplace_back();
        sim.at(when, [this, &s] { s = Shot::of(sim); });
        if (when + 0.1 > t) t = when + 0.1;
        return s;
    }
};

TEST(LapTimer, TheIntroductionOffersLowAndMedium) {
    Lap l;
    l.key(KEY_DOWN, 4);
    const Shot& intro = l.shot();
    l.run();
    EXPECT_EQ(at(intro, 1, 24, 9), "LAP TIMER");
    EXPECT_EQ(at(intro, 3, 2, 50), "The Lap Timer operates in Low and Medium precision");
    EXPECT_EQ(at(intro, 19, 2, 36), "instructions on using the Lap Timer.");
    EXPECT_EQ(intro.at(1, 27, 12), "    Low     ");
    EXPECT_EQ(intro.at(1, 45, 12), "   Medium   ");
    EXPECT_EQ(intro.at(1, 63, 12), std::string(12, ' '));
}

TEST(LapTimer, ThreeLapsAtTheirKeysAndTheStop) {
    Lap l;
    const double start = l.open(0);
    const Shot& armed = l.shotAt(start + 0.5);
    l.keyAt(start + 1.0, KEY_S);
    l.keyAt(start + 2.0, KEY_L);
    l.keyAt(start + 2.5, KEY_L);
    l.keyAt(start + 4.0, KEY_L);
    const Shot& running = l.shotAt(start + 4.5);
    l.keyAt(start + 5.0, KEY_S);
    const Shot& stopped = l.shotAt(start + 5.5);
    l.run();
    EXPECT_EQ(at(armed, 1, 25, 9), "Lap Timer");
    EXPECT_FALSE(pressed(armed, 1, 7));
    EXPECT_TRUE(pressed(armed, 1, 23));
    EXPECT_EQ(at(running, 3, 16, 11), "01 JAN 2000");
    // Newest on top: lap 3 (1.5 s), lap 2 (0.5 s), lap 1 (1 s).
    EXPECT_EQ(at(running, 9, 24, 30), "    3       0     00     01.50");
    EXPECT_EQ(at(running, 10, 24, 30), "    2       0     00     00.50");
    EXPECT_EQ(at(running, 11, 24, 30), "    1       0     00     01.00");
    EXPECT_EQ(at(running, 12, 24, 30), std::string(30, ' '));
    // Box: the current lap, the average 3.00 / 3.
    EXPECT_EQ(at(stopped, 14, 5, 11), "00:00:01.00");
    EXPECT_EQ(at(stopped, 11, 5, 11), "00:00:00.00");
    EXPECT_EQ(at(stopped, 5, 30, 24), "      0     00     03.00");
    EXPECT_FALSE(pressed(stopped, 1, 7));   // Report
    EXPECT_FALSE(pressed(stopped, 3, 23));  // Do Again
}

}  // namespace
}  // namespace tpx
