// The letter page: its fourteen texts, where everything stands in its two
// layouts, and the composition of one frame from top to bottom. Page y
// becomes window y by adding yscroll; whatever falls outside the window is
// clipped by the window surface.
#include "letters/letters.h"
#include "shell/shell.h"

namespace yanmo {

// The texts come from the letter (letter.cpp), rendered in this order. The
// headings are black in smalltxtfnt with no box; every line is black in
// txtfnt on an opaque box of its colour, exactly as large as the rendered
// text.
/* line                                 0         1         2         3         4         5 */
static const Uint32 letterboxes[6] = {0xF4F4F4, 0xF4F4F4, 0xF4F4F4, 0xF4F4F4, 0xF4F4F4, 0xF4F4F4};
static const Uint32 replyboxes[6]  = {0xFAFAFA, 0xFAFAFA, 0xF4F4F4, 0xFAFAFA, 0xFAFAFA, 0xFAFAFA};
static const Uint32 ink = 0x000000;

// Where each element's top left corner stands on the page, in page order:
// across, in the window (2 × SCREEN_SIZE by SCREEN_SIZE), and upright, in a
// column about SCREEN_SIZE wide for a screen taller than it is wide. Across,
// a sealed line's hint (and over it, once unsealed, its badge) and its clock
// picture stand beside it; upright they stand on a row of their own, 70 px
// beneath it as a line would, and the page goes on 80 px further: two
// wheel steps, so that a text keeps its row in the window as the page turns.
constexpr SDL_Point pageat[nplaces][2] = {
    /* row  element              across        upright  */
    /*  0   letterheading */    {{  0,    0},  {  0,    0}},
    /*  1   letterlines 0 */    {{ 50,   60},  { 50,   60}},
    /*  2     its hint    */    {{470,   60},  { 50,  130}},
    /*  3     its clock   */    {{620,   60},  {200,  130}},
    /*  4   letterlines 1 */    {{ 50,  130},  { 50,  210}},
    /*  5     its hint    */    {{470,  130},  { 50,  280}},
    /*  6     its clock   */    {{620,  130},  {200,  280}},
    /*  7   letterlines 2 */    {{ 50,  200},  { 50,  360}},
    /*  8     its hint    */    {{470,  200},  { 50,  430}},
    /*  9     its clock   */    {{620,  200},  {200,  430}},
    /* 10   letterlines 3 */    {{ 50,  270},  { 50,  510}},
    /* 11     its hint    */    {{470,  270},  { 50,  580}},
    /* 12     its clock   */    {{620,  270},  {200,  580}},
    /* 13   letterlines 4 */    {{ 50,  340},  { 50,  660}},
    /* 14     its hint    */    {{470,  340},  { 50,  730}},
    /* 15     its clock   */    {{620,  340},  {200,  730}},
    /* 16   letterlines 5 */    {{ 50,  410},  { 50,  810}},
    /* 17     its hint    */    {{470,  410},  { 50,  880}},
    /* 18     its clock   */    {{620,  410},  {200,  880}},
    /* 19   replyheading  */    {{  0,  500},  {  0,  980}},
    /* 20   replylines 0  */    {{ 50,  560},  { 50, 1040}},
    /* 21   replylines 1  */    {{ 50,  630},  { 50, 1110}},
    /* 22   replylines 2  */    {{ 50,  700},  { 50, 1180}},
    /* 23     its hint    */    {{470,  700},  { 50, 1250}},
    /* 24     its clock   */    {{620,  700},  {200, 1250}},
    /* 25   replylines 3  */    {{ 50,  770},  { 50, 1330}},
    /* 26   replylines 4  */    {{ 50,  840},  { 50, 1400}},
    /* 27   replylines 5  */    {{ 50,  910},  { 50, 1470}},
};
// Across, where a letter is checked to fit (letters.h).
static_assert(pageat[0][across].x == headingx && pageat[1][across].x == linex && pageat[2][across].x == hintx &&
              pageat[3][across].x == clockx);
/* the texts: letterheading, letterlines 0-5, replyheading, replylines 0-5 */
const int textrows[14] = {0, 1, 4, 7, 10, 13, 16, 19, 20, 21, 22, 25, 26, 27};
const int *const letterrows = textrows + 1, *const replyrows = textrows + 8;
/* the page's height: across the window shows the whole reply 480 px down; upright 560 more */
/*                              across   upright */
const int pageheights[2]     = {1050,    1610};
int pagewidths[2]            = {2 * SCREEN_SIZE, SCREEN_SIZE};   /* upright: measurepage() */

SDL_Surface *letterheading, *replyheading;
SDL_Surface *letterlines[6], *replylines[6];

void preparepage()
{
    letterheading = rendertext(smalltxtfnt, letterheadingtext.c_str(), ink);
    replyheading = rendertext(smalltxtfnt, replyheadingtext.c_str(), ink);
    for (int i = 0; i < 6; i++)
        letterlines[i] = rendertext(txtfnt, lettertexts[i].c_str(), ink, letterboxes[i]);
    for (int j = 0; j < 6; j++)
        replylines[j] = rendertext(txtfnt, replytexts[j].c_str(), ink, replyboxes[j]);
}

// The column as wide as an image at a row of the table reaches upright.
static void widen(int row, SDL_Surface *img)
{
    pagewidths[upright] = SDL_max(pagewidths[upright], pageat[row][upright].x + img->w);
}

// The column is SCREEN_SIZE wide, or as wide as its widest row where the
// letter's need more (a long hint, a long line of the reply): that page is
// then shown smaller, to fit the screen's width. Measured once the page and
// the seals are prepared, of what they drew.
void measurepage()
{
    pagewidths[upright] = SCREEN_SIZE;
    widen(textrows[0], letterheading);
    widen(textrows[7], replyheading);
    for (int i = 0; i < 6; i++) {
        widen(letterrows[i], letterlines[i]);
        for (int j = 0; j < letterntimes[i]; j++)
            widen(letterrows[i] + hintrow, letterhints[i][j]);
        widen(letterrows[i] + hintrow, ok);
        widen(letterrows[i] + clockrow, clockimgs[i]);
    }
    for (int j = 0; j < 6; j++)
        widen(replyrows[j], replylines[j]);
    widen(replyrows[2] + hintrow, replyhint);
    widen(replyrows[2] + hintrow, ok);
    widen(replyrows[2] + clockrow, clockimgs[replyclockimg]);
}

// Where a row of the table stands in the window, in the layout shown.
SDL_Point placed(int row)
{
    return {pageat[row][layout].x, pageat[row][layout].y + yscroll};
}

static void drawplaced(SDL_Surface *img, int row)
{
    SDL_Point at = placed(row);
    draw(img, at.x, at.y);
}

void composepage()
{
    drawplaced(letterheading, textrows[0]);
    drawplaced(replyheading, textrows[7]);
    for (int i = 0; i < 6; i++)
        letterstep(i);
    for (int j : {0, 1, 3, 4, 5})
        drawplaced(replylines[j], replyrows[j]);
    replystep();
}

// The line rectangles include all four edges: one pixel wider and taller
// than the line's image.
bool inrect(int x, int y, int left, int right, int top, int bottom)
{
    return left <= x && x <= right && top <= y && y <= bottom;
}

}
