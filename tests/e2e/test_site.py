#!/usr/bin/env python3
"""The site that serves every letter as a link (SITE, the folder
scripts/build-web makes and scripts/release ships), on two real static
hosts on 127.0.0.1: nginx as static hosts serve a site, gzip on, and
Python's own (http.server's plain files: no Range, no gzip); in Chromium
and Firefox.

Its files: each but the pages and the worker named by its hash, the face's
pieces in a folder named by theirs, the table the pages and the worker
read naming just those; letter.html's card for chat apps, nothing of any
letter in it. Its writing page (index.html) takes typing before it is
whole and keeps it; opens the second letter (LETTER) and sends it as a
link, to the share sheet where the browser has one (a refused share no
error); the link's QR code, from a screenshot and as the PNG it downloads,
read by zbarimg as a phone's camera would. The link in a fresh profile
plays the letter: its title, its heading focused for a screen reader, its
texts in the accessibility tree, at 07:07 line 0 opened with its hint, the
literal "钟声迟到了8小时23分", at 15:30 unsealed; its page pixel for pixel
the letter's own (LETTERPAGE), asking the host for the site's files alone,
of the face just the pieces that hold the letter's characters, and telling
it nothing of the letter. The letter to 李玥 and a letter of rare
characters play, each line as SDL2_ttf draws it. The links lettertool
1.0.0 made play; another link pasted into the tab plays its own letter; a
site in a folder of its host makes links there that play. A link changed
by a character, cut in half, empty, of 100 KB or from a later version is
each said in plain words in Chinese and then in English within a second;
a letter with markup in it plays it as text. A piece of the face the host
cannot give (the network cut half-way) is said so, the canvas never shown
with a hole, and fetched again once it can be.

With the host out of reach and the browser's HTTP cache gone, the worker
keeps what a played link took: it plays again, a tab the phone dropped
comes back as it was, another letter whose pieces are not kept says it
needs the network once, and plays by itself when the host is back; nothing
of any letter is kept. A new version of the site replaces what was kept
once no page of the old one is open, and breaks no letter that is. And the
writing page from file:// says where links come from.

    test_site.py SITE LETTERPAGE   (YANMO, XWIN, SOURCE, TTFRENDER, LETTER, LETTERTOOL,
                                    FONTCONFIG_FILE in the environment)"""
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

import browser as chromium
import firefox
from harness import SETDATE, Image, check, crop, finish, largest, readletter, ttfimage, wait

SITE, LETTERPAGE = (os.path.abspath(a) for a in sys.argv[1:3])
LETTER = os.path.abspath(os.environ["LETTER"])
LETTERTOOL = os.environ["LETTERTOOL"]
SOURCE = os.environ["SOURCE"]
letter = readletter(LETTER)
hint = ttfimage("钟声迟到了8小时23分", 40, "FFE0E0", "FF0000")
badge = ttfimage(letter["badge"], 40, "D0FFD0", "00FF00")
scratch = tempfile.mkdtemp(prefix="yanmo-site-")
with open(os.path.join(SITE, "sw.js"), encoding="utf-8") as f:
    TABLE = json.loads(re.search(r"const SITE = (\{.*?\});", f.read()).group(1))
FACE = os.path.join(SITE, TABLE["face"])
BROWSERS = (("Chromium", chromium.Browser), ("Firefox", firefox.Browser))


def iso(hhmm):
    return "2026-12-18T%s:00Z" % hhmm


def linkof(path):
    r = subprocess.run([LETTERTOOL, "link", path], capture_output=True, text=True)
    check(r.returncode == 0, "%s is a letter like any other: %s" % (os.path.basename(path), r.stderr))
    return r.stdout.strip()


def piecesof(path):
    """The pieces of the face that hold the characters the letter draws."""
    r = subprocess.run([LETTERTOOL, "pieces", path, os.path.join(FACE, "face.z")], capture_output=True, text=True)
    return set(r.stdout.split())


def facemap():
    """The face's map as face.z holds it, read here as fontpieces.cpp writes
    it (a reading of the tests' own): the characters of the core piece,
    those with a piece of their own, the blocks of 16 with a piece."""
    data = zlib.decompress(open(os.path.join(FACE, "face.z"), "rb").read())

    def number(at):
        v = shift = 0
        while True:
            v |= (data[at] & 0x7F) << shift
            shift += 7
            at += 1
            if data[at - 1] < 0x80:
                return v, at
    n, at = number(4)
    for _ in range(n):
        length, at = number(at + 4)
        at += length
    lists = []
    for _ in range(3):
        count, at = number(at)
        v, one = 0, set()
        for _ in range(count):
            step, at = number(at)
            v += step
            one.add(v)
        lists.append(one)
    return lists


def textpieces(path):
    """The pieces that hold every character of a letter's text (a line's
    end aside): those its link's page asks for before the reader has read
    the letter."""
    core, single, block = facemap()
    with open(path, encoding="utf-8") as f:
        chars = {ord(c) for c in f.read() if ord(c) >= 0x20}
    return {"core.z"} | {"u%x.z" % c for c in chars if c in single} | \
           {"b%x.z" % (c >> 4) for c in chars if c not in single and c not in core and c >> 4 in block}


def readqr(path):
    """What zbarimg reads in a picture, as a phone's camera would."""
    return subprocess.run(["zbarimg", "-q", "--raw", path], capture_output=True, text=True).stdout.strip()


def press(page, selector):
    page.evaluate("document.querySelector(%r).scrollIntoView({block: 'center'})" % selector)
    time.sleep(0.2)
    x, y, w, h = page.rect(selector)
    page.click(x + w / 2, y + h / 2)


def canvas(page):
    """What the screen shows of the canvas, or None where the page shows none."""
    if not page.evaluate("!!document.querySelector('canvas')"):
        return None
    cx, cy, cw, ch = page.rect("canvas")
    return crop(Image.png(page.shot()), round(cx), round(cy), 1140, 570)


def shows(page, x, y, colour, timeout=10.0):
    return wait(lambda: (lambda img: img if img and img.hexat(x, y) == colour else None)(canvas(page)), timeout)


def played(Browser, url, at, before=""):
    """A fresh profile, its clock at the given time, opening url."""
    browser = Browser()
    page = browser.page(before="(() => {\n" + SETDATE % iso(at) + "})();" + before)
    page.goto(url)
    return browser, page


def said(page, timeout=5):
    """What the page says in place of the canvas: (lang, text) of each paragraph."""
    return page.waitfor("(m => m && [...m.querySelectorAll('p')].map(p => [p.lang, p.textContent]))"
                        "(document.getElementById('message') || document.getElementById('waiting'))", timeout)


def layertexts(page):
    return page.evaluate("[...document.querySelectorAll('#layer h2, #layer p, #layer button span:first-child')]"
                         ".map(e => e.textContent)")


def plays(page, title, first, timeout=10):
    """The page plays the letter of that title, its first line among its texts."""
    return page.waitfor("document.title == %r && [...document.querySelectorAll('#layer button span')]"
                        ".some(e => e.textContent == %r)" % (title, first), timeout)


def errors(page):
    return page.errors() if hasattr(page, "errors") else []


def drawnlines(page, read):
    """Each of the letter's twelve lines as the canvas shows it at its place
    across (the reply's with the page at its end), against SDL2_ttf's own
    drawing of it: the largest difference."""
    worst = 0
    for part in range(2):
        if part:
            x, y, w, h = page.rect("canvas")
            page.wheel(x + 600, y + 300, 12)
            time.sleep(0.5)
        shot = canvas(page)
        for i, line in enumerate(read["parts"][part]["lines"]):
            want = ttfimage(line["text"], 40, "F4F4F4" if part == 0 or i == 2 else "FAFAFA")
            worst = max(worst, largest(crop(shot, 50, 60 + 70 * i if part == 0 else 80 + 70 * i, want.w, want.h),
                                       want))
    return worst


# ---------------------------------------------------------------- the site's files

names = sorted(os.listdir(SITE))
named = [n for n in names if n not in ("index.html", "letter.html", "sw.js")]
ownhash = lambda path: hashlib.sha256(open(path, "rb").read()).hexdigest()[:16]
wrong = []
for n in named:
    path = os.path.join(SITE, n)
    m = re.fullmatch(r"[a-z-]+\.([0-9a-f]{16})(\..+)?", n)
    if os.path.isdir(path):
        sums = "".join("%s  %s\n" % (hashlib.sha256(open(os.path.join(path, p), "rb").read()).hexdigest(), p)
                       for p in sorted(os.listdir(path)))
        ok = m and not m.group(2) and m.group(1) == hashlib.sha256(sums.encode()).hexdigest()[:16]
    else:
        ok = m and m.group(2) and m.group(1) == ownhash(path)
    if not ok:
        wrong.append(n)
check(not wrong and set(names) >= {"index.html", "letter.html", "sw.js"},
      "every file of the site but its two pages and its worker is named NAME.HASH.EXT by the first 16 hex digits "
      "of its SHA-256, the face's pieces in a folder NAME.HASH by those of their list of sums: not %s" % wrong)
listed = set(TABLE["program"] + TABLE["reader"] + TABLE["tool"] + [TABLE["template"], TABLE["licence"],
                                                                   TABLE["face"].rstrip("/")])
with open(os.path.join(SITE, "letter.html"), encoding="utf-8") as f:
    letterhtml = f.read()
check(listed == set(named) and json.loads(re.search(r"const SITE = (\{.*?\});", letterhtml).group(1)) == TABLE,
      "the table letter.html and the worker read names just the site's files: %s" % sorted(listed ^ set(named)))
card = dict(re.findall(r'<meta (?:name|property)="([^"]+)" content="([^"]*)"', letterhtml))
words = [t for path in ("letters/yanmo.txt", "letters/birthday.txt", "tests/e2e/liyue.txt")
         for p in readletter(os.path.join(SOURCE, path))["parts"] for t in [p["heading"]] +
         [line["text"] for line in p["lines"]]]
check(card.get("og:title") == "雁·陌" and "封印的信" in card.get("og:description", "") and
      "sealed letter" in card.get("description", "") and
      not any(w in " ".join(card.values()) for w in words),
      "letter.html's card for a chat app: the program's name and what a sealed letter is, nothing of any "
      "letter: %s" % card)

# Letters of our own: markup, which must stay text; and rare characters,
# from pieces of every kind (a block of its neighbours among them).
with open(LETTER, encoding="utf-8") as f:
    text = f.read()
marked = os.path.join(scratch, "marked.txt")
with open(marked, "w", encoding="utf-8") as f:
    f.write(text.replace(letter["parts"][0]["heading"], "<svg onload=window.__ran=1>").replace(
        letter["parts"][1]["lines"][0]["text"], "<img src=x onerror=window.__ran=1>"))
rare = os.path.join(scratch, "rare.txt")
with open(rare, "w", encoding="utf-8") as f:
    f.write(text.replace("title    生辰·信", "title    龘").replace("name     birthday", "name     rare")
            .replace(letter["parts"][0]["lines"][0]["text"], "龘靐齉爩，")
            .replace(letter["parts"][0]["lines"][1]["text"], "ÆΩЖ あア ㄅ")
            .replace(letter["parts"][1]["lines"][0]["text"], "가힣 鱻麤"))
# And one of the commonest characters alone, whose font is the core piece
# alone: twelve lines of the first characters of the list's core.
with open(os.path.join(SOURCE, "packaging", "web", "characters.txt"), encoding="utf-8") as f:
    CORE = "".join(line.rstrip("\n") for line in f if not line.startswith("#"))[:400]
common = os.path.join(scratch, "common.txt")
han = [c for c in CORE if 0x4E00 <= ord(c) <= 0x9FFF]
with open(common, "w", encoding="utf-8") as f:
    lines = iter("".join(han[9 * k:9 * k + 9]) for k in range(40))
    f.write(re.sub(r"^(line|heading) +.*$", lambda m: m.group(1).ljust(9) + next(lines), text, flags=re.M)
            .replace("name     birthday", "name     common").replace("title    生辰·信", "title    " + han[0])
            .replace(letter["hint"], han[200] + "{h}" + han[201] + "{m}" + han[202])
            .replace("badge    " + letter["badge"], "badge    " + han[203] + han[204]))
markedlink, rarelink, commonlink = linkof(marked), linkof(rare), linkof(common)
check(piecesof(common) == {"core.z"}, "a letter of the commonest characters takes the core piece alone: %s"
      % sorted(piecesof(common)))
LIYUE = os.path.join(SOURCE, "tests", "e2e", "liyue.txt")
liyue = readletter(LIYUE)
liyuelink = linkof(LIYUE)
with open(os.path.join(SOURCE, "tests", "e2e", "links-1.0.0.txt"), encoding="utf-8") as f:
    OLD = [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")]
# What the page says in place of the canvas, each time it changes: [lang,
# text, lang, text] of its paragraphs, in the order said.
SAYS = """new MutationObserver(() => {
  const m = document.getElementById('message') || document.getElementById('waiting');
  const said = m ? [...m.querySelectorAll('p')].flatMap(p => [p.lang, p.textContent]) : [];
  if (said.length && JSON.stringify(said) != JSON.stringify(window.__said[window.__said.length - 1]))
    window.__said.push(said);
}).observe(document, { childList: true, subtree: true, characterData: true });
window.__said = [];"""

# A file cut short (its Content-Length to match: a host in the middle of
# an upload), a login page in its place (an airport's Wi-Fi), the
# connection cut half-way, a host's errors, a host that sends a few KB a
# second; and the words said meanwhile, Chinese and English (None: the
# letter comes with nothing to say, or too soon to).
PIECE = TABLE["face"] + "u4eca.z"
cutshort = lambda path: open(path, "rb").read()[:os.path.getsize(path) // 2]
# A connection cut short is the network's to Chromium and a file cut short
# to Firefox, which takes what came.
DAMAGED, NETWORK = ("坏了", "damaged"), ("联网", "network")
#  what                                          file                 fault                      words
MISBEHAVING = [
    ("sends the program's code cut short",       TABLE["program"][1], cutshort,                  [DAMAGED]),
    ("sends the program's script cut short",     TABLE["program"][0], cutshort,                  [DAMAGED]),
    ("sends a piece of the face cut short",      PIECE,               cutshort,                  [DAMAGED]),
    ("sends a Wi-Fi's login page for the reader's code", TABLE["reader"][1],
     lambda path: {"body": b"<!doctype html><title>Log in</title><form>Free Wi-Fi</form>", "type": "text/html"},
                                                                                                 [("要先登录", "log in")]),
    ("cuts the connection half-way through the program's code", TABLE["program"][1],
     lambda path: {"cut": os.path.getsize(path) // 2},                                           [NETWORK, DAMAGED]),
    ("answers 404 for a piece",                  PIECE,               lambda path: 404,          [("404", "404")]),
    ("answers 500 for a piece",                  PIECE,               lambda path: 500,          [("500", "500")]),
    ("sends the reader's code at 20 KB a second", TABLE["reader"][1], lambda path: {"rate": 20000},
                                                                                                 [("正在路上", "on its way")]),
]
SHARE = """navigator.share = d => { window.__shared = d;
  return Promise.reject(new DOMException("the person closed the sheet", "AbortError")); };"""

nginx = chromium.Nginx(SITE)
python = chromium.Server(SITE, headers=lambda path: {"Cache-Control": "no-cache" if re.search(
    r"/(index\.html|letter\.html|sw\.js)?$", path) else "public, max-age=31536000, immutable"})
try:
    for name, Browser in BROWSERS:
        folder = os.path.join(scratch, name)
        os.mkdir(folder)
        browser = Browser()
        try:
            browser.downloadto(folder)
            page = browser.page(width=1366, height=900, before=SHARE)
            page.goto(nginx.origin + "/")
            check(page.waitfor("typeof read == 'object' && read && preview.ready", 30) and
                  page.evaluate("!document.getElementById('makelink').hidden"),
                  "%s: the site's writing page opens, and offers to send a letter as a link" % name)
            page.choosefile("#open", LETTER)
            page.waitfor("read && read.values[0] == %r && read.refusals.length == 0 && !due" % letter["title"], 10)
            press(page, "#makelink")
            page.waitfor("!document.getElementById('linkmade').hidden && document.getElementById('qr').complete", 10)
            link = page.evaluate("document.getElementById('link').value")
            fragment = link.split("#", 1)[-1]
            check(link.startswith(nginx.origin + "/letter.html#1") and len(fragment) <= 1000,
                  "%s: the link is the site's letter.html, the letter after its # in %d characters"
                  % (name, len(fragment)))
            shared = page.evaluate("window.__shared")
            check(shared == {"title": letter["title"], "url": link} and
                  page.evaluate("document.getElementById('failed').hidden") and not errors(page),
                  "%s: where the browser has a share sheet, Send as a link offers it the letter's title and link, "
                  "and a share the person closes is no error: %s" % (name, shared))
            shot = os.path.join(folder, "qr.png")
            page.evaluate("document.getElementById('qr').scrollIntoView({block: 'center'})")
            time.sleep(0.3)
            x, y, w, h = page.rect("#qr")
            crop(Image.png(page.shot()), round(x), round(y), round(w), round(h)).save(shot)
            check(readqr(shot) == link, "%s: its QR code, as the screen shows it, reads as the link" % name)
            press(page, "#saveqr")
            png = wait(lambda: glob.glob(os.path.join(folder, "*-qr.png")), 10)
            time.sleep(0.3)
            size = Image.png(open(png[0], "rb").read()) if png else None
            check(png and readqr(png[0]) == link and size.w >= 1000,
                  "%s: and the PNG it downloads, %s px, large enough to print in a card, reads as the link too"
                  % (name, size and size.w))
        finally:
            browser.close()

        # The link in a fresh profile, as its reader opens it.
        served = len(nginx.served)
        browser, page = played(Browser, link, "07:07")
        try:
            opened = shows(page, 50, 60, "F4F4F4")
            check(opened and page.evaluate("document.title") == letter["title"],
                  "%s: the link, opened in a fresh profile, plays \u201c%s\u201d" % (name, letter["title"]))
            check(page.evaluate("(e => e.tagName == 'H2' && e.textContent)(document.activeElement)") ==
                  letter["parts"][0]["heading"],
                  "%s: once the letter is read its heading takes the focus, for a screen reader to read from"
                  % name)
            if name == "Chromium":
                tree = page.axtree()
                texts = [letter["parts"][p]["heading"] for p in range(2)] + \
                        [line["text"] for p in range(2) for line in letter["parts"][p]["lines"]]
                check(all(any(t in n for _, n, _ in tree) for t in texts) and
                      any(r == "heading" and n == letter["parts"][0]["heading"] and props.get("focused")
                          for r, n, props in tree),
                      "%s: its headings and lines stand in the accessibility tree, the focus on its heading" % name)
                images = [n for r, n, _ in tree if r == "image"]
                check(images == [letter["title"] + "：信和回信的画面"],
                      "%s: the canvas is named by the letter's title, not the site's: %s" % (name, images))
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
            check(not errors(page), "%s: with no error: %s" % (name, errors(page)))
        finally:
            browser.close()
        asked = [path for path, _ in nginx.served[served:]]
        pieces = {p.split("/")[-1] for p in asked if p.startswith("/" + TABLE["face"])} - {"face.z"}
        check(set(asked) <= {"/" + n for n in names} | {"/" + TABLE["face"] + p for p in os.listdir(FACE)} and
              not any(fragment[1:20] in p for p in asked) and not {"/index.html", "/" + TABLE["tool"][1]} & set(asked),
              "%s: the host was asked for the site's files alone, none of the writing page's, and told nothing of "
              "the letter" % name)
        check(pieces == textpieces(LETTER) and piecesof(LETTER) <= pieces,
              "%s: of the face, just the %d pieces that hold the characters of the letter its link holds, of %d, "
              "those it draws among them: %s" % (name, len(pieces), len(os.listdir(FACE)),
                                                 sorted(pieces ^ textpieces(LETTER))))
        # Asked for at once, as soon as letter.html has come: every file the
        # first frame needs, the program's code first, none waiting on
        # another's answer (a latency makes each answer come late enough
        # to see it).
        if name == "Chromium":
            served = len(nginx.answers())
            browser = Browser()
            try:
                page = browser.page(before="(() => {\n" + SETDATE % iso("04:00") + "})();")
                page.call("Network.emulateNetworkConditions", offline=False, latency=150, downloadThroughput=-1,
                          uploadThroughput=-1)
                page.goto(link)
                plays(page, letter["title"], letter["parts"][0]["lines"][0]["text"], 20)
                sent = {p["requestId"]: (p["request"]["url"].split("#")[0], p["timestamp"])
                        for p in page.events("Network.requestWillBeSent")}
                came = {sent[p["requestId"]][0]: p["timestamp"] for p in page.events("Network.loadingFinished")
                        if p["requestId"] in sent}
            finally:
                browser.close()
            wave = ["/" + f for f in [TABLE["program"][1], TABLE["reader"][1], TABLE["program"][0],
                                      TABLE["face"] + "core.z", TABLE["reader"][0], TABLE["face"] + "face.z"]] + \
                   sorted("/" + TABLE["face"] + p for p in textpieces(LETTER) - {"core.z"})
            log = sorted(nginx.answers()[served:], key=lambda r: r[3])
            order = [path for path, status, *_ in log if path != "/sw.js"]
            asks = {url[len(nginx.origin):]: t for url, t in sent.values()}
            first = min(came.get(nginx.origin + f, float("inf")) for f in wave)
            check(order[:1] == ["/letter.html"] and set(order[1:len(wave) + 1]) == set(wave) and
                  len(order) == len(set(order)) and asks.get(wave[0]) == min(asks.get(f, float("inf")) for f in wave)
                  and all(asks.get(f, float("inf")) < first for f in wave),
                  "%s: once letter.html has come, the %d files the first frame needs are asked for at once, the "
                  "program's code first, each once, none after another's answer: the host's log, in order: %s"
                  % (name, len(wave), " ".join(p.split("/")[-1] for p in order)))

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

        # Letters whose characters stand in pieces of every kind, each line
        # as SDL2_ttf draws it: nothing left out.
        for what, url, read in (("the letter to 李玥", liyuelink, liyue),
                                ("a letter of rare characters", rarelink, readletter(rare)),
                                ("a letter of the commonest characters alone, its font the core piece alone",
                                 commonlink, readletter(common))):
            browser, page = played(Browser, nginx.origin + "/letter.html#" + url, "04:00")
            try:
                drawn = shows(page, 50, 60, "F4F4F4")
                time.sleep(0.5)
                worst = drawnlines(page, read) if drawn else 255
                check(worst <= 1, "%s: %s plays, each line drawn as SDL2_ttf draws it (%d): %s"
                      % (name, what, worst, "" if drawn else said(page)))
            finally:
                browser.close()

        # The links 1.0.0 made, each in a tab of its own; and another link
        # pasted into the last one's tab, where only the # changes.
        browser = Browser()
        try:
            for title, first, old in OLD:
                page = browser.page()
                page.goto(nginx.origin + "/letter.html#" + old)
                check(plays(page, title, first), "%s: the link lettertool 1.0.0 made of \u201c%s\u201d plays it"
                      % (name, title))
            page.evaluate("location.hash = %r" % OLD[0][2])
            check(plays(page, OLD[0][0], OLD[0][1]), "%s: a link pasted into the tab of another, its # alone "
                  "changed, plays its own letter: \u201c%s\u201d" % (name, OLD[0][0]))
        finally:
            browser.close()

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
                page.goto(nginx.origin + "/letter.html#" + after)
                words = said(page)
                took = time.time() - begun
                check(words and len(words) == 2 and words[0][0] == "zh-CN" and zh in words[0][1] and
                      words[1][0] == "en" and en in words[1][1] and took <= 1.5 and not errors(page),
                      "%s: a link %s is said in %.2f s, in Chinese and then in English: %s"
                      % (name, what, took, words))
            finally:
                browser.close()

        # Markup in a letter plays as text, and nothing of it runs.
        browser, page = played(Browser, nginx.origin + "/letter.html#" + markedlink, "04:00")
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

        # Python's own host: plain files, no gzip, no Range. The writing
        # page takes typing at once, while lettertool's code is still on its
        # way, and keeps it; the link plays.
        slow = {"tool": True}
        python.fault = lambda path: (time.sleep(3) if slow["tool"] and path.endswith(TABLE["tool"][1]) else None)
        browser = Browser()
        try:
            page = browser.page(width=1366, height=900)
            page.goto(python.origin + "/")
            page.waitfor("!!document.getElementById('f0')", 5)
            page.evaluate("(e => { e.focus(); e.select(); })(document.getElementById('f0'))")
            page.type("早")
            early = page.evaluate("read === null && document.getElementById('f0').value")
            coming = page.waitfor("(w => w && [...w.querySelectorAll('p')].map(p => p.textContent))"
                                  "(document.getElementById('waiting'))", 2.5)
            ready = page.waitfor("read && preview.ready && !due", 30)
            time.sleep(0.5)
            check(early == "早" and ready and page.evaluate("document.getElementById('f0').value") == "早" and
                  page.evaluate("read.values[0]") == "早" and "title    早" in page.evaluate("shown"),
                  "%s: on a host of plain files, the writing page takes typing before its tool is there (%r), and "
                  "the title typed stays in the form and the letter when it comes" % (name, early))
            check(coming and "这个页面正在路上" in coming[0] and "This page is on its way" in coming[1] and
                  not page.evaluate("!!document.getElementById('waiting')"),
                  "%s: while its tool comes, it says so, with a bar of what has come, and says no more once it is "
                  "here: %s" % (name, coming))
            # A character typed whose piece the host refuses once: it is
            # asked for again, and the letter takes it.
            refused = {"left": 1}

            def refuse(path):
                if path.endswith("/b9f9.z") and refused["left"]:
                    refused["left"] = 0
                    return 503
                return None
            python.fault = refuse
            page.evaluate("(e => { e.focus(); e.select(); })(document.getElementById('f29'))")
            page.type("龘")
            check(page.waitfor("read && !due && read.values[29] == '龘' && read.refusals.length == 0", 20) and
                  not refused["left"],
                  "%s: a character typed whose piece the host refused once (龘, b9f9.z) is asked for again, and the "
                  "letter takes it" % name)
        finally:
            browser.close()
            slow["tool"] = False
        browser, page = played(Browser, python.origin + "/letter.html#" + fragment, "04:00")
        try:
            check(plays(page, letter["title"], letter["parts"][0]["lines"][0]["text"], 20),
                  "%s: and the link plays there" % name)
        finally:
            browser.close()

        # Hosts that misbehave as real ones do, each once, on the first
        # request for one file: the letter plays by itself on the first
        # visit, the words meanwhile the right ones, and again on a second
        # visit with the phone's caches (the HTTP cache and the worker's)
        # left as they were, with nothing said. The host says named files
        # are immutable and the pages are not, as the README advises.
        for what, file, fault, words in MISBEHAVING:
            once = {"left": 1}

            def misbehaving(path, file=file, fault=fault, once=once):
                if not path.endswith("/" + file) or not once["left"]:
                    return None
                once["left"] = 0
                return fault(os.path.join(SITE, file))
            python.fault = misbehaving
            browser = Browser()
            try:
                page = browser.page(before="(() => {\n" + SETDATE % iso("04:00") + "})();" + SAYS)
                begun = time.time()
                page.goto(python.origin + "/letter.html#" + fragment)
                right = "(s => %s)" % " || ".join("s[0] == 'zh-CN' && s[1].includes(%r) && s[2] == 'en' && "
                                                    "s[3].includes(%r)" % w for w in words)
                found = page.waitfor("window.__said.find(%s)" % right, 3.2) if words else None
                took = time.time() - begun
                bar = page.evaluate("(b => b && [b.value, b.max])(document.querySelector('#waiting progress'))")
                shot = Image.png(page.shot()) if found else None
                drawn = shows(page, 50, 60, "F4F4F4", 20)
                said_ = page.evaluate("window.__said")
                wrong = [w for w in said_ if "正在路上" not in w[1] and not page.evaluate("%s(%s)" % (right, json.dumps(w)))]
                check(not once["left"] and (found or not words) and not wrong and drawn and
                      largest(drawn, pages[1]) == 0 and not page.evaluate("!!document.getElementById('waiting')"),
                      "%s: a host that %s once: %s, and the letter plays by itself, pixel for pixel its own page: %s"
                      % (name, what, "said within %.1f s, its bar at %s" % (took, bar) if found else "nothing said",
                         said_))
                if shot:
                    shot.save(os.path.join(scratch, "%s-%s.png" % (name, file.replace("/", "-"))))
                again_ = browser.page(before="(() => {\n" + SETDATE % iso("04:00") + "})();" + SAYS)
                again_.goto(python.origin + "/letter.html#" + fragment)
                check(shows(again_, 50, 60, "F4F4F4", 10) and
                      not [w for w in again_.evaluate("window.__said") if "正在路上" not in w[1]],
                      "%s: and the next visit, the phone's caches as they were, plays with no fault said: %s"
                      % (name, again_.evaluate("window.__said")))
            finally:
                browser.close()
                python.fault = lambda path: None

        # letter.html a few KB a second, the page kept by the worker: the
        # kept page plays within the few seconds the worker allows, not when
        # the host's has dribbled in whole.
        browser = Browser()
        try:
            page = browser.page(before="(() => {\n" + SETDATE % iso("04:00") + "})();")
            page.goto(python.origin + "/letter.html#" + fragment)
            shows(page, 50, 60, "F4F4F4", 20)
            page.waitfor("caches.keys().then(k => Promise.all(k.filter(n => n.startsWith('yanmo-pages-'))"
                         ".map(n => caches.open(n).then(c => c.keys())))).then(r => r.flat().length > 0)", 15)
            python.fault = lambda path: {"rate": 2000} if path == "/letter.html" else None
            slowly = browser.page(before="(() => {\n" + SETDATE % iso("04:00") + "})();")
            begun = time.time()
            slowly.goto(python.origin + "/letter.html#" + fragment)
            drawn = shows(slowly, 50, 60, "F4F4F4", 20)
            took = time.time() - begun
            check(drawn and took <= 10, "%s: letter.html sent at 2 KB a second, the page kept by the worker: the kept "
                  "page plays, in %.1f s" % (name, took))
        finally:
            python.fault = lambda path: None
            browser.close()

    # A site in a folder of its host, as a project's site is served: its
    # links are made there, and play.
    sub = chromium.Nginx(SITE, under="/sub/")
    browser = chromium.Browser()
    try:
        page = browser.page(width=1366, height=900)
        page.goto(sub.origin + "/sub/")
        page.waitfor("typeof read == 'object' && read && preview.ready", 30)
        page.choosefile("#open", LETTER)
        page.waitfor("read && read.values[0] == %r && read.refusals.length == 0 && !due" % letter["title"], 10)
        press(page, "#makelink")
        link = page.waitfor("!document.getElementById('linkmade').hidden && document.getElementById('link').value", 10)
        page.goto(link)
        check(link and link.startswith(sub.origin + "/sub/letter.html#1") and
              plays(page, letter["title"], letter["parts"][0]["lines"][0]["text"], 20),
              "a site in a folder of its host makes links there, …/sub/letter.html#1…, that play: %s"
              % (link or "")[:60])
    finally:
        browser.close()
        sub.close()
finally:
    nginx.close()
    python.close()


# ---------------------------------------------------------------- the host out of reach

KEPT = "caches.keys().then(n => Promise.all(n.map(k => caches.open(k).then(c => c.keys()).then(r => " \
       "[k, r.map(q => q.url)])))).then(Object.fromEntries)"
DISCARDED = "Object.defineProperty(document, 'wasDiscarded', { get: () => true });"


def clearcache(name, browser, page):
    """The browser's own HTTP cache gone, as after a while on a phone."""
    if name == "Chromium":
        page.call("Network.clearBrowserCache")
    else:
        browser.run(browser.chrome, "Services.cache2.clear()")


def kept(page):
    return page.evaluate(KEPT)


for name, Browser in BROWSERS:
    own = os.path.join(scratch, "own-" + name)     # a copy of the site, to change on the host
    shutil.copytree(SITE, own)
    host = chromium.Nginx(own)
    # The writing page alone in a profile: opened once, it opens again from
    # what the worker kept, every file it takes among it.
    browser = Browser()
    try:
        writer = browser.page(width=1366, height=900)
        writer.goto(host.origin + "/")
        writer.waitfor("typeof read == 'object' && read && preview.ready", 30)
        wait(lambda: (lambda k: len(k.get("yanmo-files", [])) >= 8 and any(n.startswith("yanmo-pages-") and k[n]
                                                                          for n in k))(kept(writer)), 15)
        host.stop()
        clearcache(name, browser, writer)
        writer.reload()
        check(writer.waitfor("typeof read == 'object' && read && preview.ready && !document.getElementById('waiting')",
                             30),
              "%s: with the host out of reach and the HTTP cache gone, the writing page opened once opens again, "
              "from what the worker kept" % name)
    finally:
        browser.close()
        host.start()
    browser = Browser()
    try:
        page = browser.page(before="(() => {\n" + SETDATE % iso("07:07") + "})();")
        page.goto(host.origin + "/letter.html#" + fragment)
        shows(page, 50, 60, "F4F4F4")
        files = wait(lambda: (lambda k: k.get("yanmo-files") if len(k.get("yanmo-files", [])) >= 6 else None)(
            kept(page)), 15) or []
        store = kept(page)
        check(any(u.endswith(TABLE["program"][1]) for u in files) and
              any(u.endswith("/face.z") for u in files) and not any("#" in u or fragment[1:20] in u
                                                                      for urls in store.values() for u in urls),
              "%s: once a link has played, the worker keeps the site's files it took (%d), and nothing of the "
              "letter: no address it keeps has a # or the link in it" % (name, len(files)))
        time.sleep(0.5)
        cx, cy, cw, ch = page.rect("canvas")
        page.click(cx + 60, cy + 80)
        check(shows(page, 470, 60, "FFE0E0", 5), "%s: line 0 opened at 07:07" % name)
        # The page changed on the host: with the network there, a reload
        # shows it as the host has it now, not as the worker kept it.
        with open(os.path.join(own, "letter.html"), encoding="utf-8") as f:
            html = f.read()
        with open(os.path.join(own, "letter.html"), "w", encoding="utf-8") as f:
            f.write(html.replace("<head>", '<head>\n<meta name="changed" content="on the host">', 1))
        page.reload()
        check(shows(page, 470, 60, "FFE0E0", 10) and page.evaluate("!!document.querySelector('meta[name=changed]')"),
              "%s: letter.html changed on the host and reloaded with the network there: the page as the host has it "
              "now, line 0 still opened" % name)
        with open(os.path.join(own, "letter.html"), "w", encoding="utf-8") as f:
            f.write(html)
        page.reload()
        shows(page, 470, 60, "FFE0E0", 10)
        host.stop()
        clearcache(name, browser, page)

        # The tab dropped and loaded again by the phone, the host out of reach.
        if name == "Chromium":
            page.call("Page.addScriptToEvaluateOnNewDocument", source=DISCARDED)
        else:
            browser.send("script.addPreloadScript", {"functionDeclaration": "() => {\n%s\n}" % DISCARDED,
                                                     "contexts": [page.context]})
        page.reload()
        back = shows(page, 470, 60, "FFE0E0", 10)
        check(back and page.evaluate("document.title") == letter["title"],
              "%s: with the host out of reach and the HTTP cache gone, the tab the phone dropped comes back, line 0 "
              "opened as it was" % name)
        # The same link in another tab, and another letter whose pieces are not kept.
        other = browser.page()
        other.goto(host.origin + "/letter.html#" + fragment)
        check(plays(other, letter["title"], letter["parts"][0]["lines"][0]["text"], 15),
              "%s: and the link plays again in a new tab" % name)
        other.goto(host.origin + "/letter.html#" + liyuelink)
        words = said(other, 10)
        check(words and "联网一次" in words[0][1] and "needs the network once" in words[1][1] and
              other.evaluate("document.title") == liyue["title"],
              "%s: another letter, whose characters are not all kept, says in Chinese and then in English that it "
              "needs the network once: %s" % (name, words))
        host.start()
        check(plays(other, liyue["title"], liyue["parts"][0]["lines"][0]["text"], 15),
              "%s: and once the host is back, it plays by itself" % name)
    finally:
        browser.close()
        host.close()

# A new version of the site, as a new release makes one: its program's
# script changed (and so named anew), its pages and worker too. While a
# letter of the old one is open, it plays on; once none is, the new one's
# pages are kept and what its table does not name is dropped; and with
# every tab closed, the host out of reach and the HTTP cache gone, a link
# that had played plays from what the new version kept as it installed.
v2 = os.path.join(scratch, "v2")
shutil.copytree(SITE, v2)
oldscript = TABLE["program"][0]
with open(os.path.join(v2, oldscript), "rb") as f:
    script2 = f.read() + b"\n"
newscript = "yanmo.%s.js" % hashlib.sha256(script2).hexdigest()[:16]
os.remove(os.path.join(v2, oldscript))
with open(os.path.join(v2, newscript), "wb") as f:
    f.write(script2)
for page_ in ("letter.html", "sw.js"):
    path = os.path.join(v2, page_)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace('"version": "', '"version": "9.').replace('PAGES = "yanmo-pages-', 'PAGES = "yanmo-pages-v2')
                .replace('"%s": %d' % (oldscript, len(script2) - 1), '"%s": %d' % (newscript, len(script2)))
                .replace(oldscript, newscript))
host = chromium.Nginx(SITE)
browser = chromium.Browser()
try:
    page = browser.page(before="(() => {\n" + SETDATE % iso("07:07") + "})();")
    page.goto(host.origin + "/letter.html#" + fragment)
    shows(page, 50, 60, "F4F4F4")
    wait(lambda: len(kept(page).get("yanmo-files", [])) >= 6, 15)
    page.evaluate("caches.open('yanmo-files').then(c => c.put(%r, new Response('old')))"
                  % (host.origin + "/yanmo.0000000000000000.js"))
    before = set(kept(page))
    host.stop()
    conf = os.path.join(host.dir, "nginx.conf")
    with open(conf) as f:
        text = f.read()
    with open(conf, "w") as f:
        f.write(text.replace(os.path.abspath(SITE) + "/", v2 + "/"))
    host.start()
    other = browser.page()
    other.goto(host.origin + "/letter.html#" + liyuelink)
    plays(other, liyue["title"], liyue["parts"][0]["lines"][0]["text"], 15)
    waiting = page.waitfor("navigator.serviceWorker.getRegistration().then(r => !!(r && r.waiting))", 15)
    time.sleep(0.5)
    cx, cy, cw, ch = page.rect("canvas")
    page.click(cx + 60, cy + 80)
    check(waiting and shows(page, 470, 60, "FFE0E0", 5),
          "a new version of the site waits while a letter of the old one is open, which plays on: line 0 opens")
    other.close()
    page.close()
    last = browser.page()
    last.goto(host.origin + "/letter.html#" + fragment)
    # Read once the new version has dropped the old one's, not as soon as
    # its own pages are kept (which it does as it installs).
    now = wait(lambda: (lambda k: k if any(n.startswith("yanmo-pages-v2") for n in k) and
                        not (before - {"yanmo-files"}) & set(k) else None)(kept(last)), 15)
    files = (now or {}).get("yanmo-files", [])
    check(now and not any(u.endswith("yanmo.0000000000000000.js") for u in files) and
          any(u.endswith(TABLE["program"][1]) for u in files) and any(u.endswith(newscript) for u in files),
          "once no page of the old one is open, the new version keeps its own pages and program, drops the old "
          "one's and what its table does not name, and keeps the files it shares: %s" % sorted(now or []))
    last.close()
    host.stop()
    clearcache("Chromium", browser, browser.page())
    offline = browser.page(before="(() => {\n" + SETDATE % iso("04:00") + "})();")
    offline.goto(host.origin + "/letter.html#" + fragment)
    check(plays(offline, letter["title"], letter["parts"][0]["lines"][0]["text"], 15) and
          offline.evaluate("performance.getEntriesByType('resource').some(e => e.name.endsWith(%r))" % newscript),
          "and with every tab closed, the host out of reach and the HTTP cache gone, the link plays, the new "
          "version's, from what it kept as it installed")
finally:
    browser.close()
    host.close()

# The writing page from file:// makes no links: it says where they come from.
alone = os.path.join(scratch, "alone")
os.mkdir(alone)
writer = glob.glob(os.path.join(SOURCE, "dist", "yanmo-writer-[0-9]*.html"))[0]
shutil.copy(writer, alone)
browser = chromium.Browser()
try:
    page = browser.page()
    page.goto("file://" + os.path.join(alone, os.path.basename(writer)))
    page.waitfor("typeof read == 'object' && read && preview.ready", 30)
    note = page.evaluate("document.getElementById('linknote').textContent")
    check(page.evaluate("document.getElementById('makelink').hidden") and "网站上的写信页面" in note and
          "the writing page on the site" in note and
          page.evaluate("navigator.serviceWorker.getRegistrations().then(r => r.length, () => 0)") == 0,
          "the writing page from file:// sends no links, says they come from the writing page on the site, and "
          "starts no worker")
finally:
    browser.close()
shutil.rmtree(scratch, ignore_errors=True)
finish()
