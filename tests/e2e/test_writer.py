#!/usr/bin/env python3
"""The page for writing a letter (WRITER), as its writer meets it: copied
alone into an empty folder and opened from file:// in headless Chromium
and Firefox. Its form reached by Tab alone, every field named by its label
(Chromium's accessibility tree); the second letter (LETTER) typed into the
form, field by field; the preview's pixels, as the screen shows them,
against that letter's Linux program (LETTERBUILD); the preview clock set to
a line's trigger minute, a click that opens it with its hint, its answer
and the badge and clock picture; a table of broken letters, each refused
at its field in Chinese and then in English, with Download withheld until
it is mended; Download's file byte for byte the letter's page the build
makes (LETTERPAGE, which scripts/release ships), and that file opened alone
and played at its own minutes; a reload that keeps the draft, and "new
letter" that clears it. And the page put on a static web host.

    test_writer.py WRITER LETTERPAGE   (YANMO, XWIN, SOURCE, TTFRENDER, LETTER, LETTERTOOL,
                                        LETTERBUILD, FONTCONFIG_FILE in the environment)"""
import glob
import json
import os
import shutil
import sys
import tempfile
import time

import browser as chromium
import firefox
from harness import (SETDATE, Image, check, crop, finish, largest, letterlinuxpage, pictureon, readletter, ttfimage,
                     wait)

WRITER, LETTERPAGE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
letter = readletter(os.environ["LETTER"])
BUILD = os.path.abspath(os.environ["LETTERBUILD"])
assets = os.path.join(BUILD, "letter", "assets")
first, reply = letter["parts"]

# The fields as the page numbers them: title, name, the two headings, the
# twelve lines, the hint and the badge; a sealed line k's times are t{k}_0
# to t{k}_2 and its answer a{k}.
SEALED = [0, 1, 2, 3, 4, 5, 8]


def hhmm(t):
    return "%02d:%02d" % (t // 60, t % 60)


def fields(letter):
    """Each field of the form, in its order, and what the letter puts in it."""
    values = [("f0", letter["title"]), ("f1", letter["name"])]
    for part in range(2):
        values.append(("f%d" % (2 + part), letter["parts"][part]["heading"]))
        for k in range(6 * part, 6 * part + 6):
            line = letter["parts"][part]["lines"][k % 6]
            values.append(("f%d" % (4 + k), line["text"]))
            if k in SEALED:
                times = [hhmm(t) for t in line["seal"]["triggers"]]
                values += [("t%d_%d" % (k, t), (times + ["", ""])[t]) for t in range(3)]
                values.append(("a%d" % k, hhmm(line["seal"]["answer"])))
    return values + [("f28", letter["hint"]), ("f29", letter["badge"])]


def loaded(page):
    """The page once lettertool has read its letter and the preview has it."""
    return page.waitfor("typeof read == 'object' && read && preview.made > 0 && "
                        "document.getElementById('f0').value != ''", 20)


def settle(page):
    """Once the form's last change is read and its preview loaded."""
    return page.waitfor("!due && preview.loaded", 10)


def typeinto(page, field, text):
    """Replaces a field's text as a person does: into it, everything
    selected, the new text typed (or the old deleted)."""
    page.evaluate("(e => { e.scrollIntoView({block: 'center'}); e.focus(); e.select(); })"
                  "(document.getElementById(%r))" % field)
    if text:
        page.type(text)
    elif page.evaluate("document.getElementById(%r).value" % field):
        page.key("Backspace")
    settle(page)


def press(page, selector):
    """A click on the button, scrolled into view first."""
    page.evaluate("document.querySelector(%r).scrollIntoView({block: 'center'})" % selector)
    x, y, w, h = page.rect(selector)
    page.click(x + w / 2, y + h / 2)


def preview(page):
    """What the screen shows of the preview: the letter's page, 1140 × 570,
    the writing page scrolled to its top."""
    page.evaluate("window.scrollTo(0, 0)")
    x, y, w, h = page.rect("#page")
    shot = Image.png(page.shot())
    return crop(shot, round(x) + 1, round(y) + 1, 1140, 570)


def previewshows(page, x, y, colour, timeout=5.0):
    return wait(lambda: (lambda img: img if img.hexat(x, y) == colour else None)(preview(page)), timeout)


def clickpreview(page, x, y):
    """A click at (x, y) of the letter's page in the preview."""
    page.evaluate("window.scrollTo(0, 0)")
    px, py, w, h = page.rect("#page")
    page.click(px + 1 + x, py + 1 + y)


def said(page, field):
    """What stands at a field: (lang, text) of each part of each refusal there."""
    return [tuple(e) for e in page.evaluate("[...document.getElementById(%r).querySelectorAll('span > span')]"
                                            ".map(e => [e.lang, e.textContent])" % field)]


def refusals(page):
    return page.evaluate("read.refusals.length")


def withheld(page):
    return page.evaluate("document.getElementById('download').disabled")


# Each broken letter made by one edit of a field, and where the page says
# so and in what words, Chinese then English.
#  field   typed                                     said at  Chinese                            English
BROKEN = [
    ("f0",   "",                                      "s0",  "“title”后面没有内容",             "\u201ctitle\u201d has no value"),
    ("f1",   "Birthday",                              "s1",  "只能用小写英文字母、数字和 -",      "lower-case ASCII letters, digits and -"),
    ("f4",   first["lines"][0]["text"] * 2,           "s4",  "封印的框里大约放得下",              "characters too long for its seal"),
    ("f15",  reply["lines"][5]["text"] + "🎂",        "s15", "字体里没有“🎂”这个字",              "the font has no \u201c🎂\u201d"),
    ("t1_0", hhmm(first["lines"][0]["seal"]["triggers"][0]), "s17",
     "既是来信第二行颤动的时刻，又是来信第一行颤动的时刻", "a trigger time of the letter's second line and also a "
     "trigger time of the letter's first line"),
    ("a0",   "25:00",                                 "s16", "“25:00”不是一天里的时刻",           "\u201c25:00\u201d is not a time of day"),
    ("f28",  "钟声迟到了{h}小时",                      "s28", "提示里要有一个 {m}",                "the hint must hold {m} once"),
    ("f28",  letter["hint"] + "，请等一等再回来看看吧", "s28", "长了",                              "too long for the window"),
    ("f29",  letter["badge"] * 3,                     "s29", "解封的字样长了",                     "the badge is"),
]


def refused(page, name, field, typed, at, zh, en):
    good = dict(fields(letter))[field]
    typeinto(page, field, typed)
    there = said(page, at)
    marked = page.evaluate("document.getElementById(%r).getAttribute('aria-invalid')" % field) == "true"
    check(len(there) == 2 and there[0][0] == "zh-CN" and zh in there[0][1] and there[1][0] == "en" and
          en in there[1][1] and marked and withheld(page),
          "%s: %s = %r is said at its field in Chinese, then in English, and Download withheld: %s"
          % (name, field, typed, there))
    typeinto(page, field, good)
    check(refusals(page) == 0 and not said(page, at) and not withheld(page),
          "%s: mended, nothing stands there and Download is offered" % name)


def tabs(page):
    """The ids of the form's fields in the order Tab reaches them, from the title."""
    page.evaluate("document.getElementById('f0').focus()")
    order = []
    for _ in range(80):
        order.append(page.evaluate("document.activeElement.id"))
        if order[-1] == "f29":
            break
        page.key("Tab")
    return order


def downloaded(folder, name, timeout=10.0):
    """The file's bytes once the browser has put it whole into folder."""
    path = os.path.join(folder, name)
    done = wait(lambda: os.path.exists(path) and not glob.glob(os.path.join(folder, "*.crdownload")) and
                not glob.glob(os.path.join(folder, "*.part")), timeout)
    if not done:
        return None
    time.sleep(0.3)
    with open(path, "rb") as f:
        return f.read()


def iso(t):
    return "2026-12-18T%s:00Z" % hhmm(t)


def canvasshows(page, x, y, colour, timeout=5.0):
    def shown():
        cx, cy, cw, ch = page.rect("canvas")
        img = Image.png(page.shot())
        return crop(img, round(cx), round(cy), 1140, 570)
    return wait(lambda: (lambda img: img if img.hexat(x, y) == colour else None)(shown()), timeout)


linuxtop = letterlinuxpage(BUILD, letter)

seal = first["lines"][0]["seal"]
hint = ttfimage(seal["hints"][0], 40, "FFE0E0", "FF0000")
badge = ttfimage(letter["badge"], 40, "D0FFD0", "00FF00")
picture = pictureon(os.path.join(assets, "1.png"))
with open(LETTERPAGE, "rb") as f:
    released = f.read()

for name, Browser in (("Chromium", chromium.Browser), ("Firefox", firefox.Browser)):
    folder = tempfile.mkdtemp(prefix="yanmo-writer-")
    shutil.copy(WRITER, folder)
    url = "file://" + os.path.join(folder, os.path.basename(WRITER))
    downloads = os.path.join(folder, "downloads")
    os.mkdir(downloads)
    browser = Browser()
    try:
        browser.downloadto(downloads)
        page = browser.page(width=1280, height=1300)
        page.goto(url)
        check(loaded(page), "%s: from file:// the page reads its letter and previews it" % name)
        press(page, "#new")
        check(page.waitfor("document.getElementById('f1').value == 'yanmo'"), "%s: a new letter begins as the "
              "tree's own" % name)

        order = tabs(page)
        want = [f for f, _ in fields(letter)]
        check([f for f in order if f in want] == want and order[-1] == "f29",
              "%s: Tab alone reaches every field in the letter's order, the preview buttons between: %s"
              % (name, " ".join(order)))
        if name == "Chromium":
            tree = page.axtree()
            labels = page.evaluate("[...document.querySelectorAll('#form input')].map(e => [e.id, "
                                   "(e.labels[0] || e.closest('label')).textContent.trim()])")
            named = {n for role, n, _ in tree if role == "textbox"}
            check(len(labels) == len(want) and all(label in named for _, label in labels),
                  "%s: in the accessibility tree every field is a text box named by its label: %s"
                  % (name, [label for _, label in labels if label not in named]))

        for field, value in fields(letter):
            typeinto(page, field, value)
        check(page.evaluate("read.values[0]") == letter["title"] and refusals(page) == 0 and
              page.evaluate("document.getElementById('lettertext').value.includes('name     %s')" % letter["name"]),
              "%s: the second letter typed into the form reads with nothing refused, its text beside it" % name)

        typeinto(page, "clocktime", "04:00")
        press(page, "#clockset")
        shown = previewshows(page, 50, 60, "F4F4F4", 10)
        most = largest(shown, linuxtop) if shown else 255
        off = sum(1 for y in range(570) for a, b in zip(shown.row(y), linuxtop.row(y)) if abs(a - b) > 1) \
            if most <= 2 else 0
        if shown and not (most <= 2 and off <= 30):
            shown.save(os.path.join(tempfile.gettempdir(), "yanmo-writer-preview-%s.png" % name))
        check(most <= 2 and off <= 30, "%s: the preview shows the letter's Linux program's page within two "
              "levels, %d channels beyond one (%d)" % (name, off, most))

        press(page, "[data-go=trigger][data-line='0']")
        time.sleep(1.2)
        clickpreview(page, 60, 80)
        opened = previewshows(page, 470, 60, "FFE0E0")
        check(opened and largest(crop(opened, 470, 60, hint.w, hint.h), hint) <= 1,
              "%s: at the preview's %s a click opens the first line with \u201c%s\u201d"
              % (name, hhmm(seal["triggers"][0]), seal["hints"][0]))
        press(page, "[data-go=answer][data-line='0']")
        done = previewshows(page, 470, 60, "D0FFD0", 5)
        time.sleep(0.3)
        done = preview(page)
        check(largest(crop(done, 470, 60, badge.w, badge.h), badge) <= 1 and
              largest(crop(done, 620, 60, picture.w, picture.h), picture) <= 2,
              "%s: at its answer, %s, it is unsealed with \u201c%s\u201d and its clock picture"
              % (name, hhmm(seal["answer"]), letter["badge"]))

        for row in BROKEN:
            refused(page, name, *row)
        nameline = "name     %s\n" % letter["name"]
        at = page.evaluate("document.getElementById('lettertext').value.indexOf(%r)" % nameline)
        page.evaluate("(e => { e.scrollIntoView({block: 'center'}); e.focus(); e.setSelectionRange(%d, %d); })"
                      "(document.getElementById('lettertext'))" % (at, at + len(nameline)))
        page.key("Backspace")
        settle(page)
        check(any("没有 name" in e and "no name" in e
                  for e in page.evaluate("document.getElementById('wholesaid').textContent").split("\n")) and
              withheld(page), "%s: a letter without its name, in its text, is refused above the form" % name)
        page.type(nameline[:-1])
        page.key("Enter")
        settle(page)
        check(refusals(page) == 0 and page.evaluate("document.getElementById('f1').value") == letter["name"],
              "%s: and mended in the text, the form follows" % name)

        press(page, "#save")
        saved = downloaded(downloads, letter["name"] + ".txt")
        if saved:
            path = os.path.join(folder, "saved.txt")
            with open(path, "wb") as f:
                f.write(saved)
            check(readletter(path) == letter, "%s: Save gives %s.txt, the letter as typed" % (name, letter["name"]))
        else:
            check(False, "%s: Save gives %s.txt" % (name, letter["name"]))

        page.choosefile("#open", os.path.abspath(os.environ["LETTER"]))
        with open(os.environ["LETTER"], encoding="utf-8") as f:
            opened = f.read()
        check(page.waitfor("document.getElementById('lettertext').value == %s && !due && shown == %s"
                           % (json.dumps(opened), json.dumps(opened))),
              "%s: the letter's file opened with the file picker stands as its text" % name)
        start = time.time()
        press(page, "#download")
        got = downloaded(downloads, "%s-%s.html" % (letter["name"], page.evaluate("VERSION")))
        check(got == released, "%s: Download gives %s-VERSION.html in %.1f s, byte for byte the letter's page "
              "the release makes of that file (%s bytes)" % (name, letter["name"], time.time() - start,
                                                            len(got or "")))

        page.reload()
        check(loaded(page) and page.evaluate("document.getElementById('f0').value") == letter["title"],
              "%s: a reload keeps the draft" % name)
        press(page, "#new")
        check(page.waitfor("document.getElementById('f1').value == 'yanmo'") and
              page.evaluate("localStorage.getItem('yanmo-writer-draft')") is None,
              "%s: a new letter clears it" % name)
        page.close()

        # The download alone in a folder of its own, played at its own minutes.
        if got:
            alone = os.path.join(folder, "alone")
            os.mkdir(alone)
            path = os.path.join(alone, os.path.basename(LETTERPAGE))
            with open(path, "wb") as f:
                f.write(got)
            page = browser.page(before="(() => {\n" + SETDATE % iso(seal["triggers"][0]) + "})();")
            page.goto("file://" + path)
            canvasshows(page, 50, 60, "F4F4F4", 10)
            time.sleep(0.5)
            cx, cy, cw, ch = page.rect("canvas")
            page.click(cx + 60, cy + 80)
            opened = canvasshows(page, 470, 60, "FFE0E0")
            page.evaluate("__setclock('%s')" % iso(seal["answer"]))
            done = canvasshows(page, 470, 60, "D0FFD0")
            check(opened and done and largest(crop(opened, 470, 60, hint.w, hint.h), hint) <= 1 and
                  largest(crop(done, 470, 60, badge.w, badge.h), badge) <= 1,
                  "%s: the downloaded page, opened alone, plays at its own minutes: opened at %s, unsealed at %s"
                  % (name, hhmm(seal["triggers"][0]), hhmm(seal["answer"])))
            page.close()
    finally:
        browser.close()
        shutil.rmtree(folder, ignore_errors=True)

# Put on a static host, the page asks for nothing but itself.
folder = tempfile.mkdtemp(prefix="yanmo-writer-served-")
shutil.copy(WRITER, os.path.join(folder, "index.html"))
server = chromium.Server(folder)
browser = chromium.Browser()
try:
    page = browser.page(width=1280, height=1300)
    page.goto(server.origin + "/")
    ready = loaded(page)
    typeinto(page, "f0", letter["title"])
    check(ready and page.evaluate("read.values[0]") == letter["title"] and
          [path for path, _ in server.served] == ["/index.html"],
          "served from a static host, it reads and previews its letter, asking for nothing but itself: %s"
          % server.served)
finally:
    browser.close()
    server.close()
    shutil.rmtree(folder, ignore_errors=True)
finish()
