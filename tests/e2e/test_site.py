#!/usr/bin/env python3
"""The site that serves every letter as a link (SITE, the folder
scripts/build-web makes and scripts/release ships), put on a static host of
Python's standard library on 127.0.0.1, in Chromium and Firefox: its
writing page (index.html) opens the second letter (LETTER) and sends it
as a link; the link's QR code, from a screenshot and as the PNG it
downloads, read by zbarimg as a phone's camera would, is that link; the
link opened in a fresh profile plays the letter (its title, its texts in
the accessibility tree, at 07:07 line 0 opened with its hint, the literal
"钟声迟到了8小时23分", at 15:30 unsealed), its page pixel for pixel the
letter's own (LETTERPAGE), asking the host for nothing but the site's
files and telling it nothing of the letter; a link changed by a
character, cut in half, empty, of 100 KB or from a later version, each
said in plain words in Chinese and then in English within a second, with
no uncaught error; a letter with markup in it plays it as text, and
nothing of it runs. And the writing page from file:// says where links
come from.

    test_site.py SITE LETTERPAGE   (YANMO, XWIN, SOURCE, TTFRENDER, LETTER, LETTERTOOL,
                                    FONTCONFIG_FILE in the environment)"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

import browser as chromium
import firefox
from harness import SETDATE, Image, check, crop, finish, largest, readletter, ttfimage, wait

SITE, LETTERPAGE = (os.path.abspath(a) for a in sys.argv[1:3])
LETTER = os.path.abspath(os.environ["LETTER"])
letter = readletter(LETTER)
seal = letter["parts"][0]["lines"][0]["seal"]
hint = ttfimage("钟声迟到了8小时23分", 40, "FFE0E0", "FF0000")
badge = ttfimage(letter["badge"], 40, "D0FFD0", "00FF00")
scratch = tempfile.mkdtemp(prefix="yanmo-site-")
server = chromium.Server(SITE)
sitefiles = {"/" + f for f in os.listdir(SITE)}


def iso(hhmm):
    return "2026-12-18T%s:00Z" % hhmm


def readqr(path):
    """What zbarimg reads in a picture, as a phone's camera would."""
    return subprocess.run(["zbarimg", "-q", "--raw", path], capture_output=True, text=True).stdout.strip()


def press(page, selector):
    page.evaluate("document.querySelector(%r).scrollIntoView({block: 'center'})" % selector)
    time.sleep(0.2)
    x, y, w, h = page.rect(selector)
    page.click(x + w / 2, y + h / 2)


def canvas(page):
    cx, cy, cw, ch = page.rect("canvas")
    return crop(Image.png(page.shot()), round(cx), round(cy), 1140, 570)


def shows(page, x, y, colour, timeout=10.0):
    return wait(lambda: (lambda img: img if img.hexat(x, y) == colour else None)(canvas(page)), timeout)


def played(Browser, url, at):
    """A fresh profile, its clock at the given time, opening url."""
    browser = Browser()
    page = browser.page(before="(() => {\n" + SETDATE % iso(at) + "})();")
    page.goto(url)
    return browser, page


def downloaded(folder, suffix, timeout=10.0):
    done = wait(lambda: [f for f in glob.glob(os.path.join(folder, "*" + suffix))], timeout)
    time.sleep(0.3)
    return done[0] if done else None


# What a letter made to break the page would hold: markup, which must stay text.
with open(LETTER, encoding="utf-8") as f:
    marked = f.read().replace(letter["parts"][0]["heading"], "<svg onload=window.__ran=1>").replace(
        letter["parts"][1]["lines"][0]["text"], "<img src=x onerror=window.__ran=1>")
markedpath = os.path.join(scratch, "marked.txt")
with open(markedpath, "w", encoding="utf-8") as f:
    f.write(marked)
r = subprocess.run([os.environ["LETTERTOOL"], "link", markedpath], capture_output=True, text=True)
check(r.returncode == 0, "a letter with markup in its heading and a line is a letter like any other: %s" % r.stderr)
markedlink = r.stdout.strip()

try:
    for name, Browser in (("Chromium", chromium.Browser), ("Firefox", firefox.Browser)):
        folder = os.path.join(scratch, name)
        os.mkdir(folder)
        served = len(server.served)
        browser = Browser()
        try:
            browser.downloadto(folder)
            page = browser.page(width=1366, height=900)
            page.goto(server.origin + "/")
            check(page.waitfor("typeof read == 'object' && read && preview.ready", 30) and
                  page.evaluate("!document.getElementById('makelink').hidden"),
                  "%s: the site's writing page opens, and offers to send a letter as a link" % name)
            page.choosefile("#open", LETTER)
            page.waitfor("read && read.values[0] == %r && read.refusals.length == 0 && !due" % letter["title"], 10)
            press(page, "#makelink")
            page.waitfor("!document.getElementById('linkmade').hidden && document.getElementById('qr').complete", 10)
            link = page.evaluate("document.getElementById('link').value")
            fragment = link.split("#", 1)[-1]
            check(link.startswith(server.origin + "/letter.html#1") and len(fragment) <= 1000,
                  "%s: the link is the site's letter.html, the letter after its # in %d characters"
                  % (name, len(fragment)))
            shot = os.path.join(folder, "qr.png")
            page.evaluate("document.getElementById('qr').scrollIntoView({block: 'center'})")
            time.sleep(0.3)
            x, y, w, h = page.rect("#qr")
            crop(Image.png(page.shot()), round(x), round(y), round(w), round(h)).save(shot)
            check(readqr(shot) == link, "%s: its QR code, as the screen shows it, reads as the link" % name)
            press(page, "#saveqr")
            png = downloaded(folder, "-qr.png")
            size = Image.png(open(png, "rb").read()) if png else None
            check(png and readqr(png) == link and size.w >= 1000,
                  "%s: and the PNG it downloads, %s px, large enough to print in a card, reads as the link too"
                  % (name, size and size.w))
        finally:
            browser.close()

        # The link in a fresh profile, as its reader opens it.
        browser, page = played(Browser, link, "07:07")
        try:
            opened = shows(page, 50, 60, "F4F4F4")
            check(opened and page.evaluate("document.title") == letter["title"],
                  "%s: the link, opened in a fresh profile, plays \u201c%s\u201d" % (name, letter["title"]))
            if name == "Chromium":
                named = [n for _, n, _ in page.axtree()]
                texts = [letter["parts"][p]["heading"] for p in range(2)] + \
                        [line["text"] for p in range(2) for line in letter["parts"][p]["lines"]]
                check(all(any(t in n for n in named) for t in texts),
                      "%s: its headings and lines stand in the accessibility tree" % name)
            time.sleep(0.5)
            cx, cy, cw, ch = page.rect("canvas")
            page.click(cx + 60, cy + 80)
            shown = shows(page, 470, 60, "FFE0E0", 5)
            check(shown and largest(crop(shown, 470, 60, hint.w, hint.h), hint) <= 1,
                  "%s: at 07:07 a click opens line 0 with \u201c钟声迟到了8小时23分\u201d" % name)
            page.evaluate("__setclock(%r)" % iso("15:30"))
            done = shows(page, 470, 60, "D0FFD0", 5)
            check(done and largest(crop(done, 470, 60, badge.w, badge.h), badge) <= 1,
                  "%s: and at 15:30 it is unsealed with \u201c%s\u201d" % (name, letter["badge"]))
            check(not (page.errors() if hasattr(page, "errors") else []), "%s: with no error: %s"
                  % (name, page.errors()))
        finally:
            browser.close()

        # Pixel for pixel the letter's own page, both at 04:00.
        pages = []
        for url in (link, "file://" + LETTERPAGE):
            browser, page = played(Browser, url, "04:00")
            try:
                shows(page, 50, 60, "F4F4F4")
                time.sleep(0.5)
                pages.append(canvas(page))
            finally:
                browser.close()
        check(largest(*pages) == 0, "%s: the link's page is the letter's own page, pixel for pixel (%d)"
              % (name, largest(*pages)))
        asked = [path for path, _ in server.served[served:]]
        check(set(asked) <= sitefiles and not any(fragment[1:20] in p for p in asked),
              "%s: the host was asked for the site's files alone, and told nothing of the letter: %s"
              % (name, sorted(set(asked))))

        # Links that hold no letter, each said in its words at once.
        changed = fragment[:len(fragment) // 2] + ("A" if fragment[len(fragment) // 2] != "A" else "B") + \
            fragment[len(fragment) // 2 + 1:]
        #  what                  after #                     Chinese                  English
        for what, after, zh, en in [
                ("one character changed", changed,           "这个链接被改动过",      "this link has been changed"),
                ("cut in half", fragment[:len(fragment) // 2], "这个链接不完整",       "this link is not whole"),
                ("empty", "",                                  "这个链接里没有信",      "this link holds no letter"),
                ("of 100 KB", "1" + "A" * 100000,              "这个链接太长了",        "this link is too long"),
                ("from a later version", "2" + fragment[1:],   "更新的版本",            "made by a later version")]:
            browser = Browser()
            try:
                page = browser.page()
                begun = time.time()
                page.goto(server.origin + "/letter.html#" + after)
                said = page.waitfor("(m => m && [...m.querySelectorAll('p')].map(p => [p.lang, p.textContent]))"
                                    "(document.getElementById('message'))", 5)
                took = time.time() - begun
                check(said and len(said) == 2 and said[0][0] == "zh-CN" and zh in said[0][1] and
                      said[1][0] == "en" and en in said[1][1] and took <= 1.5 and
                      not (page.errors() if hasattr(page, "errors") else []),
                      "%s: a link %s is said in %.2f s, in Chinese and then in English: %s"
                      % (name, what, took, said))
            finally:
                browser.close()

        # Markup in a letter plays as text, and nothing of it runs.
        browser, page = played(Browser, server.origin + "/letter.html#" + markedlink, "04:00")
        try:
            drawn = shows(page, 50, 60, "F4F4F4")
            time.sleep(0.5)
            layer = page.evaluate("document.getElementById('layer').textContent")
            check(drawn and "<img src=x onerror=window.__ran=1>" in layer and "<svg onload=window.__ran=1>" in layer
                  and page.evaluate("typeof window.__ran") == "undefined" and
                  page.evaluate("document.querySelectorAll('img, svg').length") == 0,
                  "%s: a letter with markup in it plays it as text, and nothing of it runs" % name)
        finally:
            browser.close()

    # The writing page from file:// makes no links: it says where they come from.
    alone = os.path.join(scratch, "alone")
    os.mkdir(alone)
    writer = glob.glob(os.path.join(os.environ["SOURCE"], "dist", "yanmo-writer-[0-9]*.html"))[0]
    shutil.copy(writer, alone)
    browser = chromium.Browser()
    try:
        page = browser.page()
        page.goto("file://" + os.path.join(alone, os.path.basename(writer)))
        page.waitfor("typeof read == 'object' && read && preview.ready", 30)
        note = page.evaluate("document.getElementById('linknote').textContent")
        check(page.evaluate("document.getElementById('makelink').hidden") and "网站上的写信页面" in note and
              "the writing page on the site" in note,
              "the writing page from file:// sends no links, and says they come from the writing page on the site")
    finally:
        browser.close()
finally:
    server.close()
    shutil.rmtree(scratch, ignore_errors=True)
finish()
