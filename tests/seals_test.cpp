// The puzzle: the timetable's arithmetic, the hint texts, the seal update
// rules, the click test, and a day and more of minutes played through the
// real seal logic.
#include "fixture.h"
#include <set>
#include <sstream>
#include <vector>

using namespace yanmo;

static int minutes(const int t[2]) { return t[0] * 60 + t[1]; }

TEST(Timetable, EveryTriggerPlusItsOffsetIsTheAnswer)
{
    prepareinmemory();
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < letterntimes[i]; j++)
            EXPECT_EQ((minutes(lettertimes[i][j]) + minutes(letterclocks[i][j])) % 1440,
                      minutes(letteranswers[i])) << "line " << i << " trigger " << j;
    EXPECT_EQ((minutes(replytime) + minutes(replyclock)) % 1440, minutes(replyanswer));
}

TEST(Timetable, TheEighteenTimesAreDistinct)
{
    prepareinmemory();
    std::set<int> times;
    int count = 2;
    times.insert(minutes(replytime));
    times.insert(minutes(replyanswer));
    for (int i = 0; i < 6; i++) {
        for (int j = 0; j < letterntimes[i]; j++, count++)
            times.insert(minutes(lettertimes[i][j]));
        times.insert(minutes(letteranswers[i]));
        count++;
    }
    EXPECT_EQ(count, 18);
    EXPECT_EQ(times.size(), 18u);
}

TEST(Timetable, HintsPrintPlainNumbers)
{
    prepareinmemory();
    static const struct { int offset[2]; const char *text; } cases[] = {
        {{0, 24},  "时空乱流！时间慢了0时24分"},
        {{22, 7},  "时空乱流！时间慢了22时7分"},
        {{9, 15},  "时空乱流！时间慢了9时15分"},
        {{7, 4},   "时空乱流！时间慢了7时4分"},
    };
    for (auto &c : cases)
        EXPECT_EQ(hinttext(c.offset), c.text);
}

TEST(Timetable, Line2ShowsTheHintOfTheMinuteItWasOpened)
{
    prepareinmemory();
    static const struct { int h, m; const char *hint; } cases[] = {
        {12, 34, "时空乱流！时间慢了8时41分"},
        {23, 45, "时空乱流！时间慢了21时30分"},
        {1, 23,  "时空乱流！时间慢了19时52分"},
    };
    for (auto &c : cases) {
        int j = triggerindex(2, c.h, c.m);
        ASSERT_GE(j, 0);
        EXPECT_EQ(hinttext(letterclocks[2][j]), c.hint);
    }
    EXPECT_EQ(triggerindex(2, 12, 35), -1);
}

static void resetseals()
{
    startseals();
    clicked = 0;
    yscroll = 0;
}

TEST(Seals, TheUpdateRules)
{
    prepareinmemory();
    static const struct { int s, v, h, m, after; const char *why; } cases[] = {
        /* state solved  time     state after */
        {0, 0, 11, 11,   1,  "its minute wakes a dormant line"},
        {0, 0, 11, 12,   0,  "outside it, it sleeps on"},
        {1, 0, 11, 11,   1,  "awake through its minute"},
        {1, 0, 11, 12,   0,  "the minute passed without a click"},
        {2, 0, 11, 11,   2,  "an opened line stays opened"},
        {2, 0, 3, 0,     2,  "at any other minute too"},
        {0, 1, 11, 11,   0,  "an unsealed line never wakes again"},
        {2, 1, 18, 15,   0,  "and rests once unsealed"},
    };
    for (auto &c : cases) {
        resetseals();
        letterclicked[0] = c.s;
        lettersolved[0] = c.v;
        hour = c.h;
        minute = c.m;
        sealupdate();
        EXPECT_EQ(letterclicked[0], c.after) << c.why;
        EXPECT_EQ(lettersolved[0], c.v) << c.why;
    }
    resetseals();
    hour = minute = 0;
    sealupdate();
    EXPECT_EQ(replyclicked, 1) << "the reply's line wakes at 00:00";
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(letterclicked[i], 0);
}

// A click at (x, y) in the frame at h:m.
static void clickat(int x, int y, int h, int m)
{
    mspos = {x, y};
    clicked = 1;
    composeat(h, m);
}

TEST(Seals, ClicksOpenOnlyAnAwakeLineInsideItsRestRectangle)
{
    prepareinmemory();
    int w = letterlines[0]->w, h = letterlines[0]->h;
    static const struct { int dx, dy, hh, mm, opened; const char *why; } cases[] = {
        {10, 10, 11, 11, 2, "inside, while awake"},
        {10, 10, 11, 12, 0, "a line that is not awake ignores the click"},
        {-1, 10, 11, 11, 1, "x = 49 is outside"},
        {w, h, 11, 11, 2, "the far corner, 50 + w and y + h, is inside"},
        {w + 1, 10, 11, 11, 1, "one past it is not"},
        {10, -1, 11, 11, 1, "nor the row above"},
    };
    for (auto &c : cases) {
        resetseals();
        clickat(50 + c.dx, 60 + c.dy, c.hh, c.mm);
        EXPECT_EQ(letterclicked[0], c.opened) << c.why;
        if (c.opened == 2) {
            EXPECT_EQ(letterfstsolvingtime[0][0], 11);
            EXPECT_EQ(letterfstsolvingtime[0][1], 11);
        }
    }
    resetseals();
    yscroll = -480;
    clickat(60, 700 - 480 + 10, 0, 0);
    EXPECT_EQ(replyclicked, 2) << "the reply's line, scrolled to window y 220";
    resetseals();
}

static int issolved(int line) { return line < 6 ? lettersolved[line] : replysolved; }

// One frame at h:m, clicking the awake line (6 = the reply) if it is in
// `open`. Checks that a line is unsealed only at its own answer minute and
// never sealed again.
static void frameat(int h, int m, const std::set<int> &open)
{
    int before[7];
    for (int k = 0; k < 7; k++)
        before[k] = issolved(k);
    hour = h;
    minute = m;
    sealupdate();
    for (int i = 0; i < 6; i++)
        if (letterclicked[i] == 1 && open.count(i)) {
            mspos = {60, pageat[letterrows[i]][across].y + yscroll + 10};
            clicked = 1;
        }
    if (replyclicked == 1 && open.count(6)) {
        mspos = {60, pageat[replyrows[2]][across].y + yscroll + 10};
        clicked = 1;
    }
    SDL_FillRect(screen, nullptr, 0xFFFFFFFF);
    composepage();
    clicked = 0;
    for (int k = 0; k < 7; k++) {
        const int *answer = k < 6 ? letteranswers[k] : replyanswer;
        EXPECT_GE(issolved(k), before[k]) << "line " << k << " sealed again at " << h << ":" << m;
        if (issolved(k) > before[k]) {
            EXPECT_TRUE(answer[0] == h && answer[1] == m)
                << "line " << k << " unsealed out of turn at " << h << ":" << m;
        }
    }
}

// Plays the clock minute by minute from start (minutes after midnight) for
// the given number of minutes, one frame a minute, clicking each line of
// `open` whenever it is awake. Returns, per line (6 = the reply), the minute
// of the run at which it was unsealed, or -1.
static std::vector<int> play(int start, int length, std::set<int> open)
{
    resetseals();
    std::vector<int> solvedat(7, -1);
    for (int t = start; t < start + length; t++) {
        frameat(t / 60 % 24, t % 60, open);
        for (int k = 0; k < 7; k++)
            if (issolved(k) && solvedat[k] < 0)
                solvedat[k] = t;
    }
    return solvedat;
}

static int at(int day, int h, int m) { return day * 1440 + h * 60 + m; }

TEST(Seals, EveryLineUnsealsAtExactlyItsAnswerMinute)
{
    prepareinmemory();
    // From 11:00, clicking everything that wakes: the first opening is line 0
    // at 11:11, after which each answer minute unseals its line.
    std::vector<int> solved = play(at(0, 11, 0), 2 * 1440, {0, 1, 2, 3, 4, 5, 6});
    static const int expect[7] = {at(0, 18, 15), at(0, 20, 53), at(0, 21, 15), at(1, 6, 7),
                                  at(1, 0, 23), at(0, 18, 7), at(1, 9, 15)};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(solved[i], expect[i]) << "line " << i;
}

TEST(Seals, OneOpenedLineUnsealsTheOthersAtTheirAnswers)
{
    prepareinmemory();
    std::vector<int> solved = play(at(0, 11, 0), 2 * 1440, {0});
    EXPECT_EQ(solved[5], at(0, 18, 7)) << "line 5 unsealed without being opened";
    EXPECT_EQ(solved[0], at(0, 18, 15));
    for (int i : {1, 2, 3, 4, 6})
        EXPECT_EQ(solved[i], -1) << "line " << i << ": no line is opened any more";
}

TEST(Seals, TheReplyUnsealsOnlyItselfAndOnlyAt0915)
{
    prepareinmemory();
    std::vector<int> solved = play(at(0, 0, 0), 1440 + 60, {6});
    EXPECT_EQ(solved[6], at(0, 9, 15));
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(solved[i], -1) << "the reply never touches line " << i;
    // Opened alone and not yet at 09:15, the letters' 18:15 unseals nothing.
    solved = play(at(0, 0, 0), 18 * 60 + 16, {6});
    EXPECT_EQ(solved, std::vector<int>({-1, -1, -1, -1, -1, -1, at(0, 9, 15)}));
}

TEST(Seals, AnOpenedLineStaysOpenedAcrossMidnightAndItsOtherTrigger)
{
    prepareinmemory();
    std::vector<int> solved = play(at(0, 7, 59), 22 * 60, {3});   /* to 05:59 */
    EXPECT_EQ(letterclicked[3], 2) << "opened at 08:00, through 16:00 and midnight";
    EXPECT_EQ(letterfstsolvingtime[3][0], 8);
    EXPECT_EQ(letterfstsolvingtime[3][1], 0);
    EXPECT_EQ(solved, std::vector<int>({at(0, 18, 15), at(0, 20, 53), at(0, 21, 15), -1,
                                        at(1, 0, 23), at(0, 18, 7), -1}))
        << "line 3's opening unseals the others at their answers";
    solved = play(at(0, 7, 59), 22 * 60 + 10, {3});          /* to 06:08 */
    EXPECT_EQ(solved[3], at(1, 6, 7));
    EXPECT_EQ(letterclicked[3], 0) << "and rests from the next update on";
}

// The badge of a later line shows in the frame of its answer; an earlier
// line's, whose step ran before the solving rule, in the next frame.
TEST(Seals, BadgesOfLaterLinesShowAtOnceEarlierOnesAFrameLater)
{
    prepareinmemory();
    resetseals();
    clickat(60, 70, 11, 11);                 /* open line 0 */
    composeat(18, 7);                        /* line 5's answer */
    EXPECT_EQ(pixel(470, 410 + 1), 0xD0FFD0u) << "line 5's badge in the same frame";
    resetseals();
    composeat(5, 20);
    clickat(60, 420, 5, 20);                 /* open line 5 */
    composeat(18, 15);                       /* line 0's answer */
    EXPECT_EQ(lettersolved[0], 1);
    EXPECT_EQ(pixel(470, 61), 0xFFFFFFu) << "no badge for line 0 yet";
    composeat(18, 15);
    EXPECT_EQ(pixel(470, 61), 0xD0FFD0u) << "line 0's badge a frame later";
    EXPECT_EQ(pixel(620 + 15, 60 + 15), 0xFFFAEBu) << "and its clock face at x = 620";
    resetseals();
}

TEST(Seals, TheTrembleIsMinusOneZeroOrOne)
{
    std::set<int> seen;
    for (int k = 0; k < 1000; k++)
        seen.insert(randint(-1, 1));
    EXPECT_EQ(seen, std::set<int>({-1, 0, 1}));
}

// Frames at the times given ("hh:mm", with * to click the line that is
// awake), from the start; returns the states and solved flags of the seven
// lines as two strings of digits.
static std::pair<std::string, std::string> sealstates();

static std::pair<std::string, std::string> clockscript(const std::string &script)
{
    resetseals();
    std::istringstream in(script);
    for (std::string t; in >> t;)
        frameat(std::stoi(t.substr(0, 2)), std::stoi(t.substr(3, 2)),
                t.back() == '*' ? std::set<int>{0, 1, 2, 3, 4, 5, 6} : std::set<int>{});
    return sealstates();
}

// The states and solved flags of the seven lines as two strings of digits.
static std::pair<std::string, std::string> sealstates()
{
    std::string states, solved;
    for (int k = 0; k < 7; k++) {
        states += char('0' + (k < 6 ? letterclicked[k] : replyclicked));
        solved += char('0' + issolved(k));
    }
    return {states, solved};
}

TEST(Seals, ClocksSetBackAndForthFollowTheRules)
{
    prepareinmemory();
    static const struct { const char *frames, *states, *solved, *why; } cases[] = {
        /* frames                                   states     solved */
        {"11:11* 09:00 11:11 13:00",                "2000000", "0000000",
         "set back, an opened line stays opened, and its minute again changes nothing"},
        {"11:11* 18:15 18:16",                      "0000000", "1000000",
         "set forward past 18:07: line 5 is not unsealed, line 0 is"},
        {"11:11* 20:53 20:54",                      "2000000", "0100000",
         "set forward to 20:53: line 1 is unsealed, line 0 stays opened"},
        {"11:11 11:12 11:11 11:10",                 "0000000", "0000000",
         "set back into its minute it wakes again, and sleeps outside it"},
        {"11:11 11:10*",                            "0000000", "0000000",
         "set back out of its minute, a click finds it asleep"},
        {"11:10 11:12 18:15",                       "0000000", "0000000",
         "a minute jumped over never wakes its line"},
        {"11:11* 18:15 18:16 11:11 11:11*",         "0000000", "1000000",
         "an unsealed line stays at rest through its minute again"},
        {"23:59* 00:00* 00:23 00:24",               "0000002", "0000100",
         "across midnight: line 4 unsealed at 00:23, the reply stays opened"},
        {"00:00* 23:00 09:15 09:16",                "0000000", "0000001",
         "set back across midnight, the reply still unseals at 09:15"},
        {"01:23* 01:59 01:00 01:23 01:24 21:15 21:16", "0000000", "0010000",
         "a repeated hour: opened in the first 01:23, the second changes nothing"},
        {"01:22 01:59 01:00 01:23* 21:15 21:16",    "0000000", "0010000",
         "a repeated hour: opened in the second 01:23"},
    };
    for (auto &c : cases) {
        auto [states, solved] = clockscript(c.frames);
        EXPECT_EQ(states, c.states) << c.frames << ": " << c.why;
        EXPECT_EQ(solved, c.solved) << c.frames << ": " << c.why;
    }
    clockscript("01:23* 01:59 01:00 01:23");
    EXPECT_EQ(letterfstsolvingtime[2][0], 1);
    EXPECT_EQ(letterfstsolvingtime[2][1], 23) << "its hint stays that of the first 01:23";
    resetseals();
}

// The frames of clockscript, then n minutes in which no frame could run,
// then the frame that comes when the machine wakes.
static std::pair<std::string, std::string> sleepscript(const std::string &script, int n)
{
    clockscript(script);
    int last = hour * 60 + minute, woken = (last + n + 1) % 1440;
    playminutes(hour, minute, n);
    frameat(woken / 60, woken % 60, {});
    return sealstates();
}

TEST(Sleep, MinutesSleptThroughArePlayedByTheRules)
{
    prepareinmemory();
    static const struct { const char *frames; int slept; const char *states, *solved, *why; } cases[] = {
        /* frames          minutes slept     states     solved */
        {"11:11*",         588,              "0000000", "1000010",
         "line 0 opened, asleep to 21:00: 18:07 unseals line 5, 18:15 line 0, then nothing is opened"},
        {"16:00*",         299,              "0002000", "1100010",
         "line 3 opened, asleep to 21:00: 18:07, 18:15 and 20:53 unseal lines 5, 0 and 1"},
        {"13:14*",         465,              "0000000", "1100010",
         "line 1 opened, asleep to 21:00: unsealed at 20:53 with 5 and 0 before it"},
        {"11:11*",         423,              "2000000", "1000010",
         "woken in 18:15: the sleep unseals line 5, the frame line 0, which rests from the next"},
        {"00:00*",         599,              "0000000", "0000001",
         "the reply opened, asleep across 09:15: unsealed, the first letter untouched"},
        {"00:00* 11:11*",  588,              "0000002", "1000010",
         "the letters' answers never touch the opened reply"},
        {"08:00*",         1440,             "0000000", "1111110",
         "a day: every answer has come, line 3's last at 06:07"},
        {"08:00*",         3 * 1440 + 7,     "0000000", "1111110",
         "more days change nothing more"},
        {"11:11",          48,               "0000000", "0000000",
         "a line awake when the machine slept is asleep when it wakes"},
        {"11:10",          30,               "0000000", "0000000",
         "a trigger minute slept through wakes nothing anyone could click"},
        {"12:00",          1440,             "0000000", "0000000",
         "with no line opened, a day of answers unseals nothing"},
        {"11:11*",         0,                "2000000", "0000000",
         "no minute slept: the next frame's alone"},
    };
    for (auto &c : cases) {
        auto [states, solved] = sleepscript(c.frames, c.slept);
        EXPECT_EQ(states, c.states) << c.frames << " + " << c.slept << ": " << c.why;
        EXPECT_EQ(solved, c.solved) << c.frames << " + " << c.slept << ": " << c.why;
    }
    resetseals();
}

// A minute slept through is played as a frame in it would have played it:
// after any start, the states are those of frames one a minute.
TEST(Sleep, ASleepEndsAsFramesEveryMinuteWouldHave)
{
    prepareinmemory();
    for (const char *start : {"11:11*", "16:00*", "05:20*", "23:59* 00:00*", "01:23* 08:00*"})
        for (int n : {7, 424, 1439}) {
            clockscript(start);
            int last = hour * 60 + minute;
            std::string frames = start;
            for (int k = 1; k <= n + 1; k++) {
                char t[16];
                snprintf(t, sizeof t, " %02d:%02d", (last + k) / 60 % 24, (last + k) % 60);
                frames += t;
            }
            EXPECT_EQ(sleepscript(start, n), clockscript(frames)) << start << " + " << n;
        }
    resetseals();
}

// A tab brought back takes up the state another run kept: every state the
// rules reach comes back whole, and nothing they cannot reach is taken.
TEST(Sleep, AKeptStateComesBackWholeOrNotAtAll)
{
    prepareinmemory();
    for (const char *script : {"11:11*", "16:00* 18:15 18:16", "01:23* 21:15", "00:00* 11:11", "05:21*"}) {
        clockscript(script);
        yscroll = -200;
        int kept[npagestate], back[npagestate];
        pagestate(kept);
        resetseals();
        EXPECT_EQ(setpagestate(kept), 1) << script;
        pagestate(back);
        EXPECT_EQ(std::vector<int>(kept, kept + npagestate), std::vector<int>(back, back + npagestate)) << script;
    }
    // What one entry is changed to, in the state of "11:11*" (line 0
    // opened at 11:11, scrolled to -200); the layout is pagestate()'s.
    static const struct { int at, value; const char *why; } cases[] = {
        {0,  -20,  "a scroll between wheel steps"},
        {0,  -520, "a scroll past the reply"},
        {0,  40,   "a scroll above the top"},
        {1,  3,    "a state the rules have not"},
        {2,  2,    "a solved flag that is not 0 or 1"},
        {3,  -1,   "an opened line without its hour"},
        {4,  12,   "an opened line at a minute that is not its trigger time"},
        {5,  2,    "line 1 opened without a time"},
        {7,  13,   "line 1 remembering a time, neither opened nor unsealed"},
        {25, -1,   "the reply's state below asleep"},
        {26, 5,    "the reply's solved flag"},
    };
    for (auto &c : cases) {
        clockscript("11:11*");
        yscroll = -200;
        int kept[npagestate], now[npagestate];
        pagestate(kept);
        kept[c.at] = c.value;
        if (c.at == 7)
            kept[8] = 14;
        startseals();
        yscroll = 0;
        EXPECT_EQ(setpagestate(kept), 0) << c.why;
        pagestate(now);
        EXPECT_EQ(now[0], 0) << c.why << ": nothing is taken";
        EXPECT_EQ(now[1], 0) << c.why << ": nothing is taken";
    }
    // A kept scroll is one the page can have as it is shown now: upright
    // in a column 1251 high it goes down to -360, across to -480.
    static const struct { int layout, height, scroll, taken; } scrolls[] = {
        /* layout  window  scroll  taken */
        {upright,  1251,   -360,   1},
        {upright,  1251,   -400,   0},
        {across,   570,    -400,   1},
        {upright,  570,    -1040,  1},
        {across,   570,    -1040,  0},
    };
    for (auto &c : scrolls) {
        clockscript("11:11*");
        yscroll = c.scroll;
        int kept[npagestate];
        pagestate(kept);
        resetseals();
        layout = c.layout;
        windowh = c.height;
        EXPECT_EQ(setpagestate(kept), c.taken) << c.scroll << " in layout " << c.layout << ", " << c.height << " high";
        EXPECT_EQ(yscroll, c.taken ? c.scroll : 0);
        layout = across;
        windowh = SCREEN_SIZE;
    }
    resetseals();
}
