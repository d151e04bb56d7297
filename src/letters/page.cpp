// The letter page: its fourteen texts, where they stand, and the composition
// of one frame from top to bottom. Page y becomes window y by adding yscroll;
// whatever falls outside the window is clipped by the window surface.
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

/* element           x     page y (x: letters.h) */
/* letterheading     0     0      */
/* replyheading      0     500    */
/* letterlines i     50    60 + 70·i */
/* replylines j      50    560 + 70·j */
const int letterys[6] = {60, 130, 200, 270, 340, 410};
const int replyys[6] = {560, 630, 700, 770, 840, 910};
const int letterheadingy = 0, replyheadingy = 500;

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
