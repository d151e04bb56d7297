// The platform layer on Linux: the desktop's scale, the clock that counts
// suspends and the message box of a failed start. The system font, looked
// up by family name through fontconfig, is in fontconfig.cpp; asset paths
// and the local clock are in posix.cpp.
#include "shell/shell.h"
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace yanmo {

// The desktop's scale as GTK and Qt take it: Xft.dpi in the screen's
// resources (GNOME and KDE write 192 for 200 %) over 96; 1 where it is unset
// or out of reason. X11 has no other: read once, for the window is made at it.
double displayscale(int)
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

// The window is the page across, 1140 × 570 at the scale, however the
// screen stands.
int displaylayout(int, int *height)
{
    *height = SCREEN_SIZE;
    return 0;                     /* across */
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

// SDL's X11 box draws each line of a message as one line however long,
// past the screen's edge: long lines are broken at the last space within
// boxcolumns, or between two Chinese characters (which take two columns).
static const int boxcolumns = 72;

static std::string wrapped(const char *message)
{
    std::string out;
    int column = 0;
    size_t lastspace = std::string::npos;
    for (const char *p = message; *p;) {
        int n = (*p & 0xE0) == 0xC0 ? 2 : (*p & 0xF0) == 0xE0 ? 3 : (*p & 0xF8) == 0xF0 ? 4 : 1;
        int width = n >= 3 ? 2 : 1;
        if (*p == '\n') {
            column = 0;
            lastspace = std::string::npos;
        } else if (column + width > boxcolumns) {
            if (width == 1 && lastspace != std::string::npos && *p != ' ') {
                out[lastspace] = '\n';
                column = 0;
                for (size_t k = lastspace + 1; k < out.size(); k++)
                    column += (out[k] & 0xC0) != 0x80 ? ((out[k] & 0xF0) >= 0xE0 ? 2 : 1) : 0;
            } else {
                out += '\n';
                column = 0;
            }
            lastspace = std::string::npos;
        }
        if (*p == ' ')
            lastspace = out.size();
        if (*p != '\n')
            column += width;
        out.append(p, n);
        p += n;
    }
    return out;
}

void showerror(const char *title, const char *message)
{
    std::string lines = wrapped(message);
    message = lines.c_str();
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
