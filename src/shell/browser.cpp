// How a browser runs the frames (emscripten). The browser owns the loop: a
// frame runs from the browser's timer or animation-frame callback and, at
// its end, asks for the next (pace()): at the display's refresh while a
// line trembles, at most 120 a second; otherwise on a timer at the next
// minute, at most a second away, so no frame runs at all while the page
// waits. Input on the page, and the page being shown again, bring the
// waiting frame at once. The tab keeps the page's state, for the browser
// may drop it and load it again.
#include "letters/letters.h"
#include "shell/shell.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

namespace yanmo {

static long pending;       /* the browser's id of the timer or animation frame awaited */
static int waiting;        /* what the next frame waits for: 0 nothing, 1 a timer, 2 the display */
static double lastframe;   /* when the previous frame began, ms on the page's clock */
static int keptstate[npagestate];   /* the page's state as the tab keeps it */

static bool hidden()
{
    EmscriptenVisibilityChangeEvent page;
    return emscripten_get_visibility_status(&page) == EMSCRIPTEN_RESULT_SUCCESS && page.hidden;
}

static void runframe(double now)
{
    lastframe = now;
    waiting = 0;
    frame();
}

static void ontimer(void *)
{
    runframe(emscripten_get_now());
}

static EM_BOOL ondisplay(double now, void *)
{
    if (now - lastframe < 1000.0 / fps - 0.5) {   /* a display faster than 120 Hz */
        pending = emscripten_request_animation_frame(ondisplay, nullptr);
        return EM_FALSE;
    }
    runframe(now);
    return EM_FALSE;
}

// Input on the page, the page shown or hidden, or its scale changed: the
// frame comes now (or 1/120 s after the previous one), not at the minute,
// nor at an animation frame a hidden page never gets. A page resumed from
// frozen (resumed = 1) may not get the animation frame it asked for
// before, either.
extern "C" EMSCRIPTEN_KEEPALIVE void wakeframes(int resumed)
{
    if (waiting == 1)
        emscripten_clear_timeout(pending);
    else if (waiting == 2 && (resumed || hidden()))
        emscripten_cancel_animation_frame(pending);
    else
        return;
    waiting = 1;
    pending = emscripten_set_timeout(ontimer, SDL_max(0.0, lastframe + 1000.0 / fps - emscripten_get_now()),
                                     nullptr);
}

// The viewport resized (a window, a phone turned): the page has placed the
// canvas anew, and the frame runs now, in the resize event, so that the
// screen never shows the canvas drawn for the shape it had.
extern "C" EMSCRIPTEN_KEEPALIVE void resized()
{
    if (waiting == 1)
        emscripten_clear_timeout(pending);
    else if (waiting == 2)
        emscripten_cancel_animation_frame(pending);
    else
        return;
    runframe(emscripten_get_now());
}

// A phone's browser short of memory drops a tab in the background (Chrome
// discards it, iOS ends its page's process, Firefox unloads it) and loads
// it again when the person comes back; a phone's reload is as often the
// browser's, or a stray pull-down, as the person's wish. So the tab keeps
// the page's state in its own sessionStorage, written when the state
// changes, with the wall clock and the time of day of that frame, and
// every load of the letter in the same tab takes it up (it stays right
// until the state changes again: the minutes since it was written changed
// nothing). A new tab or window starts with none, and closing the tab
// forgets it: closing the page seals every line again. A page inside
// another (the writing page's preview) is no reader's tab, and keeps none.
EM_JS(void, keepintab, (const char *name, const char *kept), {
    try {
        if (window.parent === window)
            sessionStorage.setItem(UTF8ToString(name), UTF8ToString(kept));
    } catch (e) {            /* storage refused: a reload would lose the wait */
    }
});

EM_JS(char *, keptintab, (const char *name), {
    try {
        const kept = window.parent === window ? sessionStorage.getItem(UTF8ToString(name)) : null;
        if (kept !== null)
            return allocateUTF8(kept);
    } catch (e) {
    }
    return 0;
});

static void keepstate()
{
    int state[npagestate];
    pagestate(state);
    if (memcmp(state, keptstate, sizeof state) == 0)
        return;
    memcpy(keptstate, state, sizeof state);
    char kept[16 * (npagestate + 3)];
    int n = snprintf(kept, sizeof kept, "%lld %d %d", nowms(), hour, minute);
    for (int v : state)
        n += snprintf(kept + n, sizeof kept - n, " %d", v);
    keepintab(lettername.c_str(), kept);
}

// The state the tab kept, if it is whole and one the rules can
// reach; the first frame then plays the minutes since it was kept.
static void takeupstate()
{
    pagestate(keptstate);
    char *kept = keptintab(lettername.c_str());
    if (!kept)
        return;
    long long values[npagestate + 3];          /* wall clock, hour, minute, the state */
    int n = 0;
    char *at = kept, *end;
    for (; n < npagestate + 3; n++, at = end) {
        values[n] = strtoll(at, &end, 10);
        if (end == at || values[n] < -1000000 || (n > 0 && values[n] > 1000000))
            break;
    }
    bool whole = n == npagestate + 3 && *at == 0;
    free(kept);
    int state[npagestate];
    for (int k = 0; whole && k < npagestate; k++)
        state[k] = (int)values[k + 3];
    if (whole && values[1] >= 0 && values[1] < 24 && values[2] >= 0 && values[2] < 60 && setpagestate(state)) {
        resumefrom(values[0], (int)values[1], (int)values[2]);
        pagestate(keptstate);
    }
}

// The page for writing letters plays the letter being written in a page of
// its own, and on each change of it puts the letter's files where the
// program reads them and calls this: the page is drawn again for the new
// letter, and the puzzle keeps the state the new timetable allows (a line
// opened at a minute that still wakes it stays open), else starts sealed.
extern "C" EMSCRIPTEN_KEEPALIVE void newletter()
{
    int state[npagestate];
    pagestate(state);
    readagain();
    preparepage();
    prepareseals();
    measurepage();                /* the next frame follows its column's width, upright */
    setpagestate(state);
    preparelayer();
    SDL_Event e;                  /* the whole window drawn again */
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
    wakeframes(0);
}

void runframes()
{
    // The program takes no keys: they stay the browser's.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 0, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 0, nullptr);
    emscripten_set_keypress_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 0, nullptr);
    // SDL keeps the pointer's position without queueing its every move, so
    // hours of moves while the page waits fill no queue.
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    // The page's HTML layer, for a screen reader and the keyboard.
    preparelayer();
    // The page's shape first: a kept scroll is the scroll of a shape.
    followdisplay();
    takeupstate();
    // A resized window, a zoom or a screen of another density changes the
    // canvas's scale, a turned one its shape: the next frame draws at the
    // new one.
    //
    // Chromium gives everything under a document (or window) that takes a
    // mouse button's press or release an action, click-ancestor, and Orca
    // says an element with it "clickable": the layer's headings and lines
    // would be. So the frames wake on the pointer's own events, which are
    // no click, and SDL's release of a button, which it takes on the
    // document to see one let go off the canvas, is taken on the canvas,
    // which holds the pointer from the press on: it sees that release still.
    EM_ASM({
        const wake = Module.wake = () => Module._wakeframes(0);
        document.addEventListener("resume", () => Module._wakeframes(1));
        for (const type of ["pointerdown", "pointerup", "wheel", "touchstart", "touchmove", "touchend",
                            "touchcancel", "visibilitychange"])
            document.addEventListener(type, wake, true);
        const canvas = Module.canvas;
        for (const h of JSEvents.eventHandlers)
            if (h.target == document && h.eventTypeString == "mouseup") {
                document.removeEventListener("mouseup", h.eventListenerFunc, h.useCapture);
                h.target = canvas;
                canvas.addEventListener("mouseup", h.eventListenerFunc, h.useCapture);
            }
        canvas.addEventListener("pointerdown", e => canvas.setPointerCapture(e.pointerId));
        addEventListener("resize", () => Module._resized());
        const density = () => matchMedia("(resolution: " + devicePixelRatio + "dppx)")
                                  .addEventListener("change", () => { wake(); density(); }, { once: true });
        density();
    });
    waiting = 1;
    pending = emscripten_set_timeout(ontimer, 0, nullptr);
    emscripten_exit_with_live_runtime();
}

// Copies rectangles of the window surface (bytes red, green, blue and the
// opacity, row by row as they are) into the canvas, or the whole surface
// when n < 0. SDL's own framebuffer here would copy the whole canvas on
// every update.
EM_JS(void, putrects, (const Uint8 *pixels, int pitch, int w, int h, const SDL_Rect *rects, int n), {
    const ctx = Module.canvas.getContext("2d");
    const images = Module.images || (Module.images = {});
    for (let k = 0; k < (n < 0 ? 1 : n); k++) {
        const r = n < 0 ? [0, 0, w, h] : HEAP32.subarray((rects >> 2) + 4 * k, (rects >> 2) + 4 * k + 4);
        const x = r[0], y = r[1], rw = r[2], rh = r[3];
        const key = rw + "x" + rh;
        const image = images[key] || (images[key] = ctx.createImageData(rw, rh));
        const out = new Uint32Array(image.data.buffer);
        for (let row = 0; row < rh; row++) {
            const from = (pixels + (y + row) * pitch + 4 * x) >> 2;
            out.set(HEAPU32.subarray(from, from + rw), row * rw);
        }
        ctx.putImageData(image, x, y);
    }
});

// The surface's fourth byte is unused, and the canvas reads it as the
// opacity: set here, where a loop over a line's box costs less than in the
// page's script (a box four times as large, upright at 3 device pixels to
// one, costs 0.8 % of a core less so).
static void opaque(SDL_Rect r)
{
    for (int y = r.y; y < r.y + r.h; y++) {
        Uint32 *p = (Uint32 *)((Uint8 *)screen->pixels + y * screen->pitch) + r.x;
        for (int x = 0; x < r.w; x++)
            p[x] |= 0xFF000000;
    }
}

void present()
{
    const SDL_Rect *rects;
    int n = presentation(&rects);
    for (int k = 0; k < (n < 0 ? 1 : n); k++)
        opaque(n < 0 ? SDL_Rect{0, 0, screen->w, screen->h} : rects[k]);
    if (n != 0)
        putrects((const Uint8 *)screen->pixels, screen->pitch, screen->w, screen->h, rects, n);
    if (n < 0) {                  /* the page's state may have changed */
        showlayer();
        keepstate();
    }
}

// The next frame: on the display while a line trembles and the page is
// seen, else on a timer at the next minute (which a hidden page still gets,
// so a line opened there is unsealed at its minute all the same).
void pace()
{
    if (!running)
        return;
    if (animating() && !hidden()) {
        waiting = 2;
        pending = emscripten_request_animation_frame(ondisplay, nullptr);
    } else {
        waiting = 1;
        pending = emscripten_set_timeout(ontimer, idlewait(), nullptr);
    }
}

}
