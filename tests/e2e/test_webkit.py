#!/usr/bin/env python3
"""The web pages in WebKitGTK, the engine every browser on an iPhone runs
(webkit.py: WebKitWebDriver and MiniBrowser, each browser in an X display
of its own, its clock moved by libfaketime). The single-file page (PAGE)
from file://: its pixels Chromium's at the same clock, across (1280 × 720)
and upright on a phone (390 × 844 at 3), the screen showing the canvas's
own pixels, and after twelve wheel steps; at 11:11 line 0 trembles and a
click opens it with its red hint, at 18:15 it is unsealed with its badge
and clock picture, each as SDL2_ttf draws them; a reload keeps the lines
as they were, a new window starts sealed. The site (SITE) on nginx: a link
lettertool made plays, pixel for pixel the page; its first visit asks the
host for each file once, letter.html aside; with the host stopped, the
link plays again from what the worker kept; and the link opened fresh 50
times, each in a new session, draws the letter every time. The writing
page (WRITER): Download gives the bytes the build made of LETTER
(LETTERPAGE). And a tab whose page's process is ended by its pid, as iOS
ends a page's process short of memory (MiniBrowser alone, driven by
xdotool: WebDriver drops its session with the page's process), loaded
again with a key press, comes back with line 0 opened.

WebKitGTK's WebDriver cannot send touch (its touch actions arrive as
mouse events): touch stays covered by Chromium (test_web.py).
Given OUT, a folder, the screenshots go there, to be looked at.

    test_webkit.py PAGE SITE WRITER LETTERPAGE [OUT]   (YANMO, XWIN, SOURCE, TTFRENDER, LETTER, LETTERTOOL,
                                                        FONTCONFIG_FILE in the environment)"""
import base64
import collections
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import browser as chromium
import webkit
from harness import SETDATE, Clock, Image, check, crop, finish, largest, pictureon, readletter, ttfimage, wait

PAGE, SITE, WRITER, LETTERPAGE = (os.path.abspath(a) for a in sys.argv[1:5])
OUT = sys.argv[5] if len(sys.argv) > 5 else None
SOURCE = os.environ["SOURCE"]
LETTER = os.path.abspath(os.environ["LETTER"])
LOADS = 50
hint = ttfimage("时空乱流！时间慢了7时4分", 40, "FFE0E0", "FF0000")
badge = ttfimage("已解封", 40, "D0FFD0", "00FF00")
picture = pictureon(os.path.join(SOURCE, "assets", "1.png"))

# The page alone in a folder of its own, as a person saves what was sent.
folder = tempfile.mkdtemp(prefix="yanmo-webkit-test-")
shutil.copy(PAGE, folder)
shutil.copy(WRITER, folder)
FILEURL = "file://" + os.path.join(folder, os.path.basename(PAGE))
WRITERURL = "file://" + os.path.join(folder, os.path.basename(WRITER))
LINK = subprocess.run([os.environ["LETTERTOOL"], "link", os.path.join(SOURCE, "letters", "yanmo.txt")],
                      capture_output=True, text=True, check=True).stdout.strip()


def day(hhmm):
    return "2026-12-18 %s:00" % hhmm


def save(img, name):
    if OUT and img:
        img.save(os.path.join(OUT, name))


# The canvas's own pixels, RGB, read in the page (alpha dropped there).
RGB = """(() => {
  const c = document.querySelector("canvas");
  const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  const rgb = new Uint8Array(d.length / 4 * 3);
  for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
    rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
  }
  let s = "";
  for (let i = 0; i < rgb.length; i += 0x8000)
    s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
  return [c.width, c.height, btoa(s)];
})()"""

# What a letter's page shows: the letter played (its layer is there), or
# what it says in its place.
STATE = """(m => m ? ["said", m.textContent.trim()]
  : document.querySelector("#layer button") ? ["plays", document.title] : null)
  (document.getElementById("message") || document.getElementById("waiting"))"""


def pixels(page):
    w, h, data = page.evaluate(RGB)
    return Image(w, h, base64.b64decode(data))


def drawn(page, timeout=10.0):
    """The canvas's pixels once line 1's box is drawn (line 0 may
    tremble), or None: across at (50, 130), upright at (50, 210) of the
    column."""
    def read():
        if not page.evaluate("!!(window.Module && Module.layer && document.querySelector('canvas').width)"):
            return None
        px = pixels(page)
        s = px.w / page.evaluate("Module.upright ? Module.column : 1140")
        y = 212 if page.evaluate("Module.upright") else 132
        return px if px.hexat(round(52 * s), round(y * s)) == "F4F4F4" else None
    return wait(read, timeout)


def shows(page, x, y, colour, timeout=5.0):
    """The canvas once (x, y) has the colour, or None."""
    return wait(lambda: (lambda px: px if px.hexat(x, y) == colour else None)(pixels(page)), timeout)


def stays(page, x, y, colour, span=1.0):
    """Whether (x, y) keeps the colour for span seconds."""
    end = time.time() + span
    while time.time() < end:
        if pixels(page).hexat(x, y) != colour:
            return False
        time.sleep(0.1)
    return True


def trembles(page):
    """Whether line 0's box moves between frames."""
    first = pixels(page).region(48, 58, 472, 122)
    return bool(wait(lambda: pixels(page).region(48, 58, 472, 122) != first, 2))


def clickline0(page):
    x, y, w, h = page.rect("canvas")
    page.click(x + 60 * w / 1140, y + 80 * w / 1140)


def onscreen(page, px):
    """How far what the screen shows of the canvas is from its own pixels:
    the largest difference of a channel, device pixel for device pixel."""
    path = os.path.join(folder, "screen.png")
    page.screenshot(path)
    with open(path, "rb") as f:
        screen = Image.png(f.read())
    return largest(screen, px)


def press(page, selector):
    page.evaluate("document.querySelector(%s).scrollIntoView({block: 'center'})" % json.dumps(selector))
    time.sleep(0.2)
    x, y, w, h = page.rect(selector)
    page.click(x + w / 2, y + h / 2)


# ---------------------------------------------------------------- Chromium's pixels at 10:00

chromiumat = {}
browser = chromium.Browser()
try:
    for shape, kw in (("across", dict(width=1280, height=720)), ("upright", dict(width=390, height=844, phone=True))):
        page = browser.page(before="(() => {\n" + SETDATE % "2026-12-18T10:00:00Z" + "})();", **kw)
        page.goto(FILEURL)
        chromiumat[shape] = drawn(page)
        if shape == "across":
            x, y, w, h = page.rect("canvas")
            page.wheel(x + 600, y + 300, 12)
            chromiumat["end"] = shows(page, 50, 80, "FAFAFA")
        page.close()
finally:
    browser.close()
check(all(chromiumat.values()), "Chromium draws the page across and upright at 10:00, to compare WebKit's with")

made = []


def clocks(when):
    made.append(Clock(when))
    return made[-1]


nginx = chromium.Nginx(SITE)
try:
    clock = clocks(day("10:00"))
    browser = webkit.Browser(clock=clock, screen=(1400, 1000))
    try:
        # ------------------------------------------------------------ the page across, at 10:00
        page = browser.page(1280, 720)
        page.goto(FILEURL)
        across = drawn(page)
        box = page.rect("canvas")
        check(across and box == [70, 75, 1140, 570] and largest(across, chromiumat["across"]) == 0,
              "WebKit, 1280 × 720 at 1: the 1140 × 570 canvas in the middle (%s), pixel for pixel Chromium's at "
              "10:00 (%d)"
              % (box, largest(across, chromiumat["across"]) if across else 255))
        check(across and onscreen(page, across) == 0, "and the screen shows the canvas's own pixels")
        save(across, "webkit.png")
        page.wheel(box[0] + 600, box[1] + 300, 12)
        end = shows(page, 50, 80, "FAFAFA")
        check(end and largest(end, chromiumat["end"]) == 0 and page.evaluate("[scrollX, scrollY]") == [0, 0],
              "twelve wheel steps bring the reply, as in Chromium (%d), the browser's page never scrolled"
              % (largest(end, chromiumat["end"]) if end else 255))
        save(end, "webkit-end.png")
        page.wheel(box[0] + 600, box[1] + 300, -12)
        check(end and wait(lambda: pixels(page) == across, 3), "and twelve back, the top again")

        # ------------------------------------------------------------ the link on nginx: its first visit
        served = len(nginx.served)
        link = browser.page(1280, 720)
        link.goto(nginx.origin + "/letter.html#" + LINK)
        state = link.waitfor(STATE, 15)
        linked = drawn(link)
        check(state == ["plays", "雁·陌"] and linked and largest(linked, across) == 0,
              "the link lettertool made, opened on the site, plays the letter, pixel for pixel its own page (%s, %d)"
              % (state, largest(linked, across) if linked else 255))
        save(linked, "webkit-link.png")
        # Once the worker has kept what the page took, the host's log is whole.
        took = {p for p, _ in nginx.served[served:]} - {"/letter.html", "/sw.js"}
        kept = link.waitfor("caches.open('yanmo-files').then(c => c.keys()).then(k => k.length >= %d && k.length)"
                            % len(took), 15)
        time.sleep(0.5)
        asked = collections.Counter(p for p, _ in nginx.served[served:])
        twice = sorted(p for p, n in asked.items() if n > 1 and p != "/letter.html")
        check(kept and asked and not twice,
              "its first visit (no HTTP cache kept) asks the host for each file once, letter.html aside: %d files, the "
              "worker keeping %s; %d asked again: %s" % (len(asked), kept, len(twice), ", ".join(
                  twice[:5] + (["and %d more" % (len(twice) - 5)] if len(twice) > 5 else [])) or "none"))
        check(not link.errors(), "with no script errors: %s" % link.errors())

        # ------------------------------------------------------------ the host out of reach
        nginx.stop()
        again = browser.page(1280, 720)
        again.goto(nginx.origin + "/letter.html#" + LINK)
        state = again.waitfor(STATE, 15)
        back = drawn(again)
        check(state == ["plays", "雁·陌"] and back and largest(back, across) == 0,
              "with the host stopped, the link opened in a new window plays again from what the worker kept (%s)"
              % state)
        again.close()
        link.close()
        nginx.start()

        # ------------------------------------------------------------ the puzzle at moved clocks
        clock.set(day("11:11"))
        check(page.waitfor("Module.layer.seals[0].was == 1", 3) and trembles(page),
              "the clock moved to 11:11: line 0 wakes and trembles")
        clickline0(page)
        opened = shows(page, 470, 60, "FFE0E0")
        most = largest(crop(opened, 470, 60, hint.w, hint.h), hint) if opened else 255
        check(most <= 1, "a click opens it with its red hint, \u201c时空乱流！时间慢了7时4分\u201d as SDL2_ttf "
              "draws it (%d)" % most)
        save(opened, "webkit-opened.png")
        page.reload()
        reloaded = drawn(page)
        most = largest(crop(reloaded, 470, 60, hint.w, hint.h), hint) if reloaded else 255
        check(reloaded and most <= 1 and stays(page, 470, 60, "FFE0E0"),
              "a reload keeps the lines as they were: line 0 still opened, its hint drawn (%d)" % most)
        other = browser.page(1280, 720)
        other.goto(FILEURL)
        sealed = drawn(other)
        check(sealed and other.evaluate("Module.layer.seals[0].was") == 1 and trembles(other) and
              stays(other, 470, 60, "FFFFFF"),
              "a new window starts sealed: at 11:11 its line 0 trembles, nothing opened")
        clock.set(day("18:15"))
        done = shows(page, 470, 60, "D0FFD0", 5)
        time.sleep(0.3)
        done = pixels(page)
        check(largest(crop(done, 470, 60, badge.w, badge.h), badge) <= 1 and
              largest(crop(done, 620, 60, picture.w, picture.h), picture) <= 2,
              "at 18:15 line 0 is unsealed, \u201c已解封\u201d and its clock picture as drawn for the letter")
        save(done, "webkit-unsealed.png")
        check(stays(other, 470, 60, "FFFFFF"), "while the new window's line 0, never opened, stays sealed")
        check(not page.errors() and not other.errors(), "with no script errors: %s" % (page.errors() + other.errors()))
        other.close()

        # ------------------------------------------------------------ the writing page's Download
        with open(LETTERPAGE, "rb") as f:
            built = f.read()
        name = readletter(LETTER)["name"]
        writer = browser.page(1366, 900)
        writer.goto(WRITERURL)
        ready = writer.waitfor("typeof read == 'object' && read && preview.ready", 30)
        writer.choosefile("#open", LETTER)
        writer.waitfor("read && read.values[1] == %r && read.refusals.length == 0 && !due" % name, 10)
        press(writer, "#download")
        path = os.path.join(browser.downloads, os.path.basename(LETTERPAGE))
        got = wait(lambda: os.path.exists(path) and os.path.getsize(path) == len(built) and open(path, "rb").read(), 15)
        check(ready and got == built, "the writing page's Download gives %s, the bytes the build made of the "
              "letter (%d)"
              % (os.path.basename(LETTERPAGE), len(got or b"")))
        writer.close()
        page.close()

        # ------------------------------------------------------------ the link opened fresh, again and again
        clock.set(day("10:00"))
        failed = []
        restarted = 0
        begun = time.time()
        for k in range(LOADS):
            browser.fresh()
            page = browser.page(1280, 720)
            page.goto(nginx.origin + "/letter.html#" + LINK)
            state = page.waitfor(STATE, 15)
            if state != ["plays", "雁·陌"] or not drawn(page, 5):
                failed.append("%d: %s" % (k + 1, state and state[1]))
            if page.evaluate("sessionStorage.getItem('yanmo-restarted')"):
                restarted += 1
        check(not failed, "the link opened %d times, each in a new session, draws the letter every time (%.0f s): %d "
              "did not: %s; %d started again once after the engine's trap" % (LOADS, time.time() - begun,
                                                                            len(failed), "; ".join(failed) or "none",
                                                                            restarted))
    finally:
        browser.close()

    # ---------------------------------------------------------------- upright on a phone
    browser = webkit.Browser(scale=3, clock=clocks(day("10:00")), screen=(600, 1000))
    try:
        page = browser.page(390, 844)
        page.goto(FILEURL)
        phone = drawn(page)
        box = page.rect("canvas")
        check(phone and page.evaluate("[devicePixelRatio, Module.upright]") == [3, 1] and box == [0, 0, 390, 844] and
              largest(phone, chromiumat["upright"]) == 0,
              "WebKit upright, 390 × 844 at 3: the column fills the screen (%s), %d × %d device px, pixel for pixel "
              "Chromium's phone at 10:00 (%d)" % (box, phone.w if phone else 0, phone.h if phone else 0,
                                                 largest(phone, chromiumat["upright"]) if phone else 255))
        check(phone and onscreen(page, phone) == 0, "and the screen shows the canvas's own pixels")
        save(phone, "webkit-upright.png")
    finally:
        browser.close()

    # ---------------------------------------------------------------- the page's process ended
    # MiniBrowser alone: the canvas 1140 × 570 in the middle of its 1280 × 720.
    X, Y = 70, 75
    clock = clocks(day("11:11"))
    alone = webkit.Alone(nginx.origin + "/letter.html#" + LINK, clock=clock)
    try:
        def screen(x, y, colour, timeout=10.0):
            return wait(lambda: (lambda s: s if s and s.hexat(X + x, Y + y) == colour else None)(alone.shot()), timeout)
        check(screen(52, 132, "F4F4F4", 15), "MiniBrowser alone plays the link")
        alone.click(X + 60, Y + 80)
        opened = screen(470, 61, "FFE0E0")
        most = largest(crop(opened, X + 470, Y + 60, hint.w, hint.h), hint) if opened else 255
        check(most <= 1, "at 11:11 an xdotool click opens line 0, its hint on the X screen as SDL2_ttf draws it (%d)"
              % most)
        save(opened, "webkit-alone-opened.png")
        pids = alone.webprocesses()
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        gone = wait(lambda: not set(pids) & set(alone.webprocesses()), 5)
        clock.set(day("18:15"))
        time.sleep(2)
        dead = alone.shot()
        check(pids and gone and alone.proc.poll() is None and dead and dead.hexat(X + 470, Y + 61) != "D0FFD0",
              "its web process %s ended by its pid, MiniBrowser lives on and the page is gone: at 18:15 nothing draws "
              "a badge" % pids)
        clock.set(day("11:20"))
        before = set(alone.webprocesses())
        alone.key("F5")
        anew = wait(lambda: set(alone.webprocesses()) - before, 10)
        back = wait(lambda: (lambda s: s if s and s.hexat(X + 52, Y + 132) == "F4F4F4" and
                             s.hexat(X + 470, Y + 61) == "FFE0E0" else None)(alone.shot()), 10)
        most = largest(crop(back, X + 470, Y + 60, hint.w, hint.h), hint) if back else 255
        check(anew and most <= 1, "a key press (F5) loads the page again, in a web process of its own (%s): at 11:20 "
              "line 0 shows its hint (%d)" % (sorted(anew or []), most))
        save(back, "webkit-alone-back.png")
        clock.set(day("18:15"))
        unsealed = screen(470, 61, "D0FFD0", 5)
        check(unsealed, "and at 18:15 it is unsealed: the page came back with line 0 opened, as it was")
        save(unsealed, "webkit-alone-unsealed.png")
    finally:
        alone.close()
finally:
    nginx.close()
    for clock in made:
        shutil.rmtree(clock.dir, ignore_errors=True)
    shutil.rmtree(folder, ignore_errors=True)
finish()
