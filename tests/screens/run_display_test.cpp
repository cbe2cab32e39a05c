// The elapsed-time line and the moment texts the timer screens share.
#include "program_fixture.h"
#include "timers/run_display.h"
#include "ui/panels.h"

namespace tpx {
namespace {

using testing::DirectProgram;

// Checks hours, minutes and seconds at fixed columns for two and four decimals. The largest count
// is 1,844,674,407.3709 s, which is 512,409 hours, 33 minutes and 27.3709 s, so the widest hours
// still fit their field.
TEST(RunDisplay, ElapsedLineAtTheColumnsOfEachRate) {
    struct Case {
        std::uint16_t decimals;
        ChronoCount count;
        const char* line;  // work-area columns 30 to 54
    };
    const Case cases[] = {
        {2, 35'999'990'000'000, "      0     59     59.99 "},  // 3,599.999 s: cut, not rounded
        {4, 35'999'990'000'000, "      0     59    59.9990"},
        {2, 3'600'000'000'000'000, "    100     00     00.00 "},  // 100 hours
        {4, MAX_CHRONO_COUNT, "512,409     33    27.3709"},
    };
    for (const Case& c : cases) {
        DirectProgram d;
        d.p.layouts.displayDecimals = c.decimals;
        clearWorkArea(d.p);
        writeElapsedLine(d.p, 7, c.count);
        // The work area starts at screen row 2, column 22, so its own coordinates are added to
        // these.
        EXPECT_EQ(d.sim.text(2 + 7, 22 + 30, 25), c.line) << c.count;
        EXPECT_EQ(d.sim.attrAt(2 + 7, 22 + 42), RUN_VALUE_ATTR);
    }
}

TEST(RunDisplay, MomentDateAboveItsTime) {
    DirectProgram d;
    d.p.layouts.displayDecimals = 2;
    // Thirty seconds before midnight, so that adding 30 s must carry through the day, the month
    // and the year.
    d.p.layouts.runStart = RunStart{2451544, 23, 59, 30};  // 31 Dec 1999
    writeMoment(d.p, 3, 16, 300'000'000'000);  // 30 s later
    EXPECT_EQ(d.sim.text(2 + 3, 22 + 16, 11), "01 JAN 2000");
    EXPECT_EQ(d.sim.text(2 + 4, 22 + 16, 11), "00:00:00.00");
}

}  // namespace
}  // namespace tpx
