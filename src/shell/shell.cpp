// Start-up (everything the shell does before the first frame), the images
// it prepares for the page, and shutdown. Every failure at start-up ends the
// program through die(), with the library's own error text.
#include "shell/shell.h"
#include "letters/letters.h"
#include <SDL_image.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace yanmo {

static const char *const title = "雁·陌";
static const char *const fontfamily = "Microsoft yahei";
static const char *const iconpath = "assets\\icon.ico";
static const int txtsize = 40, smalltxtsize = 36;   /* point sizes */

SDL_Window *window;
SDL_Surface *screen;
Uint64 clock;
TTF_Font *txtfnt, *smalltxtfnt;
SDL_Surface *icon;

static const void *fontdata;      /* the font file, shared by both sizes */
static size_t fontsize;
static SDL_Surface *images[40];   /* everything prepared (33), freed at shutdown */
static int nimages;

void die(const std::string &what, const char *why)
{
    std::string message = why && *why ? what + ": " + why : what;
    fprintf(stderr, "yanmo: %s\n", message.c_str());
    showerror(title, message.c_str());
    exit(1);
}

// The resource base directory joined with a relative path; of the empty
// path, the directory itself followed by a separator.
//
// The program is packaged when its assets stand where a package puts them,
// judged from the executable's own location only: beside it (the unpacked
// .run, the Windows zip and installer) or in the install prefix's share
// directory (an installed tree, the .deb). The base is then that directory.
// Otherwise it runs unpackaged and the base is the current directory.
std::string source_path(const std::string &relative)
{
    namespace fs = std::filesystem;
    std::error_code err;
    fs::path base;
    if (char *exe = SDL_GetBasePath()) {
        fs::path bin = fs::u8path(exe);
        SDL_free(exe);
        for (const fs::path &packaged : {bin, bin / YANMO_SHAREDIR})
            if (base.empty() && fs::is_directory(packaged / "assets", err))
                base = packaged.lexically_normal();
    }
    if (base.empty())
        base = fs::current_path(err);
    if (base.empty())
        die("cannot read the current directory", err.message().c_str());
    return (base / fs::u8path(relative)).u8string();
}

void setup()
{
    std::string base = source_path("");
    std::error_code err;
    std::filesystem::current_path(std::filesystem::u8path(base), err);
    if (err)
        die("cannot enter the resource directory " + base, err.message().c_str());
    // The plain window framebuffer (XShm on X11, GDI on Windows), not SDL's
    // texture framebuffer. Measured by scripts/bench under Xvfb, the literal
    // loop costs 84 % of a core through the texture framebuffer (software
    // OpenGL, and a probe window at start-up) and 8 % through the plain one;
    // this program, one line trembling, 1.7 % through the plain one. On
    // Windows SDL already prefers GDI's BitBlt to Direct3D textures for
    // window surfaces, so this keeps its default there.
    if (!YANMO_LITERAL_LOOP)
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    // Touches follow their own rules (loop.cpp), not the mouse's: a swipe
    // must not end in a click.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) < 0)
        die("cannot start the video system (is there a display?)", SDL_GetError());
    // With no display SDL falls back to drawing off screen, where nobody
    // would ever see the page.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy"))
        die("cannot start the video system: there is no display to open the window on", nullptr);
    if (TTF_Init() < 0)
        die("cannot start the text renderer", TTF_GetError());
    window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              2 * SCREEN_SIZE, SCREEN_SIZE, 0);
    if (!window)
        die("cannot open the window", SDL_GetError());
    screen = SDL_GetWindowSurface(window);
    if (!screen)
        die("cannot draw in the window", SDL_GetError());
    clock = SDL_GetPerformanceCounter();
    openfonts(programchars());
    SDL_SetWindowTitle(window, title);
    icon = loadimage(iconpath);
    SDL_SetWindowIcon(window, icon);
}

// Both sizes come from one reading of the one font file that has every
// character the program draws.
void openfonts(const std::u32string &chars)
{
    long index;
    std::string file;
    fontdata = findfont(fontfamily, chars, &fontsize, &index, &file);
    if (!fontdata && file.empty())
        die(std::string("no installed font has the program's Chinese characters: neither \"") +
                fontfamily + "\" nor any font that could stand in for it", nullptr);
    if (!fontdata)
        die("cannot read the font file " + file, nullptr);
    txtfnt = TTF_OpenFontIndexRW(SDL_RWFromConstMem(fontdata, (int)fontsize), 1, txtsize, index);
    if (!txtfnt)
        die("cannot open the font " + file, TTF_GetError());
    smalltxtfnt =
        TTF_OpenFontIndexRW(SDL_RWFromConstMem(fontdata, (int)fontsize), 1, smalltxtsize, index);
    if (!smalltxtfnt)
        die("cannot open the font " + file, TTF_GetError());
}

static SDL_Surface *keep(SDL_Surface *img)
{
    SDL_assert_always(nimages < (int)SDL_arraysize(images));
    return images[nimages++] = img;
}

SDL_Surface *loadimage(const char *path)
{
    std::string file = nativepath(path);
    SDL_Surface *img = IMG_Load(file.c_str());
    if (!img)
        die("cannot load " + source_path(file), IMG_GetError());
    return keep(img);
}

static SDL_Color colour(Uint32 rgb)
{
    return {Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb), 255};
}

// A text on an opaque box, converted once to the window's format so that a
// frame copies it without converting.
SDL_Surface *rendertext(TTF_Font *font, const char *text, Uint32 fg, Uint32 bg)
{
    SDL_Surface *shaded = TTF_RenderUTF8_Shaded(font, text, colour(fg), colour(bg));
    if (!shaded)
        die(std::string("cannot render \"") + text + "\"", TTF_GetError());
    SDL_Surface *img = SDL_ConvertSurface(shaded, screen->format, 0);
    SDL_FreeSurface(shaded);
    if (!img)
        die(std::string("cannot prepare \"") + text + "\"", SDL_GetError());
    return keep(img);
}

// A text with no box: transparent outside the glyphs.
SDL_Surface *rendertext(TTF_Font *font, const char *text, Uint32 fg)
{
    SDL_Surface *img = TTF_RenderUTF8_Blended(font, text, colour(fg));
    if (!img)
        die(std::string("cannot render \"") + text + "\"", TTF_GetError());
    return keep(img);
}

// A uniform random integer from lo to hi, both included.
int randint(int lo, int hi)
{
    static std::minstd_rand engine(std::random_device{}());
    return std::uniform_int_distribution<int>(lo, hi)(engine);
}

void draw(SDL_Surface *img, int x, int y)
{
    SDL_Rect at = {x, y, 0, 0};
    SDL_BlitSurface(img, nullptr, screen, &at);
}

void shutdown()
{
    while (nimages > 0)
        SDL_FreeSurface(images[--nimages]);
    TTF_CloseFont(smalltxtfnt);
    TTF_CloseFont(txtfnt);
    closefont(fontdata, fontsize);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
}

}
