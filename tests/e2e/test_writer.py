#!/usr/bin/env python3
"""The page for writing a letter (WRITER), as its writer meets it: copied
alone into an empty folder and opened from file:// in headless Chromium
and Firefox. Its example's lines each labelled sealed or not (the
reply's third is), a sealed line's room said as room, none left too. The
first Tab reaches the form, every field named by its
label (Chromium's accessibility tree); New letter asks first, and keeps
the draft on "no"; a blank letter, its fields empty with the example in
their placeholders and no fault said until a field is left, written field
by field into the second letter (LETTER), its times typed as people type
them (8:00, 0800, 8点, ０８：００ become 08:00, 8.30 and 8点半 08:30); the
preview's pixels, as the screen shows them, against that letter's
Linux program (LETTERBUILD); the
preview clock set to a line's minute, a click that opens it with its hint
(the 07:07 hint as a literal), its answer and the badge and clock
picture, and the preview as on a phone held upright (a column); a
table of broken letters, each said at its field in the form's
words in Chinese and then in English, only its box marked, Download
withheld and its fault in the list beside Download, which takes the
focus to it, and under the letter's text at its line in the same words,
with no measure of pixels or fonts; half-typed drafts (a time "1", 7:5,
25:00, an empty line, title or answer, a line of 玥) that survive a
reload, the page opening with the draft in the form and the fault at
its field, then mended; Download's file byte for byte the letter's page
the build makes
(LETTERPAGE, which scripts/release ships), and that file opened alone and
played at its own minutes; a letter to 李玥 (LIYUE, 玥 in its heading and a
line) downloaded byte for byte as the build makes its page (LIYUEPAGE),
its 玥 drawn. Then the form on a phone (every control 44 CSS px tall or
more), at 1366 × 768 (the preview at most 40 % of the height), and put on a
static web host (asking for nothing but itself).

    test_writer.py WRITER LETTERPAGE LIYUE LIYUEPAGE   (YANMO, XWIN, SOURCE, TTFRENDER, LETTER,
                                                         LETTERTOOL, LETTERBUILD, FONTCONFIG_FILE in
                                                         the environment)"""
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

WRITER, LETTERPAGE, LIYUE, LIYUEPAGE = (os.path.abspath(a) for a in sys.argv[1:5])
letter = readletter(os.environ["LETTER"])
liyue = readletter(LIYUE)
BUILD = os.path.abspath(os.environ["LETTERBUILD"])
assets = os.path.join(BUILD, "letter", "assets")
first, reply = letter["parts"]
# A window wide enough for the preview beside the form at 1140 × 570.
WIDE = dict(width=2500, height=1450)

# The fields as the page numbers them: title, name, the two headings, the
# twelve lines, the hint and the badge; a sealed line k's times to wake
# are t{k}_0 to t{k}_2 and its answer a{k}.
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
                values += [("t%d_%d" % (k, t), times[t]) for t in range(len(times))]
                values.append(("a%d" % k, hhmm(line["seal"]["answer"])))
    return values + [("f28", letter["hint"]), ("f29", letter["badge"])]


def loaded(page):
    """The page once lettertool has read its letter and the preview runs."""
    return page.waitfor("typeof read == 'object' && read && preview.ready", 30)


def settle(page):
    """Once the form's last change is read."""
    return page.waitfor("!due", 10)


def value(page, field):
    return page.evaluate("document.getElementById(%r).value" % field)


def typeinto(page, field, text):
    """Replaces a field's text as a person does, and leaves it: into it
    (a time box not yet shown is added first), everything selected, the
    new text typed (or the old deleted), then Tab."""
    page.evaluate("(e => { if (e.parentNode.hidden) e.closest('.seal').querySelector('[data-add]').click(); "
                  "e.scrollIntoView({block: 'center'}); e.focus(); e.select(); })(document.getElementById(%r))" % field)
    if text:
        page.type(text)
    elif value(page, field):
        page.key("Backspace")
    page.key("Tab")
    settle(page)


def press(page, selector):
    """A click on the button, scrolled into view first (and still there: a
    browser may still be scrolling to what a key focused)."""
    def steady():
        page.evaluate("document.querySelector(%r).scrollIntoView({block: 'center'})" % selector)
        time.sleep(0.05)
        a, b = page.rect(selector), (time.sleep(0.05), page.rect(selector))[1]
        return a == b and 0 <= a[1] and a[1] + a[3] <= page.evaluate("innerHeight") and a
    x, y, w, h = wait(steady, 5) or page.rect(selector)
    page.click(x + w / 2, y + h / 2)


def canvasat(page):
    """Where the preview's canvas stands on the writing page, CSS px, once
    the page is scrolled to its top and stays there."""
    def at():
        page.evaluate("window.scrollTo(0, 0)")
        return page.evaluate("(f => { const r = f.getBoundingClientRect(), c = f.contentDocument"
                             ".querySelector('canvas').getBoundingClientRect(); return [r.x + f.clientLeft + c.x, "
                             "r.y + f.clientTop + c.y]; })(document.getElementById('page'))")
    return wait(lambda: (lambda a: time.sleep(0.05) or (a == at() and a))(at()), 5) or at()


def preview(page):
    """What the screen shows of the preview: the letter's page, 1140 × 570."""
    x, y = canvasat(page)
    return crop(Image.png(page.shot()), round(x), round(y), 1140, 570)


def previewshows(page, x, y, colour, timeout=5.0):
    return wait(lambda: (lambda img: img if img.hexat(x, y) == colour else None)(preview(page)), timeout)


def clickpreview(page, x, y):
    px, py = canvasat(page)
    page.click(px + x, py + y)


def said(page, field):
    """What stands at a field: (lang, text) of each part of each refusal there."""
    return [tuple(e) for e in page.evaluate("[...document.getElementById(%r).querySelectorAll('span > span')]"
                                            ".map(e => [e.lang, e.textContent])" % field)]


def marked(page):
    """The ids of the inputs marked at fault."""
    return page.evaluate("[...document.querySelectorAll('[aria-invalid=true]')].map(e => e.id)")


def refusals(page):
    return page.evaluate("read.refusals.length")


def withheld(page):
    return page.evaluate("document.getElementById('download').disabled")


# Each broken letter made by one edit of a field, and where the page says
# so, in the form's words, Chinese then English.
#  field   typed                                     said at  Chinese                                  English
BROKEN = [
    ("f0",   "",                                      "s0",  "标题是空的",                             "the title is empty"),
    ("f1",   "Birthday",                              "s1",  "文件名“Birthday”只能用小写英文字母、数字和 -", "the file name "
     "\u201cBirthday\u201d may hold only lower-case letters, digits and -"),
    ("f4",   first["lines"][0]["text"] * 2,           "s4",  "来信第一行多了 8 个字：封印的框里大约放得下 10 个字",
     "line 1 of the letter: 8 characters too many, about 10 fit in its seal"),
    ("f15",  reply["lines"][5]["text"] + "🎂",        "s15", "回信第六行里的“🎂”字体里没有",           "line 6 of the reply "
     "holds \u201c🎂\u201d, which the font does not have"),
    ("t1_0", hhmm(first["lines"][0]["seal"]["triggers"][0]), "s17",
     "来信第二行的醒来时刻 07:07也是来信第一行的醒来时刻", "the time line 2 of the letter wakes, 07:07, is also the time "
     "line 1 of the letter wakes"),
    ("a0",   "25:00",                                 "s16", "来信第一行的解封时刻“25:00”不是一天里的时刻",
     "the time line 1 of the letter opens for good, \u201c25:00\u201d, is not a time of day"),
    ("f28",  "钟声迟到了{h}小时",                      "s28", "提示里要有一个 {m}",                     "the hint must hold {m} once"),
    ("f28",  letter["hint"] + "，请等一等再回来看看吧", "s28", "提示太长了",                             "the hint is too long"),
    ("f29",  letter["badge"] * 3,                     "s29", "解封的字样多了",                         "the badge: "),
]


def refused(page, name, field, typed, at, zh, en):
    good = dict(fields(letter))[field]
    typeinto(page, field, typed)
    there = said(page, at)
    listed = page.evaluate("[...document.querySelectorAll('#faults li')].map(e => e.textContent)")
    check(len(there) == 2 and there[0][0] == "zh-CN" and zh in there[0][1] and there[1][0] == "en" and
          en in there[1][1] and marked(page) == [field] and withheld(page) and any(zh in f for f in listed),
          "%s: %s = %r is said at its field in Chinese, then in English, only its box marked (%s), Download withheld "
          "and the fault listed beside it: %s" % (name, field, typed, marked(page), there))
    # Under the letter's text, at its line, in the same words.
    line = page.evaluate("read.lines[%d]" % int(at[1:]))
    text = page.evaluate("document.getElementById('textsaid').textContent").split("\n")
    check(any(t.startswith("%d: " % line) and zh in t and en in t for t in text) and
          not any(w in t for t in text for w in ("x =", " pt", ".ttf", ".ttc")),
          "%s: and under the letter's text at its line %d, in the form's words, with no measure of pixels or "
          "fonts: %s" % (name, line, text))
    # The list takes the focus to the field at fault.
    page.evaluate("document.querySelector('#faults li button').scrollIntoView({block: 'center'})")
    press(page, "#faults li button")
    check(page.waitfor("document.activeElement.id == %r" % field, 3),
          "%s: the fault beside Download takes the focus to %s" % (name, field))
    typeinto(page, field, good)
    check(refusals(page) == 0 and not said(page, at) and not withheld(page) and not marked(page),
          "%s: mended, nothing stands there and Download is offered" % name)


# Drafts left half-typed, and what the page says of each once reloaded.
#  field   typed            said at  Chinese
HALFDONE = [
    ("t0_0", "1",           "s16",   "来信第一行的醒来时刻“1”不是一天里的时刻"),
    ("t0_0", "7:5",         "s16",   "来信第一行的醒来时刻“7:5”不是一天里的时刻"),
    ("a0",   "25:00",       "s16",   "来信第一行的解封时刻“25:00”不是一天里的时刻"),
    ("f4",   "",            "s4",    "来信第一行是空的"),
    ("f0",   "",            "s0",    "标题是空的"),
    ("a0",   "",            "s16",   "来信第一行的解封时刻是空的"),
    ("f4",   "玥" * 6,      None,    None),
]


def tabs(page):
    """The ids of the form's fields in the order Tab reaches them, from the top of the page."""
    page.evaluate("window.scrollTo(0, 0); document.activeElement.blur()")
    order = []
    for _ in range(120):
        page.key("Tab")
        order.append(page.evaluate("document.activeElement.id"))
        if order[-1] == "f29":
            break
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
        data = f.read()
    os.unlink(path)
    return data


def iso(t):
    return "2026-12-18T%s:00Z" % hhmm(t)


def canvasshows(page, x, y, colour, timeout=5.0):
    def shown():
        cx, cy, cw, ch = page.rect("canvas")
        img = Image.png(page.shot())
        return crop(img, round(cx), round(cy), 1140, 570)
    return wait(lambda: (lambda img: img if img.hexat(x, y) == colour else None)(shown()), timeout)


def opentext(page, path):
    """A letter's file opened with the file picker, read into the page."""
    page.choosefile("#open", path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return page.waitfor("document.getElementById('lettertext').value == %s && !due && shown == %s"
                        % (json.dumps(text), json.dumps(text)))


linuxtop = letterlinuxpage(BUILD, letter)

seal = first["lines"][0]["seal"]
hint = ttfimage(seal["hints"][0], 40, "FFE0E0", "FF0000")
badge = ttfimage(letter["badge"], 40, "D0FFD0", "00FF00")
picture = pictureon(os.path.join(assets, "1.png"))
heading = ttfimage(liyue["parts"][0]["heading"], 36, "FFFFFF")
with open(LETTERPAGE, "rb") as f:
    released = f.read()
with open(LIYUEPAGE, "rb") as f:
    liyuereleased = f.read()

for name, Browser in (("Chromium", chromium.Browser), ("Firefox", firefox.Browser)):
    folder = tempfile.mkdtemp(prefix="yanmo-writer-")
    shutil.copy(WRITER, folder)
    url = "file://" + os.path.join(folder, os.path.basename(WRITER))
    downloads = os.path.join(folder, "downloads")
    os.mkdir(downloads)
    browser = Browser()
    try:
        browser.downloadto(downloads)
        page = browser.page(**WIDE)
        page.goto(url)
        check(loaded(page) and page.evaluate("document.getElementById('failed').hidden"),
              "%s: from file:// the page reads its letter and previews it" % name)
        # The example: each of its twelve lines labelled sealed or not (the
        # letter's six, the reply's third), and a sealed line's room said as
        # room, its first line's 5 and its last's none.
        labels = page.evaluate("[...Array(12).keys()].map(k => document.querySelector('#w' + (4 + k) + "
                               "' .sealed').textContent)")
        rooms = [page.evaluate("document.getElementById('r%d').textContent" % f) for f in (4, 9)]
        check(labels == ["封印 · sealed" if k in SEALED else "不封印 · not sealed" for k in range(12)],
              "%s: each line is labelled sealed or not, the reply's third sealed: %s" % (name, labels))
        check(rooms == ["还能写 5 个字 · room for 5 more", "还能写 0 个字 · room for 0 more"],
              "%s: a sealed line with room for 5 and one with none say their room: %s" % (name, rooms))

        order = tabs(page)
        want = page.evaluate("[...document.querySelectorAll('#form input')].filter(e => e.offsetParent)"
                             ".map(e => e.id)")
        check(order[0] == "f0" and [f for f in order if f in want] == want,
              "%s: the first Tab reaches the form, and Tab alone each field in the letter's order, the buttons "
              "between: %s" % (name, " ".join(order)))
        if name == "Chromium":
            tree = page.axtree()
            labels = page.evaluate("[...document.querySelectorAll('#form input')].filter(e => !e.parentNode.hidden)"
                                   ".map(e => [e.id, (e.labels[0] || e.closest('label')).textContent.trim()])")
            named = {n for role, n, _ in tree if role == "textbox"}
            check(labels and all(label in named for _, label in labels),
                  "%s: in the accessibility tree every field is a text box named by its label: %s"
                  % (name, [label for _, label in labels if label not in named]))

        # New letter asks first; on "no", the draft stays.
        typeinto(page, "f0", "草稿")
        press(page, "#new")
        check(page.waitfor("document.getElementById('newdialog').open", 3), "%s: New letter asks first" % name)
        press(page, "#newdialog button[value=no]")
        check(page.waitfor("!document.getElementById('newdialog').open", 3) and value(page, "f0") == "草稿" and
              "title    草稿" in page.evaluate("document.getElementById('lettertext').value"),
              "%s: and on \u201cno\u201d the draft is as it was" % name)

        # A blank letter: every field empty, the example quiet in each, and
        # nothing said until a field is left.
        press(page, "#new")
        page.waitfor("document.getElementById('newdialog').open", 3)
        press(page, "#newdialog button[value=blank]")
        empty = page.waitfor("[...document.querySelectorAll('#form input')].every(e => e.value == '') && "
                             "read.values.every(v => v == '' || v == '->')", 5)
        hints = [page.evaluate("document.getElementById(%r).placeholder" % f) for f in ("f0", "f4", "t0_0", "a0")]
        check(empty and hints == ["雁·陌", "我还是单身，", "11:11", "18:15"] and
              page.evaluate("document.querySelectorAll('#form .said span').length") == 0 and withheld(page),
              "%s: a blank letter: its fields empty, the example in their placeholders (%s), no fault said at any "
              "field, Download withheld" % (name, hints))
        typeinto(page, "f0", "")
        check(said(page, "s0")[0][1].startswith("标题是空的") and said(page, "s1") == [],
              "%s: a field left empty says so, and only that one: %s" % (name, said(page, "s0")))
        # Times as people type them, written as the letter has them.
        #               typed        written
        for typed, written in (("8:00",      "08:00"),
                               ("8.30",      "08:30"),
                               ("0800",      "08:00"),
                               ("8点半",     "08:30"),
                               ("8点",       "08:00"),
                               ("０８：００", "08:00")):
            typeinto(page, "t3_0", typed)
            check(value(page, "t3_0") == written and "seal     %s ->" % written in
                  page.evaluate("document.getElementById('lettertext').value"),
                  "%s: %s is written %s, in its box and in the letter" % (name, typed, written))
        for field, text in fields(letter):
            typeinto(page, field, text)
        check(page.evaluate("read.values[0]") == letter["title"] and refusals(page) == 0 and not withheld(page) and
              page.evaluate("document.getElementById('lettertext').value.includes('name     %s')" % letter["name"]),
              "%s: the blank letter written field by field into the second letter has nothing to mend" % name)
        check("钟声迟到了8小时23分" in page.evaluate("document.getElementById('h0').textContent") and
              page.evaluate("getComputedStyle(document.getElementById('h0')).color") !=
              page.evaluate("getComputedStyle(document.querySelector('.said')).color"),
              "%s: under its first line, its hint for 07:07, \u201c钟声迟到了8小时23分\u201d, in a colour not the faults'"
              % name)

        typeinto(page, "clocktime", "04:00")
        press(page, "#clockset")
        shown = previewshows(page, 50, 60, "F4F4F4", 10)
        time.sleep(0.5)
        shown = preview(page)
        most = largest(shown, linuxtop) if shown else 255
        off = sum(1 for y in range(570) for a, b in zip(shown.row(y), linuxtop.row(y)) if abs(a - b) > 1) \
            if most <= 2 else 0
        if not (most <= 2 and off <= 30):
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
        previewshows(page, 470, 60, "D0FFD0", 5)
        time.sleep(0.3)
        done = preview(page)
        check(largest(crop(done, 470, 60, badge.w, badge.h), badge) <= 1 and
              largest(crop(done, 620, 60, picture.w, picture.h), picture) <= 2,
              "%s: at its answer, %s, it is unsealed with \u201c%s\u201d and its clock picture"
              % (name, hhmm(seal["answer"]), letter["badge"]))

        # The preview as a phone held upright shows the page: a column.
        canvasshape = "(c => c && [c.width, c.height])(document.getElementById('page').contentDocument" \
                      ".querySelector('canvas'))"
        press(page, "#upright")
        tall = page.waitfor("(s => s && s[1] > s[0] && s)(%s)" % canvasshape, 5)
        check(tall and page.evaluate("document.getElementById('upright').getAttribute('aria-pressed')") == "true",
              "%s: as on a phone held upright, the preview lays the page out as a column: %s" % (name, tall))
        press(page, "#upright")
        check(page.waitfor("(s => s && s[0] > s[1])(%s)" % canvasshape, 5), "%s: and across again" % name)

        for row in BROKEN:
            refused(page, name, *row)
        nameline = "name     %s\n" % letter["name"]
        at = page.evaluate("document.getElementById('lettertext').value.indexOf(%r)" % nameline)
        page.evaluate("(e => { e.scrollIntoView({block: 'center'}); e.focus(); e.setSelectionRange(%d, %d); })"
                      "(document.getElementById('lettertext'))" % (at, at + len(nameline)))
        page.key("Backspace")
        settle(page)
        check("没有 name" in page.evaluate("document.getElementById('wholesaid').textContent") and withheld(page),
              "%s: a letter without its name, in its text, is refused above the form" % name)
        page.type(nameline[:-1])
        page.key("Enter")
        settle(page)
        check(refusals(page) == 0 and value(page, "f1") == letter["name"], "%s: and mended in the text, the form "
              "follows" % name)

        press(page, "#save")
        saved = downloaded(downloads, letter["name"] + ".txt")
        path = os.path.join(folder, "saved.txt")
        with open(path, "wb") as f:
            f.write(saved or b"")
        check(saved and readletter(path) == letter, "%s: Save gives %s.txt, the letter as typed" % (name, letter["name"]))

        # Drafts left half-typed survive a reload: the page opens with them.
        for field, typed, at, zh in HALFDONE:
            good = dict(fields(letter))[field]
            typeinto(page, field, typed)
            page.reload()
            ready = loaded(page)
            faulty = at and said(page, at)
            check(ready and page.evaluate("document.getElementById('failed').hidden") and value(page, field) == typed
                  and (faulty and zh in faulty[0][1] and field in marked(page) and withheld(page) if at else
                       refusals(page) == 0),
                  "%s: %s = %r, the page reloaded: it opens with the draft in the form%s" % (
                      name, field, typed, ", its fault at its field: %s" % faulty if at else ", nothing to mend"))
            typeinto(page, field, good)
            check(refusals(page) == 0, "%s: and mended" % name)

        check(opentext(page, os.path.abspath(os.environ["LETTER"])),
              "%s: the letter's file opened with the file picker stands as its text" % name)
        start = time.time()
        press(page, "#download")
        got = downloaded(downloads, "%s-%s.html" % (letter["name"], page.evaluate("VERSION")))
        check(got == released, "%s: Download gives %s-VERSION.html in %.1f s, byte for byte the letter's page "
              "the release makes of that file (%s bytes)" % (name, letter["name"], time.time() - start,
                                                            len(got or "")))

        check(opentext(page, LIYUE) and refusals(page) == 0, "%s: a letter to 李玥 has nothing to mend" % name)
        press(page, "#download")
        liyuegot = downloaded(downloads, "%s-%s.html" % (liyue["name"], page.evaluate("VERSION")))
        check(liyuegot == liyuereleased, "%s: and downloads as the build makes its page, byte for byte (%s bytes)"
              % (name, len(liyuegot or "")))

        page.reload()
        check(loaded(page) and value(page, "f0") == liyue["title"], "%s: a reload keeps the draft" % name)
        page.close()

        # The downloads alone in a folder of their own, played at their own
        # minutes; 玥 drawn in its heading.
        alone = os.path.join(folder, "alone")
        os.mkdir(alone)
        for data, base in ((got, os.path.basename(LETTERPAGE)), (liyuegot, os.path.basename(LIYUEPAGE))):
            with open(os.path.join(alone, base), "wb") as f:
                f.write(data or b"")
        page = browser.page(before="(() => {\n" + SETDATE % iso(seal["triggers"][0]) + "})();")
        page.goto("file://" + os.path.join(alone, os.path.basename(LETTERPAGE)))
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
        page.goto("file://" + os.path.join(alone, os.path.basename(LIYUEPAGE)))
        drawn = canvasshows(page, 50, 60, "F4F4F4", 10)
        check(drawn and largest(crop(drawn, 0, 0, heading.w, heading.h), heading) <= 1,
              "%s: the letter to 李玥, opened alone, draws its heading \u201c%s\u201d as SDL2_ttf does"
              % (name, liyue["parts"][0]["heading"]))
        page.close()
    finally:
        browser.close()
        shutil.rmtree(folder, ignore_errors=True)

# Room for the form: on a phone every control a finger can take; at
# 1366 × 768 the preview at most 40 % of the height.
browser = chromium.Browser()
folder = tempfile.mkdtemp(prefix="yanmo-writer-sizes-")
try:
    shutil.copy(WRITER, folder)
    page = browser.page(width=390, height=844, phone=True, scale=3)
    page.goto("file://" + os.path.join(folder, os.path.basename(WRITER)))
    loaded(page)
    small = page.evaluate("[...document.querySelectorAll('input, button, textarea')].filter(e => e.offsetParent)"
                          ".map(e => [e.id || e.textContent.trim(), e.getBoundingClientRect().height])"
                          ".filter(([, h]) => h < 44)")
    check(not small and page.evaluate("getComputedStyle(document.getElementById('preview')).position") != "sticky",
          "on a 390 × 844 phone every control is 44 CSS px tall or more, and the preview is not pinned over the "
          "form: %s" % small)
    page.close()
    page = browser.page(width=1366, height=768)
    page.goto("file://" + os.path.join(folder, os.path.basename(WRITER)))
    loaded(page)
    x, y, w, h = page.rect("#page")
    page.evaluate("window.scrollTo(0, 2000)")
    x2, y2, w2, h2 = page.rect("#page")
    check(h <= 0.4 * 768 and y2 >= 0 and y2 + h2 <= 768,
          "at 1366 × 768 the preview is %.0f px tall, %.0f %% of the window, and stays in view as the form scrolls"
          % (h, 100 * h / 768))
finally:
    browser.close()
    shutil.rmtree(folder, ignore_errors=True)

# Put on a static host, the page asks for nothing but itself.
folder = tempfile.mkdtemp(prefix="yanmo-writer-served-")
shutil.copy(WRITER, os.path.join(folder, "index.html"))
server = chromium.Server(folder)
browser = chromium.Browser()
try:
    page = browser.page(**WIDE)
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
