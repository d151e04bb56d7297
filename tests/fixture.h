// The program prepared as at start-up, but drawing into an in-memory
// surface instead of a window: fonts, page, seals, all from the real code.
#pragma once
#include "letters/letters.h"
#include "shell/shell.h"
#include <SDL_image.h>
#include <gtest/gtest.h>

namespace yanmo {

inline void prepareinmemory()
{
    static bool done;
    if (done)
        return;
    done = true;
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    screen = SDL_CreateRGBSurfaceWithFormat(0, 2 * SCREEN_SIZE, SCREEN_SIZE, 32,
                                            SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(screen) << SDL_GetError();
    openfonts(programchars());
    preparepage();
    prepareseals();
}

inline Uint32 pixel(int x, int y)
{
    return ((Uint32 *)screen->pixels)[y * screen->pitch / 4 + x] & 0xFFFFFF;
}

// One frame from step 5 on, at the given time of day.
inline void composeat(int h, int m)
{
    hour = h;
    minute = m;
    SDL_FillRect(screen, nullptr, 0xFFFFFFFF);
    sealupdate();
    composepage();
    clicked = 0;
}

}
