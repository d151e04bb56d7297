// The platform layer in a web browser (emscripten): the canvas's scale, the
// page's own clock, the font shipped with the page and a failed start's
// message shown in the page. Paths and the local clock are in posix.cpp
// (the C library follows the page's Date and time zone); browser.cpp runs
// the frames.
#include "shell/shell.h"
#include <emscripten.h>

namespace yanmo {

// The page across, or upright where the viewport is taller than it is wide
// (a phone held upright): a column `column` wide at 100 %, as wide as the
// viewport (but never larger than at 100 %) and as high. The page places the
// canvas for it (place()), on a resize before the frame that follows it, and
// here where the column is not yet the one placed, or the density changed;
// *height is the window's height at 100 % it placed it for.
EM_JS(int, placedlayout, (int column, int *height), {
    if (Module.place && (Module.column != column || Module.placedratio != devicePixelRatio)) {
        Module.column = column;
        Module.place();
    }
    HEAP32[height >> 2] = Module.windowheight;
    return Module.upright;
});

int displaylayout(int column, int *height)
{
    return placedlayout(column, height);
}

// The canvas is as many device pixels as it shows, over its width at 100 %:
// the device pixels the browser gives it (the page places it on whole ones
// and counts them), or else its width on the page in CSS pixels times the
// device's pixels to one (a high-density screen, the browser's zoom).
// A browser emulating a density (DevTools) counts the device box at its
// own, and is not believed where the two disagree; nor does it say that
// the density changed, so the canvas is placed again when it has.
EM_JS(double, canvasscale, (int width), {
    if (Module.place && Module.placedratio != devicePixelRatio)
        Module.place();
    const css = Math.round(Module.canvas.getBoundingClientRect().width * devicePixelRatio);
    const shown = Math.abs(Module.shownwidth - css) <= 1 ? Module.shownwidth : css;
    return shown > 0 ? shown / width : 0;
});

double displayscale(int width)
{
    double s = canvasscale(width);
    return s > 0 ? s : scale;
}

// performance.now(): it goes on while the page is frozen, but in most
// browsers not while the machine sleeps, nor while a phone has stopped a
// hidden page's clock.
long long uptimems()
{
    return (long long)emscripten_get_now();
}

const int uptimesleeps = 0;

static const char *const fontfile = YANMO_WEBFONT;   /* WenQuanYi Micro Hei, cut to the program's characters */

// A browser has no system fonts to look up: the page brings its own, made
// at build time to hold exactly the characters the program draws.
const void *findfont(const char *, const std::u32string &, size_t *size, long *index,
                     std::string *found)
{
    *found = fontfile;
    *index = 0;
    return SDL_LoadFile(fontfile, size);
}

void closefont(const void *data, size_t)
{
    SDL_free((void *)data);
}

EM_JS(void, showmessage, (const char *message), {
    const said = UTF8ToString(message), at = said.indexOf("\n");
    Module.fail(said.slice(0, at), said.slice(at + 1));
});

// The page shows the message where the canvas was: die() says it in
// Chinese, a new line, then in English.
void showerror(const char *, const char *message)
{
    showmessage(message);
}

}
