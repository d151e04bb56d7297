// The platform layer in a web browser (emscripten): the font shipped with
// the page and a failed start's message shown in the page. Paths and the
// clock are in posix.cpp (the C library follows the page's Date and time
// zone); browser.cpp runs the frames.
#include "shell/shell.h"
#include <emscripten.h>

namespace yanmo {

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

EM_JS(void, showmessage, (const char *message), { Module.fail(UTF8ToString(message)); });

// The page shows the message where the canvas was.
void showerror(const char *, const char *message)
{
    showmessage(message);
}

}
