// The frame loop's own parts: the input rules, what a frame draws and
// presents, and its pacing.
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

static const int literalloop = YANMO_LITERAL_LOOP;
static const int fps = 120;                         /* at most, frames per second */
static const int scrollstep = 40;                   /* pixels per wheel step */
static const Uint32 longestwait = 1000;             /* ms: a clock that is set is seen within it */

int running = 1, yscroll, msdown, msdowntemp, clicked;
int hour, minute;
SDL_Point mspos;

static int drawall = 1;           /* the window system asked for a redraw, or the first frame */
static int shownstate[npagestate]; /* the page's state after the previous frame */
static int ntrembling;            /* lines trembling in this frame */
static SDL_Rect dirty[7];         /* what this frame draws and presents, unless all */
static int ndirty;                /* -1: the whole window */

// Button numbers as the rules count them: 1 left, 3 right, 4 a wheel step
// away from the user, 5 a wheel step towards the user.
static void press(int button)
{
    if (button == 5 && yscroll - scrollstep >= -500)
        yscroll -= scrollstep;
    else if (button == 4 && yscroll + scrollstep <= 0)
        yscroll += scrollstep;
    else if (button == 1)
        msdown = msdowntemp = 1;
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

// Wait until at least 1/fps s has passed since the previous frame's wait.
static void tick()
{
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 due = clock + (freq + fps - 1) / fps;
    Uint64 now = SDL_GetPerformanceCounter();
    if (now < due)
        SDL_Delay(Uint32(((due - now) * 1000 + freq - 1) / freq));
    clock = SDL_GetPerformanceCounter();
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

void present()
{
    pagestate(shownstate);
    if (ndirty < 0)
        SDL_UpdateWindowSurface(window);
    else if (ndirty > 0)
        SDL_UpdateWindowSurfaceRects(window, dirty, ndirty);
}

// Milliseconds from a moment (ms since the epoch) to the next minute of
// the local clock. Time zones differ from UTC by whole minutes, so local
// minutes begin with UTC minutes.
Uint32 msuntilminute(long long nowms)
{
    return Uint32(60000 - nowms % 60000);
}

// At most 120 frames a second; with nothing trembling, also sleep until
// the next event or the first moment of the next minute, so that a line
// whose minute begins still wakes in that minute's first frame.
void pace()
{
    tick();
    if (!literalloop && ntrembling == 0)
        SDL_WaitEventTimeout(nullptr, SDL_min(msuntilminute(nowms()) + 1, longestwait));
}

}
