#!/usr/bin/env python3
"""The Linux program's page as the web build must show it: screenshots of
the window at the top and after twelve wheel steps, at 10:00 (nothing
trembles), written as OUT/top.ppm and OUT/bottom.ppm.

    linuxpage.py OUT   (YANMO, XWIN, SOURCE and FONTCONFIG_FILE in the environment)"""
import os
import sys
import time

from harness import Clock, Display, Program, check, finish

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
display = Display()
p = Program(display, clock=Clock("2026-12-18 10:00:00"))
try:
    check(p.findwindow(), "the window opens")
    top = p.drawn()
    for _ in range(12):
        p.click(600, 300, 5)
    bottom = p.drawn(50, 80, "FAFAFA")
    time.sleep(0.3)
    bottom = p.shot()
    for name, shot in [("top", top), ("bottom", bottom)]:
        if check(shot, "the page at the " + name):
            shot.saveppm(os.path.join(out, name + ".ppm"))
    p.requestclose()
    check(p.wait(5) == 0, "it closes")
finally:
    p.kill()
    display.close()
finish()
