#!/usr/bin/env python3
"""The real window under Xvfb: its size, title and icon, the page drawn in
CJK glyphs with its boxes, wheel steps and their bounds, the close request,
and a start from a directory without assets."""
import os
import tempfile
import time

from harness import Clock, Display, Program, check, finish, wait

display = Display()
clock = Clock("2026-12-18 10:00:00")  # no line wakes at 10:00: the page stands still
p = Program(display, clock=clock)
try:
    check(p.findwindow(), "the window opens")
    geometry = p.x("xwininfo", "-id", str(p.window)).stdout
    check("Width: 1140" in geometry and "Height: 570" in geometry, "the window is 1140 × 570")
    # The window opens before its title and icon are set: wait for them.
    check(wait(lambda: '"雁·陌"' in p.prop("_NET_WM_NAME")), "the title is 雁·陌")
    check(wait(lambda: "Icon (48 x 48)" in p.prop("_NET_WM_ICON")), "the window has its 48 px icon")
    hints = p.prop("WM_NORMAL_HINTS")
    check("minimum size: 1140 by 570" in hints and "maximum size: 1140 by 570" in hints,
          "the window cannot be resized")

    top = p.drawn()
    top.save(os.path.join(os.environ.get("OUT", tempfile.gettempdir()), "window.png"))
    check(top.hexat(1100, 20) == "FFFFFF", "the page is white")
    check(top.hexat(50, 60) == "F4F4F4" and top.hexat(49, 60) == "FFFFFF",
          "the first line's box starts at (50, 60)")
    # Six different characters, so six different 40 px cells: boxes for a
    # missing glyph would all look alike.
    cells = [top.region(50 + 40 * k, 60, 90 + 40 * k, 110) for k in range(6)]
    check(len(set(cells)) == 6 and all(c.count(b"\x00\x00\x00") for c in cells),
          "the first line shows six distinct CJK glyphs")

    def step(button, expect_change=True):
        before = p.shot()
        p.click(600, 300, button)
        if expect_change:
            return wait(lambda: (lambda s: s if s and s.pixels != before.pixels else None)(p.shot()), 3)
        time.sleep(0.4)
        return p.shot()

    one = step(5)
    check(one and all(one.row(y) == top.row(y + 40) for y in range(0, 530)),
          "a step towards the user moves the page up by 40 px")
    for _ in range(11):
        last = step(5)
    check(last and last.hexat(50, 80) == "FAFAFA" and last.hexat(50, 220) == "F4F4F4"
          and last.hexat(50, 430) == "FAFAFA" and last.hexat(49, 80) == "FFFFFF",
          "twelve steps show the whole reply, its lines at y = 80 … 430")
    more = step(5, expect_change=False)
    check(more.pixels == last.pixels, "a thirteenth step does nothing: −480 is the lowest")
    for _ in range(12):
        back = step(4)
    check(back and back.pixels == top.pixels, "twelve steps away from the user return to the top")
    check(step(4, expect_change=False).pixels == top.pixels, "a step away at the top does nothing")

    p.requestclose()
    check(p.wait(5) == 0, "a close request ends the program with status 0")
finally:
    p.kill()

empty = tempfile.mkdtemp(prefix="yanmo-noassets-")
p = Program(display, cwd=empty, clock=clock)
try:
    box = p.messagebox()
    check(box, "a start without assets shows a message box")
    if box:
        p.requestclose(box)  # the user dismisses it
    status = p.wait(5)
    check(status not in (None, 0), "and ends with a non-zero status (%s)" % status)
    check("assets/letter.txt" in getattr(p, "stderr", ""), "naming the first file it reads, assets/letter.txt: " +
          getattr(p, "stderr", "").strip())
finally:
    p.kill()
    display.close()
finish()
