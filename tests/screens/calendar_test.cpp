// The month calendar and its holiday list, driven by scripted keys and mouse
// on the simulation.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dates/month_calendar.h"
#include "platform/sim/sim_backend.h"
#include "program_fixture.h"
#include "text/edition.h"
#include "ui/screen.h"

namespace tpx {
namespace {


// Screen cells of the bars (row, first column).
constexpr int UPPER_ROW = 19, LOWER_ROW = 21;
constexpr int MONTH_COL = 33, MIDDLE_COL = 46, YEAR_COL = 59;

constexpr std::uint8_t RED = 0x74, YELLOW = 0x7E, NORMAL = 0x70;

DateRecord dateOf(std::uint32_t day, std::uint32_t month, std::uint32_t year) {
    DateRecord d{};
    d.day = day;
    d.month = month;
    d.year = year;
    completeDateRecord(d);
    return d;
}

// What the calendar shows: title, and the 42 day cells.
struct Month {
    std::string title;  // "  JANUARY 2000"
    std::string cells[6][7];
    std::uint8_t attrs[6][7];
};

struct Calendar {
    explicit Calendar(const Edition& ed = TPX16_EDITION, bool colour = true) : p(*sim.machine, ed) {
        p.config.videoSegment = 0xB800;
        p.config.regenStart = 0;
        p.config.colourFlag = colour ? 1 : 0;
        p.config.mouseStatus = ON;
        p.config.adapter = VGA;
        p.shell.firstRepeatDelay = 9;
        p.shell.nextRepeatDelay = 1;
        p.shell.helpTopic = 35;
        // Something everywhere that the calendar must put back.
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                sim.machine->video.writeWord(0xB800, static_cast<std::uint16_t>((r * 80 + c) * 2),
                                             static_cast<std::uint16_t>(((r * 7 + c) % 95 + 0x21) | ((r + c) % 256) << 8));
    }
    // True when the calendar closed before the script ran out.
    bool show(const DateRecord& d) {
        try {
            showCalendar(p, d);
            return true;
        } catch (const SimulationEnd&) {
            return false;
        }
    }
    Month month() const {
        Month m;
        m.title = sim.text(3, 56, 9) + " " + sim.text(3, 67, 4);
        for (int k = 0; k < 6; ++k)
            for (int j = 0; j < 7; ++j) {
                m.cells[k][j] = sim.text(7 + 2 * k, 33 + 6 * j, 2);
                m.attrs[k][j] = sim.attrAt(7 + 2 * k, 33 + 6 * j + 1);
            }
        return m;
    }
    void watch(double t, std::vector<Month>& seen) {
        sim.at(t, [this, &seen] { seen.push_back(month()); });
    }
    void watchTitle(double t, std::vector<std::string>& seen) {
        sim.at(t, [this, &seen] { seen.push_back(month().title); });
    }
    // Holiday list line n (1..18) as drawn from box row 1, column 2.
    std::string listLine(int n) const { return sim.text(2 + n, 31, 40); }
    std::vector<std::uint16_t> cells() const { return tpx::testing::screenCells(sim); }
    Simulation sim;
    Program p;
};

TEST(CalendarScreen, FaceBarsAndWhatItLeavesBehind) {
    for (const Edition* ed : {&TPX16_EDITION, &TPX32_EDITION}) {
        Calendar c(*ed);
        const auto before = c.cells();
        std::vector<std::string> rows;
        std::vector<std::uint8_t> attrs;
        std::uint16_t topic = 0;
        std::uint8_t shadow = 0;
        c.sim.at(0.5, [&] {
            shadow = c.sim.attrAt(24, 40);
            for (int r = 2; r <= 24; ++r) rows.push_back(c.sim.text(r, 22, 58));
            // Product name, window, SUN, MON, the bars' first cells, the
            // Holidays hot letter and the rest of its label, a ▄ and a ▀,
            // and the two cleared areas of the panel.
            for (auto [r, col] : {std::pair{3, 32}, {3, 46}, {5, 32}, {5, 38}, {UPPER_ROW, MONTH_COL},
                                  {LOWER_ROW, YEAR_COL}, {UPPER_ROW, MIDDLE_COL + 1}, {UPPER_ROW, MIDDLE_COL + 2},
                                  {UPPER_ROW, MIDDLE_COL + 10}, {UPPER_ROW + 1, MIDDLE_COL + 1},
                                  {3, 23}, {20, 78}})
                attrs.push_back(c.sim.attrAt(r, col));
            topic = c.p.shell.helpTopic;
        });
        c.sim.key(1.0, KEY_ESC);
        EXPECT_TRUE(c.show(dateOf(15, 1, 2000)));
        const std::string mark = ed == &TPX16_EDITION ? "16" : "32";
        ASSERT_EQ(rows.size(), 23u);
        // The panel's areas are cleared beside the window.
        EXPECT_EQ(rows[1].substr(1, 7), std::string(7, ' '));
        EXPECT_EQ(rows[18].substr(53, 4), std::string(4, ' '));
        EXPECT_EQ(rows[0].substr(8, 43), "\xDA" + std::string(41, '\xC4') + "\xBF");
        EXPECT_EQ(rows[1].substr(8, 43), "\xB3 Temporix \x11\x10 " + mark + std::string(10, ' ') + "  JANUARY  2000 \xB3");
        std::string joins = "\xC3", crosses = "\xC3", bottoms = "\xC3";
        for (int j = 0; j < 7; ++j) {
            const char* end = j == 6 ? "\xB4" : nullptr;
            joins += std::string(5, '\xC4') + (end ? end : "\xC2");
            crosses += std::string(5, '\xC4') + (end ? end : "\xC5");
            bottoms += std::string(5, '\xC4') + (end ? end : "\xC1");
        }
        EXPECT_EQ(rows[2].substr(8, 43), joins);
        EXPECT_EQ(rows[3].substr(8, 43), "\xB3 SUN \xB3 MON \xB3 TUE \xB3 WED \xB3 THU \xB3 FRI \xB3 SAT \xB3");
        for (int line = 4; line <= 14; line += 2) EXPECT_EQ(rows[line].substr(8, 43), crosses) << line;
        EXPECT_EQ(rows[16].substr(8, 43), bottoms);
        EXPECT_EQ(rows[17].substr(8, 43), "\xB3    < MONTH \xDC   Holidays \xDC    < YEAR  \xDC  \xB3");
        EXPECT_EQ(rows[18].substr(8, 43), "\xB3   " + std::string(10, '\xDF') + "   " + std::string(10, '\xDF') + "   " +
                                              std::string(10, '\xDF') + "  \xB3");
        EXPECT_EQ(rows[19].substr(8, 43), "\xB3    MONTH > \xDC     Quit   \xDC    YEAR >  \xDC  \xB3");
        EXPECT_EQ(rows[21].substr(8, 43), "\xC0" + std::string(41, '\xC4') + "\xD9");
        EXPECT_EQ(attrs, (std::vector<std::uint8_t>{0x74, 0x71, 0x74, 0x71, 0x1F, 0x1F, 0x1E, 0x1F, 0x70, 0x70,
                                                     0x17, 0x17}));
        // The translucent shadow below the window, over the panel's frame.
        const auto under = static_cast<std::uint8_t>((before[24 * 80 + 40] >> 8) & 0x0F);
        EXPECT_EQ(rows[22][18], static_cast<char>(before[24 * 80 + 40] & 0xFF));
        EXPECT_EQ(shadow, darken(under));
        EXPECT_EQ(topic, 40);
        // Closing puts back every cell and the caller's topic.
        EXPECT_EQ(c.cells(), before);
        EXPECT_EQ(c.p.shell.helpTopic, 35);
        EXPECT_EQ(c.p.calendar.holidayFlag, ON);
    }
}

// Every month of 2000, stepped with Up from the date passed in: the first day
// in its weekday column, the month length, and each day's colour.
TEST(CalendarScreen, EveryMonthOf2000InPlaceAndInColour) {
    Calendar c;
    std::vector<Month> months;
    c.watch(0.5, months);
    for (int i = 1; i < 12; ++i) {
        c.sim.key(0.5 + i * 0.3, KEY_UP);
        c.watch(0.7 + i * 0.3, months);
    }
    c.sim.key(5.0, typedKey('q'));
    EXPECT_TRUE(c.show(dateOf(31, 1, 2000)));
    ASSERT_EQ(months.size(), 12u);

    const char* names[12] = {"  JANUARY", " FEBRUARY", "    MARCH", "    APRIL", "      MAY", "     JUNE",
                             "     JULY", "   AUGUST", "SEPTEMBER", "  OCTOBER", " NOVEMBER", " DECEMBER"};
    const int lengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::set<std::pair<int, int>> red = {{1, 1},  {4, 1},  {2, 21}, {5, 29}, {7, 4},
                                               {9, 4},  {10, 9}, {11, 11}, {11, 23}, {12, 25}};
    const std::set<std::pair<int, int>> yellow = {{2, 14}, {3, 17}, {5, 20}, {11, 18}};
    int weekday = 6;  // 1 January 2000 was a Saturday
    for (int m = 0; m < 12; ++m) {
        const Month& shown = months[m];
        EXPECT_EQ(shown.title, std::string(names[m]) + " 2000");
        int week = 0;
        std::set<std::pair<int, int>> filled;
        for (int day = 1; day <= lengths[m]; ++day) {
            const std::string text = (day < 10 ? " " : "") + std::to_string(day);
            EXPECT_EQ(shown.cells[week][weekday], text) << m + 1 << "/" << day;
            filled.insert({week, weekday});
            std::uint8_t expected = NORMAL;
            if (weekday == 0 || red.count({m + 1, day})) expected = RED;
            else if (yellow.count({m + 1, day})) expected = YELLOW;
            EXPECT_EQ(shown.attrs[week][weekday], expected) << m + 1 << "/" << day;
            if (++weekday == 7) {
                weekday = 0;
                ++week;
            }
        }
        for (int k = 0; k < 6; ++k)
            for (int j = 0; j < 7; ++j)
                if (!filled.count({k, j})) {
                    EXPECT_EQ(shown.cells[k][j], "  ") << m + 1;
                    EXPECT_EQ(shown.attrs[k][j], 0x71) << m + 1;
                }
    }
    // 31 January on the Monday of the sixth week row.
    EXPECT_EQ(months[0].cells[5][1], "31");
}

TEST(CalendarScreen, MonthLengthsAndColoursOfOtherYears) {
    struct Case {
        std::uint32_t month, year;
        int lastDay;
        std::vector<std::pair<int, std::uint8_t>> colours;  // day, attribute
    };
    const Case cases[] = {
        {2, 2024, 29, {{14, YELLOW}, {19, RED}, {29, NORMAL}}},
        {2, 1900, 28, {}},
        {2, 2021, 28, {{14, RED}, {15, RED}, {16, NORMAL}}},  // Valentine's Day on a Sunday
        {5, 2021, 31, {{15, YELLOW}, {24, NORMAL}, {31, RED}}},
        {5, 2025, 31, {{17, YELLOW}, {26, RED}, {31, NORMAL}}},
        {3, 2019, 31, {{17, RED}}},                      // St. Patrick's on a Sunday
        {11, 2017, 30, {{11, RED}, {18, YELLOW}, {23, RED}}},  // 11 November a Saturday
    };
    for (const Case& k : cases) {
        Calendar c;
        Month shown;
        c.sim.at(0.5, [&] { shown = c.month(); });
        c.sim.key(1.0, KEY_ESC);
        EXPECT_TRUE(c.show(dateOf(1, k.month, k.year)));
        std::vector<std::pair<int, std::uint8_t>> found;
        int last = 0;
        for (int w = 0; w < 6; ++w)
            for (int j = 0; j < 7; ++j) {
                const std::string& t = shown.cells[w][j];
                if (t == "  ") continue;
                const int day = std::stoi(t);
                EXPECT_EQ(day, last + 1) << k.year;
                last = day;
                for (auto [d, a] : k.colours)
                    if (d == day) found.push_back({d, shown.attrs[w][j]});
            }
        EXPECT_EQ(last, k.lastDay) << k.month << "/" << k.year;
        EXPECT_EQ(found, k.colours) << k.month << "/" << k.year;
    }
}

TEST(CalendarScreen, MonthAndYearStepsWrapAtTheirEnds) {
    struct Case {
        DateRecord start;
        std::vector<std::uint16_t> keys;
        std::vector<std::string> titles;  // after each key
    };
    const Case cases[] = {
        {dateOf(10, 1, 2000), {KEY_DOWN, KEY_UP, KEY_PGUP}, {" DECEMBER 2000", "  JANUARY 2000", "  JANUARY 2001"}},
        {dateOf(1, 12, 1999), {KEY_UP, KEY_DOWN}, {"  JANUARY 1999", " DECEMBER 1999"}},
        {dateOf(1, 1, 1600), {KEY_PGDN, KEY_PGUP, KEY_DOWN}, {"  JANUARY 3267", "  JANUARY 1600", " DECEMBER 1600"}},
        {dateOf(31, 12, 3267), {KEY_PGUP, KEY_PGDN}, {" DECEMBER 1600", " DECEMBER 3267"}},
    };
    for (const Case& k : cases) {
        Calendar c;
        std::vector<std::string> titles;
        double t = 0.5;
        for (std::uint16_t key : k.keys) {
            c.sim.key(t += 0.3, key);
            c.watchTitle(t + 0.15, titles);
        }
        c.sim.key(t + 0.5, typedKey('Q'));
        EXPECT_TRUE(c.show(k.start));
        EXPECT_EQ(titles, k.titles);
    }
}

TEST(HolidayList, The2000ListWithItsColumnsAndColours) {
    Calendar c;
    std::vector<std::string> lines;
    std::vector<std::uint8_t> attrs;
    std::string ok, afterClose;
    c.sim.key(0.5, typedKey('h'));
    c.sim.at(1.0, [&] {
        for (int n = 1; n <= 18; ++n) {
            lines.push_back(c.listLine(n));
            attrs.push_back(c.sim.attrAt(2 + n, 31));
        }
        ok = c.sim.text(21, 46, 11);
        attrs.push_back(c.sim.attrAt(21, 50));
        attrs.push_back(c.sim.attrAt(21, 51));
    });
    c.sim.key(1.5, typedKey('o'));
    c.sim.at(2.0, [&] { afterClose = c.month().title; });
    c.sim.key(2.5, KEY_ESC);
    EXPECT_TRUE(c.show(dateOf(29, 2, 2000)));
    const std::vector<std::string> expected = {
        "    HOLIDAYS ETC. FOR THE YEAR 2000     ",
        std::string(40, ' '),
        "New Year's Day            1 Jan.   Sat.*",
        "St. Valentine's Day      14 Feb.   Mon. ",
        "Washington's Birthday    21 Feb.   Mon.*",
        "St. Patrick's Day        17 Mar.   Fri. ",
        "Mother's Day             14 May    Sun. ",
        "Armed Forces Day         20 May    Sat. ",
        "Memorial Day             29 May    Mon.*",
        "Father's Day             18 Jun.   Sun. ",
        "Independence Day          4 Jul.   Tue.*",
        "Labor Day                 4 Sep.   Mon.*",
        "Grandparent's Day        10 Sep.   Sun. ",
        "Columbus Day              9 Oct.   Mon.*",
        "Veterans' Day            11 Nov.   Sat.*",
        "Sadie Hawkins Day        18 Nov.   Sat. ",
        "Thanksgiving Day         23 Nov.   Thu.*",
        "Christmas                25 Dec.   Mon.*",
    };
    EXPECT_EQ(lines, expected);
    const std::uint8_t F = 0x74, O = 0x71;
    EXPECT_EQ(attrs, (std::vector<std::uint8_t>{F, O, F, O, F, O, O, O, F, O, F, F, O, F, F, O, F, F, 0x1E, 0x1F}));
    EXPECT_EQ(ok, "    Ok    \xDC");
    EXPECT_EQ(afterClose, " FEBRUARY 2000");
}

// The list follows the year shown: the holidays are computed again after a
// year step, also at the wrap of the range.
TEST(HolidayList, ComputedAgainForTheYearShown) {
    struct Case {
        DateRecord start;
        std::vector<std::uint16_t> steps;
        int line;
        std::string text;
    };
    const Case cases[] = {
        {dateOf(1, 3, 2020), {KEY_PGUP}, 9, "Memorial Day             31 May    Mon.*"},
        {dateOf(1, 3, 2021), {KEY_PGUP, KEY_PGUP, KEY_PGUP, KEY_PGUP}, 9, "Memorial Day             26 May    Mon.*"},
        {dateOf(1, 1, 1600), {KEY_PGDN}, 18, "Christmas                25 Dec.   Sun.*"},
        {dateOf(1, 6, 2016), {KEY_PGUP, KEY_UP}, 16, "Sadie Hawkins Day        18 Nov.   Sat. "},  // 2017
        {dateOf(1, 6, 2019), {KEY_PGUP}, 16, "Sadie Hawkins Day        14 Nov.   Sat. "},  // 2020
        // 2022: 11 November is a Friday, the Saturday after it the 12th.
        {dateOf(1, 6, 2021), {KEY_PGUP}, 15, "Veterans' Day            11 Nov.   Fri.*"},
        {dateOf(1, 6, 2021), {KEY_PGUP}, 16, "Sadie Hawkins Day        12 Nov.   Sat. "},
    };
    for (const Case& k : cases) {
        Calendar c;
        double t = 0.3;
        for (std::uint16_t key : k.steps) c.sim.key(t += 0.2, key);
        std::string shown;
        c.sim.key(t + 0.3, typedKey('H'));
        c.sim.at(t + 0.6, [&] { shown = c.listLine(k.line); });
        c.sim.key(t + 0.9, KEY_ENTER);
        c.sim.key(t + 1.2, KEY_ESC);
        EXPECT_TRUE(c.show(k.start));
        EXPECT_EQ(shown, k.text);
    }
}

TEST(HolidayList, NthWeekdayOfMonth) {
    struct Case {
        std::uint32_t month, year, n, weekday, day;
    };
    const Case cases[] = {
        {5, 2021, 6, 1, 31},  // May 2021 has five Mondays
        {5, 2025, 6, 1, 26},  // and May 2025 four
        {2, 2000, 3, 1, 21},  {11, 2000, 4, 4, 23}, {9, 2000, 1, 1, 4},   {5, 2000, 2, 0, 14},
        {1, 2000, 1, 6, 1},   // day 1 is the weekday itself
        {1, 2000, 1, 0, 2},  {2, 2024, 6, 4, 29},  // last Thursday on the leap day
        {2, 2023, 6, 2, 28},  {2, 1900, 6, 3, 28},
    };
    for (const Case& k : cases)
        EXPECT_EQ(nthWeekdayOfMonth(k.month, k.year, k.n, k.weekday), k.day)
            << k.n << "," << k.weekday << " of " << k.month << "/" << k.year;
}

// While the button is held the input loop polls once a timer tick, and each
// poll reports a press. A hold steps after firstRepeatDelay polls (9), then
// every nextRepeatDelay polls (3); the release that ends a repeat steps no
// further, a release before the first repeat steps once. The countdown is
// reloaded only after a repeat, so a short hold leaves the next one sooner.
TEST(CalendarScreen, HoldingAStepBarRepeatsItsKey) {
    struct Case {
        const char* name;
        std::vector<int> holds;  // polls with the button held, one hold each
        int steps;
    };
    const Case cases[] = {
        {"long hold", {20}, 4},                // polls 9, 12, 15, 18
        {"short hold is a click", {5}, 1},
        {"short hold, then sooner", {5, 8}, 3},  // 1, then polls 4 and 7
        {"reloaded after a repeat", {12, 8}, 3},  // polls 9 and 12, then a click
    };
    const double tick = 65536.0 / 1193182.0;
    for (const Case& k : cases) {
        Calendar c;
        c.p.shell.nextRepeatDelay = 3;
        double t = 20;  // in ticks; presses and releases fall between polls
        for (int polls : k.holds) {
            c.sim.mouse((t + 0.3) * tick, YEAR_COL + 2, LOWER_ROW, true);
            c.sim.mouse((t + polls + 0.7) * tick, YEAR_COL + 2, LOWER_ROW, false);
            t += polls + 10;
        }
        std::string title;
        std::uint8_t shadow = 0;
        c.sim.at(t * tick, [&] {
            title = c.month().title;
            shadow = c.sim.attrAt(LOWER_ROW + 1, YEAR_COL + 1);
        });
        c.sim.key((t + 5) * tick, KEY_ESC);
        EXPECT_TRUE(c.show(dateOf(1, 3, 2000)));
        EXPECT_EQ(title, "    MARCH " + std::to_string(2000 + k.steps)) << k.name;
        EXPECT_EQ(shadow, 0x70) << k.name;
    }
}

// A hold that repeated and then ended off the bar rows is over: the next
// click on a bar steps once.
TEST(CalendarScreen, AClickAfterARepeatEndedOffTheBarsSteps) {
    Calendar c;
    c.p.shell.nextRepeatDelay = 3;
    const double tick = 65536.0 / 1193182.0;
    c.sim.mouse(20.3 * tick, YEAR_COL + 2, LOWER_ROW, true);  // repeats at polls 9 and 12
    c.sim.mouse(32.5 * tick, YEAR_COL + 2, 10, true);         // dragged off the bars
    c.sim.mouse(33.7 * tick, YEAR_COL + 2, 10, false);
    c.sim.mouse(40.3 * tick, YEAR_COL + 2, LOWER_ROW, true);
    c.sim.mouse(41.7 * tick, YEAR_COL + 2, LOWER_ROW, false);
    std::string afterHold, afterClick;
    c.sim.at(36 * tick, [&] { afterHold = c.month().title; });
    c.sim.at(45 * tick, [&] { afterClick = c.month().title; });
    c.sim.key(50 * tick, KEY_ESC);
    EXPECT_TRUE(c.show(dateOf(1, 3, 2000)));
    EXPECT_EQ(afterHold, "    MARCH 2002");
    EXPECT_EQ(afterClick, "    MARCH 2003");
}

TEST(CalendarScreen, ClicksOnTheBarsTheListAndBetween) {
    Calendar c;
    std::string afterStray, listTitle, afterOk, afterClick;
    std::uint8_t strayShadow = 0, okPressed = 0, okRestored = 0, pressedShadow = 0;
    // A press between two bars restores a pressed bar; a release there does
    // nothing.
    c.sim.mouse(0.5, YEAR_COL + 3, UPPER_ROW, true);
    c.sim.mouse(0.6, MIDDLE_COL - 2, UPPER_ROW, true);
    c.sim.mouse(0.7, MIDDLE_COL - 2, UPPER_ROW, false);
    c.sim.at(0.9, [&] {
        afterStray = c.month().title;
        strayShadow = c.sim.attrAt(UPPER_ROW + 1, YEAR_COL + 1);
    });
    c.sim.click(1.0, MIDDLE_COL + 3, UPPER_ROW);  // Holidays
    c.sim.at(1.4, [&] { listTitle = c.listLine(1); });
    c.sim.mouse(1.5, 50, 21, true);
    c.sim.at(1.6, [&] { okPressed = c.sim.attrAt(22, 48); });
    c.sim.mouse(1.7, 40, 10, true);  // off the Ok bar: the normal look again
    c.sim.at(1.8, [&] { okRestored = c.sim.attrAt(22, 48); });
    c.sim.mouse(1.9, 40, 10, false);  // a release off the bar keeps the list
    c.sim.click(2.2, 55, 21);
    c.sim.at(2.6, [&] { afterOk = c.month().title; });
    c.sim.mouse(3.0, MONTH_COL + 9, UPPER_ROW, true);
    c.sim.at(3.1, [&] { pressedShadow = c.sim.attrAt(UPPER_ROW + 1, MONTH_COL + 1); });
    c.sim.mouse(3.2, MONTH_COL + 9, UPPER_ROW, false);
    c.sim.at(3.4, [&] { afterClick = c.month().title; });
    c.sim.click(4.0, MIDDLE_COL + 9, LOWER_ROW);  // Quit
    EXPECT_TRUE(c.show(dateOf(4, 7, 1776)));
    EXPECT_EQ(afterStray, "     JULY 1776");
    EXPECT_EQ(strayShadow, 0x70);
    EXPECT_EQ(listTitle, "    HOLIDAYS ETC. FOR THE YEAR 1776     ");
    EXPECT_EQ(okPressed, 0x78);
    EXPECT_EQ(okRestored, 0x70);
    EXPECT_EQ(afterOk, "     JULY 1776");
    EXPECT_EQ(pressedShadow, 0x78);
    EXPECT_EQ(afterClick, "     JUNE 1776");
}

TEST(CalendarScreen, MonochromeAttributes) {
    Calendar c(TPX16_EDITION, false);
    Month shown;
    std::uint8_t bar = 0, title = 0;
    c.sim.at(0.5, [&] {
        shown = c.month();
        bar = c.sim.attrAt(UPPER_ROW, MONTH_COL);
        title = c.sim.attrAt(3, 60);
    });
    c.sim.key(1.0, KEY_ESC);
    EXPECT_TRUE(c.show(dateOf(1, 1, 2000)));
    EXPECT_EQ(shown.attrs[0][6], 0x0F);  // 1 January
    EXPECT_EQ(shown.attrs[1][0], 0x0F);  // a Sunday
    EXPECT_EQ(shown.attrs[1][1], 0x07);
    EXPECT_EQ(bar, 0xF0);
    EXPECT_EQ(title, 0x0F);
}

}  // namespace
}  // namespace tpx
