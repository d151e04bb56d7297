#!/usr/bin/env python3
"""The program that sleeps while nothing trembles shows the same screen as
the literal loop (LITERAL), which fills, composes and presents every frame:
at the top, at the bottom, after an unsealing, and outside the trembling
box while a line is opened. Sleeping, it still wakes a line in the first
moments of its minute, and sees a clock set forward within a second."""
import calendar
import os
import time

from harness import Clock, Display, Program, check, finish

LITERAL = os.environ["LITERAL"]
display = Display()


def screens(exe):
    """Screenshots of one run: at the top and bottom at 10:00, line 0 opened
    at 11:11, and after it is unsealed at 18:15."""
    clock = Clock("2026-12-18 10:00:00")
    p = Program(display, clock=clock, exe=exe)
    p.ownpid = True
    got = {}
    try:
        p.findwindow()
        got["top"] = p.drawn()
        for _ in range(12):
            p.click(600, 300, 5)
        got["bottom"] = p.drawn(50, 80, "FAFAFA")
        time.sleep(0.3)
        got["bottom"] = p.shot()
        for _ in range(12):
            p.click(600, 300, 4)
        p.drawn(50, 60, "F4F4F4")
        clock.set("2026-12-18 11:11:00")
        time.sleep(0.5)
        p.click(60, 80)
        got["opened"] = [p.drawn(470, 60, "FFE0E0")] + [p.shot() for _ in range(3)]
        clock.set("2026-12-18 18:15:00")
        p.drawn(470, 60, "D0FFD0")
        time.sleep(0.3)
        got["unsealed"] = p.shot()
        p.requestclose()
        p.wait(5)
    finally:
        p.kill()
    return got


def outsidebox(img):
    """All but line 0's box with its 2 px tremble margin."""
    return img.region(0, 0, 1140, 58) + img.region(0, 58, 48, 116) + img.region(300, 58, 1140, 116) + \
        img.region(0, 116, 1140, 570)


program, literal = screens(None), screens(LITERAL)
for name in ["top", "bottom", "unsealed"]:
    check(program[name] and literal[name] and program[name].pixels == literal[name].pixels,
          "the same screen as the literal loop: " + name)
check(all(s and outsidebox(s) == outsidebox(literal["opened"][0]) for s in program["opened"]),
      "the same screen outside the trembling box while line 0 is opened")


def lateness(clock, trigger, before=lambda: None, settle=lambda: None):
    """Seconds from the real moment `trigger` happens until line 0 trembles."""
    before()
    p = Program(display, clock=clock)
    try:
        p.findwindow()
        rest = p.drawn()
        settle()
        start = trigger()
        while time.time() < start + 3:
            s = p.shot()
            if s and s.region(48, 58, 300, 116) != rest.region(48, 58, 300, 116):
                return time.time() - start
        return None
    finally:
        p.requestclose()
        p.wait(5)
        p.kill()


# A clock that runs, 11:11:00 coming 2.6 s after the program starts: if it
# only looked at the clock once a second from its first frame, it would see
# the minute about half a second late.
clock = Clock()
boundary = calendar.timegm((2026, 12, 18, 11, 11, 0))
offset = int(boundary - time.time()) - 5
clock.set("%+d" % offset)
real = boundary - offset
late = lateness(clock, lambda: real, before=lambda: time.sleep(max(0, real - 2.6 - time.time())))
check(late is not None and late < 0.3, "a line wakes as its minute begins (%.3f s late)" % (late or -1))

clock = Clock("2026-12-18 08:30:00")
late = lateness(clock, lambda: (clock.set("2026-12-18 11:11:00"), time.time())[1],
                settle=lambda: time.sleep(1.5))
check(late is not None and late < 1.5, "a clock set forward by hours is seen within a second (%.3f s)" %
      (late or -1))
display.close()
finish()
