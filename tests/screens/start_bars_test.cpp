// The start and Escape bars of every timer's run on the simulated PC: a run
// begins at the clock's next second after its set-up, and its start bars
// look usable only from then on. A start key typed in that wait keeps what
// each timer does with it: the up, race, lap and down runs drop it (no
// handler of theirs takes it yet); the game and split runs find it in the
// keyboard buffer when they begin. Escape follows the same rule: usable in
// the wait only where an Esc typed then is acted on when the run begins
// (the game and split runs, which abandon it at once).
#include <vector>

#include "platform/bios/key_codes.h"
#include "program_fixture.h"

namespace tpx {
namespace {

using testing::Shot;

struct Bars : testing::ScriptedRun<Bars> {
    Bars() : ScriptedRun(1.45) { testing::lowAndMediumCalibrated(sim); }
};

// A bar of the command strip (strip row 1 or 3) in its usable look: a black
// half-block shadow after its ten label cells.
bool usable(const Shot& s, int stripRow, int col) {
    const int row = 19 + stripRow, shadowCol = 22 + col + 10;
    return static_cast<std::uint8_t>(s.rows[row][static_cast<std::size_t>(shadowCol)]) == 0xDC &&
           (s.attrs[row][shadowCol] & 0x0F) == 0x00;
}

struct Case {
    const char* timer;
    std::vector<std::uint16_t> setUp;  // from the main menu to the wait for the run's second
    std::vector<int> startBars;        // strip row 1 columns
    std::uint16_t startKey;
    bool heldInWait;     // a key typed in the wait acts when the run begins
    int runningBar;      // a bar usable once started (-1: none to look at)
    int escapeRow, escapeCol;
};

TEST(StartBars, UsableOnlyOnceTheRunHasBegun) {
    const std::uint16_t s = typedKey('s'), y = typedKey('y'), n = typedKey('n');
    const Case cases[] = {
        {"up", {KEY_DOWN, KEY_DOWN, KEY_ENTER, s, KEY_ENTER, KEY_ENTER}, {3, 17, 31}, typedKey('1'), false, -1, 1, 45},
        {"race", {KEY_DOWN, KEY_DOWN, KEY_RIGHT, KEY_ENTER, s, y, KEY_ENTER}, {7}, s, false, 23, 3, 39},
        {"lap", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, s, KEY_ENTER}, {7}, s, false, 23, 3, 39},
        {"game", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, s, n, KEY_ENTER, KEY_ENTER}, {7}, s,
         true, 23, 3, 39},
        {"split", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_RIGHT, KEY_ENTER, s, KEY_ESC}, {7}, s,
         true, 23, 3, 39},
        // Timers 1 and 2 set to 1 s and 2 s.
        {"down",
         {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, s, n, KEY_ESC, KEY_RIGHT, KEY_RIGHT, KEY_UP, KEY_RIGHT, KEY_RIGHT,
          KEY_RIGHT, KEY_UP, KEY_UP, KEY_RIGHT, KEY_ENTER},
         {7, 23, 39}, typedKey('1'), false, -1, 3, 39},
        // The game clock set to 1 s.
        {"down game",
         {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, s, y, KEY_ENTER, KEY_RIGHT, KEY_RIGHT, KEY_UP, KEY_RIGHT, KEY_RIGHT,
          KEY_RIGHT, KEY_RIGHT, KEY_ENTER},
         {7}, s, false, 23, 3, 39},
    };
    enum class InWait { Nothing, StartKey, Escape };
    for (const Case& c : cases) {
        for (const InWait typed : {InWait::Nothing, InWait::StartKey, InWait::Escape}) {
            SCOPED_TRACE(std::string(c.timer) + (typed == InWait::StartKey ? ", a start key in the wait"
                                                 : typed == InWait::Escape ? ", Esc in the wait"
                                                                           : ""));
            Bars b;
            for (const std::uint16_t k : c.setUp) b.key(k);
            const double start = b.runStart();
            const Shot& before = b.shotAt(start - 0.03);
            if (typed == InWait::StartKey) b.keyAt(start - 0.02, c.startKey);
            if (typed == InWait::Escape) b.keyAt(start - 0.02, KEY_ESC);
            const Shot& after = b.shotAt(start + 0.3);
            b.run();
            for (const int col : c.startBars) EXPECT_FALSE(usable(before, 1, col)) << col;
            EXPECT_EQ(usable(before, c.escapeRow, c.escapeCol), c.heldInWait);
            const bool started = typed == InWait::StartKey && c.heldInWait;
            const bool abandoned = typed == InWait::Escape && c.heldInWait;
            for (const int col : c.startBars) EXPECT_EQ(usable(after, 1, col), !started && !abandoned) << col;
            if (c.runningBar >= 0) {
                EXPECT_EQ(usable(after, 1, c.runningBar), started);
            }
            EXPECT_EQ(usable(after, c.escapeRow, c.escapeCol), !abandoned);
        }
    }
}

}  // namespace
}  // namespace tpx
