/* xwin: what the end-to-end tests and the benchmark need of X that xdotool
 * lacks.
 *
 *   xwin shot WINDOW FILE     writes the window's pixels as a binary PPM
 *   xwin close WINDOW         sends WM_DELETE_WINDOW, as a window manager does
 *                             when the user closes a window
 *   xwin firstframe PROGRAM   starts PROGRAM, prints the milliseconds until its
 *                             1140 x 570 window shows a white page corner,
 *                             then closes it and waits for it to exit
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int shot(Display *d, Window w, const char *file)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return 1;
    XImage *img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img)
        return 1;
    FILE *f = fopen(file, "wb");
    if (!f)
        return 1;
    fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            unsigned long p = XGetPixel(img, x, y);
            unsigned char rgb[3] = {(p & img->red_mask) >> 16, (p & img->green_mask) >> 8,
                                    p & img->blue_mask};
            fwrite(rgb, 1, 3, f);
        }
    XDestroyImage(img);
    return fclose(f) != 0;
}

static int closewindow(Display *d, Window w)
{
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    return !XSendEvent(d, w, False, NoEventMask, &e);
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Windows come and go while a program starts: errors about them are expected. */
static int ignore(Display *d, XErrorEvent *e)
{
    (void)d, (void)e;
    return 0;
}

static long windowpid(Display *d, Window w)
{
    Atom type;
    int format;
    unsigned long n, left;
    unsigned char *data = NULL;
    long pid = -1;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &n, &left, &data) == Success && data && n == 1)
        pid = *(long *)data;
    if (data)
        XFree(data);
    return pid;
}

static int firstframe(Display *d, char *program)
{
    XSetErrorHandler(ignore);
    double start = now();
    pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, (char *)NULL);
        _exit(127);
    }
    for (;;) {
        Window root, parent, *kids;
        unsigned n;
        if (waitpid(pid, NULL, WNOHANG) == pid)
            return 1;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
            for (unsigned k = 0; k < n; k++) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(d, kids[k], &a) || a.width != 1140 || a.height != 570 ||
                    a.map_state != IsViewable || windowpid(d, kids[k]) != pid)
                    continue;
                XImage *img = XGetImage(d, kids[k], 1139, 0, 1, 1, AllPlanes, ZPixmap);
                unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0;
                if (img)
                    XDestroyImage(img);
                if (p == 0xFFFFFF) {
                    printf("%.1f\n", now() - start);
                    closewindow(d, kids[k]);
                    XFlush(d);
                    XFree(kids);
                    waitpid(pid, NULL, 0);
                    return 0;
                }
            }
            XFree(kids);
        }
        usleep(500);
    }
}

int main(int argc, char **argv)
{
    Display *d = XOpenDisplay(NULL);
    if (!d || argc < 3) {
        fprintf(stderr, "usage: xwin shot WINDOW FILE | close WINDOW | firstframe PROGRAM\n");
        return 2;
    }
    Window w = strtoul(argv[2], NULL, 0);
    int rc = 2;
    if (!strcmp(argv[1], "shot") && argc == 4)
        rc = shot(d, w, argv[3]);
    else if (!strcmp(argv[1], "close"))
        rc = closewindow(d, w);
    else if (!strcmp(argv[1], "firstframe"))
        rc = firstframe(d, argv[2]);
    XSync(d, False);
    XCloseDisplay(d);
    return rc;
}
