// The input rules of the frame loop, as sequences of frames fed through
// handleevent() and completeclick(): clicks, wheel steps and their bounds,
// touches, the close request.
#include "letters/letters.h"
#include "shell/shell.h"
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

using namespace yanmo;

// One event per letter: L/l left press/release, R/r right, M/m middle,
// X/x SDL's side button X1 (which SDL numbers 4), d/u one wheel step towards/
// away from the user, F the same towards step reported flipped, 3 three
// steps towards at once, h a horizontal step, w pointer motion, k a key, q
// the close request.
static SDL_Event event(char code)
{
    SDL_Event e{};
    auto button = [&](Uint32 type, Uint8 b) { e.type = type; e.button.button = b; };
    auto wheel = [&](int y, Uint32 direction, int x = 0) {
        e.type = SDL_MOUSEWHEEL; e.wheel.y = y; e.wheel.x = x; e.wheel.direction = direction;
    };
    switch (code) {
    case 'L': button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT); break;
    case 'l': button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT); break;
    case 'R': button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT); break;
    case 'r': button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT); break;
    case 'M': button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE); break;
    case 'm': button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE); break;
    case 'X': button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1); break;
    case 'x': button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1); break;
    case 'd': wheel(-1, SDL_MOUSEWHEEL_NORMAL); break;
    case 'u': wheel(1, SDL_MOUSEWHEEL_NORMAL); break;
    case 'F': wheel(1, SDL_MOUSEWHEEL_FLIPPED); break;
    case '3': wheel(-3, SDL_MOUSEWHEEL_NORMAL); break;
    case 'h': wheel(0, SDL_MOUSEWHEEL_NORMAL, 1); break;
    case 'w': e.type = SDL_MOUSEMOTION; break;
    case 'k': e.type = SDL_KEYDOWN; break;
    case 'q': e.type = SDL_QUIT; break;
    default: ADD_FAILURE() << "no event " << code;
    }
    return e;
}

// Runs frames separated by spaces ("." is a frame without events) from the
// start-up state; returns the clicks, one digit per frame.
static std::string frames(const std::string &script)
{
    running = 1;
    yscroll = 0;
    msdown = msdowntemp = clicked = 0;
    std::string clicks;
    for (size_t at = 0; at <= script.size();) {
        size_t end = script.find(' ', at);
        if (end == std::string::npos)
            end = script.size();
        for (char c : script.substr(at, end - at))
            if (c != '.')
                handleevent(event(c));
        completeclick();
        clicks += char('0' + clicked);
        clicked = 0;
        at = end + 1;
    }
    return clicks;
}

TEST(Input, ClicksAreALeftPressAndTheNextRelease)
{
    static const struct { const char *frames, *clicks, *why; } cases[] = {
        /* frames          clicks  */
        {"L l",            "01",     "the release's frame completes the click"},
        {"Ll",             "1",      "press and release in one frame make one click"},
        {"LlLl",           "1",      "two in one frame still make one"},
        {"L l L l",        "0101",   "one click per press and release"},
        {"L . . . l",      "00001",  "holding never repeats"},
        {"R r",            "00",     "the right button alone never clicks"},
        {"M m X x",        "0000",   "nor do the middle and side buttons"},
        {"L R r l",        "0010",   "a right release completes a held left press"},
        {"L x",            "01",     "so does a side button's release"},
        {"L d u l",        "0001",   "a wheel step is no release"},
        {"L w k l",        "0001",   "motion and keys are ignored"},
        {"l .",            "00",     "a release without a press does nothing"},
        {"Lql",            "1",      "the close request leaves the frame's click"},
    };
    for (auto &c : cases)
        EXPECT_EQ(frames(c.frames), c.clicks) << c.frames << ": " << c.why;
}

TEST(Input, WheelStepsMoveThePageBy40WithinItsBounds)
{
    static const struct { const char *frames; int yscroll; } cases[] = {
        /* frames                 yscroll */
        {"d",                     -40},
        {"u",                     0},     /* away from the user at the top: nothing */
        {"dd u",                  -40},
        {"dddddddddddd",          -480},  /* twelve steps reach the bottom */
        {"ddddddddddddd",         -480},  /* a thirteenth does nothing: not -500 */
        {"dddddddddddd u",        -440},
        {"3",                     -120},  /* one event may carry several steps */
        {"d F",                   -80},   /* flipped: reported away, meant towards */
        {"h",                     0},     /* horizontal steps are ignored */
        {"X x X",                 0},     /* SDL's side buttons 4 and 5 are not the wheel */
    };
    for (auto &c : cases) {
        frames(c.frames);
        EXPECT_EQ(yscroll, c.yscroll) << c.frames;
    }
}

TEST(Input, ThereAreExactlyThirteenScrollPositions)
{
    std::set<int> seen;
    std::string steps;
    for (int k = 0; k < 15; k++, steps += 'd') {
        frames(steps);
        seen.insert(yscroll);
    }
    for (int k = 0; k < 15; k++, steps += 'u') {
        frames(steps);
        seen.insert(yscroll);
    }
    std::set<int> all;
    for (int y = 0; y >= -480; y -= 40)
        all.insert(y);
    EXPECT_EQ(seen, all);
}

// Touch frames separated by spaces, each event a letter and window pixels:
// D/M/U the first finger down, moving, up; d/m/u a second finger.
static std::string touches(const std::string &script)
{
    running = 1;
    yscroll = 0;
    msdown = msdowntemp = clicked = 0;
    mspos = {-1, -1};
    std::string clicks;
    std::istringstream in(script);
    for (std::string f; in >> f;) {
        std::istringstream events(f);
        char code, comma;
        int x, y;
        while (events >> code >> x >> comma >> y) {
            SDL_Event e{};
            e.type = strchr("Dd", code) ? SDL_FINGERDOWN : strchr("Mm", code) ? SDL_FINGERMOTION
                                                                               : SDL_FINGERUP;
            e.tfinger.fingerId = isupper(code) ? 1 : 2;
            e.tfinger.x = (x + 0.5f) / pagewidths[layout];   /* SDL gives touches as fractions */
            e.tfinger.y = (y + 0.5f) / windowh;
            handleevent(e);
        }
        completeclick();
        clicks += char('0' + clicked);
        clicked = 0;
    }
    return clicks;
}

TEST(Input, ATapClicksWhereItCameDownAndASwipeScrolls)
{
    static const struct { const char *frames, *clicks; int yscroll; SDL_Point at; } cases[] = {
        /* frames                                       clicks  yscroll  click at */
        {"D60,80 U62,81",                               "01",   0,       {60, 80}},
        {"D60,80U60,80",                                "1",    0,       {60, 80}},
        {"D60,80 M66,84 U60,80",                        "001",  0,       {60, 80}},   /* a tremble of the finger */
        {"D60,80 M60,95 U60,80",                        "000",  0,       {-1, -1}},   /* went away and back: a swipe */
        {"D600,300 U600,261",                           "00",   0,       {-1, -1}},   /* 39 px: no step, no click */
        {"D600,400 M600,350 M600,300 U600,300",         "0000", -80,     {-1, -1}},   /* finger up 100 px: page up 2 steps */
        {"D600,100 M600,300 U600,300",                  "000",  0,       {-1, -1}},   /* down at the top: refused */
        {"D600,300 M600,380 M600,300 U600,300",         "0000", 0,       {-1, -1}},
        {"D600,300 M600,380 M600,260 U600,260",         "0000", -40,     {-1, -1}},   /* net 40 px up */
        {"D600,500 M600,0 M600,-500 M600,-2000 U600,-2000", "00000", -480, {-1, -1}}, /* the bottom holds */
        {"D60,80 d600,300 m600,100 u600,100 U60,80",    "00001", 0,      {60, 80}},   /* one finger at a time */
    };
    for (auto &c : cases) {
        EXPECT_EQ(touches(c.frames), c.clicks) << c.frames;
        EXPECT_EQ(yscroll, c.yscroll) << c.frames;
        EXPECT_TRUE(mspos.x == c.at.x && mspos.y == c.at.y) << c.frames << ": " << mspos.x << "," << mspos.y;
    }
}

// Upright, in a column 578 × 1250 at 100 % (a 390 × 844 phone): a tap
// clicks where it came down, in the column's pixels, and a swipe scrolls
// as far as the page's end.
TEST(Input, UprightATapClicksInTheColumnAndASwipeEndsAtThePagesEnd)
{
    layout = upright;
    windowh = 1250;
    pagewidths[upright] = 578;
    static const struct { const char *frames, *clicks; int yscroll; SDL_Point at; } cases[] = {
        /* frames                                       clicks  yscroll  click at */
        {"D60,80 U62,81",                               "01",   0,       {60, 80}},
        {"D560,1240 U560,1240",                         "01",   0,       {560, 1240}},
        {"D300,1000 M300,900 U300,900",                 "000",  -80,     {-1, -1}},
        {"D300,1200 M300,100 U300,100",                 "000",  -360,    {-1, -1}},   /* the end holds */
    };
    for (auto &c : cases) {
        EXPECT_EQ(touches(c.frames), c.clicks) << c.frames;
        EXPECT_EQ(yscroll, c.yscroll) << c.frames;
        EXPECT_TRUE(mspos.x == c.at.x && mspos.y == c.at.y) << c.frames << ": " << mspos.x << "," << mspos.y;
    }
    layout = across;
    windowh = SCREEN_SIZE;
}

// The scroll goes down as far as shows the page's end in the window, in
// whole steps: 1050 px across (the spec's -480), 1610 upright, in a
// window as high as the screen.
TEST(Input, TheScrollReachesThePagesEndInEachLayout)
{
    static const struct { int layout, height, lowest; const char *why; } cases[] = {
        /* layout  window  lowest */
        {across,   570,    -480,  "across, 570 high"},
        {upright,  1250,   -360,  "a 390 × 844 phone upright"},
        {upright,  570,    -1040, "a window upright no higher than across"},
        {upright,  1571,   -40,   "39 px below the window: a step"},
        {upright,  1570,   -40,   "40 px: a step"},
        {upright,  1569,   -80,   "41 px: two"},
        {upright,  1610,   0,     "the whole page shows"},
        {upright,  2000,   0,     "and more"},
    };
    for (auto &c : cases) {
        layout = c.layout;
        windowh = c.height;
        EXPECT_EQ(lowestscroll(), c.lowest) << c.why;
        frames(std::string(30, 'd'));
        EXPECT_EQ(yscroll, c.lowest) << c.why << ": wheel steps stop there";
        frames(std::string(30, 'd') + " u");
        EXPECT_EQ(yscroll, SDL_min(0, c.lowest + 40)) << c.why << ": and go back from there";
    }
    layout = across;
    windowh = SCREEN_SIZE;
}

// The first text whose top is in the window.
static int toptext()
{
    int k = 0;
    while (k < 13 && pageat[textrows[k]][layout].y + yscroll < 0)
        k++;
    return k;
}

// A turned page keeps the same text at its top, about where it stood.
TEST(Input, ATurnedPageKeepsTheSameTextAtItsTop)
{
    static const struct { int from, scroll, height, to, toheight, after; const char *why; } cases[] = {
        /* from    scroll  window  to       window  scroll after */
        {across,   0,      570,    upright, 1250,   0,     "at the top, the heading"},
        {across,   -80,    570,    upright, 1250,   -160,  "line 1 at 50 across, at 40 upright"},
        {upright,  -160,   1250,   across,  570,    -80,   "and back"},
        {upright,  -600,   570,    across,  570,    -280,  "line 4 at 60, the same across"},
        {upright,  -680,   570,    across,  570,    -360,  "line 5 at 130: across at 50, line 4 above the top"},
        {across,   -480,   570,    upright, 1250,   -360,  "the reply's heading: upright the end, as near as it comes"},
    };
    for (auto &c : cases) {
        layout = c.from;
        windowh = c.height;
        yscroll = c.scroll;
        int top = toptext();
        turnpage(c.to, c.toheight);
        EXPECT_EQ(layout, c.to);
        EXPECT_EQ(windowh, c.toheight);
        EXPECT_EQ(yscroll, c.after) << c.why;
        EXPECT_TRUE(toptext() == top || c.after == lowestscroll()) << c.why;
    }
    // Where the scroll reaches it, every text at the top across stays so
    // upright, and again across: the same row in the window.
    for (int s = 0; s >= -480; s -= 40) {
        layout = across;
        windowh = SCREEN_SIZE;
        yscroll = s;
        int top = toptext();
        turnpage(upright, 570);
        EXPECT_EQ(toptext(), top) << "turned upright at " << s;
        turnpage(across, SCREEN_SIZE);
        EXPECT_EQ(toptext(), top) << "and across again, at " << s;
        EXPECT_EQ(yscroll, s) << "the scroll it had";
    }
    layout = across;
    windowh = SCREEN_SIZE;
    yscroll = 0;
}

TEST(Input, OnlyTheCloseRequestEndsTheLoop)
{
    frames("L l d u R r w k");
    EXPECT_EQ(running, 1);
    frames(". q .");
    EXPECT_EQ(running, 0);
}

TEST(Input, InrectIncludesAllFourEdges)
{
    static const struct { int x, y; bool in; } cases[] = {
        /* rectangle x 50..150, y 60..113 */
        {50, 60, true},   {150, 113, true}, {100, 80, true},
        {49, 80, false},  {151, 80, false}, {100, 59, false}, {100, 114, false},
        {50, 113, true},  {150, 60, true},
    };
    for (auto &c : cases)
        EXPECT_EQ(inrect(c.x, c.y, 50, 150, 60, 113), c.in) << c.x << "," << c.y;
}

TEST(Pacing, AnIdleFrameSleepsToTheNextMinute)
{
    static const struct { long long nowms; Uint32 wait; } cases[] = {
        {1797592260000LL, 60000},   /* 11:11:00.000: a whole minute */
        {1797592260001LL, 59999},
        {1797592319999LL, 1},       /* the last millisecond of 11:11 */
        {1797592290500LL, 29500},
    };
    for (auto &c : cases)
        EXPECT_EQ(msuntilminute(c.nowms), c.wait) << c.nowms;
}

TEST(Pacing, OnlyMinutesThatPassedWhileNoFrameRanArePlayed)
{
    const long long s = 1000, min = 60 * s, h = 60 * min;
    // sleeps: 1 where the uptime clock counts sleep (Linux, Windows), 0
    // where it may stop with the machine (a browser), so that every gap
    // the wall clock went forward counts.
    static const struct { int from, to; long long wall, up; int sleeps, played; const char *why; } cases[] = {
        /* from     to         wall gap            uptime gap    sleeps played */
        {671,       672,       1 * s,              1 * s,        1, 0,    "the next minute's frame: none between"},
        {671,       671,       1 * s,              1 * s,        1, 0,    "the same minute"},
        {671,       1260,      9 * h + 49 * min,   9 * h + 49 * min, 1, 588, "suspended 11:11 to 21:00"},
        {671,       1260,      9 * h + 49 * min,   9 * h + 48 * min, 1, 588, "the clocks parted by a minute over hours"},
        {671,       1260,      9 * h + 49 * min,   1 * s,        1, 0,    "a clock set by hand while frames came"},
        {671,       1260,      9 * h + 49 * min,   40 * s,       1, 0,    "nor 40 s without a frame"},
        {671,       673,       61 * s,             1 * s,        1, 0,    "set a minute on by hand"},
        {671,       700,       30 * min,           30 * min - 20 * s, 1, 28, "within the slack"},
        {671,       731,       1 * s,              1 * s,        1, 0,    "another time zone: the wall clock did not move"},
        {1260,      671,       -9 * h - 49 * min,  1 * s,        1, 0,    "a clock set back"},
        {1260,      671,       -9 * h - 49 * min,  -9 * h - 49 * min, 1, 0, "a clock that went back plays nothing"},
        {671,       671,       24 * h,             24 * h,       1, 1440, "a day: every minute once"},
        {671,       672,       3 * 24 * h + 1 * min, 3 * 24 * h + 1 * min, 1, 1440, "days: every minute once"},
        {671,       670,       24 * h - 1 * min,   24 * h - 1 * min, 1, 1440, "a day less a minute"},
        {671,       1260,      9 * h + 49 * min,   9 * h + 49 * min, 0, 588, "a browser: frozen while both clocks went on"},
        {671,       1260,      9 * h + 49 * min,   2 * s,        0, 588,  "a browser: its clock stopped with the machine"},
        {0,         555,       9 * h + 15 * min,   0,            0, 554,  "a browser: a phone asleep, its page hidden"},
        {671,       1260,      9 * h + 49 * min,   1 * s,        0, 588,  "a browser: set forward by hand looks the same"},
        {671,       673,       61 * s,             61 * s,       0, 1,    "a browser: a minute without a frame"},
        {120,       180,       1 * s,              1 * s,        0, 0,    "a browser: summer time begins, the wall clock 1 s on"},
        {180,       120,       1 * s,              1 * s,        0, 0,    "a browser: summer time ends"},
        {671,       731,       1 * s,              1 * s,        0, 0,    "a browser: another time zone"},
        {1260,      671,       -9 * h - 49 * min,  1 * s,        0, 0,    "a browser: a clock set back"},
        {671,       671,       3 * 24 * h,         1 * s,        0, 1440, "a browser: days asleep, every minute once"},
    };
    for (auto &c : cases)
        EXPECT_EQ(minutesslept(c.from, c.to, c.wall, c.up, c.sleeps), c.played) << c.why;
}
