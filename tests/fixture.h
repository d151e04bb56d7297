// The program prepared as at start-up, but drawing into an in-memory
// surface instead of a window: the tree's letter, fonts, page, seals, all
// from the real code.
#pragma once
#include "letters/letters.h"
#include "shell/shell.h"
#include <SDL_image.h>
#include <cstring>
#include <gtest/gtest.h>

namespace yanmo {

inline void prepareinmemory()
{
    static bool done;
    if (done)
        return;
    done = true;
    size_t size;
    char *text = (char *)SDL_LoadFile("letters/yanmo.txt", &size);
    ASSERT_TRUE(text) << SDL_GetError();
    ASSERT_EQ(readletter(std::string(text, size), "letters/yanmo.txt"), 0) << refusals();
    SDL_free(text);
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    screen = SDL_CreateRGBSurfaceWithFormat(0, 2 * SCREEN_SIZE, SCREEN_SIZE, 32,
                                            SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(screen) << SDL_GetError();
    openfonts(letterchars());
    preparepage();
    prepareseals();
    measurepage();
}

inline Uint32 pixel(int x, int y)
{
    return ((Uint32 *)screen->pixels)[y * screen->pitch / 4 + x] & 0xFFFFFF;
}

// Whether two renderings are the same, pixel for pixel.
inline bool samepixels(SDL_Surface *a, SDL_Surface *b)
{
    if (!a || !b || a->w != b->w || a->h != b->h || a->format->format != b->format->format)
        return false;
    for (int y = 0; y < a->h; y++)
        if (memcmp((Uint8 *)a->pixels + y * a->pitch, (Uint8 *)b->pixels + y * b->pitch,
                   a->w * a->format->BytesPerPixel) != 0)
            return false;
    return true;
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
