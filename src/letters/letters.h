// The sealed letters: the letter as it was written, read from its file
// (letter.cpp), the page (page.cpp) and the puzzle of its seven sealed
// lines (seals.cpp). The shell reads the letter and prepares them once, and
// composes them each frame.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>
#include <string>
#include <vector>

namespace yanmo {

// Columns of the page across, which a letter is checked against: every line
// stands at x = 50, a sealed line's hint and badge at 470 and its clock
// picture at 620, all at the line's own y (page.cpp has every place, across
// and upright).
const int headingx = 0, linex = 50, hintx = 470, clockx = 620;
const int maxtremble = 2;               // px an opened line trembles by: its state

// letter.cpp: the letter's words and minutes, as readletter() read them.
// The seal timetable: each line's trigger times, the hint offset of each
// (the answer less the trigger time, round midnight) and its answer.
extern std::string lettertitle;         // the window's and the page's title
extern std::string lettername;          // the program's file and package name
extern std::string letterheadingtext, replyheadingtext;
extern std::string lettertexts[6], replytexts[6];
extern int letterntimes[6];             // 1 to 3 trigger times a line
extern int lettertimes[6][3][2], letterclocks[6][3][2], letteranswers[6][2];   /* {h, m} */
extern int replytime[2], replyclock[2], replyanswer[2];
extern std::string hinttemplate;        // the hint, {h} and {m} where the offset goes
extern std::string oktext;              // the badge
extern int replyclockimg;               // the reply's clock picture: 2 (3.png) or 6 (7.png, its own)
// Where each item stands in the file (its line; 0 where it is missing):
const int titlefield = 0, namefield = 1, headingfield = 2;   // the two headings
const int linefield = 4, sealfield = 16;                     // lines 0-5 the letter's, 6-11 the reply's
const int hintfield = 28, badgefield = 29, nfields = 30;
extern int fieldlines[nfields];
extern std::string fieldvalues[nfields];   // each item's value as written
extern int lettershaped;                // 1: its shape is whole, and the tables above are filled
// What is wrong with it, each at its line (0: the whole file), in Chinese and in English:
// readletter() says what breaks its shape, checkletter() and fitletter() the rest.
const int maxletterbytes = 65536;       // a longer letter is refused at once: read no more than one byte past it
const int maxrefusals = 32;             // more are counted, not said
extern int nrefusals, nunsaid;
extern int refusedlines[maxrefusals];
extern std::string refusedzh[maxrefusals], refuseden[maxrefusals];
// The same, for the page for writing letters: the field each is about (-1
// none), for a seal its box (0-2 a time it wakes, 3 its answer, -1 the
// seal), and the words the form says it in.
extern int refusedfields[maxrefusals], refusedboxes[maxrefusals];
extern std::string refusedformzh[maxrefusals], refusedformen[maxrefusals];
// What room each text field has left, as fitletter() measured it: in
// characters as wide as 字, less than 0 by as many as it is over.
const int unmeasured = 1 << 30;
extern int fieldroom[nfields];
int readletter(const std::string &text, const std::string &file);
int checkletter();
int fitletter(TTF_Font *txt, TTF_Font *small, const std::string &fontname);
std::string refusals();
void sealwords(const std::string &value, std::vector<std::string> *triggers, std::string *answer);
std::u32string decoded(const std::string &utf8);
std::u32string letterchars();
std::string hinttext(const int offset[2]);

// page.cpp: the page in its two layouts, across (the window, as the letter
// is checked against) and upright (a column, for a screen taller than it is
// wide); the shell says which is shown (layout) and the page indexes its
// table with it.
const int across = 0, upright = 1;
const int nplaces = 28;
extern const SDL_Point pageat[nplaces][2];      /* each element's top left corner: across, upright */
extern const int textrows[14];          // the rows of the fourteen texts, in page order
extern const int *const letterrows, *const replyrows;   /* the lines' among them */
const int hintrow = 1, clockrow = 2;    // a sealed line's hint (and badge) and clock picture: the rows after its own
extern const int pageheights[2];        // the page's height, as far as it scrolls
extern int pagewidths[2];               // the window's width at 100 %: 1140 across, the column's upright
extern SDL_Surface *letterheading, *replyheading;
extern SDL_Surface *letterlines[6], *replylines[6];
void preparepage();
void measurepage();
SDL_Point placed(int row);
void composepage();
bool inrect(int x, int y, int left, int right, int top, int bottom);

// seals.cpp
extern int letterclicked[6];            // 0 dormant, 1 awake, 2 opened; also the tremble in px
extern int lettersolved[6];             // 1 once unsealed, for the rest of the run
extern int letterfstsolvingtime[6][2];  // time of day the line was opened; -1 -1 for none
extern int replyclicked, replysolved;
extern SDL_Surface *letterhints[6][3], *replyhint, *ok, *clockimgs[7];  /* 7: the reply's own, if it has one */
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
std::string qrpng(const std::string &text);

// link.cpp: a letter as a link (lettertool and the link reader, not the program)
extern const int maxlinkchars;
std::string base64(const std::string &data, bool url);
bool unbase64(const std::string &text, bool url, std::string *data);
std::string linkof(const std::string &letter);
std::string letterof(const std::string &link, std::string *zh, std::string *en);

}
