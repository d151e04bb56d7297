// The sealed letters: the page (page.cpp) and the puzzle of its seven sealed
// lines (seals.cpp). The shell prepares them once and composes them each frame.
#pragma once
#include <SDL.h>
#include <string>

namespace yanmo {

// Columns of the page: every line stands at x = 50, a sealed line's hint and
// badge at 470 and its clock picture at 620, all at the line's own y.
const int linex = 50, hintx = 470, clockx = 620;
const int maxtremble = 2;               // px an opened line trembles by: its state

// page.cpp
extern const char lettertitle[];        // the window's and the page's title
extern const char lettername[];         // the program's file and package name
extern const char *const lettertexts[6], *const replytexts[6];
extern const int letterys[6], replyys[6];
extern const int headingx, letterheadingy, replyheadingy;
extern SDL_Surface *letterheading, *replyheading;
extern SDL_Surface *letterlines[6], *replylines[6];
std::u32string programchars();
void preparepage();
void composepage();
bool inrect(int x, int y, int left, int right, int top, int bottom);

// seals.cpp
extern const int letterntimes[6];
extern const int lettertimes[6][3][2], letterclocks[6][3][2], letteranswers[6][2];
extern const int replytime[2], replyclock[2], replyanswer[2];
extern const char *const hintformat, *const oktext;
extern int letterclicked[6];            // 0 dormant, 1 awake, 2 opened; also the tremble in px
extern int lettersolved[6];             // 1 once unsealed, for the rest of the run
extern int letterfstsolvingtime[6][2];  // time of day the line was opened; -1 -1 for none
extern int replyclicked, replysolved;
extern SDL_Surface *letterhints[6][3], *replyhint, *ok, *clockimgs[7];  /* 7: the reply's own, if it has one */
std::string hinttext(const int offset[2]);
int triggerindex(int line, int h, int m);
void startseals();
void prepareseals();
void sealupdate();
void playminutes(int h, int m, int n);
const int npagestate = 27;             // yscroll; each line's state, solved flag and opening time
void pagestate(int state[npagestate]);
int setpagestate(const int state[npagestate]);
int tremblinglines(SDL_Surface *lines[7], SDL_Point rests[7]);
bool isanswer(int h, int m);
void letterstep(int i);
void replystep();

// pictures.cpp: the picture files' bytes (lettermaker, not the program)
std::string clockpng(int h, int m);
std::string iconico();
std::string iconpng(int size);

}
