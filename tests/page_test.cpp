// The letter page drawn into memory: where everything stands, the boxes of
// the lines and the boxless headings, the font's coverage.
#include "fixture.h"
#include <set>
#include <vector>

using namespace yanmo;

TEST(Page, LinesStandAtTheirPageRows)
{
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(pageat[letterrows[i]][across].y, 60 + 70 * i);
        EXPECT_EQ(pageat[replyrows[i]][across].y, 560 + 70 * i);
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

// Every element of the page as it may be drawn, each an image at its row
// of the table: the texts, and for each sealed line every hint, the badge
// over them and the clock picture.
static std::vector<std::pair<int, SDL_Surface *>> pageimages()
{
    std::vector<std::pair<int, SDL_Surface *>> all = {{textrows[0], letterheading}, {textrows[7], replyheading}};
    for (int i = 0; i < 6; i++) {
        all.push_back({letterrows[i], letterlines[i]});
        for (int j = 0; j < letterntimes[i]; j++)
            all.push_back({letterrows[i] + hintrow, letterhints[i][j]});
        all.push_back({letterrows[i] + hintrow, ok});
        all.push_back({letterrows[i] + clockrow, clockimgs[i]});
    }
    for (int j = 0; j < 6; j++)
        all.push_back({replyrows[j], replylines[j]});
    all.push_back({replyrows[2] + hintrow, replyhint});
    all.push_back({replyrows[2] + hintrow, ok});
    all.push_back({replyrows[2] + clockrow, clockimgs[replyclockimg]});
    return all;
}

// In each layout everything stands within the page's width and height.
// Upright, nothing covers another row's element but what replaces it (a
// sealed line's badge and clock picture come where its hint was), and the
// rows follow each other down the page, every row of its own. (Across, a
// box may reach over its hint's place, and a hint over the clock's.)
TEST(Page, InEachLayoutEveryRowHasItsOwnPlace)
{
    prepareinmemory();
    std::vector<std::pair<int, SDL_Surface *>> all = pageimages();
    for (int l : {across, upright})
        for (auto [row, img] : all) {
            SDL_Point at = pageat[row][l];
            EXPECT_TRUE(at.x >= 0 && at.x + img->w <= pagewidths[l] && at.y >= 0 &&
                        at.y + img->h <= pageheights[l])
                << "row " << row << " in layout " << l << " reaches " << at.x + img->w << ", " << at.y + img->h;
        }
    std::set<int> hints = {replyrows[2] + hintrow}, clocks = {replyrows[2] + clockrow};
    for (int i = 0; i < 6; i++) {
        hints.insert(letterrows[i] + hintrow);
        clocks.insert(letterrows[i] + clockrow);
    }
    for (auto [row, img] : all)
        for (auto [other, its] : all) {
            SDL_Rect a = {pageat[row][upright].x, pageat[row][upright].y, img->w, img->h};
            SDL_Rect b = {pageat[other][upright].x, pageat[other][upright].y, its->w, its->h};
            bool replaced = SDL_abs(other - row) == 1 && hints.count(SDL_min(other, row));
            EXPECT_TRUE(other == row || replaced || !SDL_HasIntersection(&a, &b))
                << "rows " << row << " and " << other << " overlap upright";
        }
    for (int r = 1; r < nplaces; r++)
        if (clocks.count(r))
            EXPECT_EQ(pageat[r][upright].y, pageat[r - 1][upright].y) << "a clock picture beside its hint, row " << r;
        else
            EXPECT_GT(pageat[r][upright].y, pageat[r - 1][upright].y) << "row " << r << " below the one before";
}

// The column is SCREEN_SIZE wide, or as wide as the widest row of the
// letter where one reaches further: the tree's widest hint does, and a
// wider reply line, hint of the letter or of the reply would make it wider
// still.
TEST(Page, TheColumnIsAsWideAsItsWidestRow)
{
    prepareinmemory();
    int widesthint = replyhint->w;
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < letterntimes[i]; j++)
            widesthint = SDL_max(widesthint, letterhints[i][j]->w);
    EXPECT_GT(50 + widesthint, SCREEN_SIZE) << "the tree's hints reach past 570 at x = 50";
    EXPECT_EQ(pagewidths[upright], 50 + widesthint);
    EXPECT_EQ(pagewidths[across], 2 * SCREEN_SIZE);

    SDL_Surface *wide = SDL_CreateRGBSurfaceWithFormat(0, 1040, 52, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface **where[] = {&replylines[3], &letterhints[2][1], &replyhint, &replyheading};
    static const int columns[] = {50 + 1040, 50 + 1040, 50 + 1040, 1040};   /* a line and hints at 50, a heading at 0 */
    static_assert(sizeof where / sizeof *where == sizeof columns / sizeof *columns, "a column for every case");
    for (int k = 0; k < int(sizeof columns / sizeof *columns); k++) {
        SDL_Surface *was = *where[k];
        *where[k] = wide;
        measurepage();
        EXPECT_EQ(pagewidths[upright], columns[k]) << "case " << k;
        *where[k] = was;
    }
    SDL_FreeSurface(wide);
    measurepage();
    EXPECT_EQ(pagewidths[upright], 50 + widesthint) << "measured again, as it was";
}

// Upright, in a column as high as a 390 × 844 phone shows it: the lines at
// their rows, a tap on line 0 at 11:11 opening it with its hint on the row
// beneath, and at its answer the badge and clock picture there.
TEST(Page, UprightTheHintBadgeAndClockStandBeneathTheLine)
{
    prepareinmemory();
    SDL_Surface *atstart = screen;
    layout = upright;
    windowh = 1250;
    screen = SDL_CreateRGBSurfaceWithFormat(0, pagewidths[upright], windowh, 32, atstart->format->format);
    startseals();
    yscroll = 0;
    composeat(10, 0);
    static const int rows[12] = {60, 210, 360, 510, 660, 810, 1040, 1110, 1180, 1330, 1400, 1470};
    for (int k = 0; k < 12; k++) {
        SDL_Surface *line = k < 6 ? letterlines[k] : replylines[k - 6];
        if (rows[k] + line->h <= windowh)
            expectbox(line, rows[k], k < 6 || k == 8 ? 0xF4F4F4 : 0xFAFAFA, "a line upright");
    }
    mspos = {60, 80};
    clicked = 1;
    composeat(11, 11);
    EXPECT_EQ(letterclicked[0], 2) << "a click at line 0's place upright opens it";
    EXPECT_EQ(pixel(50, 130), 0xFFE0E0u) << "its hint on the row beneath";
    EXPECT_EQ(pixel(50 + letterhints[0][0]->w - 1, 130 + letterhints[0][0]->h - 1), 0xFFE0E0u);
    EXPECT_EQ(pixel(49, 130), 0xFFFFFFu);
    composeat(18, 15);
    EXPECT_EQ(pixel(50, 130), 0xD0FFD0u) << "unsealed: the badge over it";
    composeat(18, 16);
    EXPECT_EQ(pixel(50 + ok->w, 130), 0xFFFFFFu) << "and nothing of the hint beside the badge";
    EXPECT_NE(pixel(200 + clockimgs[0]->w / 2, 130 + clockimgs[0]->h / 2), 0xFFFFFFu) << "the clock picture at 200";
    mspos = {60, 140};
    clicked = 1;
    composeat(13, 14);
    EXPECT_EQ(letterclicked[1], 1) << "line 1 is not where it stands across (130), but at 210";
    mspos = {60, 220};
    clicked = 1;
    composeat(13, 14);
    EXPECT_EQ(letterclicked[1], 2);
    SDL_FreeSurface(screen);
    screen = atstart;
    layout = across;
    windowh = SCREEN_SIZE;
    startseals();
}
