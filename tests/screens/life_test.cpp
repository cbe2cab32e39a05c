// The Life display: the borrows of the time lived and its carries, and the
// screen run in the whole program on the simulated PC.
#include <list>
#include <string>

#include "dates/life.h"
#include "program_fixture.h"

namespace tpx {
namespace {

using testing::answeredPs2;
using testing::runProgram;


TEST(lifeCounter, TimeLivedBorrowsThroughMinutesHoursAndDays) {
    struct Case {
        EnteredTime birth, now;
        std::uint32_t dayDifference;
        LivedTime lived;
    } cases[] = {
        {{23, 0, 0}, {1, 0, 0}, 1, {0, 2, 0, 0}},        // born yesterday late in the day
        {{12, 30, 15}, {12, 30, 15}, 0, {0, 0, 0, 0}},   // now
        {{9, 59, 59}, {10, 0, 0}, 0, {0, 0, 0, 1}},      // seconds borrow through minutes and hours
        {{23, 59, 59}, {0, 0, 0}, 1, {0, 0, 0, 1}},      // ... and through the day
        {{23, 20, 0}, {0, 10, 0}, 1, {0, 0, 50, 0}},     // minutes borrow through the day
        {{6, 45, 30}, {18, 15, 10}, 10, {10, 11, 29, 40}},
    };
    for (const Case& c : cases) {
        const LivedTime t = timeLived(2451545, c.birth, 2451545 + c.dayDifference, c.now);
        EXPECT_EQ(t.days, c.lived.days) << c.now.hours << ":" << c.now.minutes;
        EXPECT_EQ(t.hours, c.lived.hours) << c.now.hours << ":" << c.now.minutes;
        EXPECT_EQ(t.minutes, c.lived.minutes) << c.now.hours << ":" << c.now.minutes;
        EXPECT_EQ(t.seconds, c.lived.seconds) << c.now.hours << ":" << c.now.minutes;
    }
}

TEST(lifeCounter, ASecondCarriesIntoEveryField) {
    LivedTime t{4294967294u, 23, 59, 59};
    advanceLivedTime(t);
    EXPECT_EQ(t.days, 4294967295u);
    EXPECT_EQ(t.hours, 0);
    EXPECT_EQ(t.minutes, 0);
    EXPECT_EQ(t.seconds, 0);
    LivedTime u{7, 3, 59, 58};
    advanceLivedTime(u);
    EXPECT_EQ(u.minutes, 59);
    EXPECT_EQ(u.seconds, 59);
    advanceLivedTime(u);
    EXPECT_EQ(u.hours, 4);
    EXPECT_EQ(u.minutes, 0);
}

using testing::Shot;

// Days, hours, minutes and seconds lived.
std::string lived(const Shot& s) {
    return s.at(15, 52, 9) + "|" + s.at(16, 59, 2) + ":" + s.at(17, 59, 2) + ":" + s.at(18, 59, 2);
}

// The program with Life started from the Dates screen at 2 s.
struct LifeRun : testing::ScriptedRun<LifeRun> {
    LifeRun(int year, int month, int day, int hour, int minute, int second) : ScriptedRun(2.2) {
        answeredPs2(sim);
        sim.setClock(year, month, day, hour, minute, second);
        sim.click(1.5, 8, 16);
        sim.key(2.0, typedKey('l'));
    }
    LifeRun& at(double time) {
        t = time;
        return *this;
    }
};

TEST(LifeDisplay, AMomentInTheFutureIsRefusedAndNowIsAllowed) {
    // The clock reads 00:00:03 at 3.3 s and 00:00:04 at 4.5 s (as last read by
    // the refresh, which a start on a whole ten seconds keeps in step).
    LifeRun run(2024, 3, 2, 0, 0, 0);
    run.key(typedKey('A')).key(KEY_ENTER);
    const Shot& dialog = run.shot();
    run.key(KEY_LEFT).key(KEY_UP, 6).at(3.3).key(KEY_ENTER);  // 00:00:06
    const Shot& refused = run.shot();
    run.key(KEY_ENTER).key(KEY_DOWN, 2).at(4.5).key(KEY_ENTER);  // 00:00:04
    const Shot& now = run.shot();
    run.at(6.6);
    const Shot& later = run.shot();
    run.run();
    EXPECT_EQ(dialog.at(8, 49, 4), "Life");
    EXPECT_EQ(dialog.at(10, 47, 8), "Birthday");
    EXPECT_EQ(dialog.at(14, 44, 13), "Time of Birth");
    EXPECT_EQ(dialog.at(11, 42, 17), "  02  MAR  2024  ");
    EXPECT_EQ(dialog.at(15, 47, 8), "00:00:00");
    EXPECT_EQ(dialog.attrs[11][44], 0x1F);
    EXPECT_EQ(dialog.attrs[15][53], 0x1E);
    EXPECT_EQ(dialog.at(5, 52, 3), "A  ");  // the name as typed
    EXPECT_EQ(refused.at(9, 37, 28), "Future Date/Time not Allowed");
    EXPECT_EQ(refused.at(10, 43, 16), "Please Try Again");
    EXPECT_EQ(now.at(6, 52, 24), "02 MAR 2024  (Leap Year)");
    EXPECT_EQ(now.at(7, 52, 8), "00:00:04");
    EXPECT_EQ(now.at(8, 52, 9), "2,460,372");
    EXPECT_EQ(now.at(13, 52, 9), "        0");
    EXPECT_EQ(lived(now), "        0|00:00:00");
    EXPECT_EQ(now.at(22, 53, 10), " Do Again ");
    // Counting once a second.
    EXPECT_EQ(lived(later), "        0|00:00:02");
    EXPECT_EQ(later.at(11, 52, 8), "00:00:06");
}

TEST(LifeDisplay, BornYesterdayAt2300SeenAt0100) {
    // A clock started on a whole ten seconds: the refresh reads each new
    // second as it begins, so the clock reads 01:00:03 at 3.5 s.
    LifeRun run(2024, 3, 2, 1, 0, 0);
    run.key(KEY_ENTER).key(KEY_DOWN).key(KEY_RIGHT, 3).key(KEY_DOWN).at(3.5).key(KEY_ENTER);
    const Shot& s = run.shot();
    run.run();
    EXPECT_EQ(s.at(6, 41, 35), "Birthday:  01 MAR 2024  (Leap Year)");
    EXPECT_EQ(s.at(7, 36, 24), "Time of Birth:  23:00:00");
    EXPECT_EQ(s.at(10, 37, 26), "Current Date:  02 MAR 2024");
    EXPECT_EQ(s.at(11, 37, 23), "Current Time:  01:00:03");
    EXPECT_EQ(s.at(12, 52, 9), "2,460,372");
    EXPECT_EQ(s.at(13, 31, 30), "Days Between Dates:          1");
    EXPECT_EQ(s.at(15, 52, 9), "        0");
    EXPECT_EQ(s.at(16, 59, 10), "02  Hours ");
    EXPECT_EQ(lived(s).substr(0, 15), "        0|02:00");
}

TEST(LifeDisplay, EscEndsTheNameAndQLeavesFromTheBirthEntry) {
    LifeRun run(2024, 3, 2, 12, 0, 0);
    const Shot& name = run.shot();
    run.key(typedKey('b')).key(KEY_ESC);
    const Shot& dialog = run.shot();
    run.key(KEY_UP).key(typedKey('s'));
    const Shot& skipped = run.shot();
    run.key(typedKey('q'));
    const Shot& back = run.shot();
    run.run();
    EXPECT_EQ(name.at(3, 48, 4), "Life");
    EXPECT_EQ(name.at(22, 36, 29), "  Escape to Quit Data Entry  ");
    EXPECT_EQ(name.attrs[22][38], 0x74);
    EXPECT_EQ(name.attrs[22][41], 0x71);
    EXPECT_EQ(name.at(15, 31, 19), "You have lived for:");
    // Esc ended the name and went on to the birth date.
    EXPECT_EQ(dialog.at(8, 49, 4), "Life");
    EXPECT_EQ(dialog.at(5, 52, 2), "b ");
    EXPECT_EQ(dialog.at(22, 25, 10), "   \x18\x18\x18\x18   ");  // the pad in place of the escape bar
    // S changes nothing.
    EXPECT_EQ(skipped.at(11, 42, 17), "  03  MAR  2024  ");
    EXPECT_EQ(skipped.attrs[11][44], 0x1F);
    // Q left Life: the Dates screen as it was.
    EXPECT_EQ(back.at(4, 37, 13), "Current Date:");
    EXPECT_EQ(back.at(22, 33, 12), "    Life    ");
    EXPECT_EQ(back.at(5, 45, 5), "     ");
}

TEST(LifeDisplay, TheCountRunsOnUnderTheCalendarAndDoAgainAsksTheNameAgain) {
    LifeRun run(2024, 3, 2, 12, 0, 0);
    run.key(typedKey('A')).key(KEY_ENTER).at(2.6).key(KEY_ENTER);  // today at 00:00:00
    const Shot& before = run.shot();
    run.at(3.0).key(typedKey('c'));
    const Shot& calendar = run.shot();
    run.at(6.0).key(KEY_ESC);
    const Shot& after = run.shot();
    run.key(typedKey('d'));
    const Shot& again = run.shot();
    run.run();
    EXPECT_EQ(lived(before), "        0|12:00:02");
    EXPECT_NE(calendar.at(3, 31, 8), before.at(3, 31, 8));  // the calendar covers the panel
    EXPECT_EQ(lived(after), "        0|12:00:06");
    EXPECT_EQ(after.at(5, 52, 2), "A ");
    EXPECT_EQ(again.at(5, 52, 25), std::string(25, ' '));
    EXPECT_EQ(again.at(22, 36, 29), "  Escape to Quit Data Entry  ");
    EXPECT_EQ(again.at(15, 52, 9), "         ");
}

}  // namespace
}  // namespace tpx
