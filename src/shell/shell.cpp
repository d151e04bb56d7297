// Start-up (everything the shell does before the first frame), the images
// it prepares for the page and draws at the screen's scale, and shutdown.
// Every failure at start-up ends the program through die(), with the
// library's own error text.
#include "shell/shell.h"
#include "letters/letters.h"
#include <SDL_image.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace yanmo {

static const char *const programname = "yanmo", *const programtitle = "雁·陌";   /* until a letter names it */
static const char *const fontfamily = "Microsoft yahei";
static const char *const iconpath = "assets\\icon.ico";
static const char *const letterpath = "assets\\letter.txt";

SDL_Window *window;
SDL_Surface *screen;
Uint64 clock;
TTF_Font *txtfnt, *smalltxtfnt;
std::string fontname;
SDL_Surface *icon;
double scale = 1;

static const void *fontdata;      /* the font file, shared by every size */
static size_t fontsize;
static TTF_Font *scaledtxtfnt, *scaledsmalltxtfnt;   /* the two at the scale */

// Everything the page draws (33 images), made at start-up and freed at
// shutdown. The page has each image at 100 %: its size is what the line
// rectangles take. What is drawn is its twin at the screen's scale, the
// text rendered at the scaled size, a picture smoothly stretched, made
// again from what the image was made of whenever the scale changes. At
// scale 1 the twin is the image itself.
static const Uint32 nobox = 0xFF000000;   /* a text drawn on no box */
static SDL_Surface *images[40];   /* at 100 %, as the page has them */
static SDL_Surface *twins[40];    /* at the scale: what draw() copies */
static TTF_Font *fonts[40];       /* a text's font; nullptr for a picture */
static std::string texts[40];
static Uint32 inks[40], boxes[40];
static int nimages;

// What failed, said in Chinese and then in English; the file name and the
// library's own words (why) stay as they are, after the English. Until its
// letter is read the program goes by the name and title it was built with.
void die(const std::string &zh, const std::string &en, const char *why)
{
    std::string said = why && *why ? en + ": " + why : en;
    const char *name = lettername.empty() ? programname : lettername.c_str();
    const char *title = lettertitle.empty() ? programtitle : lettertitle.c_str();
    fprintf(stderr, "%s: %s\n%s: %s\n", name, zh.c_str(), name, said.c_str());
    showerror(title, (zh + "\n" + said).c_str());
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
        die("无法读取当前目录", "cannot read the current directory", err.message().c_str());
    return (base / fs::u8path(relative)).u8string();
}

static SDL_Surface *loadfile(const char *path)
{
    std::string file = nativepath(path);
    SDL_Surface *img = IMG_Load(file.c_str());
    if (!img)
        die("无法载入图片 " + source_path(file), "cannot load " + source_path(file), IMG_GetError());
    return img;
}

// The letter refused, in the words lettertool check has for it: each
// refusal in Chinese, then each in English, the first few of them.
[[noreturn]] static void refuseletter()
{
    static const int shown = 5;
    std::string all = refusals(), zh, en;
    size_t at = 0;
    for (int n = 0; n < 2 * SDL_min(nrefusals, shown); n++) {
        size_t end = all.find('\n', at);
        (n % 2 ? en : zh) += (n < 2 ? "" : "\n") + all.substr(at, end - at);
        at = end + 1;
    }
    if (nrefusals + nunsaid > shown) {
        zh += "\n……还有 " + std::to_string(nrefusals + nunsaid - shown) + " 处";
        en += "\n… and " + std::to_string(nrefusals + nunsaid - shown) + " more";
    }
    die("信有错：" + zh, "the letter is wrong: " + en, nullptr);
}

// The letter, read and checked as the build checks it: a letter the build
// accepted is read whole; one changed since, or damaged, is refused. No
// more than a letter may hold is read.
static void readletterfile()
{
    std::string file = nativepath(letterpath), path = source_path(file), text;
    FILE *in = fopen(file.c_str(), "rb");
    char chunk[4096];
    for (size_t n; in && text.size() <= size_t(maxletterbytes) && (n = fread(chunk, 1, sizeof chunk, in)) > 0;)
        text.append(chunk, n);
    if (!in || ferror(in))
        die("无法读取信 " + path, "cannot read the letter " + path, strerror(errno));
    fclose(in);
    readletter(text, path);
    checkletter();
    if (nrefusals)
        refuseletter();
}

// The fonts that draw the letter, and the letter measured with them: one
// that cannot be drawn is refused, as lettertool check refuses it.
static void fitfonts()
{
    openfonts(letterchars());
    if (fitletter(txtfnt, smalltxtfnt, fontname))
        refuseletter();
}

void setup()
{
    std::string base = source_path("");
    std::error_code err;
    std::filesystem::current_path(std::filesystem::u8path(base), err);
    if (err)
        die("无法进入资源目录 " + base, "cannot enter the resource directory " + base, err.message().c_str());
    readletterfile();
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
    // On Windows the window is drawn at the screen's own density, each
    // screen's, rather than drawn at 96 dpi and stretched by Windows into a
    // blur: its sizes are device pixels, and the page scales itself.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) < 0)
        die("无法启动图形系统（有没有显示器？）", "cannot start the video system (is there a display?)",
            SDL_GetError());
    // With no display SDL falls back to drawing off screen, where nobody
    // would ever see the page.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy"))
        die("无法启动图形系统：没有可以打开窗口的显示器",
            "cannot start the video system: there is no display to open the window on", nullptr);
    if (TTF_Init() < 0)
        die("无法启动文字渲染", "cannot start the text renderer", TTF_GetError());
    scale = displayscale(pagewidths[layout]);
    fitfonts();        /* before a window opens for a page that cannot be drawn */
    window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              todevice(pagewidths[layout]), todevice(windowh), 0);
    if (!window)
        die("无法打开窗口", "cannot open the window", SDL_GetError());
    screen = SDL_GetWindowSurface(window);
    if (!screen)
        die("无法在窗口里绘图", "cannot draw in the window", SDL_GetError());
    clock = SDL_GetPerformanceCounter();
    SDL_SetWindowTitle(window, lettertitle.c_str());
    icon = loadfile(iconpath);
    SDL_SetWindowIcon(window, icon);
}

[[noreturn]] static void nofont()
{
    die(std::string("没有一个已安装的字体含有程序的汉字：既没有“") + fontfamily + "”，也没有能代替它的字体",
        std::string("no installed font has the program's Chinese characters: neither \"") + fontfamily +
            "\" nor any font that could stand in for it", nullptr);
}

static TTF_Font *openfont(const std::string &file, long index, int size)
{
    TTF_Font *font = TTF_OpenFontIndexRW(SDL_RWFromConstMem(fontdata, (int)fontsize), 1, size, index);
    if (!font)
        die("无法打开字体 " + file, "cannot open the font " + file, TTF_GetError());
    return font;
}

// Every size comes from one reading of the one font file that has the
// characters the program draws: the two sizes of the page, and the two at
// the screen's scale that its texts are drawn in. A font with none of the
// letter's Chinese characters is no font for it (where no installed font
// has them, the best is a Latin one); one that lacks a few, the letter
// must do without (fitletter() says where they stand).
void openfonts(const std::u32string &chars)
{
    long index;
    std::string file;
    fontdata = findfont(fontfamily, chars, &fontsize, &index, &file);
    if (!fontdata && file.empty())
        nofont();
    if (!fontdata)
        die("无法读取字体文件 " + file, "cannot read the font file " + file, nullptr);
    txtfnt = openfont(file, index, txtsize);
    bool chinese = false, drawn = false;
    for (char32_t c : chars)
        if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF)) {
            chinese = true;
            drawn = drawn || TTF_GlyphIsProvided32(txtfnt, c);
        }
    if (chinese && !drawn)
        nofont();
    smalltxtfnt = openfont(file, index, smalltxtsize);
    scaledtxtfnt = openfont(file, index, todevice(txtsize));
    scaledsmalltxtfnt = openfont(file, index, todevice(smalltxtsize));
    size_t slash = file.find_last_of("/\\");
    fontname = slash == std::string::npos ? file : file.substr(slash + 1);
}

// A coordinate at 100 % in device pixels: to the nearest, halves up, above
// the window (negative) as below.
int todevice(int v)
{
    return (int)SDL_floor(v * scale + 0.5);
}

// The pixel at 100 % that a device pixel belongs to, as draw() places it:
// the p with todevice(p) <= v < todevice(p + 1).
int tological(int v)
{
    int p = (int)SDL_floor((v + 0.5) / scale);
    while (todevice(p) > v)
        p--;
    while (todevice(p + 1) <= v)
        p++;
    return p;
}

static SDL_Color colour(Uint32 rgb)
{
    return {Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb), 255};
}

// A text on its box (or on none), converted once to the window's format so
// that a frame copies it without converting.
static SDL_Surface *render(TTF_Font *font, const std::string &text, Uint32 ink, Uint32 box)
{
    SDL_Surface *img = box == nobox ? TTF_RenderUTF8_Blended(font, text.c_str(), colour(ink))
                                    : TTF_RenderUTF8_Shaded(font, text.c_str(), colour(ink), colour(box));
    if (!img)
        die("无法渲染“" + text + "”", "cannot render \"" + text + "\"", TTF_GetError());
    if (box == nobox)
        return img;
    SDL_Surface *converted = SDL_ConvertSurface(img, screen->format, 0);
    SDL_FreeSurface(img);
    if (!converted)
        die("无法准备“" + text + "”", "cannot prepare \"" + text + "\"", SDL_GetError());
    return converted;
}

// A picture at the scale: stretched with its colours weighted by their
// opacity, so that its transparent (black) surroundings leave no dark rim.
static SDL_Surface *stretch(SDL_Surface *picture)
{
    SDL_Surface *from = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Surface *to = SDL_CreateRGBSurfaceWithFormat(0, SDL_max(1, todevice(picture->w)),
                                                     SDL_max(1, todevice(picture->h)), 32,
                                                     SDL_PIXELFORMAT_ARGB8888);
    if (!from || !to || SDL_PremultiplyAlpha(from->w, from->h, from->format->format, from->pixels,
                                             from->pitch, from->format->format, from->pixels,
                                             from->pitch) < 0 ||
        SDL_SoftStretchLinear(from, nullptr, to, nullptr) < 0)
        die("无法缩放图片", "cannot scale a picture", SDL_GetError());
    SDL_FreeSurface(from);
    for (int y = 0; y < to->h; y++)
        for (Uint32 *p = (Uint32 *)((Uint8 *)to->pixels + y * to->pitch), *end = p + to->w; p < end; p++) {
            Uint32 a = *p >> 24;
            if (a > 0 && a < 255)
                *p = a << 24 | SDL_min(255u, ((*p >> 16 & 255) * 255 + a / 2) / a) << 16 |
                     SDL_min(255u, ((*p >> 8 & 255) * 255 + a / 2) / a) << 8 |
                     SDL_min(255u, ((*p & 255) * 255 + a / 2) / a);
        }
    SDL_SetSurfaceBlendMode(to, SDL_BLENDMODE_BLEND);
    return to;
}

static void maketwin(int k)
{
    if (twins[k] != images[k])
        SDL_FreeSurface(twins[k]);
    if (scale == 1)
        twins[k] = images[k];
    else if (fonts[k])
        twins[k] = render(fonts[k] == txtfnt ? scaledtxtfnt : scaledsmalltxtfnt, texts[k], inks[k], boxes[k]);
    else
        twins[k] = stretch(images[k]);
}

static SDL_Surface *keep(SDL_Surface *img, TTF_Font *font, const char *text, Uint32 ink, Uint32 box)
{
    SDL_assert_always(nimages < (int)SDL_arraysize(images));
    int k = nimages++;
    images[k] = img;
    fonts[k] = font;
    texts[k] = text;
    inks[k] = ink;
    boxes[k] = box;
    maketwin(k);
    return img;
}

// Everything drawn, made again at scale s: the window shows it at once.
void scaleto(double s)
{
    scale = s;
    if (TTF_SetFontSize(scaledtxtfnt, todevice(txtsize)) < 0 ||
        TTF_SetFontSize(scaledsmalltxtfnt, todevice(smalltxtsize)) < 0)
        die("无法设置字号", "cannot size the font", TTF_GetError());
    for (int k = 0; k < nimages; k++)
        maketwin(k);
}

SDL_Surface *loadimage(const char *path)
{
    return keep(loadfile(path), nullptr, "", 0, nobox);
}

SDL_Surface *rendertext(TTF_Font *font, const char *text, Uint32 fg, Uint32 bg)
{
    return keep(render(font, text, fg, bg), font, text, fg, bg);
}

// A text with no box: transparent outside the glyphs.
SDL_Surface *rendertext(TTF_Font *font, const char *text, Uint32 fg)
{
    return keep(render(font, text, fg, nobox), font, text, fg, nobox);
}

// A uniform random integer from lo to hi, both included.
int randint(int lo, int hi)
{
    static std::minstd_rand engine(std::random_device{}());
    return std::uniform_int_distribution<int>(lo, hi)(engine);
}

static int imageindex(SDL_Surface *img)
{
    int k = 0;
    while (images[k] != img)      /* everything drawn was made here */
        k++;
    return k;
}

static SDL_Surface *twinof(SDL_Surface *img)
{
    return twins[imageindex(img)];
}

// The text an image was rendered from; "" for a picture.
const char *textof(SDL_Surface *img)
{
    return texts[imageindex(img)].c_str();
}

// An image's twin at the window position (x, y) at 100 %.
void draw(SDL_Surface *img, int x, int y)
{
    SDL_Rect at = {todevice(x), todevice(y), 0, 0};
    SDL_BlitSurface(twinof(img), nullptr, screen, &at);
}

// The window box, in device pixels, that an image covers wherever it is
// drawn within margin px of (x, y) at 100 %.
SDL_Rect drawnbox(SDL_Surface *img, int x, int y, int margin)
{
    SDL_Surface *twin = twinof(img);
    int left = todevice(x - margin), top = todevice(y - margin);
    return {left, top, todevice(x + margin) - left + twin->w, todevice(y + margin) - top + twin->h};
}

// Everything drawn of the letter, and its fonts, freed.
static void closeletter()
{
    while (nimages > 0) {
        nimages--;
        if (twins[nimages] != images[nimages])
            SDL_FreeSurface(twins[nimages]);
        SDL_FreeSurface(images[nimages]);
        twins[nimages] = images[nimages] = nullptr;
    }
    TTF_CloseFont(scaledsmalltxtfnt);
    TTF_CloseFont(scaledtxtfnt);
    TTF_CloseFont(smalltxtfnt);
    TTF_CloseFont(txtfnt);
    closefont(fontdata, fontsize);
}

// The letter read again from its file, with its fonts, for everything
// drawn to be made again (the page for writing letters gives its preview
// each change of the letter so); refused, as at start-up.
void readagain()
{
    closeletter();
    readletterfile();
    fitfonts();
    SDL_SetWindowTitle(window, lettertitle.c_str());
}

void shutdown()
{
    closeletter();
    SDL_FreeSurface(icon);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
}

}
