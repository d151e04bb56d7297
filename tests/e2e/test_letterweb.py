#!/usr/bin/env python3
"""The second letter's web page (PAGE, made by scripts/build-web --letter
from LETTER) beside the first's (OTHER): the same program, byte for byte,
with the letter's own files. The page as a person opens it: copied alone
into an empty folder and opened from file:// in headless Chromium. It is titled with the
letter's title; its pixels are those of the letter's Linux program
(LETTERBUILD) within one level; its first line opens at its own trigger
time with the letter's hint and is unsealed at its answer with the letter's
badge and picture, and the reply's line shows its own picture, 7.png. Its
font holds exactly the characters the letter draws: its texts, each hint as
drawn, and the badge.

    test_letterweb.py PAGE OTHER   (YANMO, XWIN, SOURCE, TTFRENDER, LETTER, LETTERTOOL,
                                    LETTERBUILD, FONTCONFIG_FILE in the environment)"""
import base64
import io
import os
import re
import shutil
import sys
import tempfile
import time

from fontTools.ttLib import TTFont

import browser as chromium
from harness import (SETDATE, check, crop, finish, largest, letterlinuxpage, pictureon, readletter, ttfimage,
                     canvaspixels, showing)


PAGE, OTHER = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
letter = readletter(os.environ["LETTER"])
BUILD = os.path.abspath(os.environ["LETTERBUILD"])
first, reply = letter["parts"]
assets = os.path.join(BUILD, "letter", "assets")


# Before the page's own scripts: a Date the test sets (the page's time zone
# is UTC), and a count of what the canvas was given.
INSTRUMENT = "(() => {\n" + SETDATE + """  window.__puts = 0;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...a) { window.__puts++; return put.apply(this, a); };
})();"""


def visit(browser, url, start):
    page = browser.page(before=INSTRUMENT % start)
    page.goto(url)
    return page


def pixels(page):
    """The canvas's pixels, once it has drawn."""
    page.waitfor("window.__puts > 0")
    return canvaspixels(page)


def shows(page, x, y, colour, timeout=5.0):
    """The canvas once (x, y) has the colour, or None."""
    return showing(lambda: pixels(page), x, y, colour, timeout)


def canvasat(page, x, y):
    """Where window pixel (x, y) at 100 % of the canvas lies in the viewport."""
    cx, cy, cw, ch = page.rect("canvas")
    return cx + x * cw / 1140, cy + y * ch / 570


def iso(t):
    return "2026-12-18T%02d:%02d:00Z" % (t // 60, t % 60)


def hint(seal):
    return seal["hints"][0]


drawn = letter["drawn"]


def parts(path):
    """A page's program script, and its files as {path: bytes}."""
    with open(path, encoding="utf-8") as f:
        html = f.read()
    files = html.split('<script type="text/plain" id="files">\n')[1].split("\n</script>")[0]
    program = html.split("</script>\n<script>\n")[-1].split("\n</script>")[0]
    return program, {p: base64.b64decode(d) for p, d in (line.split(" ") for line in files.split("\n"))}


program, files = parts(PAGE)
other, otherfiles = parts(OTHER)
check(program == other and len(program) > 100000 and files["assets/letter.txt"] != otherfiles["assets/letter.txt"],
      "its page runs the same program as the tree's letter's, byte for byte (%d bytes), with a letter of its own"
      % len(program))
with open(os.environ["LETTER"], "rb") as f:
    check(files["assets/letter.txt"] == f.read() and
          sorted(files) == ["assets/%s" % a for a in ["%d.png" % n for n in range(1, 8)] + ["letter.txt"]] +
          ["wqy-microhei.ttf"], "it carries the letter and seven pictures, the reply's own too: %s" % sorted(files))
for n in range(1, 8):
    check(files["assets/%d.png" % n] == open(os.path.join(assets, "%d.png" % n), "rb").read(),
          "its %d.png is the one the letter's Linux program shows" % n)
cmap = set(map(chr, TTFont(io.BytesIO(files["wqy-microhei.ttf"])).getBestCmap()))
check(cmap == drawn, "the page's font holds exactly the %d characters the letter draws: %s" % (
    len(drawn), "".join(sorted(drawn)) if cmap == drawn else "more: %r, fewer: %r" % (cmap - drawn, drawn - cmap)))

linuxtop = letterlinuxpage(BUILD, letter)

folder = tempfile.mkdtemp(prefix="yanmo-letterpage-")
shutil.copy(PAGE, folder)
url = "file://" + os.path.join(folder, os.path.basename(PAGE))
browser = chromium.Browser()
try:
    page = visit(browser, url, start="2026-12-18T04:00:00Z")
    top = pixels(page)
    # The file's own <title>, which a browser shows in its tab before the
    # program runs, and the one the program sets.
    with open(PAGE, encoding="utf-8") as f:
        own = re.search(r"<title>(.*?)</title>", f.read()).group(1)
    check(own == letter["title"] and page.evaluate("document.title") == letter["title"],
          "the page is titled %s, in its file and once its program runs: %s" % (letter["title"], own))
    page.waitfor("window.Module && Module.layer && Module.layer.seals.length == 7")
    layer = page.evaluate("[document.querySelector('#layer h1').textContent,"
                          " [...document.querySelectorAll('#layer h2, #layer p, #layer button')].map(e => e.textContent)]")
    words = [first["heading"]] + [l["text"] + ("（封印，沉睡中）" if l["seal"] else "") for l in first["lines"]] + \
        [reply["heading"]] + [l["text"] + ("（封印，沉睡中）" if l["seal"] else "") for l in reply["lines"]]
    check(layer == [letter["title"], words], "its accessible layer holds the letter's title, headings and lines, "
          "the seven sealed ones asleep: %s" % layer)
    # The same code and face; blending differs by a level or two where a
    # heading's glyph edge meets the page (SDL blends into the canvas's
    # RGBA and the X server's BGRA by different routines).
    most = largest(top, linuxtop)
    off = sum(1 for y in range(570) for a, b in zip(top.row(y), linuxtop.row(y)) if abs(a - b) > 1) if most <= 2 else 0
    check(most <= 2 and off <= 30, "from file://, its pixels are the letter's Linux program's within two levels, "
          "%d channels beyond one (%d)" % (off, most))
    page.close()

    seal = first["lines"][0]["seal"]
    page = visit(browser, url, start=iso(seal["triggers"][0]))
    pixels(page)
    time.sleep(0.3)
    page.click(*canvasat(page, 60, 80))
    opened = shows(page, 470, 60, "FFE0E0")
    want = ttfimage(hint(seal), 40, "FFE0E0", "FF0000")
    check(opened and largest(crop(opened, 470, 60, want.w, want.h), want) <= 1,
          "at %s a click opens its first line with \u201c%s\u201d" % (iso(seal["triggers"][0])[11:16], hint(seal)))
    page.evaluate("__setclock('%s')" % iso(seal["answer"]))
    done = shows(page, 470, 60, "D0FFD0", 3)
    time.sleep(0.3)
    done = pixels(page)
    badge = ttfimage(letter["badge"], 40, "D0FFD0", "00FF00")
    picture = pictureon(os.path.join(assets, "1.png"))
    check(largest(crop(done, 470, 60, badge.w, badge.h), badge) <= 1 and
          largest(crop(done, 620, 60, picture.w, picture.h), picture) <= 2,
          "at %s it is unsealed with \u201c%s\u201d and 1.png" % (iso(seal["answer"])[11:16], letter["badge"]))
    said = "%s（%s，时钟指向 %s）" % (first["lines"][0]["text"], letter["badge"], iso(seal["answer"])[11:16])
    check(page.evaluate("document.querySelector('#layer button').textContent") == said,
          "and its button in the layer says so in the letter's words: " + said)

    seal = reply["lines"][2]["seal"]
    page.wheel(*canvasat(page, 600, 300), 12)
    shows(page, 50, 80, "FAFAFA")
    page.evaluate("__setclock('%s')" % iso(seal["triggers"][0]))
    time.sleep(0.5)
    page.click(*canvasat(page, 60, 240))
    opened = shows(page, 470, 220, "FFE0E0")
    check(opened, "at %s a click opens the reply's line" % iso(seal["triggers"][0])[11:16])
    page.evaluate("__setclock('%s')" % iso(seal["answer"]))
    shows(page, 470, 220, "D0FFD0", 3)
    time.sleep(0.3)
    done = pixels(page)
    own, shared = pictureon(os.path.join(assets, "7.png")), pictureon(os.path.join(assets, "3.png"))
    got = crop(done, 620, 220, own.w, own.h)
    check(largest(got, own) <= 2 and largest(got, shared) > 40,
          "at %s it is unsealed with its own picture, 7.png" % iso(seal["answer"])[11:16])
    page.close()
finally:
    browser.close()
    shutil.rmtree(folder, ignore_errors=True)
finish()
