// The application shell: start-up (window, fonts, icon) and shutdown in
// shell.cpp; the input rules and what a frame presents in loop.cpp; how
// frames are run, paced and presented on a desktop (desktop.cpp) or in a
// browser (browser.cpp), where the page also has an accessible layer
// (access.cpp); the platform layer. main.cpp runs them in order.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>
#include <string>

namespace yanmo {

const int SCREEN_SIZE = 570;      // the window is 2 × SCREEN_SIZE wide and SCREEN_SIZE high
const int txtsize = 40;           // txtfnt's point size: the lines, hints and badge
const int smalltxtsize = 36;      // smalltxtfnt's: the headings
const int fps = 120;              // frames per second, at most
extern const int literalloop;     // 1: fill, compose and present the whole window every frame

extern SDL_Window *window;
extern SDL_Surface *screen;       // the window's surface: every frame is drawn here
extern Uint64 clock;              // performance counter at the previous frame's wait
extern TTF_Font *txtfnt;          // "Microsoft yahei" 40: letter lines, hints, badge
extern TTF_Font *smalltxtfnt;     // "Microsoft yahei" 36: the two headings
extern std::string fontname;      // the file they come from, without its directory
extern SDL_Surface *icon;
extern double scale;              // device pixels to a window pixel at 100 %: 1, 1.25, 1.5, 2 …

// Loop state and frame inputs.
extern int running;               // 1 until the window's close request
extern int yscroll;               // page offset: 0, -40, ..., lowestscroll() (-480 across)
extern int layout;                // the page's layout shown: across, or upright (a screen taller than wide)
extern int windowh;               // the window's height at 100 %: SCREEN_SIZE across, upright the screen's
extern int msdown;                // left press seen, no release yet
extern int msdowntemp;            // left press seen, its click not yet completed
extern int clicked;               // 1 only in the frame that completes a click
extern int hour, minute;          // local time of day at the frame's start
extern SDL_Point mspos;           // pointer at the frame's start, window pixels at 100 %

[[noreturn]] void die(const std::string &zh, const std::string &en, const char *why);   // Chinese, then English
std::string source_path(const std::string &relative);
void setup();
void openfonts(const std::u32string &chars);
void readagain();
void shutdown();

void frame();                     // main.cpp: one frame, steps 1 to 10

// loop.cpp
void followdisplay();
int lowestscroll();
void turnpage(int to, int height);
int minutesslept(int from, int to, long long wallgap, long long upgap, int sleeps);
void catchup();
void resumefrom(long long wall, int h, int m);
void readpointer(SDL_Point *at);
void handleevent(const SDL_Event &e);
void completeclick();
void planframe();
int presentation(const SDL_Rect **rects);
int tremblingboxes(SDL_Rect boxes[7]);
bool animating();
Uint32 idlewait();
Uint32 msuntilminute(long long nowms);

// Running, presenting and pacing the frames: desktop.cpp, or browser.cpp.
void runframes();
void present();
void pace();

// In a browser, the page's accessible layer over the canvas (access.cpp).
void preparelayer();
void showlayer();

// Everything drawn is made by these at start-up and freed at shutdown; the
// page works at 100 %, and these draw at the screen's scale.
SDL_Surface *loadimage(const char *path);
SDL_Surface *rendertext(TTF_Font *font, const char *text, Uint32 fg, Uint32 bg);
SDL_Surface *rendertext(TTF_Font *font, const char *text, Uint32 fg);
void scaleto(double s);
int todevice(int v);
int tological(int v);
void draw(SDL_Surface *img, int x, int y);
SDL_Rect drawnbox(SDL_Surface *img, int x, int y, int margin);
const char *textof(SDL_Surface *img);
int randint(int lo, int hi);

// The platform layer (platform_linux.cpp, platform_windows.cpp,
// platform_web.cpp; posix.cpp has what Linux and the web share).
std::string nativepath(const char *path);
double displayscale(int width);   // for a window width px wide at 100 %
int displaylayout(int column, int *height);   // across, or upright in a browser taller than wide
void localclock(int *h, int *m);
long long nowms();
long long uptimems();             // a clock for the time between frames
extern const int uptimesleeps;    // 1: uptimems() goes on while the machine sleeps
const void *findfont(const char *family, const std::u32string &chars, size_t *size,
                     long *index, std::string *found);
void closefont(const void *data, size_t size);
void showerror(const char *title, const char *message);

}
