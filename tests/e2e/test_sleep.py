#!/usr/bin/env python3
"""Minutes the machine slept through still count. The program is stopped
(SIGSTOP) while its wall clock and its uptime move on together, as across a
suspend, and continued: line 0 opened at 11:11 and asleep until 21:00 wakes
unsealed with line 5; line 3 opened at 16:00 wakes still opened, with lines
5, 0 and 1 unsealed. A clock set by hand while the program runs is not time
that passed: line 0 opened at 11:11 and the clock set to 21:00 unseals
nothing."""
import os
import signal
import tempfile
import time

from harness import Clock, Display, Program, check, finish, wait

DAY = "2026-12-18 "
HINT, BADGE, PAGE = "FFE0E0", "D0FFD0", "FFFFFF"
display = Display()


def opened(p, line, clock, at):
    """Starts at `at`, in the line's trigger minute, and clicks it once it trembles."""
    y = 60 + 70 * line
    check(p.findwindow(), "the window opens at %s" % at)
    p.drawn()
    p.click(60, y + 20)
    return check(p.drawn(470, y, HINT, 5), "line %d opened at %s: its hint" % (line, at))


def badges(shot):
    """Per letter line: 'badge', 'hint' or what stands in its hint column."""
    names = {BADGE: "badge", HINT: "hint"}
    return [names.get(shot.hexat(470, 60 + 70 * i + 1), shot.hexat(470, 60 + 70 * i + 1)) for i in range(6)]


def slept(p, clock, until):
    """Stops the program, moves its clocks on to `until`, continues it."""
    os.kill(p.proc.pid, signal.SIGSTOP)
    time.sleep(0.5)
    clock.set(DAY + until)
    time.sleep(0.5)
    os.kill(p.proc.pid, signal.SIGCONT)


SCENES = [
    # line, opened at, woken at, what the hint column then shows per line
    (0, "11:11:00", "21:00:00", ["badge", PAGE, PAGE, PAGE, PAGE, "badge"]),
    (3, "16:00:00", "21:00:00", ["badge", "badge", PAGE, "hint", PAGE, "badge"]),
]
for line, at, until, expect in SCENES:
    clock = Clock(DAY + at, uptime=True)
    p = Program(display, clock=clock)
    try:
        if opened(p, line, clock, at):
            slept(p, clock, until)
            shot = wait(lambda: (lambda s: s if s and badges(s) == expect else None)(p.shot()), 5)
            check(shot, "line %d opened at %s, asleep until %s: the hint column shows %s (it shows %s)"
                  % (line, at, until, expect, badges(p.shot())))
            if shot and line == 3:
                shot.save(os.path.join(os.environ.get("OUT", tempfile.gettempdir()), "slept.png"))
            time.sleep(0.3)
            check(badges(p.shot()) == expect, "and it stays so")
        p.requestclose()
        check(p.wait(5) == 0, "the program closes")
    finally:
        p.kill()

# Set by hand: the wall clock runs on, the uptime keeps its own pace.
clock = Clock(DAY + "11:11:00", moving=True)
p = Program(display, clock=clock)
try:
    if opened(p, 0, clock, "11:11:00"):
        clock.set(DAY + "21:00:00")
        time.sleep(1.5)
        shot = p.shot()
        check(badges(shot)[0] == "hint" and "badge" not in badges(shot),
              "the clock set by hand to 21:00: line 0 still shows its hint, nothing unsealed (%s)" % badges(shot))
    p.requestclose()
    check(p.wait(5) == 0, "the program closes")
finally:
    p.kill()
    display.close()
finish()
