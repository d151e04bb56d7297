// The frame loop's own parts: the input rules, what a frame draws and
// presents, and when the next frame must come. The platform layer drives
// the frames and paces them (desktop.cpp, browser.cpp).
//
// The literal loop (YANMO_LITERAL_LOOP) fills, composes and presents the
// whole window every frame at 120 frames a second. The program does the
// same work per frame, with the same pixels on screen, but draws and
// presents only what may have changed: the whole page when its state or the
// scroll changed, a click completed, an answer minute is on (the solving
// rule may unseal lines) or the window system asks; otherwise just the boxes
// of the trembling lines. While nothing trembles it does not spin: it sleeps
// until the next event or the next minute, whichever comes first.
#include "letters/letters.h"
#include "shell/shell.h"
#include <cstring>

namespace yanmo {

const int literalloop = YANMO_LITERAL_LOOP;
static const int scrollstep = 40;                   /* pixels per wheel step */
static const Uint32 longestwait = 1000;             /* ms: a clock that is set is seen within it */
static const int tapslop = 8;                       /* px a touch may move and still be a tap */
static const long long sleepslack = 30000;          /* ms the two clocks may part by over a gap, besides 1 % */

int running = 1, yscroll, msdown, msdowntemp, clicked;
int layout = across, windowh = SCREEN_SIZE;
int hour, minute;
SDL_Point mspos;

static int fingerdown;            /* 1 while the followed touch is on the screen */
static SDL_FingerID finger;       /* that touch; others are ignored */
static SDL_Point fingerfrom;      /* where it came down, window pixels */
static int fingerscroll;          /* yscroll when it came down */
static int fingerfar;             /* 1 once it has moved more than tapslop: a swipe */

static long long lastwall, lastup; /* the previous frame's wall clock and uptime, ms */
static int lastminute = -1;       /* its time of day in minutes since midnight; -1 before the first */

static int drawall = 1;           /* the window system asked for a redraw, or the first frame */
static int shownstate[npagestate]; /* the page's state after the previous frame */
static int ntrembling;            /* lines trembling in this frame */
static SDL_Rect dirty[7];         /* what this frame draws and presents, unless all */
static int ndirty;                /* -1: the whole window */

// The lowest the page scrolls: as far as shows its end, in whole wheel
// steps (-480 across, a page 1050 high in a window 570 high).
int lowestscroll()
{
    int below = SDL_max(0, pageheights[layout] - windowh);
    return -((below + scrollstep - 1) / scrollstep * scrollstep);
}

// The first text whose top is in the window (or below it) at scroll s.
static int toptext(int s)
{
    int k = 0;
    while (k < 13 && pageat[textrows[k]][layout].y + s < 0)
        k++;
    return k;
}

// How far from window row `was` text k stands at scroll s; a scroll at
// which it is not the top text counts further than any at which it is.
static int offby(int k, int was, int s)
{
    int off = SDL_abs(pageat[textrows[k]][layout].y + s - was);
    return toptext(s) == k ? off : off + pageheights[layout];
}

// The page turned to another layout, in a window h px high at 100 %: the
// same text stands at its top, as near the window row it had as whole
// steps allow (where the scroll can bring it there); of two as near, the
// higher, so that turning back finds the scroll it came from.
void turnpage(int to, int h)
{
    int k = toptext(yscroll), was = pageat[textrows[k]][layout].y + yscroll;
    layout = to;
    windowh = h;
    int best = 0;
    for (int s = -scrollstep; s >= lowestscroll(); s -= scrollstep)
        if (offby(k, was, s) <= offby(k, was, best))
            best = s;
    yscroll = best;
}

// The page follows the screen: its scale (a window moved to a screen of
// another density, a browser zoomed or resized) and its shape (a phone
// turned, a window made taller than it is wide: the page laid out across
// or upright, the window as high as the screen). Everything drawn is made
// again at a new scale, and the window takes its new size.
void followdisplay()
{
    int h, to = displaylayout(pagewidths[upright], &h);
    double s = displayscale(pagewidths[to]);
    if (s == scale && to == layout && h == windowh)
        return;
    if (to != layout)
        turnpage(to, h);
    windowh = h;
    yscroll = SDL_max(yscroll, lowestscroll());
    if (s != scale)
        scaleto(s);
    SDL_SetWindowSize(window, todevice(pagewidths[layout]), todevice(windowh));
    screen = SDL_GetWindowSurface(window);
    if (!screen)
        die("无法在窗口里绘图", "cannot draw in the window", SDL_GetError());
    drawall = 1;
}

// How many minutes between the previous frame's minute and this one's
// (minutes since midnight) no frame could play, because the machine slept
// or the page was frozen. Where the uptime clock counts sleep (sleeps = 1),
// time passed when it went on about as far as the wall clock did: a wall
// clock set by hand is not time that passed, and only its new minute
// counts. The slack is under a minute, so a clock set by hand while frames
// come every second never plays one. Where it may stop while the machine
// sleeps (a browser's), a sleep and a clock set by hand look alike, and
// every gap the wall clock went forward counts: losing the wait is the
// worse fault. Another time zone moves the local minute but not the wall
// clock, and plays nothing either way.
int minutesslept(int from, int to, long long wallgap, long long upgap, int sleeps)
{
    long long parted = wallgap > upgap ? wallgap - upgap : upgap - wallgap;
    if (sleeps && parted > sleepslack + upgap / 100)
        return 0;
    if (wallgap >= 86400000LL - 60000)         /* a day: every minute has come once */
        return 1440;
    int n = (to - from + 1440) % 1440 - 1;
    return n > 0 && n * 60000LL <= wallgap ? n : 0;
}

// Minutes slept through still count: the puzzle plays them before this
// frame's own.
void catchup()
{
    long long wall = nowms(), up = uptimems();
    int now = hour * 60 + minute;
    if (lastminute >= 0) {
        int n = minutesslept(lastminute, now, wall - lastwall, up - lastup, uptimesleeps);
        if (n > 0)
            playminutes(lastminute / 60, lastminute % 60, n);
    }
    lastwall = wall;
    lastup = up;
    lastminute = now;
}

// The previous frame's wall clock and minute, for a run that takes up
// where another left off (a browser's tab brought back): the next catch-up
// plays the minutes since, as after a sleep.
void resumefrom(long long wall, int h, int m)
{
    lastup = uptimems() - (nowms() - wall);
    lastwall = wall;
    lastminute = h * 60 + m;
}

// The pointer in window pixels at 100 %, the page's own.
void readpointer(SDL_Point *at)
{
    SDL_GetMouseState(&at->x, &at->y);
    *at = {tological(at->x), tological(at->y)};
}

// The device boxes the trembling lines can move in; returns how many.
int tremblingboxes(SDL_Rect boxes[7])
{
    SDL_Surface *lines[7];
    SDL_Point rests[7];
    int n = tremblinglines(lines, rests);
    for (int k = 0; k < n; k++)
        boxes[k] = drawnbox(lines[k], rests[k].x, rests[k].y, maxtremble);
    return n;
}

// Button numbers as the rules count them: 1 left, 3 right, 4 a wheel step
// away from the user, 5 a wheel step towards the user.
static void press(int button)
{
    if (button == 5 && yscroll - scrollstep >= lowestscroll())
        yscroll -= scrollstep;
    else if (button == 4 && yscroll + scrollstep <= 0)
        yscroll += scrollstep;
    else if (button == 1)
        msdown = msdowntemp = 1;
}

static SDL_Point fingerat(const SDL_Event &e)
{
    return {int(e.tfinger.x * pagewidths[layout]), int(e.tfinger.y * windowh)};
}

// A touch drags the page as a finger expects (finger up, page up), one
// wheel step per 40 px it travels from where it came down; at the page's
// ends the steps are refused, as the wheel's are.
static void swipe(SDL_Point at)
{
    if (SDL_abs(at.x - fingerfrom.x) > tapslop || SDL_abs(at.y - fingerfrom.y) > tapslop)
        fingerfar = 1;
    int want = fingerscroll + (at.y - fingerfrom.y) / scrollstep * scrollstep;
    for (int n = (yscroll - want) / scrollstep; n > 0; n--)
        press(5);
    for (int n = (want - yscroll) / scrollstep; n > 0; n--)
        press(4);
}

void handleevent(const SDL_Event &e)
{
    if (e.type == SDL_QUIT) {
        running = 0;
    } else if (e.type == SDL_MOUSEWHEEL) {
        // A wheel step is a press of 4 or 5 and nothing more: no release is
        // made up for it, so a step never completes a held left button's click.
        int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        for (; steps > 0; steps--)
            press(4);
        for (; steps < 0; steps++)
            press(5);
    } else if (e.type == SDL_MOUSEBUTTONDOWN) {
        // SDL numbers the side buttons 4 and 5 too; they are not the wheel.
        if (e.button.button == SDL_BUTTON_LEFT)
            press(1);
    } else if (e.type == SDL_MOUSEBUTTONUP) {
        msdown = 0;
    } else if (e.type == SDL_FINGERDOWN && !fingerdown) {
        fingerdown = 1;
        finger = e.tfinger.fingerId;
        fingerfrom = fingerat(e);
        fingerscroll = yscroll;
        fingerfar = 0;
    } else if (e.type == SDL_FINGERMOTION && fingerdown && e.tfinger.fingerId == finger) {
        swipe(fingerat(e));
    } else if (e.type == SDL_FINGERUP && fingerdown && e.tfinger.fingerId == finger) {
        swipe(fingerat(e));
        fingerdown = 0;
        // A tap is a click where the finger came down: it is the pointer.
        if (!fingerfar) {
            mspos = fingerfrom;
            msdowntemp = 1;
            msdown = 0;
        }
    } else if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                             e.window.event == SDL_WINDOWEVENT_SHOWN ||
                                             e.window.event == SDL_WINDOWEVENT_RESTORED)) {
        drawall = 1;
    }
}

// A click completes in the frame that takes the release of a left press.
void completeclick()
{
    if (msdown != msdowntemp) {
        msdowntemp = 0;
        clicked = 1;
    }
}

// Decides what this frame draws, after the seal update and before the
// fill: the whole window, or the boxes of the trembling lines (clipped to
// the window), or nothing.
void planframe()
{
    int state[npagestate];
    pagestate(state);
    SDL_Rect boxes[7], all = {0, 0, screen->w, screen->h};
    ntrembling = tremblingboxes(boxes);
    bool whole = literalloop || drawall || clicked || isanswer(hour, minute) ||
                 memcmp(state, shownstate, sizeof state) != 0;
    drawall = 0;
    ndirty = 0;
    SDL_Rect clip = {0, 0, 0, 0};
    for (int k = 0; k < ntrembling && !whole; k++)
        if (SDL_IntersectRect(&boxes[k], &all, &dirty[ndirty]))
            SDL_UnionRect(&clip, &dirty[ndirty++], &clip);
    if (whole)
        ndirty = -1;
    SDL_SetClipRect(screen, whole ? nullptr : &clip);
}

// What this frame presents: -1 for the whole window, else how many of the
// rectangles at *rects (0: nothing). The page's state is then on screen.
int presentation(const SDL_Rect **rects)
{
    pagestate(shownstate);
    *rects = dirty;
    return ndirty;
}

// Milliseconds from a moment (ms since the epoch) to the next minute of
// the local clock. Time zones differ from UTC by whole minutes, so local
// minutes begin with UTC minutes.
Uint32 msuntilminute(long long nowms)
{
    return Uint32(60000 - nowms % 60000);
}

// Whether the next frame must come at the frame rate: a line trembles, or
// the literal loop draws every frame.
bool animating()
{
    return literalloop || ntrembling > 0;
}

// How long a frame may wait for the next event when nothing trembles: until
// the first moment of the next minute, so that a line whose minute begins
// still wakes in that minute's first frame.
Uint32 idlewait()
{
    return SDL_min(msuntilminute(nowms()) + 1, longestwait);
}

}
