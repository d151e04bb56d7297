// The letter page drawn into memory: where everything stands, the boxes of
// the lines and the boxless headings, the font's coverage.
#include "fixture.h"

using namespace yanmo;

TEST(Page, LinesStandAtTheirPageRows)
{
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(letterys[i], 60 + 70 * i);
        EXPECT_EQ(replyys[i], 560 + 70 * i);
    }
}

TEST(Page, TheFontHasEveryCharacterDrawn)
{
    prepareinmemory();
    for (char32_t c : letterchars())
        EXPECT_TRUE(TTF_GlyphIsProvided32(txtfnt, c)) << "U+" << std::hex << (unsigned)c;
}

// A line's box is exactly as large as its image: its four corners have the
// box colour and the pixels just outside are the white page.
static void expectbox(SDL_Surface *line, int y, Uint32 box, const char *what)
{
    int w = line->w, h = line->h;
    for (auto [x, yy] : {std::pair{50, y}, {50 + w - 1, y}, {50, y + h - 1}, {50 + w - 1, y + h - 1}})
        EXPECT_EQ(pixel(x, yy), box) << what << " corner " << x << "," << yy;
    EXPECT_EQ(pixel(49, y), 0xFFFFFFu) << what;
    EXPECT_EQ(pixel(50 + w, y + h - 1), 0xFFFFFFu) << what;
    if (y + h < SCREEN_SIZE) {
        EXPECT_EQ(pixel(50, y + h), 0xFFFFFFu) << what;
    }
}

static int darkpixels(int x0, int y0, int x1, int y1, int *white)
{
    int dark = 0;
    *white = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            dark += pixel(x, y) == 0;
            *white += pixel(x, y) == 0xFFFFFF;
        }
    return dark;
}

TEST(Page, AtTheTopTheFirstLetterShowsInItsBoxes)
{
    prepareinmemory();
    yscroll = 0;
    composeat(10, 0);
    for (int i = 0; i < 6; i++)
        expectbox(letterlines[i], 60 + 70 * i, 0xF4F4F4, lettertexts[i].c_str());
    int white, dark = darkpixels(0, 0, letterheading->w, letterheading->h, &white);
    EXPECT_GT(dark, 50) << "the heading's glyphs";
    EXPECT_GT(white, 50) << "the heading has no box: the page shows between its glyphs";
    EXPECT_EQ(pixel(0, letterheading->h - 1), 0xFFFFFFu);
}

TEST(Page, AtTheBottomTheReplyStandsAt20And80To430)
{
    prepareinmemory();
    yscroll = -480;
    composeat(10, 0);
    static const Uint32 boxes[6] = {0xFAFAFA, 0xFAFAFA, 0xF4F4F4, 0xFAFAFA, 0xFAFAFA, 0xFAFAFA};
    static const int windowys[6] = {80, 150, 220, 290, 360, 430};
    for (int j = 0; j < 6; j++)
        expectbox(replylines[j], windowys[j], boxes[j], replytexts[j].c_str());
    int white, dark = darkpixels(0, 20, replyheading->w, 20 + replyheading->h, &white);
    EXPECT_GT(dark, 50) << "the reply's heading at y = 20";
    EXPECT_GT(white, 50);
    EXPECT_EQ(darkpixels(0, 0, SCREEN_SIZE * 2, 20, &white), 0)
        << "the first letter lies above the window";
    yscroll = 0;
}

// The window icon as SDL_image loads it: see-through around the round seal
// (not black), solid at its middle.
TEST(Assets, TheIconIsClearAroundItsSeal)
{
    SDL_Surface *icon = IMG_Load("assets/icon.ico");
    ASSERT_TRUE(icon) << IMG_GetError();
    SDL_Surface *argb = SDL_ConvertSurfaceFormat(icon, SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_TRUE(argb) << SDL_GetError();
    EXPECT_EQ(argb->w, 48);
    auto alpha = [&](int x, int y) { return ((Uint32 *)argb->pixels)[y * argb->pitch / 4 + x] >> 24; };
    for (auto [x, y] : {std::pair{0, 0}, {47, 0}, {0, 47}, {47, 47}})
        EXPECT_EQ(alpha(x, y), 0u) << "corner " << x << "," << y;
    EXPECT_EQ(alpha(24, 24), 255u);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(icon);
}
