#!/usr/bin/env python3
"""The web page (PAGE, the one file scripts/build-web makes) as a person
opens it: copied alone into an empty folder and opened from file://, in
headless Chromium and in Firefox, and served from a static web server. In
each: its pixels against the Linux program's at the top and after twelve
wheel steps (the same face; within one level of a channel), the wheel's
bounds, no frames while nothing trembles, the puzzle played against a
replaced Date, a reload keeping it as it was and a new tab sealed, and a page that never
scrolls, stores nothing but its state in the tab and asks for nothing but
itself. In Chromium also a phone's tap and swipe, upright (where it says to
turn the phone) and sideways, the minutes slept through (the page frozen,
hidden or in view while its clocks move on), a tab discarded and loaded
again, a trap in the program's code, and what the page says where it
cannot run: no WebAssembly, no scripts, a program that cannot start. Upright (a viewport taller than it
is wide), the page is a column as wide as the screen: phones of three
sizes tapped and swiped, turned sideways and back with their state kept,
a desktop window of that shape with the mouse, and Firefox's.

    test_web.py PAGE [OUT]   (YANMO, XWIN, SOURCE, FONTCONFIG_FILE, TTFRENDER in the environment)"""
import base64
import os
import shutil
import sys
import tempfile
import time

import browser as chromium
import firefox
from harness import (VERSION, Clock, Display, Image, Program, check, crop, finish, largest, todevice, ttfimage, wait,
                     canvaspixels, showing, linuxpages)

PAGE = os.path.abspath(sys.argv[1])
OUT = sys.argv[2] if len(sys.argv) > 2 else None
W, H = 1140, 570   # the canvas at 100 %

with open(PAGE, encoding="utf-8") as f:
    html = f.read()
check('<meta name="version" content="%s">' % VERSION in html, "the page names its version, " + VERSION)
check('<script type="text/plain" id="licence">' in html and "Apache License" in html and
      "WenQuanYi" in html, "the page carries its font's licence")

# The file alone in a folder of its own, as a person saves what was sent.
folder = tempfile.mkdtemp(prefix="yanmo-page-")
shutil.copy(PAGE, folder)
FILEURL = "file://" + os.path.join(folder, os.path.basename(PAGE))

# The Linux program's page at 10:00, when nothing trembles.
display = Display()
p = Program(display, clock=Clock("2026-12-18 10:00:00"))
try:
    check(p.findwindow(), "the Linux program opens its window")
    linuxtop = p.drawn()
    for _ in range(12):
        p.click(600, 300, 5)
    p.drawn(50, 80, "FAFAFA")
    time.sleep(0.3)
    linuxbottom = p.shot()
    p.requestclose()
    p.wait(5)
finally:
    p.kill()
    display.close()

# And at 200 % and 150 %, as a desktop set so draws it.
linuxat = linuxpages((2, 1.5))

# Before the page's own scripts: a Date the test sets (the page's time zone
# is UTC), and a count of animation frames, timers and canvas presents.
INSTRUMENT = """(() => {
  const RealDate = Date;
  let offset = RealDate.parse("%s") - RealDate.now();
  window.__setclock = when => { offset = RealDate.parse(when) - RealDate.now(); };
  // __sleep(ms, uptime): 0.3 s from now the clock jumps on by ms, and with
  // uptime performance.now() too, as they do across a machine's sleep.
  const realnow = performance.now.bind(performance);
  let uptime = 0, wake = null;
  const woken = () => {
    if (wake && RealDate.now() >= wake.at) { offset += wake.ms; uptime += wake.uptime; wake = null; }
  };
  window.__sleep = (ms, withuptime) => { wake = { at: RealDate.now() + 300, ms, uptime: withuptime ? ms : 0 }; };
  // __jump(ms): the clock jumps on by ms now, performance.now() not.
  window.__jump = ms => { offset += ms; };
  performance.now = () => { woken(); return realnow() + uptime; };
  window.Date = class extends RealDate {
    constructor(...a) { woken(); if (a.length) super(...a); else super(RealDate.now() + offset); }
    static now() { woken(); return RealDate.now() + offset; }
  };
  const seen = window.__seen = { frames: 0, timers: 0, puts: [], errors: [] };
  window.addEventListener("error", e => seen.errors.push(e.message));
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = f => { seen.frames++; return raf(f); };
  const timeout = window.setTimeout.bind(window);
  window.setTimeout = (f, ms, ...a) => { seen.timers++; return timeout(f, ms, ...a); };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (img, x, y) {
    seen.puts.push([x, y, img.width, img.height]);
    return put.call(this, img, x, y);
  };
})();"""


# A page that can be told it is hidden or seen, as a phone's browser tells
# it when the screen locks: __hide(true), __hide(false).
HIDEABLE = """(() => {
  let hidden = false;
  Object.defineProperty(document, "hidden", { get: () => hidden });
  Object.defineProperty(document, "visibilityState", { get: () => hidden ? "hidden" : "visible" });
  window.__hide = h => { hidden = h; document.dispatchEvent(new Event("visibilitychange")); };
})();"""


def visit(browser, url, start="2026-12-18T10:00:00Z", before="", **kw):
    page = browser.page(before=before + INSTRUMENT % start, **kw)
    page.goto(url)
    return page


def pixels(page):
    """The canvas's pixels, once it has drawn."""
    page.waitfor("window.__seen.puts.length > 0")
    return canvaspixels(page)


def hexat(px, x, y):
    return px.hexat(x, y)


def region(px, x0, y0, x1, y1):
    return px.region(x0, y0, x1, y1)


def shows(page, x, y, colour, timeout=5.0):
    """The canvas once (x, y) has the colour, or None."""
    return showing(lambda: pixels(page), x, y, colour, timeout)


def difference(px, shot, outside=None):
    """The largest difference of a channel between the canvas and a Linux
    screenshot, outside the box (x0, y0, x1, y1) if one is given; 255
    where either is missing."""
    if not px or not shot or (px.w, px.h) != (shot.w, shot.h):
        return 255
    most = 0
    for y in range(shot.h):
        a, b = px.row(y), shot.row(y)
        if a == b:
            continue
        for x in range(shot.w):
            if outside and outside[0] <= x < outside[2] and outside[1] <= y < outside[3]:
                continue
            most = max(most, *(abs(a[3 * x + c] - b[3 * x + c]) for c in range(3)))
    return most


def canvasat(page, x, y):
    """Where window pixel (x, y) at 100 % of the canvas lies in the viewport:
    across the canvas is W wide at 100 %, upright the program's column."""
    cx, cy, cw, ch = page.rect("canvas")
    wide = page.evaluate("Module.upright ? Module.column : %d" % W)
    return cx + x * cw / wide, cy + y * cw / wide


def seen(page):
    return page.evaluate("({ frames: __seen.frames, timers: __seen.timers, puts: __seen.puts.length })")


def steady(page, wait=0.25):
    time.sleep(wait)
    return pixels(page)


def message(page):
    """The text shown in place of the canvas, once there is one: each of its
    lines (Chinese, then English)."""
    return page.waitfor("!document.querySelector('canvas') && document.querySelector('p') && "
                        "[...document.querySelectorAll('p')].map(p => p.textContent).join('\\n')")


def scenario(browser, name, url):
    """What a person sees and does on the page at url, in one browser."""
    say = lambda what: "%s: %s" % (name, what)
    page = visit(browser, url)
    top = pixels(page)
    check("<title>雁·陌</title>" in html and page.evaluate("document.title") == "雁·陌",
          say("the page is titled 雁·陌, in its file and once its program runs"))
    icon = page.evaluate("document.querySelector('link[rel=icon]').href")
    with open(os.path.join(os.environ["SOURCE"], "assets", "icon.ico"), "rb") as f:
        check(icon == "data:image/x-icon;base64," + base64.b64encode(f.read()).decode(),
              say("its favicon is the program's icon, inside the page"))
    box = page.rect("canvas")
    check(box[2:] == [W, H] and abs(box[0] - (1280 - W) / 2) < 1 and abs(box[1] - (720 - H) / 2) < 1,
          say("the 1140 × 570 canvas stands in the middle: %s" % box))
    most = difference(top, linuxtop)
    check(most <= 1, say("at the top its pixels are the Linux program's within one level (%d)" % most))
    if OUT and name == "chromium, file://":
        page.screenshot(os.path.join(OUT, "web.png"))

    time.sleep(0.3)
    before = seen(page)
    time.sleep(2)
    after = seen(page)
    check(after["frames"] == before["frames"] and after["timers"] - before["timers"] <= 5 and
          after["puts"] == before["puts"],
          say("with nothing trembling no frame runs: %d animation frames, %d timers, %d presents in 2 s" %
              (after["frames"] - before["frames"], after["timers"] - before["timers"],
               after["puts"] - before["puts"])))

    mid = canvasat(page, 600, 300)
    page.wheel(*mid, 12)
    bottom = shows(page, 50, 80, "FAFAFA")
    most = difference(bottom, linuxbottom) if bottom else 255
    check(most <= 1, say("after twelve wheel steps too (%d)" % most))
    page.wheel(*mid, 1)
    check(steady(page) == bottom, say("a thirteenth step does nothing"))
    page.wheel(*mid, -12)
    check(steady(page) == top, say("twelve steps back return to the top"))
    page.wheel(*mid, -1)
    check(steady(page) == top, say("a step away at the top does nothing"))
    check(page.evaluate("[scrollX, scrollY, visualViewport.scale]") == [0, 0, 1],
          say("the wheel never scrolls or zooms the browser's page"))
    kept = page.evaluate("[document.cookie, localStorage.length, Object.keys(sessionStorage), "
                         "sessionStorage.getItem('yanmo')]")
    check(kept[:3] == ["", 0, ["yanmo"]] and kept[3] and kept[3].split()[3] == "0",
          say("nothing is stored but the page's state in the tab's sessionStorage, the scroll back at 0: %s" % kept))
    check(page.evaluate("indexedDB.databases().then(d => d.length)") == 0, say("no databases"))
    errors = page.evaluate("__seen.errors")
    check(not errors, say("no script errors: %s" % errors))
    page.close()

    page = visit(browser, url, start="2026-12-18T11:11:00Z")
    first = pixels(page)
    moved = False
    for _ in range(20):
        if region(pixels(page), 48, 58, 472, 122) != region(first, 48, 58, 472, 122):
            moved = True
            break
    check(moved, say("at 11:11 line 0 trembles"))
    page.click(*canvasat(page, 60, 80))
    opened = shows(page, 470, 60, "FFE0E0")
    check(opened and b"\xff\x00\x00" in region(opened, 470, 60, 1140, 110), say("a click opens it with its red hint"))
    time.sleep(0.3)
    puts = page.evaluate("__seen.puts.slice(-20)")
    check(len(puts) == 20 and all(w <= 428 and h <= 68 for x, y, w, h in puts),
          say("while it trembles, each frame presents only its box: %s" % puts[-1:]))
    page.evaluate("__setclock('2026-12-18T18:07:00Z')")
    five = shows(page, 470, 410, "D0FFD0", 3)
    check(five and hexat(five, 635, 425) == "FFFAEB",
          say("at 18:07 line 5 is unsealed, never opened, with its clock picture"))
    page.evaluate("__setclock('2026-12-18T18:15:00Z')")
    unsealed = shows(page, 470, 60, "D0FFD0", 3)
    check(unsealed and hexat(unsealed, 635, 75) == "FFFAEB", say("at 18:15 line 0, with its badge and clock picture"))
    if OUT and unsealed and name == "chromium, file://":
        time.sleep(0.2)
        page.screenshot(os.path.join(OUT, "web-unsealed.png"))
    # The reload's clock begins at 11:11 again, a clock set back: the tab
    # keeps the page as it was, and plays nothing. A new tab has none of it.
    page.reload()
    got = showscolumns(page, ["badge", "-", "-", "-", "-", "badge"])
    check(got == ["badge", "-", "-", "-", "-", "badge"],
          say("a reload keeps the lines as they were: 0 and 5 unsealed (%s)" % " ".join(got)))
    page.close()
    page = visit(browser, url, start="2026-12-18T18:15:00Z")
    got = showscolumns(page, ["-"] * 6)
    check(got == ["-"] * 6, say("a new tab seals every line (%s)" % " ".join(got)))
    page.close()

    asked = [u for u in browser.requests() if not u.startswith("data:")]
    check(asked and set(asked) == {url}, say("the page asks for nothing but itself: %s" % sorted(set(asked))))


def columns(px, yscroll=0):
    """What the hint column shows beside each line of the first letter."""
    return [{"D0FFD0": "badge", "FFE0E0": "hint"}.get(hexat(px, 470, 61 + 70 * i + yscroll), "-") for i in range(6)]


def showscolumns(page, expect, yscroll=0, timeout=5):
    """Whether the columns come to show expect and stay so for half a second."""
    wait(lambda: columns(pixels(page), yscroll) == expect, timeout)
    time.sleep(0.5)
    return columns(pixels(page), yscroll)


def opened0(browser, start="2026-12-18T11:11:00Z", before="", **kw):
    """A page with line 0 opened at 11:11, or None."""
    page = visit(browser, FILEURL, start=start, before=before, **kw)
    pixels(page)
    page.click(*canvasat(page, 60, 80))
    if shows(page, 470, 60, "FFE0E0"):
        return page
    page.close()
    return None


def asleep(browser):
    """Line 0 opened at 11:11, then hours no frame could play, in each way a
    phone or a laptop takes them: the page frozen while its clocks move on
    together; hidden, then the phone asleep (Date on, performance.now()
    not), shown again before any timer or after one; the lid closed with
    the page in view (the same clocks, seen). A browser cannot tell that
    from a clock set forward by hand, and plays the minutes all the same;
    a clock set back and a change to summer time play nothing."""
    later = (7 * 60 + 19) * 60000           # 11:11 to 18:30: line 5 unsealed at 18:07, line 0 at 18:15
    cases = [
        # how                                       what the test does                         hint column after
        ("frozen while both clocks went on",        "frozen",                                  "badge - - - - badge"),
        ("hidden, asleep, shown before any timer",  "__hide(true)|0.5|__jump(%d), __hide(false)" % later,
         "badge - - - - badge"),
        ("hidden, asleep, a timer while hidden",    "__hide(true)|0.5|__jump(%d)|1.5|__hide(false)" % later,
         "badge - - - - badge"),
        ("in view, asleep with the lid closed",     "__jump(%d)" % later,                      "badge - - - - badge"),
        ("in view, set back",                       "__jump(-7200000)",                        "hint - - - - -"),
    ]
    for how, steps, expect in cases:
        page = opened0(browser, before=HIDEABLE)
        if not check(page, "line 0 opened at 11:11 (%s)" % how):
            continue
        if steps == "frozen":
            page.evaluate("__sleep(%d, true)" % later)
            page.call("Page.setWebLifecycleState", state="frozen")
            time.sleep(1)
            page.call("Page.setWebLifecycleState", state="active")
        else:
            for step in steps.split("|"):
                if step[0].isdigit():
                    time.sleep(float(step))
                else:
                    page.evaluate(step)
        got = showscolumns(page, expect.split())
        check(got == expect.split(), "%s: the hint column shows %s (%s), at %s" %
              (how, expect, " ".join(got), page.evaluate("new Date().toISOString().slice(11, 16)")))
        page.close()

    # Summer time begins in Chile at midnight (2026-09-06, 04:00 UTC): the
    # local clock skips 00:00 to 00:59, line 4's answer 00:23 among them,
    # while Date's milliseconds go on by a second.
    zone = "America/Santiago"
    page = visit(browser, FILEURL, start="2026-09-06T03:59:30Z", timezone=zone)
    hours = page.evaluate("[new Date(Date.UTC(2026, 8, 6, 3, 59, 59)).getHours(), "
                          "new Date(Date.UTC(2026, 8, 6, 4, 0, 0)).getHours()]")
    pixels(page)
    page.click(*canvasat(page, 60, 350))
    opened = shows(page, 470, 340, "FFE0E0")
    check(hours == [23, 1] and opened, "in %s, 23:59:59 is followed by 01:00:00 %s, and line 4 opens at 23:59"
          % (zone, hours))
    page.evaluate("__setclock('2026-09-06T03:59:58Z')")
    page.waitfor("new Date().getHours() == 1", 5)
    got = showscolumns(page, ["-"] * 4 + ["hint", "-"], timeout=1)
    check(got == ["-"] * 4 + ["hint", "-"], "summer time begins: 00:23 never came, line 4 still shows its hint (%s)"
          % " ".join(got))
    page.close()


# Each write of the tab's state counted, as a page's storage takes it.
COUNTWRITES = """(() => {
  window.__writes = 0;
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (...a) { window.__writes++; return set.apply(this, a); };
})();"""


def writes(browser):
    """The tab keeps the page's state when it changes, never every frame:
    line 0 trembling through its minute, untouched, is kept twice (it wakes,
    it sleeps again) over its hundreds of frames."""
    page = visit(browser, FILEURL, start="2026-12-18T11:11:00Z", before=COUNTWRITES)
    page.waitfor("window.__seen.frames > 200", 10)
    page.evaluate("__setclock('2026-12-18T11:11:59Z')")
    time.sleep(3)
    n, frames = page.evaluate("[__writes, __seen.frames]")
    check(n == 2 and frames > 200, "the tab's state written %d times over a line's trembling minute of %d frames: "
          "once as it wakes, once as it sleeps" % (n, frames))
    page.close()


# A page the browser discarded and loads again in its tab: document.wasDiscarded.
DISCARDED = "Object.defineProperty(document, 'wasDiscarded', { get: () => true });"


def discarded(browser):
    """A tab the browser discards comes back as it was, and catches up; so
    does a plain reload; a new tab and a state that is not whole start
    sealed."""
    page = opened0(browser)
    if not check(page, "line 0 opened at 11:11, before the tab is discarded"):
        return
    page.wheel(*canvasat(page, 600, 300), 1)
    shows(page, 470, 20, "FFE0E0")
    kept = page.evaluate("sessionStorage.getItem('yanmo')")
    # Loaded again, as a discarded tab is, at 11:30, then again at 18:30.
    page.call("Page.addScriptToEvaluateOnNewDocument", source=DISCARDED + "__setclock('2026-12-18T11:30:00Z');")
    page.reload()
    got = showscolumns(page, ["hint"] + ["-"] * 5, -40)
    check(got == ["hint"] + ["-"] * 5, "discarded and loaded again at 11:30: line 0 opened, as it was, the page "
          "one step down (%s)" % " ".join(got))
    page.call("Page.addScriptToEvaluateOnNewDocument", source="__setclock('2026-12-18T18:30:00Z');")
    page.reload()
    got = showscolumns(page, ["badge", "-", "-", "-", "-", "badge"], -40)
    check(got == ["badge", "-", "-", "-", "-", "badge"], "again at 18:30: the minutes since played, lines 0 and 5 "
          "unsealed (%s)" % " ".join(got))
    state = page.evaluate("sessionStorage.getItem('yanmo')")
    check(kept and state and state != kept, "the tab's state was written again when they were: %s" % state)
    page.close()

    # Not told it was discarded: a reload takes up what the tab kept all the
    # same; a new tab, or a kept state that is not whole, starts sealed.
    page = opened0(browser)
    page.reload()
    got = showscolumns(page, ["hint"] + ["-"] * 5)
    state = page.evaluate("sessionStorage.getItem('yanmo')")
    check(got == ["hint"] + ["-"] * 5 and state and state.split()[4] == "2",
          "a plain reload keeps line 0 opened, as the tab kept it (%s; %s)" % (" ".join(got), state))
    page.close()
    page = opened0(browser)
    other = visit(browser, FILEURL, start="2026-12-18T11:30:00Z", before=DISCARDED)
    got = showscolumns(other, ["-"] * 6)
    check(got == ["-"] * 6, "a new tab, told it was discarded, has nothing of the first's: every line sealed (%s)"
          % " ".join(got))
    other.close()
    # Its fields: wall clock, hour, minute, scroll, then line 0's state,
    # solved flag, and the hour and minute it was opened at.
    page.call("Page.addScriptToEvaluateOnNewDocument", source=DISCARDED +
              "sessionStorage.setItem('yanmo', (v => (v[7] = '12', v.join(' ')))"
              "(sessionStorage.getItem('yanmo').split(' ')));")
    page.reload()
    got = showscolumns(page, ["-"] * 6)
    check(got == ["-"] * 6, "a kept state the rules cannot reach (opened at 11:12) is not taken up (%s)"
          % " ".join(got))
    page.close()


def trapped(browser):
    """A trap in the program's code (a WebAssembly.RuntimeError, as WebKit's
    optimizing tier now and then throws in sound code) ends the program: the
    page starts again once in its tab, the lines as they were, and a second
    trap within a minute is said."""
    page = opened0(browser)
    if not check(page, "line 0 opened at 11:11, before the trap"):
        return
    trap = "setTimeout(() => Promise.reject(new WebAssembly.RuntimeError('Out of bounds memory access')))"
    loads = len(page.events("Page.loadEventFired"))
    page.evaluate(trap)
    page.waitloaded(loads)
    got = showscolumns(page, ["hint"] + ["-"] * 5)
    check(got == ["hint"] + ["-"] * 5 and page.evaluate("!!sessionStorage.getItem('yanmo-restarted')"),
          "a trap starts the page again in its tab, line 0 opened as it was (%s)" % " ".join(got))
    page.evaluate(trap)
    text = message(page)
    check(text and "这个浏览器运行这个程序时出了错（Out of bounds memory access）" in text and
          "this browser failed while running the program (Out of bounds memory access)" in text,
          "a second trap within the minute is said, in Chinese and then in English: %s" % text)
    page.close()


def cannotrun(browser):
    """What the page says in place of the canvas where it cannot run."""
    page = visit(browser, FILEURL, before="delete globalThis.WebAssembly;")
    text = message(page)
    check(text and "WebAssembly" in text, "without WebAssembly the page says it needs it: %s" % text)
    page.close()

    page = visit(browser, FILEURL, before="WebAssembly.instantiate = () => "
                 "Promise.reject(new RangeError('WebAssembly.Memory(): could not allocate memory'));")
    text = message(page)
    check(text and "cannot start" in text and "could not allocate memory" in text,
          "a program that cannot start says what failed: %s" % text)
    page.close()

    page = browser.page()
    page.call("Emulation.setScriptExecutionDisabled", value=True)
    page.goto(FILEURL)
    shown = page.evaluate("[getComputedStyle(document.querySelector('canvas')).display, "
                          "(document.querySelector('noscript p') || {}).textContent]")
    check(shown[0] == "none" and "JavaScript" in (shown[1] or ""),
          "with scripts off, a line that says so in place of the canvas: %s" % shown)
    page.close()


def firstdark(px, below):
    """The first device row under `below` with ink in the strip left of the
    lines, where only the headings are: where the reply's heading begins."""
    return next(y for y in range(below, px.h) if b"\x00\x00\x00" in px.region(0, y, px.w * 45 // 1140, y + 1))


def phone(browser, width, height):
    """A phone held sideways: the canvas as large as fits, whole; a tap is
    a click and a vertical swipe scrolls."""
    page = visit(browser, FILEURL, start="2026-12-18T11:11:00Z", width=width, height=height, phone=True)
    shown = pixels(page)
    x, y, w, h = box = page.rect("canvas")
    fits = min(width, 2 * height, 1140)
    check(abs(w - fits) < 1 and abs(h - fits / 2) < 1 and x >= 0 and y >= 0 and x + w <= width + 0.5 and
          y + h <= height + 0.5, "a %d × %d phone shows the whole canvas, %g × %g: %s" % (width, height, fits, fits / 2, box))
    s = shown.w / 1140
    check(shown.w == round(w * 3) and shown.h == todevice(570, s),
          "its pixels are the device's: %d × %d for %g × %g CSS px at 3 to 1" % (shown.w, shown.h, w, h))
    check(b"\x00\x00\x00" in shown.region(0, 0, todevice(180, s), todevice(45, s)), "the heading is drawn on it")
    page.tap(*canvasat(page, 60, 80))
    check(shows(page, todevice(470, s), todevice(60, s), "FFE0E0"), "a tap opens the trembling line")
    heading = firstdark(shown, todevice(460, s))
    cx, y0 = canvasat(page, 600, 400)
    y1 = canvasat(page, 600, 270)[1]
    page.swipe(cx, y0, y1)
    swiped = steady(page, 0.3)
    # Finger up 130 window pixels: three steps, the page 120 px up.
    moved = heading - firstdark(swiped, todevice(300, s))
    check(abs(moved - 120 * s) <= 1, "a swipe up moves the page up a step per 40 px: %d device px" % moved)
    check(page.evaluate("[scrollX, scrollY, visualViewport.scale]") == [0, 0, 1],
          "a swipe never scrolls or zooms the browser's page")
    noturn(page, "a %d × %d phone" % (width, height))
    page.close()


def noturn(page, what):
    """The page never asks to turn the phone, on the screen or to a screen reader."""
    shown = page.evaluate("[...document.querySelectorAll('body *')].filter(e => e.offsetParent && "
                          "/turn your phone|横过来/i.test(e.textContent)).length")
    texts = [name for role, name, _ in page.axtree() if role == "StaticText"]
    said = [t for t in texts if "横过来" in t or "Turn your phone" in t]
    check(shown == 0 and not said, "%s: it says nothing of turning it: %s %s" % (what, shown, said))


# Upright, the page's rows: the twelve lines (their page y and box), a
# sealed line's hint, badge and clock picture 70 px beneath it.
UPRIGHTLINES = [60, 210, 360, 510, 660, 810, 1040, 1110, 1180, 1330, 1400, 1470]
LINEBOXES = ["F4F4F4"] * 6 + ["FAFAFA", "FAFAFA", "F4F4F4", "FAFAFA", "FAFAFA", "FAFAFA"]
SEALEDLINES = [0, 1, 2, 3, 4, 5, 8]     # of the twelve


def column(page):
    """The canvas as the page shows it upright: its pixels, the scale (its
    device pixels to one of the column's at 100 %) and the window's height
    at 100 %."""
    px = pixels(page)
    wide, high = page.evaluate("[Module.column, Module.windowheight]")
    return px, px.w / wide, high


def boxright(px, s, y, colour, yscroll=0):
    """Where the box of a line at page row y ends (its first device column
    past it), once it is drawn there whole; None where it is not."""
    top, left = todevice(y + yscroll, s), todevice(50, s)
    if top < 1 or top + todevice(52, s) > px.h or px.hexat(left, top + 1) != colour or px.hexat(left, top - 1) != "FFFFFF":
        return None
    return next((x for x in range(left, px.w) if px.hexat(x, top + 1) != colour), px.w)


def scrolledto(px, s, yscroll):
    """Whether the canvas shows the column at yscroll: every line it shows
    whole but line 0 (which may tremble) begins on its row."""
    rows = [(y, c) for y, c in list(zip(UPRIGHTLINES, LINEBOXES))[1:] if 1 <= todevice(y + yscroll, s) < px.h - todevice(60, s)]
    return rows and all(boxright(px, s, y, c, yscroll) for y, c in rows)


def topline(yscroll):
    """The first of the twelve lines wholly in the window, upright."""
    return next(k for k, y in enumerate(UPRIGHTLINES) if y + yscroll >= 0)


def upright(browser, width, height, dpr, least):
    """A phone held upright, from file://: the page a column that fills the
    screen's width, its text at least `least` CSS px, every line's box
    inside the screen; at 11:11 a tap opens line 0 and its hint stands
    beneath it, SDL2_ttf's own pixels; at 18:30 the minutes since are
    played, its badge and clock picture beneath it; a swipe brings the
    reply, whose third line opens at 00:00."""
    what = "upright, %d × %d at %g" % (width, height, dpr)
    say = lambda text: "%s: %s" % (what, text)
    page = visit(browser, FILEURL, width=width, height=height, phone=True, scale=dpr)
    px, s, high = column(page)
    x, y, w, h = page.rect("canvas")
    check(abs(x) < 0.5 and abs(w - width) < 1 and y >= 0 and y + h <= height + 0.5 and h > height - 1,
          say("the column fills the screen, %.2f × %.2f CSS px at (%g, %g)" % (w, h, x, y)))
    check(px.w == int(width * dpr) and px.h == todevice(high, s),
          say("its pixels are the device's: %d × %d, %d px high at 100 %%" % (px.w, px.h, high)))
    size = todevice(40, s) / dpr
    check(size >= least, say("its text is %.1f CSS px (SDL2_ttf at %d pt on %g device px to one), at least %d"
                             % (size, todevice(40, s), dpr, least)))
    ends = [boxright(px, s, y, c) for y, c in zip(UPRIGHTLINES, LINEBOXES)]
    shown = [k for k, e in enumerate(ends) if e]
    check(len(shown) >= 8 and all(ends[k] < px.w for k in shown) and
          all(UPRIGHTLINES[k] + 52 > high for k, e in enumerate(ends) if not e),
          say("every line the window holds whole stands there, its box inside the screen: lines %s" % shown))
    check(b"\x00\x00\x00" in px.region(0, 0, todevice(180, s), todevice(45, s)), say("the heading is drawn on it"))
    page.evaluate("__setclock('2026-12-18T11:11:00Z')")
    page.waitfor("Module.layer.seals[0].was == 1", 3)
    page.tap(*canvasat(page, 60, 80))
    opened = shows(page, todevice(50, s), todevice(130, s), "FFE0E0")
    want = ttfimage("时空乱流！时间慢了7时4分", todevice(40, s), "FFE0E0", "FF0000")
    most = largest(crop(opened, todevice(50, s), todevice(130, s), want.w, want.h), want) if opened else 255
    check(opened and most <= 1 and todevice(50, s) + want.w <= px.w and opened.hexat(todevice(470, s), todevice(60, s) + 2) == "FFFFFF",
          say("a tap opens line 0, its hint on the row beneath, inside the screen: SDL2_ttf's pixels at %d pt (%d)"
              % (todevice(40, s), most)))
    if OUT and width == 390:
        page.screenshot(os.path.join(OUT, "web-upright.png"))
    page.evaluate("__setclock('2026-12-18T18:30:00Z')")
    done = shows(page, todevice(50, s), todevice(130, s), "D0FFD0", 5)
    face = done and done.hexat(todevice(215, s), todevice(145, s))
    check(done and face == "FFFAEB" and done.hexat(todevice(50, s), todevice(880, s)) == "D0FFD0",
          say("at 18:30 the minutes since are played: line 0's badge and clock picture beneath it (%s), "
              "line 5's too" % face))
    cx, y0 = canvasat(page, 300, high - 60)
    page.swipe(cx, y0, canvasat(page, 300, 40)[1])
    lowest = -((1610 - high + 39) // 40 * 40)
    bottom = steady(page, 0.3)
    check(scrolledto(bottom, s, lowest), say("a swipe up brings the reply, the page %d px up, its end" % -lowest))
    page.evaluate("__setclock('2026-12-19T00:00:00Z')")
    time.sleep(0.3)
    page.tap(*canvasat(page, 60, 1180 + lowest + 20))
    reply = shows(page, todevice(50, s), todevice(1250 + lowest, s), "FFE0E0")
    check(reply and b"\xff\x00\x00" in reply.region(todevice(50, s), todevice(1250 + lowest, s), px.w,
                                                     todevice(1290 + lowest, s)),
          say("at 00:00 a tap opens the reply's third line, its hint beneath it"))
    check(page.evaluate("[scrollX, scrollY, visualViewport.scale]") == [0, 0, 1],
          say("a tap or a swipe never scrolls or zooms the browser's page"))
    noturn(page, what)
    errors = page.evaluate("__seen.errors")
    check(not errors, say("no script errors: %s" % errors))
    page.close()


def onscreen(page, px, trembles):
    """The device pixels that the screen shows over the canvas and that
    differ from the canvas's own by more than a level, but in the rows
    `trembles` (device rows from, to), where a line trembles."""
    shot = Image.png(page.shot())
    x, y, _, _ = page.rect("canvas")
    r = page.evaluate("devicePixelRatio")
    x0, y0 = round(x * r), round(y * r)
    differ = 0
    for row in (r for r in range(px.h) if not trembles[0] <= r < trembles[1]):
        a, b = shot.row(y0 + row, x0, x0 + px.w), px.row(row)
        if a != b:
            differ += sum(1 for i in range(0, len(b), 3) if max(abs(a[i + c] - b[i + c]) for c in range(3)) > 1)
    return differ


# After the page's own: at the end of every resize event, what the canvas
# then holds (before the browser shows anything of the new shape).
ATRESIZE = """addEventListener("resize", () => {
  const c = document.querySelector("canvas"), d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  window.__atresize = { w: c.width, h: c.height, upright: Module.upright, at: (x, y) =>
    [0, 1, 2].map(k => d[4 * (y * c.width + x) + k].toString(16).padStart(2, "0")).join("").toUpperCase() };
});"""


def turning(browser):
    """A phone turned from upright to sideways and back, line 0 opened and
    line 5 unsealed: the page laid out anew each time, both lines as they
    were, the same line at the top, the canvas crisp; and already drawn for
    its new shape when the resize event ends, so that the screen never shows
    the other layout."""
    page = visit(browser, FILEURL, start="2026-12-18T11:11:00Z", width=390, height=844, phone=True)
    px, s, high = column(page)
    page.tap(*canvasat(page, 60, 80))
    shows(page, todevice(50, s), todevice(130, s), "FFE0E0")
    page.evaluate("__setclock('2026-12-18T18:07:00Z')")
    shows(page, todevice(50, s), todevice(880, s), "D0FFD0")
    cx, y0 = canvasat(page, 300, 600)
    page.swipe(cx, y0, canvasat(page, 300, 550)[1])   # a step up
    px = steady(page, 0.3)
    check(scrolledto(px, s, -40) and topline(-40) == 0,
          "upright, line 0 opened, line 5 unsealed, the page a step up: line 0 at the top, at 20")
    page.evaluate(ATRESIZE.replace("\n", " "))
    for width, height, upright in ((844, 390, False), (390, 844, True)):
        what = "turned %s" % ("upright" if upright else "sideways")
        page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=3, mobile=True)
        seen = page.waitfor("window.__atresize && __atresize.upright == %d && __atresize" % upright, 5)
        px = steady(page, 0.5)
        if upright:
            s = px.w / page.evaluate("Module.column")
            hint, badge = (50, 130), (50, 880)
            atop = scrolledto(px, s, -40)
        else:
            s = px.w / 1140
            hint, badge = (470, 60), (470, 410)
            # Line 1 (page y 130) at 90: line 0 (60) at 20, the heading above the window.
            atop = px.hexat(todevice(52, s), todevice(91, s)) == "F4F4F4" and \
                px.hexat(todevice(52, s), todevice(89, s)) == "FFFFFF"
        at = lambda p: (todevice(p[0], s), todevice(p[1] - 40, s) + 2)
        states = [px.hexat(*at(hint)), px.hexat(*at(badge))]
        check(states == ["FFE0E0", "D0FFD0"] and atop,
              "%s: line 0 still opened, its hint at %s, line 5 unsealed, its badge at %s, line 0 still at the top: %s"
              % (what, hint, badge, states))
        drawn = page.evaluate("[__atresize.w, __atresize.h, __atresize.at(%d, %d), __atresize.at(%d, %d)]"
                              % (at(hint) + at(badge)))
        check(drawn == [px.w, px.h, "FFE0E0", "D0FFD0"],
              "%s: when the resize event ends the canvas is already %d × %d, drawn for it: %s" % (what, px.w, px.h, drawn))
        differ = onscreen(page, px, (todevice(18, s), todevice(20 + 52 + 2, s)))
        check(differ == 0, "%s: the screen shows the canvas's own pixels, %d differ" % (what, differ))
    # Turned as the clock goes on past line 0's answer: the turn's frame
    # plays the minutes between like any other, and shows it unsealed.
    page.evaluate("__jump(8 * 60000)")
    page.call("Emulation.setDeviceMetricsOverride", width=844, height=390, deviceScaleFactor=3, mobile=True)
    seen = page.waitfor("window.__atresize && __atresize.upright == 0 && __atresize", 5)
    drawn = seen and page.evaluate("__atresize.at(%d, %d)" % (todevice(470, 2340 / 1140), todevice(22, 2340 / 1140)))
    check(drawn == "D0FFD0", "turned sideways at 18:15: when the resize event ends line 0 shows its badge (%s)" % drawn)
    page.close()


def density(browser):
    """A screen of 2 and 1.5 device pixels to a CSS pixel: the canvas has as
    many, drawn as the Linux program draws them at that scale; a zoom draws
    the page again at the new scale."""
    # The boxes and lines are the same bytes; the headings' edges are
    # blended onto the page, and Debian's SDL blends with its SIMD blitters,
    # rounding otherwise than the plain C one here: at 54 px they differ by
    # two levels on a few edge pixels.
    for scale, within in ((2, 1), (1.5, 2)):
        page = visit(browser, FILEURL, scale=scale)
        px = pixels(page)
        most = difference(px, linuxat[scale])
        check((px.w, px.h) == (todevice(1140, scale), todevice(570, scale)) and most <= within,
              "at %g device pixels to one the canvas is %d × %d, the Linux program's page within %d level (%d)"
              % (scale, px.w, px.h, within, most))
        page.close()
    page = visit(browser, FILEURL)
    before = pixels(page)
    page.call("Emulation.setDeviceMetricsOverride", width=1280, height=720, deviceScaleFactor=2, mobile=False)
    after = page.waitfor("document.querySelector('canvas').width == 2280") and steady(page, 0.5)
    check(before.w == 1140 and after and difference(after, linuxat[2]) <= 1,
          "zoomed from 1 to 2, the text is rendered again at 2")
    page.close()
    page = visit(browser, FILEURL, width=1000, height=400)
    box = page.rect("canvas")
    check(box == [100, 0, 800, 400], "a 1000 × 400 window shows the whole canvas, 800 × 400: %s" % box)
    page.close()
    page = visit(browser, FILEURL, width=390, height=844)
    pixels(page)
    noturn(page, "a desktop window 390 × 844, with a mouse")
    page.close()


def desktopcolumn(browser, width, height):
    """A desktop window taller than it is wide, with a mouse and no touch:
    the column too, no larger than at 100 %, in the middle; a click opens
    line 0 with its hint beneath it, and the wheel goes down to the page's
    end."""
    what = "a desktop window %d × %d" % (width, height)
    page = visit(browser, FILEURL, start="2026-12-18T11:11:00Z", width=width, height=height)
    px, s, high = column(page)
    wide = page.evaluate("Module.column")
    x, y, w, h = page.rect("canvas")
    fits = min(width, wide)
    check(abs(w - fits) < 1 and abs(x - (width - fits) / 2) <= 1 and y >= 0 and h > height - 1 and
          scrolledto(px, s, 0), "%s: the column, %g px wide at 100 %%, shown %.1f × %.1f at (%g, %g)"
          % (what, wide, w, h, x, y))
    page.click(*canvasat(page, 60, 80))
    check(shows(page, todevice(50, s), todevice(130, s), "FFE0E0"), "%s: a click opens line 0, its hint beneath it" % what)
    page.wheel(*canvasat(page, 300, 300), 40)
    lowest = -((1610 - high + 39) // 40 * 40)
    bottom = steady(page, 0.5)
    check(scrolledto(bottom, s, lowest), "%s: the wheel goes down to the page's end, %d" % (what, lowest))
    page.close()


def firefoxcolumn():
    """Firefox, its viewport 390 × 844 at 3 device pixels to one: the column
    as wide as the screen; a click opens line 0 with its hint beneath it."""
    b = firefox.Browser()
    try:
        page = visit(b, FILEURL, start="2026-12-18T11:11:00Z", width=390, height=844, scale=3)
        px, s, high = column(page)
        x, y, w, h = page.rect("canvas")
        check(abs(w - 390) < 1 and px.w == 1170 and scrolledto(px, s, 0),
              "firefox, 390 × 844 at 3: the column as wide as the screen, %.2f CSS px, %d device px" % (w, px.w))
        page.click(*canvasat(page, 60, 80))
        check(shows(page, todevice(50, s), todevice(130, s), "FFE0E0"),
              "firefox, 390 × 844: a click opens line 0, its hint beneath it")
        page.close()
    finally:
        b.close()


b = chromium.Browser()
try:
    scenario(b, "chromium, file://", FILEURL)
    for width, height, dpr, least in ((390, 844, 3, 24), (360, 780, 3, 22), (412, 915, 2.625, 24)):
        upright(b, width, height, dpr, least)
    phone(b, 844, 390)
    turning(b)
    density(b)
    desktopcolumn(b, 390, 844)
    desktopcolumn(b, 700, 1000)
    asleep(b)
    writes(b)
    discarded(b)
    trapped(b)
    cannotrun(b)
finally:
    b.close()

# Served by a web server as its index page.
server = chromium.Server(folder, lambda path: open(PAGE, "rb").read() if path == "/" else None)
b = chromium.Browser()
try:
    scenario(b, "chromium, served", server.origin + "/")
finally:
    b.close()
    server.close()

b = firefox.Browser()
try:
    scenario(b, "firefox, file://", FILEURL)
finally:
    b.close()
firefoxcolumn()
shutil.rmtree(folder, ignore_errors=True)
finish()
