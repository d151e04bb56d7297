// 雁·陌: a letter and its reply on one scrolling page, seven of whose lines
// are sealed and open only against the local clock. Start reading main().
#include "letters/letters.h"
#include "shell/shell.h"

using namespace yanmo;

// One frame, a fixed sequence with no queues or timers of its own. The
// seal update runs before the fill: what the frame must draw depends on it.
void yanmo::frame()
{
    followdisplay();                               /*    the screen's scale and shape, if they changed */
    localclock(&hour, &minute);                    /* 1. time of day */
    catchup();                                     /*    the minutes a sleep held up, first */
    readpointer(&mspos);                           /* 2. pointer, at 100 % */
    SDL_Event e;                                   /* 3. every pending event */
    while (SDL_PollEvent(&e))
        handleevent(e);
    completeclick();                               /* 4. a release completes a click */
    sealupdate();                                  /* 6. seals follow the clock */
    planframe();                                   /*    what may have changed */
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0xFF, 0xFF, 0xFF));  /* 5. */
    composepage();                                 /* 7. page and sealed lines */
    clicked = 0;                                   /* 8. */
    present();                                     /* 9. what was drawn */
    pace();                                        /* 10. at most 120 a second; idle, to the next minute */
}

int main(int, char **)
{
    setup();           /* resource directory, window, fonts, title, icon */
    running = 1;
    yscroll = 0;
    preparepage();     /* headings and the twelve lines */
    prepareseals();    /* seal states, badge, hints, clock pictures */
    measurepage();     /* the column's width, for a screen held upright */
    msdown = msdowntemp = clicked = 0;
    runframes();       /* while running; in a browser, on its events and timers */
    shutdown();
    return 0;
}
