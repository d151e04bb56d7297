// A libFuzzer target: arbitrary sequences of frames, each a time of day, a
// pointer position and a list of events, run through the real input rules,
// seal update, frame planning and page composition (into an in-memory
// surface), with the program's invariants checked after every frame.
//
// An input is a sequence of frames: hour, minute, x (2 bytes), y (2 bytes),
// an event count, then that many events of two bytes, a kind and an argument
// (kinds 0-7 by their low three bits; 7 is a key, or a touch from 0x80 on).
#include "fixture.h"
#include <cstdlib>

using namespace yanmo;

#define INVARIANT(c) do { if (!(c)) { fprintf(stderr, "broken: %s\n", #c); abort(); } } while (0)

static SDL_Event event(Uint8 kind, Uint8 arg)
{
    SDL_Event e{};
    switch (kind % 8) {
    case 0: e.type = SDL_MOUSEBUTTONDOWN; e.button.button = arg % 5 + 1; break;
    case 1: e.type = SDL_MOUSEBUTTONUP; e.button.button = arg % 5 + 1; break;
    case 2: case 3:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = Sint8(arg) % 4;
        e.wheel.x = kind % 8 == 3 ? 1 : 0;
        e.wheel.direction = arg & 0x80 ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        break;
    case 4: e.type = SDL_QUIT; break;
    case 5: e.type = SDL_WINDOWEVENT; e.window.event = arg % 16; break;
    case 6: e.type = SDL_MOUSEMOTION; break;
    default:
        if (kind < 0x80) {
            e.type = SDL_KEYDOWN;
            break;
        }
        // A touch: down, moving or up, of one of two fingers, anywhere on
        // the window or a little beyond it.
        static const Uint32 touches[3] = {SDL_FINGERDOWN, SDL_FINGERMOTION, SDL_FINGERUP};
        e.type = touches[arg % 3];
        e.tfinger.fingerId = arg >> 7;
        e.tfinger.x = ((arg >> 2) & 7) / 6.0f - 0.1f;
        e.tfinger.y = ((arg >> 4) & 7) / 6.0f - 0.1f;
        break;
    }
    return e;
}

static bool istrigger(int line, int h, int m)
{
    if (line == 6)
        return replytime[0] == h && replytime[1] == m;
    return triggerindex(line, h, m) >= 0;
}

static bool isanswerof(int line, int h, int m)
{
    const int *a = line < 6 ? letteranswers[line] : replyanswer;
    return a[0] == h && a[1] == m;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    prepareinmemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const Uint8 *data, size_t size)
{
    startseals();
    running = 1;
    yscroll = 0;
    msdown = msdowntemp = clicked = 0;
    size_t at = 0;
    auto next = [&]() -> Uint8 { return at < size ? data[at++] : 0; };
    while (at < size) {
        int solved[7], *states[7], *flags[7];
        for (int k = 0; k < 6; k++) {
            states[k] = &letterclicked[k];
            flags[k] = &lettersolved[k];
        }
        states[6] = &replyclicked;
        flags[6] = &replysolved;
        for (int k = 0; k < 7; k++)
            solved[k] = *flags[k];

        INVARIANT(clicked == 0);
        hour = next() % 24;
        minute = next() % 60;
        int x = next(), y = next();
        mspos = {(x | next() << 8) % 1300 - 80, (y | next() << 8) % 700 - 65};
        for (int n = next() % 8; n > 0; n--) {
            Uint8 kind = next();
            handleevent(event(kind, next()));
        }
        completeclick();
        sealupdate();
        planframe();
        SDL_FillRect(screen, nullptr, 0xFFFFFFFF);
        composepage();
        INVARIANT(clicked == 0 || clicked == 1);
        clicked = 0;

        INVARIANT(yscroll <= 0 && yscroll >= -480 && yscroll % 40 == 0);
        INVARIANT((msdown == 0 || msdown == 1) && (msdowntemp == 0 || msdowntemp == 1));
        for (int k = 0; k < 7; k++) {
            INVARIANT(*states[k] >= 0 && *states[k] <= 2);
            INVARIANT(*flags[k] == 0 || *flags[k] == 1);
            INVARIANT(*flags[k] >= solved[k]);                        /* never sealed again */
            INVARIANT(*flags[k] == solved[k] || isanswerof(k, hour, minute));
            INVARIANT(*states[k] != 1 || istrigger(k, hour, minute)); /* awake only in its minute */
        }
        for (int i = 0; i < 6; i++)
            INVARIANT(letterclicked[i] != 2 ||
                      triggerindex(i, letterfstsolvingtime[i][0], letterfstsolvingtime[i][1]) >= 0);
    }
    return 0;
}
