#!/usr/bin/env python3
"""The puzzle played on the real program, its clock moved while it runs:
line 0 trembles in 11:11 and stands still after it, a click opens it with
its red hint, 18:07 unseals line 5 and 18:15 line 0 with badge and clock
picture, and a restart finds every line sealed again."""
import os
import tempfile
import time

from harness import Clock, Display, Program, check, finish, wait

DAY = "2026-12-18 "
display = Display()
clock = Clock(DAY + "11:10:00")


def shots(p, n=6, gap=0.05):
    out = []
    for _ in range(n):
        out.append(p.shot())
        time.sleep(gap)
    return out


def line0box(img):
    """Line 0's box with the 2 px the tremble can move it (its image is at most 420 × 60)."""
    return img.region(48, 58, 472, 122)


def outside0(img):
    return img.row(40) + img.region(0, 124, 1140, 570) + img.region(474, 0, 1140, 124)


p = Program(display, clock=clock)
try:
    check(p.findwindow(), "the window opens at 11:10")
    still = p.drawn()
    check(len({line0box(s) for s in shots(p)}) == 1, "at 11:10 line 0 stands still")

    clock.set(DAY + "11:11:00")
    trembling = wait(lambda: len({line0box(s) for s in shots(p)}) > 1, 5)
    check(trembling, "at 11:11 line 0 trembles: screenshots a few frames apart differ in its box")
    check(all(outside0(s) == outside0(still) for s in shots(p, 3)), "and nothing else moves")

    clock.set(DAY + "11:12:00")
    time.sleep(0.3)
    after = shots(p)
    check(all(s.pixels == still.pixels for s in after), "at 11:12 it stands still at rest again")
    p.click(60, 80)
    time.sleep(0.3)
    check(p.shot().pixels == still.pixels, "a click on it then does nothing")

    clock.set(DAY + "11:11:00")
    wait(lambda: len({line0box(s) for s in shots(p, 3)}) > 1, 5)
    p.click(60, 80)
    opened = p.drawn(470, 60, "FFE0E0", 3)
    check(opened, "a click while it trembles opens it: the hint's box at (470, 60)")
    check(opened and opened.hexat(469, 60) == "FFFFFF" and
          b"\xff\x00\x00" in opened.region(470, 60, 1140, 110), "with its red text from x = 470")

    clock.set(DAY + "14:00:00")
    time.sleep(0.3)
    check(len({line0box(s) for s in shots(p)}) > 1 and p.shot().hexat(470, 60) == "FFE0E0",
          "hours later it still trembles and shows its hint")

    clock.set(DAY + "18:07:00")
    five = p.drawn(470, 410, "D0FFD0", 3)
    check(five, "at 18:07 line 5 is unsealed without a click: its green badge")
    check(five and five.hexat(635, 425) == "FFFAEB", "and its clock picture at x = 620")

    clock.set(DAY + "18:15:00")
    done = p.drawn(470, 60, "D0FFD0", 3)
    check(done, "at 18:15 line 0 is unsealed: its green badge at (470, 60)")
    time.sleep(0.2)
    rest = shots(p, 4)
    check(len({line0box(s) for s in rest}) == 1, "and it rests for good")
    check(b"\x00\xff\x00" in rest[-1].region(470, 60, 620, 110) and rest[-1].hexat(635, 75) == "FFFAEB",
          "showing 已解封 in green and its clock picture")
    rest[-1].save(os.path.join(os.environ.get("OUT", tempfile.gettempdir()), "unsealed.png"))
    p.requestclose()
    check(p.wait(5) == 0, "the program closes")
finally:
    p.kill()

p = Program(display, clock=clock)
try:
    p.findwindow()
    fresh = p.drawn()
    check(fresh and fresh.pixels == still.pixels, "a restart at 18:15 finds every line sealed again")
    p.requestclose()
    check(p.wait(5) == 0, "and it closes too: %s" % getattr(p, "stderr", "").strip()[-300:])
finally:
    p.kill()
    display.close()
finish()
