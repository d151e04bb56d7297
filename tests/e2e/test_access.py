#!/usr/bin/env python3
"""The web page (PAGE) for everyone, as a person meets it: read by a screen
reader (Chromium's accessibility tree: the headings, the twelve lines, each
sealed line's state as the clock moves, the live region saying each change
once), played with the keyboard in Chromium and Firefox (Tab and Shift+Tab
through the sealed lines, Enter and Space as a click, the arrows, Page
Up/Down, Home and End as wheel steps), shown sharp on screens at 125 % and
150 % (whole-page screenshots in device pixels against the canvas's own
pixels and the Linux program's page at the scale), and every message of the
page in Chinese and then in English. Upright on a phone, the layer stands
over the column as it stands over the page across; and the live region's
own text changes whole with each news, so that Chromium tells a screen
reader every press, the same words again too; a while after, the region is
empty, so that a news said once is not met again reading the page through.

    test_access.py PAGE   (YANMO, XWIN, SOURCE, FONTCONFIG_FILE in the environment)"""
import os
import re
import shutil
import sys
import tempfile
import time

import browser as chromium
import firefox
from harness import Image, check, finish, todevice, canvaspixels, showing, linuxpages, wait

PAGE = os.path.abspath(sys.argv[1])
W, H = 1140, 570   # the canvas at 100 %

folder = tempfile.mkdtemp(prefix="yanmo-access-")
shutil.copy(PAGE, folder)
FILEURL = "file://" + os.path.join(folder, os.path.basename(PAGE))

# The page as its reader meets it, top to bottom: role, text, and for a
# sealed line its number among the seven and its answer (the time its clock
# picture shows), and the hint it shows when opened at its first trigger.
#  role       text                          seal  answer  hint
PAGEORDER = [
    ("heading", "萤萤来信：",                 None, None,   None),
    ("button",  "我还是单身，",               0,    "18:15", "时空乱流！时间慢了7时4分"),
    ("button",  "但我愿陪你一生一世。",       1,    "20:53", "时空乱流！时间慢了7时39分"),
    ("button",  "纵使时间缓缓递增，",         2,    "21:15", "时空乱流！时间慢了8时41分"),
    ("button",  "纵使时间如同无穷，",         3,    "06:07", "时空乱流！时间慢了22时7分"),
    ("button",  "哪怕是最后一分钟，",         4,    "00:23", "时空乱流！时间慢了0时24分"),
    ("button",  "我也要说：“我爱你”。",       5,    "18:07", "时空乱流！时间慢了12时47分"),
    ("heading", "砚舟回信：",                 None, None,   None),
    ("text",    "立的flag要实现哦！因为——",   None, None,   None),
    ("text",    "我也爱着你。",               None, None,   None),
    ("button",  "新年的钟声敲响了，",         6,    "09:15", "时空乱流！时间慢了9时15分"),
    ("text",    "让我们一起期待下一次相逢。", None, None,   None),
    ("text",    "至于信背后的故事",           None, None,   None),
    ("text",    "就等时间去解开封印吧！",     None, None,   None),
]
SEALS = [row for row in PAGEORDER if row[2] is not None]
LINEYS = [60, 130, 200, 270, 340, 410, 560, 630, 700, 770, 840, 910]   # page y of the twelve lines
LINEBOXES = ["F4F4F4"] * 6 + ["FAFAFA", "FAFAFA", "F4F4F4", "FAFAFA", "FAFAFA", "FAFAFA"]

# A sealed line's state as its name says it, after its text.
ASLEEP = "（封印，沉睡中）"
TREMBLING = "（封印，正在颤动，现在可以打开）"
OPENED = "（已打开：%s）"
UNSEALED = "（已解封，时钟指向 %s）"

# Before the page's own scripts: a Date the test sets (the page's time zone
# is UTC), the animation frames counted, and every text the live region
# takes (emptied, it takes none).
INSTRUMENT = """(() => {
  const RealDate = Date;
  let offset = RealDate.parse("%s") - RealDate.now();
  window.__setclock = when => { offset = RealDate.parse(when) - RealDate.now(); };
  window.Date = class extends RealDate {
    constructor(...a) { if (a.length) super(...a); else super(RealDate.now() + offset); }
    static now() { return RealDate.now() + offset; }
  };
  const seen = window.__seen = { frames: 0, said: [], errors: [] };
  window.addEventListener("error", e => seen.errors.push(e.message));
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = f => { seen.frames++; return raf(f); };
  document.addEventListener("DOMContentLoaded", () => {
    const said = document.getElementById("said");
    if (said)
      new MutationObserver(() => said.textContent && seen.said.push(said.textContent))
        .observe(said, { childList: true, characterData: true, subtree: true });
  });
})();"""


def visit(browser, start="2026-12-18T10:00:00Z", url=FILEURL, **kw):
    page = browser.page(before=INSTRUMENT % start, **kw)
    page.goto(url)
    page.waitfor("window.Module && Module.layer && Module.layer.seals.length == 7 && "
                 "document.getElementById('said') && true")
    return page


def pixels(page):
    """The canvas's own pixels, once it has drawn."""
    page.waitfor("document.querySelector('canvas').getContext('2d').getImageData(0, 0, 1, 1).data[0] == 255")
    return canvaspixels(page)


def shows(page, x, y, colour, timeout=5.0):
    """The canvas once (x, y) has the colour, or None."""
    return showing(lambda: pixels(page), x, y, colour, timeout)


def scrolledto(px, yscroll):
    """Whether the canvas (at 100 %) shows the page at yscroll: each line's
    box begins on its row and the row above it is the white page."""
    rows = [(y + yscroll, colour) for y, colour in zip(LINEYS, LINEBOXES) if 1 <= y + yscroll < H - 2]
    return rows and all(px.hexat(52, y + 1) == colour and px.hexat(52, y - 1) == "FFFFFF" for y, colour in rows)


def scrolls(page, yscroll, timeout=5.0):
    end = time.time() + timeout
    while not scrolledto(pixels(page), yscroll):
        if time.time() > end:
            return False
        time.sleep(0.05)
    return True


def overlines(page, px, yscroll):
    """The lines whose element in the layer does not stand over the line's
    rectangle as the canvas (at 100 %) shows it: from the top left corner
    of its box, one pixel wider and taller than the box. Lines the window
    does not show whole are left out; returns the others that are wrong."""
    cx, cy, _, _ = page.rect("canvas")
    boxes = page.evaluate("[...document.querySelectorAll('#layer p, #layer button')]"
                          ".map(e => (r => [r.x, r.y, r.width, r.height])(e.getBoundingClientRect()))")
    wrong = []
    for n, (y, colour, box) in enumerate(zip(LINEYS, LINEBOXES, boxes)):
        top = y + yscroll
        if top < 0 or top + 60 > H:
            continue
        w = next(w for w in range(W - 50) if px.hexat(50 + w, top) != colour)
        h = next(h for h in range(H - top) if px.hexat(50, top + h) != colour)
        want = [cx + 50, cy + top, w + 1, h + 1]
        if any(abs(a - b) > 0.5 for a, b in zip(box, want)):
            wrong.append((n, box, want))
    return wrong if len(boxes) == 12 else ["%d elements" % len(boxes)]


def sealnames(page):
    """The seven sealed lines' names in the accessibility tree, in its order."""
    return [name for role, name, _ in page.axtree() if role == "button"]


def named(page, names, timeout=5.0):
    end = time.time() + timeout
    while True:
        got = sealnames(page)
        if got == names or time.time() > end:
            return got
        time.sleep(0.1)


def statenames(states):
    """The seven names for the states: 0 asleep, 1 trembling, 2 opened, 3 unsealed."""
    return [text + [ASLEEP, TREMBLING, OPENED % hint, UNSEALED % answer][s]
            for (_, text, _, answer, hint), s in zip(SEALS, states)]


def said(page):
    return page.evaluate("__seen.said.slice()")


def focused(page):
    """The sealed line that has focus (its number), or None."""
    return page.evaluate("Module.layer.seals.findIndex(s => s.state.parentNode == document.activeElement)")


def tree():
    """What a screen reader gets: the canvas once, by its label, then the
    headings and lines in page order, each text once; the sealed lines are
    buttons named by their state; the live region is polite."""
    b = chromium.Browser()
    try:
        page = visit(b)
        nodes = page.axtree()
        texts = [name for role, name, _ in nodes if role == "StaticText"]
        images = [name for role, name, _ in nodes if role == "image"]
        check(images == ["雁·陌：信和回信的画面"], "the canvas is one image with a short label: %s" % images)
        reading = [(role, name) for role, name, _ in nodes if role in ("heading", "button", "paragraph", "StaticText")]
        want, at = [], 0
        for role, text, seal, _, _ in PAGEORDER:
            want.append(("StaticText" if role == "text" else role, text + (ASLEEP if seal is not None else "")))
        found = []
        for role, name in reading:
            if at < len(want) and (role, name) == want[at]:
                found.append(name)
                at += 1
        check(at == len(want), "the headings and the twelve lines in page order, the sealed ones asleep: "
              "%d of %d found, next %s" % (at, len(want), want[at] if at < len(want) else "-"))
        once = [text for _, text, _, _, _ in PAGEORDER if texts.count(text) != 1]
        check(not once, "each text is read once, not again from the canvas: %s" % once)
        live = [props for role, name, props in nodes if props.get("live")]
        check(len(live) == 1 and live[0]["live"] == "polite", "one live region, polite: %s" % live)
        lang = page.evaluate("[document.documentElement.lang, getComputedStyle(document.getElementById('layer')).color]")
        check(lang == ["zh-CN", "rgba(0, 0, 0, 0)"], "the page is zh-CN, and the layer's text is not drawn: %s" % lang)
        # At rest the layer draws nothing: the screen shows the canvas's pixels, white around it.
        px, shot = pixels(page), Image.png(page.shot())
        x, y, _, _ = page.rect("canvas")
        fromcanvas, _ = comparescreen(shot, px, (round(x), round(y)))
        white = all(shot.row(r) == b"\xff" * 3 * shot.w for r in range(0, round(y)))
        check(fromcanvas == 0 and white, "at rest the screen shows the canvas's own pixels, %d differ, "
              "and the white page above it" % fromcanvas)
        # Each line's element stands over its rectangle, and follows the page.
        for keys, yscroll in (([], 0), (["End"], -480)):
            for k in keys:
                page.key(k)
            check(scrolls(page, yscroll), "the page at %d" % yscroll)
            wrong = overlines(page, pixels(page), yscroll)
            check(wrong == [], "at %d each whole line's element stands over its rectangle: %s" % (yscroll, wrong))
        # An excerpt of the tree, for the record.
        print("      " + "\n      ".join("%s %r" % (role, name) for role, name, _ in nodes
                                         if role in ("image", "heading", "button", "paragraph", "main"))[:1200])
        page.close()
    finally:
        b.close()


def states():
    """Each sealed line's state in its name as the clock moves, and the
    live region saying a wake, an open and an unseal once each."""
    b = chromium.Browser()
    try:
        page = visit(b, start="2026-12-18T11:10:00Z")
        got = named(page, statenames([0] * 7))
        check(got == statenames([0] * 7), "at 11:10 every sealed line is asleep: %s" % got[:1])
        check(said(page) == [], "and the live region says nothing: %s" % said(page))
        page.evaluate("__setclock('2026-12-18T11:10:59Z')")
        got = named(page, statenames([1, 0, 0, 0, 0, 0, 0]))
        check(got == statenames([1, 0, 0, 0, 0, 0, 0]), "at 11:11 line 0 trembles: %s" % got[0])
        check(said(page) == ["我还是单身，在颤动"], "the live region says it once: %s" % said(page))
        frames = page.evaluate("__seen.frames")
        time.sleep(3)
        frames = page.evaluate("__seen.frames") - frames
        check(frames > 100 and said(page) == ["我还是单身，在颤动"],
              "and nothing more while it trembles, %d frames: %s" % (frames, said(page)))
        page.click(*canvasat(page, 60, 80))
        got = named(page, statenames([2, 0, 0, 0, 0, 0, 0]))
        check(got == statenames([2, 0, 0, 0, 0, 0, 0]), "clicked, it is opened with its hint: %s" % got[0])
        check(said(page)[1:] == ["我还是单身，已打开：时空乱流！时间慢了7时4分"], "said once: %s" % said(page))
        page.evaluate("__setclock('2026-12-18T18:07:00Z')")
        got = named(page, statenames([2, 0, 0, 0, 0, 3, 0]))
        check(got == statenames([2, 0, 0, 0, 0, 3, 0]), "at 18:07 line 5 is unsealed, its clock at 18:07: %s" % got[5])
        page.evaluate("__setclock('2026-12-18T18:15:00Z')")
        got = named(page, statenames([3, 0, 0, 0, 0, 3, 0]))
        check(got == statenames([3, 0, 0, 0, 0, 3, 0]), "at 18:15 line 0 too: %s" % got[0])
        time.sleep(1.5)
        check(said(page)[2:] == ["我也要说：“我爱你”。已解封，时钟指向 18:07", "我还是单身，已解封，时钟指向 18:15"],
              "each unseal said once: %s" % said(page)[2:])
        page.evaluate("__setclock('2026-12-19T00:00:00Z')")
        got = named(page, statenames([3, 0, 0, 0, 0, 3, 1]))
        check(got == statenames([3, 0, 0, 0, 0, 3, 1]) and said(page)[-1] == "新年的钟声敲响了，在颤动",
              "at midnight the reply's line trembles, said: %s" % said(page)[-1:])
        errors = page.evaluate("__seen.errors")
        check(not errors, "no script errors: %s" % errors)
        page.close()
    finally:
        b.close()


def presses():
    """Every press is answered and every end is said: a press on a line that
    sleeps, is opened or is unsealed says its state again, each time; a
    line that trembles through its minute untouched says once that it
    sleeps again, and the live region then says nothing that is not so."""
    b = chromium.Browser()
    try:
        page = visit(b, start="2026-12-18T11:12:00Z")
        page.key("Tab")
        page.key("Enter")
        page.waitfor("__seen.said.length > 0", 3)
        page.key(" ")
        page.waitfor("__seen.said.length > 1", 3)
        time.sleep(0.3)
        check(said(page) == ["我还是单身，封印，沉睡中"] * 2,
              "at 11:12 Enter and then Space on line 0 each say that it sleeps: %s" % said(page))
        page.close()

        page = visit(b, start="2026-12-18T11:11:00Z")
        page.key("Tab")
        opened = "我还是单身，已打开：时空乱流！时间慢了7时4分"
        page.key("Enter")
        page.waitfor("__seen.said.includes(%r)" % opened, 3)
        page.key("Enter")
        page.waitfor("__seen.said.length > 2", 3)
        page.evaluate("__setclock('2026-12-18T18:15:00Z')")
        unsealed = "我还是单身，已解封，时钟指向 18:15"
        page.waitfor("__seen.said.includes(%r)" % unsealed, 5)
        page.key("Enter")
        page.waitfor("__seen.said.length > 4", 3)
        time.sleep(0.3)
        # The clock set on to 18:15 plays 18:07 on the way: line 5 is unsealed too.
        check(said(page) == ["我还是单身，在颤动", opened, opened, unsealed + " 我也要说：“我爱你”。已解封，时钟指向 18:07",
                             unsealed],
              "at 11:11 Enter opens it, again says it is opened; at 18:15 it is unsealed, and Enter says so "
              "again: %s" % said(page))
        page.close()

        page = visit(b, start="2026-12-18T11:10:00Z")
        page.evaluate("__setclock('2026-12-18T11:11:00Z')")
        page.waitfor("__seen.said.length > 0", 3)
        time.sleep(2)
        page.evaluate("__setclock('2026-12-18T11:11:58Z')")
        page.waitfor("__seen.said.length > 1", 5)
        time.sleep(2)
        region = page.evaluate("document.getElementById('said').textContent")
        check(said(page) == ["我还是单身，在颤动", "我还是单身，又睡着了"] and region == "我还是单身，又睡着了",
              "line 0 left alone through 11:11 says at 11:12, once, that it sleeps again, and the live region "
              "holds that: %s" % said(page))
        errors = page.evaluate("__seen.errors")
        check(not errors, "no script errors: %s" % errors)
        page.close()
    finally:
        b.close()


def canvasat(page, x, y):
    """Where window pixel (x, y) at 100 % of the canvas lies in the viewport."""
    cx, cy, cw, ch = page.rect("canvas")
    return cx + x * cw / W, cy + y * ch / H


def regiontext(page):
    """The live region's text as the accessibility tree has it: its static
    texts in order, what CSS adds to it included."""
    page.call("Accessibility.enable")
    nodes = page.call("Accessibility.getFullAXTree")["nodes"]
    byid = {n["nodeId"]: n for n in nodes}
    live = next(n for n in nodes if any(p["name"] == "live" for p in n.get("properties", [])))

    def texts(n):
        if n.get("role", {}).get("value") == "StaticText":
            return [n.get("name", {}).get("value", "")]
        return [t for c in n.get("childIds", []) if c in byid for t in texts(byid[c])]
    return "".join(texts(live))


def inserted(before, after):
    """What Chromium tells a screen reader was inserted into a live region
    whose text went from before to after: the text between what the two
    share at their start and at their end."""
    start = 0
    while start < min(len(before), len(after)) and before[start] == after[start]:
        start += 1
    end = 0
    while end < min(len(before), len(after)) - start and before[-1 - end] == after[-1 - end]:
        end += 1
    return after[start:len(after) - end]


def heard():
    """Chromium tells a screen reader the part of a live region's text that
    changed, and Orca drops an insert the same as the last one it was told:
    each news must change all of the region's text, from its first
    character to its last, even the same words said again (a second press
    on a line that sleeps) or words that begin as the last did (a line that
    wakes, then opens); and across an emptying of the region (5 s after a
    news) the next news, the same words again too, is never the insert the
    last one was."""
    asleep, wakes = "我还是单身，封印，沉睡中", "我还是单身，在颤动"
    opened = "我还是单身，已打开：时空乱流！时间慢了7时4分"
    b = chromium.Browser()
    try:
        # at                     the keys on line 0 (None: the clock's news, "emptied": the region
        #                        left to empty itself)             the words said, in turn
        for start, keys, words in [
                ("2026-12-18T11:12:00Z", ["Enter", "Enter", " "], [asleep] * 3),
                ("2026-12-18T11:11:00Z", [None, "Enter", "Enter"], [wakes, opened, opened]),
                ("2026-12-18T11:12:00Z", ["Enter", "emptied", "Enter", "emptied", " "], [asleep] * 3),
                ("2026-12-18T11:11:00Z", [None, "emptied", "Enter", "emptied", "Enter"], [wakes, opened, opened])]:
            page = visit(b, start=start)
            page.key("Tab")
            region, inserts, was = [], [], ""
            for key in keys:
                if key == "emptied":
                    gone = wait(lambda: regiontext(page) == "", 8)
                    check(gone, "at %s the live region empties itself: %r" % (start[11:16], regiontext(page)))
                    was = ""
                    continue
                n = len(said(page))
                if key:
                    page.key(key)
                page.waitfor("__seen.said.length > %d" % n, 3)
                time.sleep(0.2)
                region.append(regiontext(page))
                inserts.append(inserted(was, region[-1]))
                was = region[-1]
            whole = all(i == r for i, r in zip(inserts, region))
            again = [n for n in range(1, len(inserts)) if inserts[n] == inserts[n - 1]]
            check(whole and not again and [t.strip("\u200b") for t in region] == words,
                  "at %s %s: each news changes the live region's text whole, as the tree has it, and no insert "
                  "is the last one again: %s" % (start[11:16], " ".join({None: "(clock)", " ": "Space"}.get(k, k) for k in keys),
                                                 [t.replace("\u200b", "^") for t in inserts]))
            page.close()
    finally:
        b.close()


def unsaid():
    """A page loaded while line 0 trembles says so once; a while after, the
    live region holds nothing, and the page read through (its texts in the
    accessibility tree) has those words nowhere. The next news is said
    whole all the same."""
    b = chromium.Browser()
    try:
        page = visit(b, start="2026-12-18T11:11:00Z")
        trembles, opened = "我还是单身，在颤动", "我还是单身，已打开：时空乱流！时间慢了7时4分"
        page.waitfor("__seen.said.length > 0", 3)
        gone = wait(lambda: regiontext(page) == "", 10)
        texts = "".join(name for role, name, _ in page.axtree() if role == "StaticText")
        check(gone and said(page) == [trembles] and trembles not in texts,
              "a page loaded at 11:11 says once that line 0 trembles, then the live region is empty and the "
              "page's text holds it nowhere: %s, region %r" % (said(page), regiontext(page)))
        page.key("Tab")
        page.key("Enter")
        page.waitfor("__seen.said.length > 1", 3)
        time.sleep(0.2)
        region = regiontext(page)
        check(said(page) == [trembles, opened] and region.strip("\u200b") == opened and region != opened,
              "and Enter then opens it, said once, after its mark: %s" % region.replace("\u200b", "^"))
        page.close()
    finally:
        b.close()


def platformtree(b, url, then=""):
    """The page at url as Linux's accessibility API (ATK) gives it to a
    screen reader such as Orca: (role, name, actions) of each node, read
    from chrome://accessibility, with the modes a screen reader turns on
    (native, web, extended properties, screen reader) on before the page
    opens, and then run in the page; and the page. The DevTools protocol's
    tree has no actions."""
    modes = b.page()
    modes.goto("chrome://accessibility")
    modes.waitfor("document.getElementById('screenReader') && true")
    for mode in ("native", "web", "extendedProperties", "screenReader"):
        modes.evaluate("(box => box.checked || box.click())(document.getElementById(%r))" % mode)
    page = visit(b, url=url)
    if then:
        page.evaluate(then)
    time.sleep(1)
    modes.evaluate("location.reload()")
    modes.waitfor("document.getElementById('apiType') && document.querySelector('#pages .row') && true")
    modes.evaluate("(s => { s.value = 'linux'; s.dispatchEvent(new Event('change')); })"
                   "(document.getElementById('apiType'))")
    row = modes.waitfor("(r => r && r.id)([...document.querySelectorAll('#pages .row')]"
                        ".find(r => r.querySelector('.url').textContent.trim().split('#')[0] == %r))" % url.split("#")[0])
    # The tree shown once the page's own has come to the browser: its canvas and its headings.
    shown = lambda: (modes.evaluate("document.getElementById(%r).click()" % (row + "-showOrRefreshTree")) or
                     time.sleep(0.5) or modes.evaluate("(t => t.includes('[image]') && t.includes('[heading]') && t)"
                                                       "(document.getElementById(%r).innerText)" % row))
    text = wait(shown, 10) or ""
    modes.close()
    nodes, up = [], []          # up: the roles of a node's ancestors, by the depth its "+" give
    for line in text.split("\n"):
        node, actions = re.match(r"(\+*)\[([a-z ]+)\](?: name='([^']*)')?", line), re.search(r" actions=\(([^)]*)\)", line)
        if node:
            depth = len(node.group(1)) // 2
            up = up[:depth] + [""] * (depth - len(up))
            nodes.append((node.group(2), node.group(3) or "", set(actions.group(1).split(", ") if actions else []),
                          up[:]))
            up.append(node.group(2))
    return nodes, page


def unclickable():
    """Nothing is clickable for a screen reader that is not clicked: Chromium
    gives a node whose ancestors (the document, the window too) take mouse
    buttons the action click-ancestor, and Orca says a focusable one with
    it "clickable" (the heading the link's page focuses). The canvas, which
    takes the clicks, alone has a click, and each sealed line its press
    (the text inside it the click of its button); the headings and the
    reply's lines nothing of the kind, focused by script as the link's page
    focuses its heading, or not."""
    b = chromium.Browser()
    try:
        for focus in ("", "(h => { h.tabIndex = -1; h.focus({ preventScroll: true }); })"
                          "(document.querySelector('#layer h2'))"):
            nodes, page = platformtree(b, FILEURL, focus)
            clicks = lambda actions: sorted(a for a in actions if a.lower().startswith("click"))
            # role          name                              the clicks it may have
            for role, name, want in [
                    ("image",       "雁·陌：信和回信的画面",         ["click"]),
                    ("heading",     "雁·陌",                        []),
                    ("heading",     "萤萤来信：",                   []),
                    ("heading",     "砚舟回信：",                   []),
                    ("paragraph",   "",                             []),
                    ("push button", SEALS[0][1] + ASLEEP,           [])]:
                got = sorted({tuple(clicks(actions)) for r, n, actions, _ in nodes if (r, n) == (role, name)})
                check(got == [tuple(want)], "%s%s %s: its clicks %s" % ("focused, " if focus and name == PAGEORDER[0][1]
                                                                       else "", role, name or "(each)", got))
            if focus:
                check(page.evaluate("document.activeElement.tagName") == "H2", "the heading is focused")
            others = sorted({(role, name) for role, name, actions, up in nodes if clicks(actions) and
                             role not in ("image", "document web") and "push button" not in up})
            check(len(nodes) > 30 and not others, "no other of the %d nodes has a click: %s" % (len(nodes), others[:6]))
            page.close()
    finally:
        b.close()


def uprightlayer():
    """On a phone held upright (390 × 844 at 3), each line's element stands
    over its line in the column, at the top and at the end; Tab and the
    keys scroll the column as far as it goes."""
    rows = [60, 210, 360, 510, 660, 810, 1040, 1110, 1180, 1330, 1400, 1470]   # the lines' page y, upright
    b = chromium.Browser()
    try:
        page = visit(b, width=390, height=844, phone=True)
        wide, high = page.evaluate("[Module.column, Module.windowheight]")
        lowest = -((1610 - high + 39) // 40 * 40)
        for keys, yscroll in (([], 0), (["End"], lowest)):
            for k in keys:
                page.key(k)
            time.sleep(0.5)
            px = pixels(page)
            s, k = px.w / wide, page.rect("canvas")[2] / wide     # device and CSS pixels to one at 100 %
            cx, cy, _, _ = page.rect("canvas")
            boxes = page.evaluate("[...document.querySelectorAll('#layer p, #layer button')]"
                                  ".map(e => (r => [r.x, r.y, r.width, r.height])(e.getBoundingClientRect()))")
            wrong, seen = [], 0
            for n, (y, colour, box) in enumerate(zip(rows, LINEBOXES, boxes)):
                top, left = todevice(y + yscroll, s), todevice(50, s)
                if top < 1 or top + todevice(60, s) > px.h or px.hexat(left, top + 1) != colour:
                    continue
                seen += 1
                w = next(x for x in range(left, px.w) if px.hexat(x, top + 1) != colour) - left
                h = next(y for y in range(top, px.h) if px.hexat(left + 1, y) != colour) - top
                want = [cx + left / 3, cy + top / 3, w / 3 + k, h / 3 + k]
                if any(abs(a - b) > (0.5 if i < 2 else 2) for i, (a, b) in enumerate(zip(box, want))):
                    wrong.append((n, [round(v, 1) for v in box], [round(v, 1) for v in want]))
            check(seen >= 6 and not wrong and len(boxes) == 12,
                  "upright at %d, each of the %d lines the column shows stands under its element: %s" % (yscroll, seen, wrong))
        for keys, after in [(["Home"], 0), (["PageDown"], lowest), (["PageUp"], 0), (["ArrowDown"], -40)]:
            for key in keys:
                page.key(key)
            time.sleep(0.5)
            got = page.evaluate("Module.layer.yscroll")
            check(got == after, "upright, %s: the program scrolls the column to %d (%d)" % (keys[0], after, got))
        page.close()
    finally:
        b.close()


def keyboard(b, name):
    """Tab and Shift+Tab through the sealed lines, Enter and Space as a
    click on a trembling line and nothing on a sleeping one, a focused line
    brought into view, the keys that scroll."""
    say = lambda what: "%s: %s" % (name, what)
    page = visit(b, start="2026-12-18T11:11:00Z")
    order = []
    for _ in range(7):
        page.key("Tab")
        order.append(focused(page))
    check(order == list(range(7)), say("Tab reaches line 0 first and the reply's line last: %s" % order))
    ring = page.evaluate("getComputedStyle(document.activeElement).outlineStyle")
    check(ring == "solid", say("the focused line has a focus ring: %s" % ring))
    check(scrolls(page, -200), say("Tab to the reply's line scrolls the page until the whole line shows"))
    check(page.evaluate("[scrollX, scrollY, document.getElementById('stage').scrollTop]") == [0, 0, 0] and
          page.rect("canvas") == [70, 75, W, H], say("the browser scrolls nothing itself to show the focused line"))
    x, y, w, h = page.rect("#layer button:focus")
    shot = Image.png(page.shot())
    ring = [shot.hexat(int(x) - 3, int(y + h / 2)), shot.hexat(int(x + w / 2), int(y) - 3)]
    check(ring == ["1565C0"] * 2, say("its focus ring shows around its rectangle, on the screen: %s" % ring))
    back = []
    for _ in range(6):
        page.key("Tab", shift=True)
        back.append(focused(page))
    check(back == [5, 4, 3, 2, 1, 0], say("Shift+Tab goes back: %s" % back))
    # Line 0 (page y 60) shows whole once the page is one step from the top.
    check(scrolls(page, -40), say("and at line 0 the page scrolls back until it shows whole"))
    page.key("Enter")
    opened = shows(page, 470, 60, "FFE0E0")
    check(opened and b"\xff\x00\x00" in opened.region(470, 60, 1140, 110),
          say("Enter at 11:11 opens line 0, its red hint drawn"))
    page.close()

    # At 11:12 nothing trembles: Enter or Space on line 0 opens nothing.
    for key in ("Enter", " "):
        page = visit(b, start="2026-12-18T11:12:00Z")
        before = pixels(page)
        page.key("Tab")
        page.key(key)
        time.sleep(0.5)
        check(focused(page) == 0 and pixels(page) == before,
              say("%s on line 0 at 11:12 opens nothing" % ("Enter" if key == "Enter" else "Space")))
        page.close()
    page = visit(b, start="2026-12-18T11:11:00Z")
    page.key("Tab")
    page.key(" ")
    check(shows(page, 470, 60, "FFE0E0"), say("Space at 11:11 opens it"))
    page.close()

    # The keys that scroll, from where the page stands: (keys, the scroll after).
    page = visit(b)
    for keys, after in [(["ArrowDown"], -40), (["ArrowDown"] * 12, -480), (["ArrowUp"], -440), (["Home"], 0),
                        (["ArrowUp"], 0), (["End"], -480), (["PageUp"], 0), (["PageDown"], -480)]:
        for k in keys:
            page.key(k)
        check(scrolls(page, after), say("%s: the page at %d" % (" ".join(keys) if len(keys) < 3 else
                                                                 "%s × %d" % (keys[0], len(keys)), after)))
    check(page.evaluate("[scrollX, scrollY]") == [0, 0], say("the keys never scroll the browser's page"))
    page.close()


def comparescreen(shot, px, at, linux=None, within=1):
    """Pixels of the screenshot over the canvas, from device point at, that
    differ by more than one level from the canvas's own; and from the Linux
    program's page, where given (more than within, outside the headings)."""
    x0, y0 = at
    fromcanvas = fromlinux = 0
    s = px.w / W
    headings = [(0, 0, todevice(190, s), todevice(50, s)), (0, todevice(500, s), todevice(190, s), todevice(550, s))]
    for y in range(px.h):
        row = shot.row(y0 + y, x0, x0 + px.w)
        for other, limit in ((px, 1), (linux, within)):
            if other is None or row == other.row(y):
                continue
            theirs = other.row(y)
            for x in range(px.w):
                if any(a <= x < c and b <= y < d for a, b, c, d in headings) and other is linux:
                    continue
                if max(abs(row[3 * x + k] - theirs[3 * x + k]) for k in range(3)) > limit:
                    if other is px:
                        fromcanvas += 1
                    else:
                        fromlinux += 1
    return fromcanvas, fromlinux


def sharp(linuxat):
    """What the screen shows of the canvas is its pixels, in viewports whose
    middle falls on fractions of a device pixel, at the screen's 125 % and
    150 %, and after a zoom from 100 % to 150 %."""
    for scale, viewports in ((1.25, [(1536, 864), (1366, 768)]), (1.5, [(1280, 720), (1920, 1080), (1280, 722)])):
        b = chromium.Browser(scale=scale)
        try:
            for width, height in viewports:
                page = visit(b, width=width, height=height)
                px = pixels(page)
                x, y, w, h = page.rect("canvas")
                at = (round(x * scale), round(y * scale))
                whole = abs(x * scale - at[0]) < 0.01 and abs(y * scale - at[1]) < 0.01
                shot = Image.png(page.shot())
                fromcanvas, fromlinux = comparescreen(shot, px, at, linuxat[scale])
                check(linuxat[scale] and whole and (px.w, px.h) == (todevice(W, scale), todevice(H, scale)) and
                      fromcanvas == 0 and fromlinux == 0,
                      "%d × %d at %g %%: the canvas at device %s, %d × %d; on screen %d pixels differ from "
                      "the canvas's, %d from the Linux program's lines"
                      % (width, height, scale * 100, at, px.w, px.h, fromcanvas, fromlinux))
                page.close()
        finally:
            b.close()
    b = chromium.Browser()
    try:
        page = visit(b)
        page.call("Emulation.setDeviceMetricsOverride", width=1280, height=720, deviceScaleFactor=1.5, mobile=False)
        page.waitfor("document.querySelector('canvas').width == 1710")
        time.sleep(0.5)
        px = pixels(page)
        x, y, w, h = page.rect("canvas")
        at = (round(x * 1.5), round(y * 1.5))
        fromcanvas, fromlinux = comparescreen(Image.png(page.shot()), px, at, linuxat[1.5])
        check(linuxat[1.5] and fromcanvas == 0 and fromlinux == 0, "zoomed from 100 %% to 150 %%: the canvas at device %s, %d pixels "
              "differ on screen from the canvas's, %d from the Linux program's lines" % (at, fromcanvas, fromlinux))
        page.close()
    finally:
        b.close()


def messages():
    """Every message of the page, in Chinese and then in English."""
    b = chromium.Browser()
    try:
        # where it cannot run     what the test does first               Chinese says          English says
        for what, before, zh, en in [
                ("without WebAssembly", "delete globalThis.WebAssembly;", "不运行 WebAssembly",
                 "this browser does not run WebAssembly"),
                ("a program that cannot start", "WebAssembly.instantiate = () => Promise.reject("
                 "new RangeError('WebAssembly.Memory(): could not allocate memory'));",
                 "无法启动：RangeError: WebAssembly.Memory(): could not allocate memory",
                 "cannot start: RangeError: WebAssembly.Memory(): could not allocate memory"),
                # A picture taken away once the page has written the files
                # (emscripten runs preRun's functions last first).
                ("a picture missing", "Object.defineProperty(window, 'Module', { configurable: true, "
                 "set(m) { m.preRun.unshift(() => FS.unlink('/assets/3.png')); delete window.Module; window.Module = m; } });",
                 "无法载入图片 /assets/3.png", "cannot load /assets/3.png: ")]:
            page = b.page(before=before)
            page.goto(FILEURL)
            lines = page.waitfor("!document.querySelector('canvas') && document.getElementById('message') && "
                                 "[...document.querySelectorAll('#message p')].map(p => [p.lang, p.textContent])")
            check(lines and len(lines) == 2 and lines[0][0] == "zh-CN" and lines[0][1].startswith("雁·陌：") and
                  zh in lines[0][1] and lines[1][0] == "en" and lines[1][1].startswith("雁·陌: " + en),
                  "%s, the page says so in Chinese, then in English: %s" % (what, lines))
            page.close()
        page = b.page()
        page.call("Emulation.setScriptExecutionDisabled", value=True)
        page.goto(FILEURL)
        lines = page.evaluate("[...document.querySelectorAll('noscript p')].map(p => [p.lang, p.textContent])")
        check(len(lines) == 2 and lines[0][0] == "zh-CN" and "JavaScript" in lines[0][1] and
              "请用浏览器打开这个文件" in lines[0][1] and "预览" in lines[0][1] and lines[1][0] == "en" and
              lines[1][1].startswith("雁·陌: this page is a program, and needs JavaScript, which this browser "
                                     "has turned off for it.") and
              "open the file in a browser" in lines[1][1] and "web address" in lines[1][1],
              "with scripts off, it says in Chinese, then in English, to open the file in a browser, not a "
              "preview: %s" % lines)
        page.close()
    finally:
        b.close()


# The Linux program's page at 125 % and 150 %, as a desktop set so draws it.
linuxat = linuxpages((1.25, 1.5))

tree()
states()
presses()
heard()
unsaid()
unclickable()
uprightlayer()
b = chromium.Browser()
try:
    keyboard(b, "chromium")
finally:
    b.close()
b = firefox.Browser()
try:
    keyboard(b, "firefox")
finally:
    b.close()
sharp(linuxat)
messages()
shutil.rmtree(folder, ignore_errors=True)
finish()
