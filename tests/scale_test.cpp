// The page at the screen's scale: window pixels at 100 % to device pixels
// and back, clicks on the line rectangles' edges, and what is drawn.
#include "fixture.h"
#include <vector>

using namespace yanmo;

static const double scales[] = {0.7, 1, 1.25, 1.5, 1.75, 2, 2340.0 / 1140, 3};

TEST(Scale, CoordinatesRoundToDevicePixels)
{
    static const struct { double s; int at100, device; } cases[] = {
        {1.25, 50, 63},     {1.25, 570, 713},  {1.25, 1140, 1425}, {1.5, 570, 855},
        {1.5, 51, 77},      {2, -480, -960},   {1.5, -41, -61},    {1.75, 58, 102},
    };
    for (auto &c : cases) {
        scale = c.s;
        EXPECT_EQ(todevice(c.at100), c.device) << c.at100 << " at " << c.s;
    }
    scale = 1;
}

// Each device pixel belongs to the pixel at 100 % that draw() puts there.
TEST(Scale, EveryDevicePixelMapsBackToThePixelDrawnThere)
{
    for (double s : scales) {
        scale = s;
        for (int v = todevice(-600); v < todevice(1200); v++) {
            int p = tological(v);
            ASSERT_TRUE(todevice(p) <= v && v < todevice(p + 1)) << "device " << v << " at " << s << ": " << p;
        }
        for (int p = -600; p < 1200 && s >= 1; p++)
            ASSERT_EQ(tological(todevice(p)), p) << p << " at " << s;
    }
    scale = 1;
}

// A click at device pixel (x, y) in the frame at h:m.
static void clickon(int x, int y, int h, int m)
{
    startseals();
    yscroll = 0;
    mspos = {tological(x), tological(y)};
    clicked = 1;
    composeat(h, m);
}

TEST(Scale, ClicksOnTheRectangleEdgesAtEveryScale)
{
    prepareinmemory();
    SDL_Surface *atstart = screen;
    int w = letterlines[0]->w, h = letterlines[0]->h;   /* at 100 %: the rectangle's */
    for (double s : {1.25, 1.5, 2.0}) {
        scaleto(s);
        screen = SDL_CreateRGBSurfaceWithFormat(0, todevice(1140), todevice(570), 32, atstart->format->format);
        EXPECT_EQ(letterlines[0]->w, w) << "the page keeps its sizes at " << s;
        // The first and last device pixels of each edge's pixel at 100 %.
        int left = todevice(50), right = todevice(51 + w) - 1, top = todevice(60), bottom = todevice(61 + h) - 1;
        static const struct { int dx, dy, opened; const char *why; } cases[] = {
            {0, 0, 2, "the top left corner's first device pixel"},
            {-1, 0, 1, "the device pixel left of it"},
            {0, -1, 1, "the device pixel above it"},
        };
        for (auto &c : cases) {
            clickon(left + c.dx, top + c.dy, 11, 11);
            EXPECT_EQ(letterclicked[0], c.opened) << c.why << " at " << s;
            clickon(right - c.dx, bottom - c.dy, 11, 11);
            EXPECT_EQ(letterclicked[0], c.opened) << c.why << ", mirrored at the far corner, at " << s;
        }
        clickon(left + 10, top + 10, 11, 12);
        EXPECT_EQ(letterclicked[0], 0) << "a line that is not awake ignores the click at " << s;
        SDL_FreeSurface(screen);
        screen = atstart;   /* the format everything is made in */
    }
    scaleto(1);
}

// Texts are rendered at the scaled size, not stretched; at 1 again every
// pixel is what it was.
TEST(Scale, TextsAreRenderedAtTheScaledSize)
{
    prepareinmemory();
    SDL_Surface *atstart = screen;
    composeat(10, 0);
    std::vector<Uint32> before((Uint32 *)screen->pixels, (Uint32 *)screen->pixels + screen->w * screen->h);

    scaleto(2);
    screen = SDL_CreateRGBSurfaceWithFormat(0, 2280, 1140, 32, atstart->format->format);
    composeat(10, 0);
    TTF_Font *big = TTF_OpenFont("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 80);
    ASSERT_TRUE(big) << TTF_GetError();
    SDL_Surface *want = TTF_RenderUTF8_Shaded(big, lettertexts[1].c_str(), {0, 0, 0, 255}, {0xF4, 0xF4, 0xF4, 255});
    SDL_Surface *rgb = SDL_ConvertSurfaceFormat(want, screen->format->format, 0);
    int differ = 0;
    for (int y = 0; y < rgb->h; y++)
        for (int x = 0; x < rgb->w; x++)
            differ += pixel(100 + x, 260 + y) != (((Uint32 *)rgb->pixels)[y * rgb->pitch / 4 + x] & 0xFFFFFF);
    EXPECT_EQ(differ, 0) << "line 1 at (100, 260) is its text rendered at 80";
    EXPECT_EQ(pixel(99, 260), 0xFFFFFFu);
    EXPECT_EQ(pixel(100 + rgb->w, 260), 0xFFFFFFu);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(want);
    TTF_CloseFont(big);
    SDL_FreeSurface(screen);

    screen = atstart;
    scaleto(1);
    composeat(10, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), (Uint32 *)screen->pixels)) << "at 1 again, the same page";
}

// The letter read again (as the page for writing letters has its preview
// do on every change) draws the same page as before, at 100 % and at a
// scale, each image made again, with the puzzle's state kept by whoever
// keeps it: nothing freed is drawn, nothing drawn is lost.
TEST(Scale, ALetterReadAgainDrawsTheSamePage)
{
    prepareinmemory();
    SDL_Surface *atstart = screen;
    for (double s : {1.0, 1.5}) {
        scaleto(s);
        screen = SDL_CreateRGBSurfaceWithFormat(0, todevice(1140), todevice(570), 32, atstart->format->format);
        startseals();
        letterclicked[0] = 2, letterfstsolvingtime[0][0] = 11, letterfstsolvingtime[0][1] = 11;
        lettersolved[5] = 1;
        int state[npagestate];
        pagestate(state);
        composeat(12, 0);
        std::vector<Uint32> before((Uint32 *)screen->pixels, (Uint32 *)screen->pixels + screen->w * screen->h);
        readagain();
        preparepage();
        prepareseals();
        ASSERT_EQ(setpagestate(state), 1);
        composeat(12, 0);
        int differ = 0;
        for (int y = 0; y < screen->h; y++)
            for (int x = 0; x < screen->w; x++)
                differ += pixel(x, y) != (before[y * screen->w + x] & 0xFFFFFF);
        // Only the opened line trembles, by up to 2 px: its box may differ.
        SDL_Point rest = placed(letterrows[0]);
        SDL_Rect box = drawnbox(letterlines[0], rest.x, rest.y, maxtremble);
        EXPECT_LE(differ, box.w * box.h) << "at " << s;
        EXPECT_EQ(pixel(todevice(470) + 2, todevice(60) + 2), 0xFFE0E0u) << "line 0's hint, at " << s;
        EXPECT_EQ(pixel(todevice(470) + 2, todevice(410) + 2), 0xD0FFD0u) << "line 5's badge, at " << s;
        SDL_FreeSurface(screen);
        screen = atstart;
    }
    scaleto(1);
    startseals();
}
