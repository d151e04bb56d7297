// The puzzle: the seal timetable of the seven sealed lines, the images drawn
// beside them, and their states. Every line of the first letter is sealed,
// and the reply's line 2.
//
// A sealed line wakes and trembles during its trigger minutes; a click while
// it is awake opens it and shows the hint for that trigger time. Its answer
// is each trigger time plus that time's hint offset, modulo 24 hours. Times
// of day are {hour, minute} pairs, compared for equality only. Nothing here
// is saved: every run starts with all seven lines dormant and sealed.
#include "letters/letters.h"
#include "shell/shell.h"
#include <cstdio>

namespace yanmo {

// The timetable, the hint's words and the badge come from the letter
// (letter.cpp). Every time of day in it belongs to one line only, and no
// answer is a trigger time: the solving rule asks which line a minute is
// the answer of.
static const Uint32 hintink = 0xFF0000, hintbox = 0xFFE0E0;
static const Uint32 okink = 0x00FF00, okbox = 0xD0FFD0;
static const char *const clockpath = "assets\\%d.png";     /* entry i is file i + 1 */

int letterclicked[6];
int lettersolved[6];
int letterfstsolvingtime[6][2];
int replyclicked, replysolved;
SDL_Surface *letterhints[6][3], *replyhint, *ok, *clockimgs[7];

static bool sametime(const int t[2], int h, int m)
{
    return t[0] == h && t[1] == m;
}

// The position of h:m among line i's trigger times, or -1.
int triggerindex(int i, int h, int m)
{
    for (int j = 0; j < letterntimes[i]; j++)
        if (sametime(lettertimes[i][j], h, m))
            return j;
    return -1;
}

// The letter line whose answer h:m is, or -1.
static int answerline(int h, int m)
{
    for (int k = 0; k < 6; k++)
        if (sametime(letteranswers[k], h, m))
            return k;
    return -1;
}

// Every line dormant and sealed, as at every start.
void startseals()
{
    for (int i = 0; i < 6; i++) {
        letterclicked[i] = lettersolved[i] = 0;
        letterfstsolvingtime[i][0] = letterfstsolvingtime[i][1] = -1;
    }
    replyclicked = replysolved = 0;
}

void prepareseals()
{
    startseals();
    ok = rendertext(txtfnt, oktext.c_str(), okink, okbox);
    replyhint = rendertext(txtfnt, hinttext(replyclock).c_str(), hintink, hintbox);
    for (int i = 0; i < 6; i++) {
        char path[32];
        snprintf(path, sizeof path, clockpath, i + 1);
        clockimgs[i] = loadimage(path);
        for (int j = 0; j < letterntimes[i]; j++)
            letterhints[i][j] = rendertext(txtfnt, hinttext(letterclocks[i][j]).c_str(),
                                           hintink, hintbox);
    }
    clockimgs[6] = nullptr;
    if (replyclockimg == 6) {     /* its answer reads otherwise than line 2's */
        char path[32];
        snprintf(path, sizeof path, clockpath, 7);
        clockimgs[6] = loadimage(path);
    }
}

// The first rule that matches applies; an opened line (2, unsolved) matches none.
static void sealrule(int &s, int v, bool intrigger)
{
    if (s + v == 0 && intrigger)
        s = 1;                    /* its minute begins: it wakes */
    else if (s == 1 && v == 0 && !intrigger)
        s = 0;                    /* the minute passed without a click */
    else if (v == 1)
        s = 0;                    /* an unsealed line rests for good */
}

static void sealsat(int h, int m)
{
    for (int i = 0; i < 6; i++)
        sealrule(letterclicked[i], lettersolved[i], triggerindex(i, h, m) >= 0);
    sealrule(replyclicked, replysolved, sametime(replytime, h, m));
}

void sealupdate()
{
    sealsat(hour, minute);
}

// The solving rules of an opened line at h:m. While a line of the first
// letter is opened, any first-letter answer unseals its line; the reply's
// line unseals only itself, at its own answer.
static void lettersolve(int h, int m)
{
    int k = answerline(h, m);
    if (k >= 0)
        lettersolved[k] = 1;
}

static void replysolve(int h, int m)
{
    if (sametime(replyanswer, h, m))
        replysolved = 1;
}

// The n minutes after h:m, in which no frame could run (the machine slept,
// the page was frozen), played as their frames would have played them: the
// seal update, then the solving rule of every opened line, with no click
// and nothing drawn. A day holds every minute once; more change nothing.
void playminutes(int h, int m, int n)
{
    for (int t = h * 60 + m + 1; n > 0 && t <= h * 60 + m + 1440; t++, n--) {
        int th = t / 60 % 24, tm = t % 60;
        sealsat(th, tm);
        for (int i = 0; i < 6; i++)
            if (letterclicked[i] == 2)
                lettersolve(th, tm);
        if (replyclicked == 2)
            replysolve(th, tm);
    }
}

// Besides the clock and the trembles, what the page shows depends on these
// alone: the scroll, each line's state and solved flag, and when each line
// of the first letter was opened.
void pagestate(int state[npagestate])
{
    int n = 0;
    state[n++] = yscroll;
    for (int i = 0; i < 6; i++) {
        state[n++] = letterclicked[i];
        state[n++] = lettersolved[i];
        state[n++] = letterfstsolvingtime[i][0];
        state[n++] = letterfstsolvingtime[i][1];
    }
    state[n++] = replyclicked;
    state[n++] = replysolved;
}

// The page as pagestate() gave it, kept by another run of the program;
// returns 0, changing nothing, if it is not one the rules can reach: a
// line remembers one of its trigger times from its opening until the end,
// an opened line always does, and one that does is opened or unsealed.
int setpagestate(const int state[npagestate])
{
    bool ok = state[0] <= 0 && state[0] >= lowestscroll() && state[0] % 40 == 0;
    const int *s = state + 1;
    for (int i = 0; i < 6; i++, s += 4) {
        bool opened = s[2] != -1 || s[3] != -1;
        ok = ok && s[0] >= 0 && s[0] <= 2 && (s[1] == 0 || s[1] == 1) &&
             (opened ? triggerindex(i, s[2], s[3]) >= 0 && (s[0] == 2 || s[1] == 1) : s[0] != 2);
    }
    ok = ok && s[0] >= 0 && s[0] <= 2 && (s[1] == 0 || s[1] == 1);
    if (!ok)
        return 0;
    int n = 0;
    yscroll = state[n++];
    for (int i = 0; i < 6; i++) {
        letterclicked[i] = state[n++];
        lettersolved[i] = state[n++];
        letterfstsolvingtime[i][0] = state[n++];
        letterfstsolvingtime[i][1] = state[n++];
    }
    replyclicked = state[n++];
    replysolved = state[n++];
    return 1;
}

// The trembling lines, each as it stands at rest in the window; returns how
// many. A line moves at most maxtremble px from there.
int tremblinglines(SDL_Surface *lines[7], SDL_Point rests[7])
{
    int n = 0;
    for (int i = 0; i < 6; i++)
        if (letterclicked[i]) {
            lines[n] = letterlines[i];
            rests[n++] = placed(letterrows[i]);
        }
    if (replyclicked) {
        lines[n] = replylines[2];
        rests[n++] = placed(replyrows[2]);
    }
    return n;
}

// Whether h:m is the answer of any sealed line: only then may the solving
// rule unseal a line.
bool isanswer(int h, int m)
{
    return answerline(h, m) >= 0 || sametime(replyanswer, h, m);
}

// A line trembles by its state in pixels; the click test uses its rest rectangle.
static void drawtrembling(SDL_Surface *line, SDL_Point at, int s)
{
    int a = randint(-1, 1);
    int b = randint(-1, 1);
    draw(line, at.x + a * s, at.y + b * s);
}

static bool clickson(SDL_Surface *line, SDL_Point at)
{
    return clicked == 1 && inrect(mspos.x, mspos.y, at.x, at.x + line->w, at.y, at.y + line->h);
}

// The line stands at its row of the page's table, its hint and badge at the
// row after, its clock picture at the one after that.
void letterstep(int i)
{
    SDL_Point at = placed(letterrows[i]), hint = placed(letterrows[i] + hintrow),
              picture = placed(letterrows[i] + clockrow);
    if (letterclicked[i] == 1 && clickson(letterlines[i], at)) {
        letterclicked[i] = 2;
        letterfstsolvingtime[i][0] = hour;
        letterfstsolvingtime[i][1] = minute;
    }
    drawtrembling(letterlines[i], at, letterclicked[i]);
    if (letterclicked[i] == 2) {
        int j = triggerindex(i, letterfstsolvingtime[i][0], letterfstsolvingtime[i][1]);
        draw(letterhints[i][j], hint.x, hint.y);
        // A later line unsealed here shows its badge this frame, an earlier one the next.
        lettersolve(hour, minute);
    }
    if (lettersolved[i] == 1) {
        draw(ok, hint.x, hint.y);
        draw(clockimgs[i], picture.x, picture.y);
    }
}

// The reply's line draws before its click test, and unseals only itself.
void replystep()
{
    SDL_Point at = placed(replyrows[2]), hint = placed(replyrows[2] + hintrow),
              picture = placed(replyrows[2] + clockrow);
    drawtrembling(replylines[2], at, replyclicked);
    if (replyclicked == 1 && clickson(replylines[2], at))
        replyclicked = 2;
    if (replyclicked == 2) {
        draw(replyhint, hint.x, hint.y);
        replysolve(hour, minute);
    }
    if (replysolved == 1) {
        draw(ok, hint.x, hint.y);
        draw(clockimgs[replyclockimg], picture.x, picture.y);
    }
}

}
