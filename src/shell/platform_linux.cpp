// The platform layer on Linux: the desktop's scale, the clock that counts
// suspends, the system font, looked up by family name through fontconfig,
// and the message box of a failed start. Asset paths and the local clock
// are in posix.cpp.
#include "shell/shell.h"
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace yanmo {

// The desktop's scale as GTK and Qt take it: Xft.dpi in the screen's
// resources (GNOME and KDE write 192 for 200 %) over 96; 1 where it is unset
// or out of reason. X11 has no other: read once, for the window is made at it.
double displayscale()
{
    static double found;
    if (found)
        return found;
    found = 1;
    Display *display = XOpenDisplay(nullptr);
    char *resources = display ? XResourceManagerString(display) : nullptr;
    if (resources) {
        XrmInitialize();
        XrmDatabase db = XrmGetStringDatabase(resources);
        char *type;
        XrmValue value;
        if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
            double dpi = atof(value.addr);
            if (dpi >= 48 && dpi <= 768)
                found = dpi / 96;
        }
        if (db)
            XrmDestroyDatabase(db);
    }
    if (display)
        XCloseDisplay(display);
    return found;
}

// Milliseconds on CLOCK_BOOTTIME, which goes on while the machine is
// suspended; CLOCK_MONOTONIC, and so SDL's ticks, stop.
long long uptimems()
{
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

const int uptimesleeps = 1;

// The best match for the family among the fonts that have every character
// asked for, mapped into memory; its file and face index (a .ttc holds
// several faces) come back too. fc-match alone would answer a Latin font
// for a missing family, and the text would come out as boxes.
const void *findfont(const char *family, const std::u32string &chars, size_t *size,
                     long *index, std::string *found)
{
    if (!FcInit())
        return nullptr;
    FcCharSet *need = FcCharSetCreate();
    for (char32_t c : chars)
        FcCharSetAddChar(need, c);
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)family);
    FcPatternAddCharSet(pattern, FC_CHARSET, need);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet *fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    for (int i = 0; fonts && i < fonts->nfont && found->empty(); i++) {
        FcCharSet *has;
        FcChar8 *file;
        int face;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetIsSubset(need, has) &&
            FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
            *found = (const char *)file;
            *index = FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &face) == FcResultMatch
                         ? face : 0;
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(need);
    FcFini();
    if (found->empty())
        return nullptr;

    void *data = MAP_FAILED;
    int fd = open(found->c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
        *size = st.st_size;
        data = mmap(nullptr, *size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    if (fd >= 0)
        close(fd);
    return data == MAP_FAILED ? nullptr : data;
}

void closefont(const void *data, size_t size)
{
    if (data)
        munmap((void *)data, size);
}

// SDL's X11 message box runs in a process of its own and waits for it,
// and SDL's handlers turn SIGTERM and SIGINT into a close request that
// nobody reads any more: a Ctrl-C or a kill would leave the box up, or
// behind. So the signals take their default course again, and the box is
// shown from a child leading a process group of its own, which it takes
// down as soon as the program ends, however it ends.
static void endbox(int)
{
    kill(0, SIGKILL);
}

void showerror(const char *title, const char *message)
{
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    pid_t program = getpid();
    pid_t box = fork();
    if (box == 0) {
        setpgid(0, 0);
        signal(SIGTERM, endbox);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != program)    /* it ended before the child could know */
            endbox(0);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, window);
        _exit(0);
    }
    if (box < 0)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, window);
    else
        while (waitpid(box, nullptr, 0) < 0 && errno == EINTR) {
        }
}

}
