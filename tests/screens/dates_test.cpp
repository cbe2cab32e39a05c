// The Dates screen and its Info, Delta and Plus-Minus functions, run in the
// whole program on the simulated PC.
#include <list>
#include <string>

#include "program_fixture.h"

namespace tpx {
namespace {

using testing::answeredPs2;
using testing::runProgram;


using testing::Shot;

// The program with the Dates item clicked at 1.5 s; keys follow from 2 s.
struct DatesRun : testing::ScriptedRun<DatesRun> {
    // The defaults put the clock at noon and leave the machine profile untouched. The click is
    // queued at 1.5 s, ahead of the script time of 2.0 s handed to the base, so the Dates screen
    // is open before the first key.
    explicit DatesRun(int year, int month, int day, int hour = 12, int minute = 0, int second = 0,
                      MachineProfile profile = {})
        : ScriptedRun(2.0, std::move(profile)) {
        answeredPs2(sim);
        sim.setClock(year, month, day, hour, minute, second);
        // Mouse positions are given as column, then row, the reverse of Shot::at and attrs, which
        // take the row first.
        sim.click(1.5, 8, 16);
    }
    // Sends different keys in order through key(), while key() with a count repeats one key.
    // Returning *this lets calls be chained.
    DatesRun& keys(std::initializer_list<std::uint16_t> codes) {
        for (auto k : codes) key(k);
        return *this;
    }
    DatesRun& wait(double seconds) {
        t += seconds;
        return *this;
    }
};

// Dialog cells: box row r is screen row 7 + r, box column c screen column 33 + c.
constexpr int box(int c) { return 33 + c; }

// The cycle figures follow from the year of the Julian period, which is the year plus 4713. For
// 2000 that is 6713 = 239 * 28 + 21, hence year 21 of solar cycle 240; likewise 353 * 19 + 6 gives
// lunar year 6 of cycle 354, and 447 * 15 + 8 gives indiction year 8 of cycle 448. The century is
// counted from 1 January 2000 as day 1, so 25 December 2024 is 8,766 + 360 = 9,126.
TEST(DatesScreen, TodayInTheTabledLayoutWithTheCountrySeparator) {
    struct Case {
        int year, month, day;
        char separator;
        const char* date;
        const char* dayNumber;
        const char* periodYear;
        const char* solar;
        const char* lunar;
        const char* indiction;
        const char* weekday;
        const char* dayOfYear;
        const char* dayOfCentury;
    } cases[] = {
        {2000, 1, 1, ',', "01 JAN 2000  (Leap Year)", "2,451,545", "6713", "Solar (28):  Year 21 of Cycle 240",
         "Lunar (19):  Year 06 of Cycle 354", "Roman Indiction (15):  Year 08 of Cycle 448", "SATURDAY ", "1     ",
         "1     "},
        {2024, 12, 25, '.', "25 DEC 2024  (Leap Year)", "2.460.670", "6737", "Solar (28):  Year 17 of Cycle 241",
         "Lunar (19):  Year 11 of Cycle 355", "Roman Indiction (15):  Year 02 of Cycle 450", "WEDNESDAY", "360   ",
         "9.126 "},
    };
    for (const Case& c : cases) {
        MachineProfile profile;
        profile.thousandsSeparator = c.separator;
        DatesRun run(c.year, c.month, c.day, 12, 0, 0, profile);
        // The screens taken by shot() are read only after run() has played the script, so
        // expectations must stay below that call.
        const Shot& s = run.shot();
        run.key(KEY_UP);
        const Shot& left = run.shot();
        run.run();
        EXPECT_EQ(s.at(4, 37, 39), std::string("Current Date:  ") + c.date) << c.year;
        EXPECT_EQ(s.attrs[4][37], 0x1E);
        EXPECT_EQ(s.attrs[4][52], 0x1E);
        // The comma in 7,980 is expected in both cases, even with '.' as the country separator;
        // the day numbers below do follow the profile.
        EXPECT_EQ(s.at(6, 27, 36), "1 Julian Period Equals:  7,980 Years");
        EXPECT_EQ(s.at(7, 28, 28), std::string("Year of Julian Period:  ") + c.periodYear);
        EXPECT_EQ(s.at(8, 25, 36), std::string("Julian Day Number (Noon):  ") + c.dayNumber);
        EXPECT_EQ(s.at(10, 29, 21), "Chronological Cycles:");
        EXPECT_EQ(s.at(11, 39, 33), c.solar);
        EXPECT_EQ(s.at(12, 39, 33), c.lunar);
        EXPECT_EQ(s.at(13, 29, 43), c.indiction);
        EXPECT_EQ(s.at(15, 34, 27), std::string("Day of the Week:  ") + c.weekday);
        // The trailing blanks in the expected numbers are part of the check: the field is padded,
        // so no digits of a longer earlier number can remain.
        EXPECT_EQ(s.at(16, 34, 24), std::string("Day of the Year:  ") + c.dayOfYear);
        EXPECT_EQ(s.at(17, 31, 27), std::string("Day of the Century:  ") + c.dayOfCentury);
        // Divider, and the five bars with red hot letters and black shadows.
        EXPECT_EQ(s.at(19, 22, 1) + s.at(19, 50, 1) + s.at(19, 79, 1), "\xCC\xCD\xB9");
        EXPECT_EQ(s.at(20, 27, 12), "    Info    ");
        EXPECT_EQ(s.at(20, 44, 12), "    Delta   ");
        EXPECT_EQ(s.at(20, 61, 12), " Plus-Minus ");
        EXPECT_EQ(s.at(22, 33, 12), "    Life    ");
        EXPECT_EQ(s.at(22, 55, 12), "  Calendar  ");
        EXPECT_EQ(s.attrs[20][31], 0x74);
        EXPECT_EQ(s.attrs[20][32], 0x71);
        EXPECT_EQ(s.attrs[22][57], 0x74);
        EXPECT_EQ(s.attrs[22][58], 0x71);
        // The shadow cell is the one just right of the twelve-column bar, 27 + 12 = 39. Its colour
        // is what later checks use to tell a bar's look.
        EXPECT_EQ(s.at(20, 39, 1), "\xDC");
        EXPECT_EQ(s.attrs[20][39], 0x10);
        // Leaving with Up: the plain frame sides in place of the divider (the
        // Game/Split screen's text runs across that row).
        EXPECT_EQ(left.at(19, 22, 1), "\xBA");
        EXPECT_EQ(left.at(19, 79, 1), "\xBA");
    }
}

// Uses the simulation directly because another menu item has to be clicked before Dates. The
// lambdas copy the text at their own moments, as the screen changes in between.
TEST(DatesScreen, TitleAndClockLineComeBackAfterCalibrate) {
    Simulation sim;
    answeredPs2(sim);
    sim.setClock(2024, 6, 1, 9, 30, 0);
    std::string calibrate, dates, clock;
    sim.click(1.5, 8, 6);  // Calibrate: its own menu bar on row 1
    sim.at(2.5, [&] { calibrate = sim.text(1, 24, 20); });
    sim.click(3.0, 8, 16);
    sim.at(5.5, [&] {
        dates = sim.text(1, 24, 20);
        clock = sim.text(1, 46, 32);
    });
    runProgram(sim);
    // Shows that Calibrate really replaced the title; without this the next check could pass with
    // a title that was never redrawn.
    EXPECT_NE(calibrate, "Computer Chronograph");
    EXPECT_EQ(dates, "Computer Chronograph");
    // The comparison stops after the minutes, at 29 characters, so the seconds that pass during
    // the run do not matter.
    EXPECT_EQ(clock.substr(0, 29), " SATURDAY 01 JUN 2024 \xFE 09:30");
}

TEST(DatesScreen, BarsActOnReleaseAndTheAreasComeBack) {
    DatesRun run(2000, 1, 1);
    run.sim.mouse(2.0, 30, 20, true);  // held on Info
    // Raw mouse events carry their own times and do not move the script on, so t is set by hand to
    // fall between the press at 2.0 s and the release at 2.5 s.
    run.t = 2.3;
    const Shot& held = run.shot();
    run.sim.mouse(2.5, 30, 20, false);
    run.t = 2.7;
    const Shot& info = run.shot();
    run.key(KEY_ESC);
    const Shot& back = run.shot();
    run.key(typedKey('p')).key(KEY_ESC);  // a letter key works the same
    const Shot& back2 = run.shot();
    run.key(typedKey('c'));
    const Shot& calendar = run.shot();
    run.key(KEY_ESC);
    const Shot& afterCalendar = run.shot();
    run.run();
    EXPECT_EQ(held.attrs[20][39], 0x18);  // pressed: dark grey shadow
    EXPECT_NE(held.at(8, box(10), 16), "Date Information");  // nothing runs before the release
    EXPECT_EQ(info.at(8, box(10), 16), "Date Information");
    EXPECT_EQ(info.attrs[8][box(10)], 0x74);
    EXPECT_EQ(info.at(11, box(16), 4), "Date");
    EXPECT_EQ(info.at(12, box(9), 17), "  01  JAN  2000  ");
    // Three colours are told apart in the date field: bright white (0x1F) for the part being
    // edited, yellow (0x1E) for the other parts, and light grey (0x17) for the blanks around them.
    EXPECT_EQ(info.attrs[12][box(11)], 0x1F);  // the day is the field being edited
    EXPECT_EQ(info.attrs[12][box(15)], 0x1E);
    EXPECT_EQ(info.attrs[12][box(9)], 0x17);
    EXPECT_EQ(info.at(4, 37, 13), "        Date:");
    EXPECT_EQ(info.at(20, 25, 10), "   \x11\x11\xC4\xC4   ");  // the pad in the command area
    EXPECT_EQ(info.at(22, 53, 10), " Do Again ");
    EXPECT_EQ(info.attrs[22][63], 0x18);  // inactive while dates are set
    // Both ways back, from Info opened by mouse and from Plus-Minus opened by key, must restore
    // the date label, the command bars and the work area, and leave Info's shadow black again
    // rather than in its pressed grey.
    for (const Shot* s : {&back, &back2}) {
        EXPECT_EQ(s->at(4, 37, 13), "Current Date:");
        EXPECT_EQ(s->at(20, 27, 12), "    Info    ");
        EXPECT_EQ(s->at(12, 39, 11), "Lunar (19):");
        EXPECT_EQ(s->attrs[20][39], 0x10);
    }
    // The month name is right-aligned in nine cells, so JANUARY has two blanks before it and
    // DECEMBER, in the Delta test, has one.
    EXPECT_EQ(calendar.at(3, 56, 15), "  JANUARY  2000");
    EXPECT_EQ(afterCalendar.at(4, 37, 13), "Current Date:");
    EXPECT_EQ(afterCalendar.at(22, 55, 12), "  Calendar  ");
}

TEST(DatesScreen, KeyboardTypeQuestionOnlyWhenNoFunctionRuns) {
    DatesRun run(2000, 1, 1);
    // F9 is sent twice: first with the Info dialog open, where the dialog must stay as it is, then
    // after Esc, where the question must appear.
    run.key(typedKey('i')).key(KEY_F9);
    const Shot& inInfo = run.shot();
    run.key(KEY_ESC).key(KEY_F9);
    const Shot& onScreen = run.shot();
    run.key(typedKey('q'));
    run.run();
    EXPECT_NE(inInfo.at(9, 41, 19), "Is this an IBM PS/2");
    EXPECT_EQ(inInfo.at(8, box(10), 16), "Date Information");
    EXPECT_EQ(onScreen.at(9, 41, 19), "Is this an IBM PS/2");
}

// 2000 is divisible by 400 and so has a 29 February, day 31 + 29 = 60 of the year. In 2001 the
// same day must be refused, and 28 February is day 59.
TEST(DatesInfo, LeapDayOfALeapYearAndOfACommonYear) {
    DatesRun leap(2000, 2, 29);
    leap.key(typedKey('i')).key(KEY_ENTER);
    const Shot& shown = leap.shot();
    leap.run();
    EXPECT_EQ(shown.at(4, 37, 39), "        Date:  29 FEB 2000  (Leap Year)");
    EXPECT_EQ(shown.at(16, 52, 6), "60    ");
    EXPECT_EQ(shown.at(15, 52, 9), "TUESDAY  ");
    // Result phase: Quit, Do Again and Calendar active.
    EXPECT_EQ(shown.at(22, 67, 10), " Calendar ");
    EXPECT_EQ(shown.attrs[22][77], 0x10);
    EXPECT_EQ(shown.attrs[20][35], 0x18);

    DatesRun common(2001, 2, 28);
    // Up takes the day from 28 to 29 although February 2001 has no such day: the field does not
    // check against the month, and the refusal comes only with Enter.
    common.key(typedKey('i')).key(KEY_UP).key(KEY_ENTER);
    const Shot& refused = common.shot();
    common.key(KEY_ENTER);
    const Shot& again = common.shot();
    common.key(KEY_DOWN).key(KEY_ENTER);
    const Shot& accepted = common.shot();
    // In the result phase D means Do Again, whereas on the Dates screen itself it opens Delta.
    common.key(typedKey('d'));
    const Shot& doAgain = common.shot();
    common.run();
    EXPECT_EQ(refused.at(9, box(12), 12), "Date Invalid");
    EXPECT_EQ(refused.at(10, box(10), 16), "Please Try Again");
    EXPECT_EQ(refused.at(14, box(14), 6), "  Ok  ");
    EXPECT_EQ(refused.attrs[9][box(12)], 0xE4);
    EXPECT_EQ(refused.attrs[14][box(16)], 0x1E);
    EXPECT_EQ(refused.attrs[14][box(17)], 0x1F);
    // Dismissed: the dialog as it was, the fields kept.
    EXPECT_EQ(again.at(12, box(9), 17), "  29  FEB  2001  ");
    EXPECT_EQ(again.attrs[12][box(11)], 0x1F);
    // The 13 blanks cover the width of "  (Leap Year)", so the check also proves that a common
    // year shows no leap mark.
    EXPECT_EQ(accepted.at(4, 52, 24), "28 FEB 2001" + std::string(13, ' '));
    EXPECT_EQ(accepted.at(16, 52, 6), "59    ");
    // Do Again starts from the date last shown.
    EXPECT_EQ(doAgain.at(12, box(9), 17), "  28  FEB  2001  ");
}

TEST(DatesDelta, TheEndsOfTheRangeInEitherOrderAndEqualDates) {
    // With the clock at the first day of the range, both dates start there. Three Rights pass over
    // day, month and year of Date No. 1 to reach the day of Date No. 2.
    DatesRun run(1600, 1, 1);
    // Date No. 2 from 1 January 1600 to 31 December 3267: each field wraps down.
    run.key(typedKey('d')).key(KEY_RIGHT, 3).keys({KEY_DOWN, KEY_RIGHT, KEY_DOWN, KEY_RIGHT, KEY_DOWN, KEY_ENTER});
    const Shot& forward = run.shot();
    run.key(typedKey('c'));
    const Shot& calendar = run.shot();
    // Esc closes only the calendar, so the D after it still reaches the result phase and acts as
    // Do Again.
    run.key(KEY_ESC).key(typedKey('d'));
    const Shot& doAgain = run.shot();
    // Swapped: Date No. 1 down to 31 December 3267, Date No. 2 up to 1 January 1600.
    run.keys({KEY_DOWN, KEY_RIGHT, KEY_DOWN, KEY_RIGHT, KEY_DOWN, KEY_RIGHT, KEY_UP, KEY_RIGHT, KEY_UP, KEY_RIGHT,
              KEY_UP, KEY_ENTER});
    const Shot& backward = run.shot();
    run.run();
    EXPECT_EQ(forward.at(4, 41, 18), "Days Between Dates");
    EXPECT_EQ(forward.at(6, 39, 37), "Date No. 1:  01 JAN 1600  (Leap Year)");
    EXPECT_EQ(forward.at(7, 52, 9), "2,305,448");
    EXPECT_EQ(forward.at(10, 52, 24), "31 DEC 3267" + std::string(13, ' '));
    EXPECT_EQ(forward.at(11, 52, 9), "2,914,672");
    EXPECT_EQ(forward.at(14, 54, 9), "2,914,672");
    EXPECT_EQ(forward.at(15, 52, 11), "- 2,305,448");
    EXPECT_EQ(forward.at(16, 52, 11), std::string(11, '\xC4'));
    EXPECT_EQ(forward.at(17, 31, 32), "Days Between Dates:      609,224");
    // The calendar shows the month of Date No. 2; closing it waits again.
    EXPECT_EQ(calendar.at(3, 56, 15), " DECEMBER  3267");
    // Do Again: Date No. 1 from today, Date No. 2 as it was.
    EXPECT_EQ(doAgain.at(11, box(9), 17), "  01  JAN  1600  ");
    EXPECT_EQ(doAgain.at(15, box(9), 17), "  31  DEC  3267  ");
    EXPECT_EQ(doAgain.at(10, box(13), 10), "Date No. 1");
    EXPECT_EQ(backward.at(6, 52, 11), "31 DEC 3267");
    EXPECT_EQ(backward.at(10, 52, 11), "01 JAN 1600");
    // Though the dates were entered in the opposite order, the later day number is still the one
    // subtracted from: 2,914,672 - 2,305,448 = 609,224, with no negative result.
    EXPECT_EQ(backward.at(14, 54, 9), "2,914,672");
    EXPECT_EQ(backward.at(17, 54, 9), "  609,224");

    DatesRun equal(2024, 4, 30);
    equal.key(typedKey('d')).key(KEY_UP).key(KEY_ENTER);  // 31 April
    const Shot& refused = equal.shot();
    // The first Enter dismisses the message, Down returns the day from 31 to 30, and the second
    // Enter accepts two equal dates, for which the difference is 0.
    equal.key(KEY_ENTER).key(KEY_DOWN).key(KEY_ENTER);
    const Shot& zero = equal.shot();
    equal.run();
    EXPECT_EQ(refused.at(9, box(9), 18), "Date No. 1 Invalid");
    EXPECT_EQ(zero.at(17, 53, 10), "         0");
    EXPECT_EQ(zero.at(14, 54, 9), "2,460,431");
    EXPECT_EQ(zero.at(15, 54, 9), "2,460,431");
}

// The day count on the dialog's second line: sign at box column 12, count in
// the seven columns from 17.
std::string dayCount(const Shot& s) { return s.at(15, box(12), 1) + "|" + s.at(15, box(17), 7); }

TEST(DatesPlusMinus, TheCountStopsAtTheEndsOfTheRange) {
    DatesRun first(1600, 1, 1);
    // Enter accepts the date and hands the keys to the day count. Down would then lead to 31
    // December 1599, before the range, so the count must stay at 0 and keep its plus sign.
    first.key(typedKey('p')).key(KEY_ENTER).key(KEY_DOWN);
    const Shot& down = first.shot();
    first.key(KEY_ENTER);
    const Shot& result = first.shot();
    first.run();
    EXPECT_EQ(dayCount(down), "+|      0");
    EXPECT_EQ(down.attrs[15][box(23)], 0x1F);
    EXPECT_EQ(down.attrs[15][box(12)], 0x1F);
    EXPECT_EQ(down.at(11, box(9), 17), "  01  JAN  1600  ");
    EXPECT_EQ(down.attrs[11][box(11)], 0x1E);  // the date is no longer edited
    EXPECT_EQ(down.at(22, 53, 10), "   PgUp   ");
    EXPECT_EQ(result.at(11, 52, 11), "+         0");
    EXPECT_EQ(result.at(16, 39, 37), "Date No. 2:  01 JAN 1600  (Leap Year)");

    DatesRun last(3267, 12, 31);
    last.key(typedKey('p')).key(KEY_ENTER).key(KEY_UP);
    const Shot& up = last.shot();
    last.run();
    EXPECT_EQ(dayCount(up), "+|      0");

    DatesRun lastYear(3267, 1, 1);
    // Ten pages of 100 would make 1,000 days, but 3267 is a common year and only 364 days lie
    // between 1 January and 31 December. The count stops at that limit instead of ignoring the
    // page that would pass it.
    lastYear.key(typedKey('p')).key(KEY_ENTER).key(KEY_PGUP, 10);
    const Shot& paged = lastYear.shot();
    lastYear.key(KEY_ENTER);
    const Shot& end = lastYear.shot();
    lastYear.run();
    EXPECT_EQ(dayCount(paged), "+|    364");
    EXPECT_EQ(end.at(16, 52, 11), "31 DEC 3267");
    EXPECT_EQ(end.at(17, 52, 9), "2,914,672");
}

TEST(DatesPlusMinus, TheSignChangesThroughZero) {
    DatesRun run(2000, 1, 1);
    run.key(typedKey('p'));
    const Shot& dialog = run.shot();
    run.key(KEY_ENTER).key(KEY_DOWN);
    const Shot& minusOne = run.shot();
    // Paging adds 100 to the signed value: -1 + 100 = 99, and PgDn returns to -1. Eleven more
    // PgUps give -1 + 1,100 = 1,099, enough to bring in the thousands separator.
    run.key(KEY_PGUP);
    const Shot& plus99 = run.shot();
    run.key(KEY_PGDN);
    const Shot& minusOneAgain = run.shot();
    run.key(KEY_PGUP, 11);
    const Shot& grouped = run.shot();
    run.key(KEY_ENTER);
    const Shot& result = run.shot();
    run.key(typedKey('c'));
    const Shot& calendar = run.shot();
    run.key(KEY_ESC).key(typedKey('d'));
    const Shot& again = run.shot();
    run.run();
    EXPECT_EQ(dialog.at(8, box(9), 18), "Plus or Minus Days");
    EXPECT_EQ(dialog.at(14, box(15), 6), "\xF1 Days");
    EXPECT_EQ(dialog.at(15, box(23), 1), "0");
    // The count is still yellow and PgUp inactive here because the date is being edited first;
    // Enter moves the editing to the count.
    EXPECT_EQ(dialog.attrs[15][box(23)], 0x1E);
    EXPECT_EQ(dialog.at(22, 53, 10), "   PgUp   ");
    EXPECT_EQ(dialog.attrs[22][63], 0x18);
    EXPECT_EQ(dayCount(minusOne), "-|      1");
    EXPECT_EQ(dayCount(plus99), "+|     99");
    EXPECT_EQ(dayCount(minusOneAgain), "-|      1");
    EXPECT_EQ(dayCount(grouped), "+|  1,099");
    // 1 January 2000 + 1,099 days.
    EXPECT_EQ(result.at(6, 52, 24), "01 JAN 2000  (Leap Year)");
    EXPECT_EQ(result.at(10, 54, 9), "2,451,545");
    EXPECT_EQ(result.at(11, 52, 11), "+     1,099");
    EXPECT_EQ(result.at(13, 54, 9), "2,452,644");
    // The years 2000 to 2002 hold 366 + 365 + 365 = 1,096 days, which leads to 1 January 2003; the
    // remaining 3 days give 4 January. The day number agrees: 2,451,545 + 1,099 = 2,452,644.
    EXPECT_EQ(result.at(16, 52, 24), "04 JAN 2003" + std::string(13, ' '));
    EXPECT_EQ(result.at(17, 25, 36), "Julian Day Number (Noon):  2,452,644");
    EXPECT_EQ(calendar.at(3, 56, 15), "  JANUARY  2003");
    // Do Again: from today and from 0.
    EXPECT_EQ(again.at(11, box(9), 17), "  01  JAN  2000  ");
    EXPECT_EQ(again.at(15, box(17), 7), "      0");
}

TEST(DatesPlusMinus, HoldingThePadsUpBarCountsAndTheReleaseAddsNothing) {
    DatesRun run(2000, 1, 1);
    run.key(typedKey('p')).key(KEY_ENTER);
    // The bar is held for two seconds. One picture is taken shortly after the release and another
    // 0.8 s later, so a repeat that went on running would show as a changed count.
    run.sim.mouse(2.5, 29, 22, true);
    run.sim.mouse(4.5, 29, 22, false);
    run.t = 4.7;
    const Shot& released = run.shot();
    run.t = 5.5;
    const Shot& later = run.shot();
    run.run();
    // std::stoi skips the leading blanks but stops at a separator, so this reading holds only
    // while the count stays below 1,000.
    const int count = std::stoi(released.at(15, box(17), 7));
    // A single step would give 1; more than 3 proves that holding repeats, without tying the test
    // to an exact repeat rate.
    EXPECT_GT(count, 3);
    EXPECT_EQ(released.at(15, box(12), 1), "+");
    EXPECT_EQ(later.at(15, box(17), 7), released.at(15, box(17), 7));
    EXPECT_EQ(released.attrs[22][35], 0x10);  // back in the normal look
}

}  // namespace
}  // namespace tpx
