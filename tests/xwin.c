/* xwin: what the end-to-end tests need of X that xdotool lacks.
 *
 *   xwin shot WINDOW FILE   writes the window's pixels as a binary PPM
 *   xwin close WINDOW       sends WM_DELETE_WINDOW, as a window manager does
 *                           when the user closes a window
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

int main(int argc, char **argv)
{
    Display *d = XOpenDisplay(NULL);
    if (!d || argc < 3) {
        fprintf(stderr, "usage: xwin shot WINDOW FILE | xwin close WINDOW (with DISPLAY set)\n");
        return 2;
    }
    Window w = strtoul(argv[2], NULL, 0);
    int rc = 2;
    if (!strcmp(argv[1], "shot") && argc == 4)
        rc = shot(d, w, argv[3]);
    else if (!strcmp(argv[1], "close"))
        rc = closewindow(d, w);
    XSync(d, False);
    XCloseDisplay(d);
    return rc;
}
