#!/usr/bin/env python3
"""The page at the desktop's scale, as GNOME and KDE set it: with Xft.dpi 192
(200 %) and 144 (150 %) in the screen's resources the window is 2280 × 1140
(1710 × 855) device pixels; each line's box stands at its place at 100 %
times the scale and holds its text as SDL2_ttf renders it at 40 × the scale
on its box colour; the headings are drawn at 36 × the scale; a wheel step
moves the page by 40 × the scale, and at 11:11 a click on line 0, where it
stands, opens it with its hint at the scaled place. With Xft.dpi 96 the
window and page are those with none set.

    (YANMO, XWIN, SOURCE, TTFRENDER, FONTCONFIG_FILE in the environment)"""
import os
import subprocess
import tempfile
import time

from harness import Clock, Display, Image, Program, check, finish, todevice, wait

TTFRENDER = os.environ["TTFRENDER"]
FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"   # the tests' one font (fonts.conf.in)
LINES = [("我还是单身，", 60), ("但我愿陪你一生一世。", 130), ("我也要说：“我爱你”。", 410)]


def reference(text, size, box):
    """The text as SDL2_ttf renders it, black on the box colour."""
    fd, path = tempfile.mkstemp(suffix=".ppm")
    os.close(fd)
    try:
        subprocess.run([TTFRENDER, FONT, str(size), text, box, path], check=True)
        return Image.ppm(path)
    finally:
        os.unlink(path)


def largest(a, b):
    """The largest difference of a channel between two images of one size."""
    return max(abs(x - y) for x, y in zip(a.pixels, b.pixels))


def crop(img, x, y, w, h):
    return Image(w, h, img.region(x, y, x + w, y + h))


plain = Display()
p = Program(plain, clock=Clock("2026-12-18 10:00:00"))
try:
    check(p.findwindow(), "with no Xft.dpi the window opens at 1140 × 570")
    unscaled = p.drawn()
finally:
    p.kill()
    plain.close()

same = Display(dpi=96)
p = Program(same, clock=Clock("2026-12-18 10:00:00"))
try:
    check(p.findwindow() and p.drawn().pixels == unscaled.pixels, "with Xft.dpi 96 the page is the same, pixel for pixel")
finally:
    p.kill()
    same.close()

for dpi, size in [(192, (2280, 1140)), (144, (1710, 855))]:
    s = dpi / 96
    dev = lambda v: todevice(v, s)
    display = Display((2560, 1440), dpi)
    clock = Clock("2026-12-18 10:00:00")
    p = Program(display, clock=clock)
    try:
        check(p.findwindow() and p.size == size, "Xft.dpi %d: the window is %d × %d" % ((dpi,) + size))
        top = p.drawn(dev(50), dev(60))
        for text, y in LINES:
            want = reference(text, dev(40), "F4F4F4")
            got = crop(top, dev(50), dev(y), want.w, want.h)
            check(top.hexat(dev(50) - 1, dev(y)) == "FFFFFF" and largest(got, want) <= 1,
                  "Xft.dpi %d: \"%s\" stands at (%d, %d), as SDL2_ttf renders it at %d (%d)"
                  % (dpi, text, dev(50), dev(y), dev(40), largest(got, want)))
        want = reference("萤萤来信：", dev(36), "FFFFFF")
        got = crop(top, 0, 0, want.w, want.h)
        check(largest(got, want) <= 1, "Xft.dpi %d: the heading as SDL2_ttf renders it at %d, on the page (%d)"
              % (dpi, dev(36), largest(got, want)))

        p.click(dev(600), dev(300), 5)
        moved = wait(lambda: (lambda img: img if img and img.hexat(dev(50), dev(60) - dev(40)) == "F4F4F4"
                              and img.region(0, 0, dev(45), size[1] - dev(40)) ==
                              top.region(0, dev(40), dev(45), size[1]) else None)(p.shot()), 5)
        check(moved, "Xft.dpi %d: a wheel step moves the page up by %d px" % (dpi, dev(40)))
        p.click(dev(600), dev(300), 4)
        check(wait(lambda: (lambda img: img and img.pixels == top.pixels)(p.shot()), 5),
              "Xft.dpi %d: and a step back returns it" % dpi)

        clock.set("2026-12-18 11:11:00")
        time.sleep(0.3)
        p.click(dev(60), dev(80))
        opened = p.drawn(dev(470), dev(60), "FFE0E0", 5)
        check(opened and opened.hexat(dev(470) - 1, dev(60)) == "FFFFFF",
              "Xft.dpi %d: at 11:11 a click on line 0 opens it, its hint at (%d, %d)" % (dpi, dev(470), dev(60)))
        p.requestclose()
        check(p.wait(5) == 0, "Xft.dpi %d: a close request ends it" % dpi)
    finally:
        p.kill()
        display.close()
finish()
