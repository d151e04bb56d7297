// What a frame draws when only what changed is drawn: frame by frame, the
// window surface must hold what the literal loop's full drawing holds,
// everywhere but in the boxes of the lines that tremble in that frame.
#include "fixture.h"
#include <cstring>
#include <sstream>
#include <tuple>
#include <vector>

using namespace yanmo;

struct Shot {
    std::vector<Uint32> pixels;
    SDL_Rect boxes[7];
    int nboxes;
};

// Plays frames ("hh:mm", * clicks line `target`'s rest rectangle) into
// `surface`, planned as the program plans them or drawn whole as the literal
// loop does; returns the surface after every frame.
static std::vector<Shot> playframes(const std::string &script, int target, SDL_Surface *surface,
                                    bool planned)
{
    startseals();
    yscroll = 0;
    clicked = 0;
    screen = surface;
    SDL_Event expose{};
    expose.type = SDL_WINDOWEVENT;
    expose.window.event = SDL_WINDOWEVENT_EXPOSED;
    handleevent(expose);   /* a fresh window: the first frame draws it all */
    std::vector<Shot> shots;
    std::istringstream in(script);
    for (std::string t; in >> t;) {
        hour = std::stoi(t.substr(0, 2));
        minute = std::stoi(t.substr(3, 2));
        if (t.back() == '*') {
            mspos = {60, pageat[letterrows[target]][layout].y + 10};
            clicked = 1;
        }
        sealupdate();
        if (planned)
            planframe();
        else
            SDL_SetClipRect(screen, nullptr);
        SDL_FillRect(screen, nullptr, 0xFFFFFFFF);
        composepage();
        clicked = 0;
        const SDL_Rect *rects;
        if (planned)
            presentation(&rects);   /* no window here: it only notes what is on screen */
        Shot s;
        s.nboxes = tremblingboxes(s.boxes);
        s.pixels.assign((Uint32 *)screen->pixels, (Uint32 *)screen->pixels + screen->w * screen->h);  /* pitch = 4w */
        shots.push_back(s);
    }
    SDL_SetClipRect(screen, nullptr);
    return shots;
}

static int differences(const Shot &a, const Shot &b, int w, int h)
{
    int count = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            SDL_Point p = {x, y};
            bool trembling = false;
            for (int k = 0; k < a.nboxes; k++)
                trembling = trembling || SDL_PointInRect(&p, &a.boxes[k]);
            count += !trembling && a.pixels[y * w + x] != b.pixels[y * w + x];
        }
    return count;
}

// At 100 % and at scales where a line drawn at the scale is not its width
// at 100 % times the scale: the boxes presented must hold it all the same;
// across and upright (a column 1250 high, a 390 × 844 phone's).
TEST(Frames, APlannedFrameShowsWhatAWholeFrameShows)
{
    prepareinmemory();
    SDL_Surface *atstart = screen;
    static const struct { const char *frames; int target; const char *why; } cases[] = {
        {"10:00 11:11 11:11 11:11* 11:11 11:12 14:00 18:07 18:07 18:15 18:15 18:16", 0,
         "line 0 wakes, opens with its hint in the click's frame, unseals line 5 (a later line: "
         "its badge in the same frame) and itself"},
        {"05:19 05:20 05:20* 05:21 12:00 18:15 18:15 18:16", 5,
         "line 5 opened; 18:15 unseals line 0, an earlier line, whose badge shows a frame later"},
        {"11:11 11:11 11:12 11:12", 0, "a line that wakes and sleeps again unclicked"},
    };
    for (auto [l, high, s] : {std::tuple{across, SCREEN_SIZE, 1.0}, {across, SCREEN_SIZE, 1.5},
                              {across, SCREEN_SIZE, 2.25}, {upright, 1250, 1.0}, {upright, 1250, 2.0207}}) {
        layout = l;
        windowh = high;
        scaleto(s);
        int w = todevice(pagewidths[layout]), h = todevice(windowh);
        SDL_Surface *window = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, atstart->format->format);
        SDL_Surface *whole = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, atstart->format->format);
        for (auto &c : cases) {
            std::vector<Shot> planned = playframes(c.frames, c.target, window, true);
            std::vector<Shot> full = playframes(c.frames, c.target, whole, false);
            ASSERT_EQ(planned.size(), full.size());
            for (size_t n = 0; n < planned.size(); n++)
                EXPECT_EQ(differences(planned[n], full[n], w, h), 0)
                    << c.why << ": frame " << n << " at " << s << " in layout " << l;
        }
        screen = atstart;   /* the format everything is made in */
        SDL_FreeSurface(whole);
        SDL_FreeSurface(window);
    }
    layout = across;
    windowh = SCREEN_SIZE;
    scaleto(1);
}
