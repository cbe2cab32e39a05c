// The start bars of the up, race, lap, game and split runs on the simulated
// PC: a run begins at the clock's next second after its set-up, and its
// start bars look usable only from then on. A start key typed in that wait
// keeps what each timer does with it: the up, race and lap runs drop it (no
// handler of theirs takes it yet); the game and split runs find it in the
// keyboard buffer when they begin.
#include <vector>

#include "platform/bios/key_codes.h"
#include "program_fixture.h"

namespace tpx {
namespace {

using testing::Shot;

struct Bars : testing::ScriptedRun<Bars> {
    Bars() : ScriptedRun(1.45) { testing::lowAndMediumCalibrated(sim); }
};

// A bar of the command strip (strip row 1) in its usable look: a black
// half-block shadow after its ten label cells.
bool usable(const Shot& s, int col) {
    const int row = 20, shadowCol = 22 + col + 10;
    return static_cast<std::uint8_t>(s.rows[row][static_cast<std::size_t>(shadowCol)]) == 0xDC &&
           (s.attrs[row][shadowCol] & 0x0F) == 0x00;
}

struct Case {
    const char* timer;
    std::vector<std::uint16_t> setUp;  // from the main menu to the wait for the run's second
    std::vector<int> startBars;        // strip row 1 columns
    std::uint16_t startKey;
    bool heldInWait;     // a start key typed in the wait starts the run when it begins
    int runningBar;      // a bar usable once started (-1: none to look at)
};

TEST(StartBars, UsableOnlyOnceTheRunHasBegun) {
    const std::uint16_t s = typedKey('s'), y = typedKey('y'), n = typedKey('n');
    const Case cases[] = {
        {"up", {KEY_DOWN, KEY_DOWN, KEY_ENTER, s, KEY_ENTER, KEY_ENTER}, {3, 17, 31}, typedKey('1'), false, -1},
        {"race", {KEY_DOWN, KEY_DOWN, KEY_RIGHT, KEY_ENTER, s, y, KEY_ENTER}, {7}, s, false, 23},
        {"lap", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, s, KEY_ENTER}, {7}, s, false, 23},
        {"game", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, s, n, KEY_ENTER, KEY_ENTER}, {7}, s,
         true, 23},
        {"split", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_RIGHT, KEY_ENTER, s, KEY_ESC}, {7}, s,
         true, 23},
    };
    for (const Case& c : cases) {
        for (const bool typedInWait : {false, true}) {
            SCOPED_TRACE(std::string(c.timer) + (typedInWait ? ", a start key in the wait" : ""));
            Bars b;
            for (const std::uint16_t k : c.setUp) b.key(k);
            const double start = b.runStart();
            const Shot& before = b.shotAt(start - 0.05);
            if (typedInWait) b.keyAt(start - 0.03, c.startKey);
            const Shot& after = b.shotAt(start + 0.3);
            b.run();
            for (const int col : c.startBars) EXPECT_FALSE(usable(before, col)) << col;
            const bool started = typedInWait && c.heldInWait;
            for (const int col : c.startBars) EXPECT_EQ(usable(after, col), !started) << col;
            if (c.runningBar >= 0) {
                EXPECT_EQ(usable(after, c.runningBar), started);
            }
        }
    }
}

}  // namespace
}  // namespace tpx
