// How a desktop runs the frames (Linux, Windows): one after another until
// the close request, presented through the window's framebuffer, at most
// 120 a second, and asleep while nothing trembles.
#include "shell/shell.h"

namespace yanmo {

void runframes()
{
    while (running)
        frame();
}

void present()
{
    const SDL_Rect *rects;
    int n = presentation(&rects);
    if (n < 0)
        SDL_UpdateWindowSurface(window);
    else if (n > 0)
        SDL_UpdateWindowSurfaceRects(window, rects, n);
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

// With nothing trembling, also sleep until the next event or the next minute.
void pace()
{
    tick();
    if (!animating())
        SDL_WaitEventTimeout(nullptr, idlewait());
}

}
