// The letter page: its fourteen texts, where they stand, and the composition
// of one frame from top to bottom. Page y becomes window y by adding yscroll;
// whatever falls outside the window is clipped by the window surface.
#include "letters/letters.h"
#include "shell/shell.h"

namespace yanmo {

// The texts, in the order they are rendered. The headings are black in
// smalltxtfnt with no box; every line is black in txtfnt on an opaque box of
// its colour, exactly as large as the rendered text. The title and the
// texts come from the letter (letters/yanmo.txt unless the build names
// another), which tools/letter.py writes out as these tables.
#include "letter/page.inc"

/* line                                 0         1         2         3         4         5 */
static const Uint32 letterboxes[6] = {0xF4F4F4, 0xF4F4F4, 0xF4F4F4, 0xF4F4F4, 0xF4F4F4, 0xF4F4F4};
static const Uint32 replyboxes[6]  = {0xFAFAFA, 0xFAFAFA, 0xF4F4F4, 0xFAFAFA, 0xFAFAFA, 0xFAFAFA};
static const Uint32 ink = 0x000000;

/* element           x     page y */
/* letterheading     0     0      */
/* replyheading      0     500    */
/* letterlines i     50    60 + 70·i */
/* replylines j      50    560 + 70·j */
const int letterys[6] = {60, 130, 200, 270, 340, 410};
const int replyys[6] = {560, 630, 700, 770, 840, 910};
const int headingx = 0, letterheadingy = 0, replyheadingy = 500;

SDL_Surface *letterheading, *replyheading;
SDL_Surface *letterlines[6], *replylines[6];

static void addchars(std::u32string &chars, const char *utf8)
{
    for (const unsigned char *p = (const unsigned char *)utf8; *p;) {
        int n = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC0 ? 1 : 0;
        char32_t c = n ? *p++ & (0x3F >> n) : *p++;
        for (; n > 0 && (*p & 0xC0) == 0x80; n--)
            c = c << 6 | (*p++ & 0x3F);
        if (chars.find(c) == std::u32string::npos)
            chars += c;
    }
}

// Every character the program renders, for choosing a font that has them all.
std::u32string programchars()
{
    std::u32string chars;
    addchars(chars, letterheadingtext);
    addchars(chars, replyheadingtext);
    for (int i = 0; i < 6; i++) {
        addchars(chars, lettertexts[i]);
        addchars(chars, replytexts[i]);
    }
    for (int i = 0; i < 6; i++)                               /* each hint as drawn */
        for (int j = 0; j < letterntimes[i]; j++)
            addchars(chars, hinttext(letterclocks[i][j]).c_str());
    addchars(chars, hinttext(replyclock).c_str());
    addchars(chars, oktext);
    return chars;
}

void preparepage()
{
    letterheading = rendertext(smalltxtfnt, letterheadingtext, ink);
    replyheading = rendertext(smalltxtfnt, replyheadingtext, ink);
    for (int i = 0; i < 6; i++)
        letterlines[i] = rendertext(txtfnt, lettertexts[i], ink, letterboxes[i]);
    for (int j = 0; j < 6; j++)
        replylines[j] = rendertext(txtfnt, replytexts[j], ink, replyboxes[j]);
}

void composepage()
{
    draw(letterheading, headingx, letterheadingy + yscroll);
    draw(replyheading, headingx, replyheadingy + yscroll);
    for (int i = 0; i < 6; i++)
        letterstep(i);
    for (int j : {0, 1, 3, 4, 5})
        draw(replylines[j], linex, replyys[j] + yscroll);
    replystep();
}

// The line rectangles include all four edges: one pixel wider and taller
// than the line's image.
bool inrect(int x, int y, int left, int right, int top, int bottom)
{
    return left <= x && x <= right && top <= y && y <= bottom;
}

}
