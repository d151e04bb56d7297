#!/usr/bin/env python3
"""Measures the web page in headless Chromium and prints its figures against
their targets: its size (raw and gzipped), its first frame after navigation
start opened from file:// (median of 5 fresh profiles), and the CPU of all
the browser's processes, idle and with one line opened, against a static
page, against a bare page that changes a line's box of its canvas on every
animation frame (what the browser itself spends on a trembling line), and
against the same build with the literal loop (the whole canvas presented
every frame). On a phone at 3 device pixels to one, held sideways (844 ×
390) and upright (390 × 844): its first frame, and a line trembling against
the bare page changing the same box, measured in turn with the page across
(page, box, page, box …) and compared as medians, and the program's own
time in each animation frame. The page for writing
letters (WRITER): its size, its
preview's first frame from file://, a key typed into a line to the preview
drawn again, and Download making its page. Each page is a file alone in a
folder, opened as a person opens what was sent. The site of links (SITE)
on nginx with gzip, over a phone's own network (Chromium's emulation of
Lighthouse's: 1.6 Mbit/s, 150 ms), held upright: the links of the tree's
letters (LETTERTOOL makes them), a link's first frame against its own
page's, cold, in turn, for the tree's letter and for SCATTERED (the page
of tools/shanju.txt, most of whose characters are not in the core piece),
over HTTP/1.1 and HTTP/2; a second letter's from the same site; the
writing page's form and preview there. Run by scripts/bench --web.

    webbench.py PAGE LITERAL WRITER SITE LETTERTOOL SCATTERED
"""
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from browser import Browser, Nginx  # noqa: E402

PAGE, LITERAL, WRITER, SITE, LETTERTOOL, SCATTERED = sys.argv[1:7]
SECONDS = 20
HZ = os.sysconf("SC_CLK_TCK")
# % of a core above the static page with one line opened, as the page
# measured here when it came in several files (the page, yanmo.js,
# yanmo.wasm and the data files, from a server): one file must cost no more.
OPENEDBEFORE = 25.1

PAGES = {
    "static.html": b"<!doctype html><meta charset=utf-8><style>body{margin:0;display:flex;height:100vh;"
                   b"align-items:center;justify-content:center}</style><canvas width=1140 height=570></canvas>"
                   b"<script>const c=document.querySelector('canvas').getContext('2d');c.fillStyle='#fff';"
                   b"c.fillRect(0,0,1140,570);c.fillStyle='#F4F4F4';for(let i=0;i<6;i++)c.fillRect(50,60+70*i,400,52)"
                   b"</script>",
    "floor.html": b"<!doctype html><meta charset=utf-8><canvas width=1140 height=570></canvas><script>"
                  b"const c=document.querySelector('canvas').getContext('2d'),img=c.createImageData(244,51);"
                  b"(function f(){img.data[0]^=255;c.putImageData(img,48,58);requestAnimationFrame(f)})()</script>",
    # The same, its canvas and box as the query gives them (device pixels),
    # shown on whole device pixels as the page shows its own.
    "box.html": b"<!doctype html><meta charset=utf-8><meta name=viewport content='width=device-width, initial-scale=1'>"
                b"<style>body{margin:0}</style><canvas></canvas><script>"
                b"const [w,h,x,y,bw,bh]=location.search.slice(1).split(',').map(Number),e=document.querySelector('canvas');"
                b"e.width=w;e.height=h;e.style.width=w/devicePixelRatio+'px';e.style.height=h/devicePixelRatio+'px';"
                b"const c=e.getContext('2d'),img=c.createImageData(bw,bh);c.fillStyle='#fff';c.fillRect(0,0,w,h);"
                b"(function f(){img.data[0]^=255;c.putImageData(img,x,y);requestAnimationFrame(f)})()</script>",
}
ALTERNATE, ALTSECONDS = 7, 10    # rounds of page and box in each shape; seconds each
UPRIGHT = dict(width=390, height=844, phone=True, scale=3)   # a phone held upright

folder = tempfile.mkdtemp(prefix="yanmo-webbench-")
urls = {}
for name, data in PAGES.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    urls[name] = "file://" + os.path.join(folder, name)
for name, path in (("page", PAGE), ("literal", LITERAL), ("writer", WRITER)):
    os.mkdir(os.path.join(folder, name))
    shutil.copy(path, os.path.join(folder, name))
    urls[name] = "file://" + os.path.join(folder, name, os.path.basename(path))


# A Date the bench sets, the moment of the first present, and the writes
# of the tab's state and the animation frames, counted.
INSTRUMENT = """(() => {
  const RealDate = Date;
  let offset = RealDate.parse("%s") - RealDate.now();
  window.__setclock = when => { offset = RealDate.parse(when) - RealDate.now(); };
  window.Date = class extends RealDate {
    constructor(...a) { if (a.length) super(...a); else super(RealDate.now() + offset); }
    static now() { return RealDate.now() + offset; }
  };
  const counted = window.__counted = { writes: 0, frames: 0 };
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (...a) { counted.writes++; return set.apply(this, a); };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = f => { counted.frames++; return raf(f); };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...a) {
    if (window.__firstframe === undefined)
      window.__firstframe = performance.now();
    window.__lastframe = performance.now();
    return put.apply(this, a);
  };
})();"""


def visit(browser, name, start="2026-12-18T10:00:00Z", scale=1, query="", **kw):
    page = browser.page(before=INSTRUMENT % start, scale=scale, **kw)
    page.goto(urls[name] + query)
    return page


def cputicks(root):
    """CPU ticks of a process and everything under it."""
    children, ticks = {}, {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(pid))
        ticks[int(pid)] = int(fields[11]) + int(fields[12])
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        total += ticks.get(pid, 0)
        todo += children.get(pid, [])
    return total


def openline0(page):
    """Line 0 opened at 11:11 with a click (a tap on a phone) on it, across
    or upright: its hint drawn beside it, or beneath it."""
    time.sleep(0.3)
    x, y, w, h = page.rect("canvas")
    wide, up = page.evaluate("[Module.upright ? Module.column : 1140, Module.upright]")
    if up:
        page.tap(x + 60 * w / wide, y + 80 * w / wide)
    else:
        page.click(x + 60 * w / wide, y + 80 * w / wide)
    if not page.waitfor("(c => (d => d[0] == 255 && d[1] == 0xE0)(c.getContext('2d').getImageData("
                        "Math.floor(%d * c.width / %d + 0.5), Math.floor(%d * c.width / %d + 0.5), 1, 1).data))"
                        "(document.querySelector('canvas'))" % ((50, wide, 130, wide) if up else (470, wide, 60, wide)), 3):
        raise SystemExit("line 0 did not open")


def cpu(path, start="2026-12-18T10:00:00Z", prepare=lambda page: None, scale=1, seconds=SECONDS, **kw):
    """Percent of a core the browser spends on the page, as prepare() leaves it."""
    browser = Browser()
    try:
        page = visit(browser, path, start, scale, **kw)
        prepare(page)
        time.sleep(2)
        before, t0 = cputicks(browser.proc.pid), time.time()
        time.sleep(seconds)
        return 100.0 * (cputicks(browser.proc.pid) - before) / HZ / (time.time() - t0)
    finally:
        browser.close()


def trembling(**kw):
    """The canvas's size and the box a trembling line 0 presents, across or
    upright: the bare page's query."""
    browser = Browser()
    try:
        page = visit(browser, "page", "2026-12-18T11:11:00Z", **kw)
        page.evaluate("CanvasRenderingContext2D.prototype.putImageData = (put => function (img, x, y) {"
                      "  window.__lastput = [x, y, img.width, img.height]; return put.call(this, img, x, y); })"
                      "(CanvasRenderingContext2D.prototype.putImageData)")
        openline0(page)
        time.sleep(0.5)
        x, y, w, h = page.evaluate("__lastput")
        return "?%d,%d,%d,%d,%d,%d" % tuple(page.evaluate("[canvas.width, canvas.height]") + [x, y, w, h])
    finally:
        browser.close()


rows = []


def row(what, value, target="", met=True):
    rows.append((what, value, target, "met" if met else "NOT MET"))


with open(PAGE, "rb") as f:
    data = f.read()
raw, packed = len(data), len(gzip.compress(data, 9))
row("the page, raw", "%d KB" % (raw / 1024), "≤ 1024 KB", raw <= 1024 * 1024)
row("the page, gzip", "%d KB" % (packed / 1024), "≤ 320 KB", packed <= 320 * 1024)

firsts = []
for _ in range(5):
    browser = Browser()
    page = visit(browser, "page")
    firsts.append(page.waitfor("window.__firstframe"))
    browser.close()
first = statistics.median(firsts)
row("first frame from file://, median of 5", "%.0f ms" % first, "≤ 300 ms", first <= 300)
# On a phone, as many device pixels held sideways as upright.
firsts = {"sideways": [], "upright": []}
for _ in range(5):
    for shape, size in (("sideways", dict(width=844, height=390)), ("upright", dict(width=390, height=844))):
        browser = Browser()
        page = visit(browser, "page", scale=3, phone=True, **size)
        firsts[shape].append(page.waitfor("window.__firstframe"))
        browser.close()
sidefirst, upfirst = statistics.median(firsts["sideways"]), statistics.median(firsts["upright"])
row("first frame from file://, a phone 844 × 390 at 3 held sideways, median of 5", "%.0f ms" % sidefirst,
    "≤ 300 ms", sidefirst <= 300)
row("the same held upright, 390 × 844", "%.0f ms" % upfirst, "≤ 300 ms", upfirst <= 300)

# A line trembling through its minute, untouched: the clock is set on to
# its last seconds after ten, and the count taken once it sleeps again.
browser = Browser()
page = visit(browser, "page", "2026-12-18T11:11:00Z")
page.waitfor("window.__counted.frames > 0")
time.sleep(10)
page.evaluate("__setclock('2026-12-18T11:11:58Z')")
time.sleep(3)
writes, frames = page.evaluate("[__counted.writes, __counted.frames]")
browser.close()
row("writes of the tab's state over line 0's trembling minute", "%d in %d frames" % (writes, frames),
    "once per change: 2 (it wakes, it sleeps)", writes == 2)

# The writing page: when its preview first draws, and draws again after a
# key (the running preview given the new letter), on the writer's clock.
with open(WRITER, "rb") as f:
    size = len(f.read())
row("the writing page, raw", "%.1f MB" % (size / 1e6), "≤ 8 MB", size <= 8e6)
DRAWN = "(w => w && w.__firstframe && w.performance.timeOrigin + w.__firstframe - performance.timeOrigin)" \
        "(document.getElementById('page').contentWindow)"
firsts = []
for _ in range(5):
    browser = Browser()
    page = browser.page(width=1280, height=1300, before=INSTRUMENT % "2026-12-18T10:00:00Z")
    page.goto(urls["writer"])
    firsts.append(page.waitfor(DRAWN, 20))
    browser.close()
first = statistics.median(firsts)
row("the writing page's first frame from file://, median of 5", "%.0f ms" % first, "≤ 1500 ms", first <= 1500)
DRAWNAGAIN = DRAWN.replace("__firstframe", "__lastframe")
browser = Browser()
page = browser.page(width=1280, height=1300, before=INSTRUMENT % "2026-12-18T10:00:00Z")
page.goto(urls["writer"])
page.waitfor("preview.ready && preview.pushed > 0", 20)
keys = []
for k in range(11):
    page.evaluate("(e => { e.focus(); e.setSelectionRange(e.value.length, e.value.length); })"
                  "(document.getElementById('f4'))")
    before = page.evaluate("performance.now()")
    if k % 2:
        page.key("Backspace")
    else:
        page.type("一")
    keys.append(page.waitfor("(t => t > %f && t)(%s)" % (before, DRAWNAGAIN), 10) - before)
    time.sleep(0.3)
key = statistics.median(keys)
row("a key typed in a line to the preview drawn again, median of 11", "%.0f ms" % key, "≤ 100 ms", key <= 100)
# download() makes the page once the program is here: timed to its end.
made = statistics.median(page.evaluate("(() => { const t = performance.now(); download(); "
                                       "return programfile.then(() => performance.now() - t); })()") for _ in range(5))
row("Download: the letter's page made, median of 5", "%.0f ms" % made, "≤ 2000 ms", made <= 2000)
browser.close()

# The site on a phone's own network: nginx as static hosts serve it, gzip
# on, and beside the site each letter's own page; Chromium as a phone held
# upright over Lighthouse's mobile network (1.6 Mbit/s down, 150 ms), each
# visit in a fresh profile, its cache empty. For the tree's letter and for
# SCATTERED, a letter most of whose characters lie outside the core piece
# (its own page beside it): the first frame of its link against its own
# page, medians of runs in alternation, over HTTP/1.1 (nginx without TLS:
# six connections to a host) and over HTTP/2 (nginx with TLS, as GitHub
# Pages and every CDN serve a site: one connection, every request at once);
# a second letter's link from the same site, the first's files kept (by the
# worker); the writing page on the site: its form taking typing, and its
# preview.
site = os.path.join(folder, "site")
shutil.copytree(SITE, site)
links = {}
for path, page_ in (("letters/yanmo.txt", PAGE), ("letters/birthday.txt", None), ("tools/shanju.txt", SCATTERED)):
    links[path] = subprocess.run([LETTERTOOL, "link", os.path.join(os.path.dirname(__file__), "..", path)],
                                 capture_output=True, text=True, check=True).stdout.strip()
    row("the link of %s, characters after #" % path, "%d" % len(links[path]), "≤ 1000", len(links[path]) <= 1000)
    if page_:
        shutil.copy(page_, os.path.join(site, os.path.basename(page_)))
first, second = links["letters/yanmo.txt"], links["letters/birthday.txt"]
PHONE = dict(offline=False, latency=150, downloadThroughput=1.6e6 / 8, uploadThroughput=750e3 / 8)
PHONEVIEW = dict(width=390, height=844, phone=True, scale=3)
cert = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", cert[1], "-out", cert[0],
                "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
               check=True, capture_output=True)


def onphone(browser, url, before=INSTRUMENT % "2026-12-18T10:00:00Z"):
    page = browser.page(before=before, **PHONEVIEW)
    page.call("Network.emulateNetworkConditions", **PHONE)
    page.goto(url)
    return page


def fetched(since):
    return sum(n for _, n in host.served[since:])


for protocol, tls in (("HTTP/1.1", None), ("HTTP/2", cert)):
    host = Nginx(site, tls=tls)
    for path, page_, target in (("letters/yanmo.txt", PAGE, 1.15), ("tools/shanju.txt", SCATTERED, None)):
        firsts, sent = {"page": [], "link": []}, {"page": [], "link": []}
        for _ in range(ALTERNATE):
            for what, url in (("page", host.origin + "/" + os.path.basename(page_)),
                              ("link", host.origin + "/letter.html#" + links[path])):
                since = len(host.served)
                browser = Browser(trusting=bool(tls))
                firsts[what].append(onphone(browser, url).waitfor("window.__firstframe", 30))
                sent[what].append(fetched(since))     # by the first frame: the worker keeps files after
                browser.close()
        page, link = statistics.median(firsts["page"]), statistics.median(firsts["link"])
        pagebytes, linkbytes = statistics.median(sent["page"]), statistics.median(sent["link"])
        row("%s on a phone's network (1.6 Mbit/s, 150 ms, upright), %s: its own page, fetched, first frame, cold, "
            "median of %d in turn with its link" % (path, protocol, ALTERNATE),
            "%d KB, %.0f ms" % (pagebytes / 1024, page))
        met = link <= target * page if target else linkbytes >= pagebytes or link <= page
        row("its link: fetched by its first frame, first frame, median of %d in turn with the page" % ALTERNATE,
            "%d KB, %.0f ms = %.2f× the page" % (linkbytes / 1024, link, link / page),
            ("≤ %.2f× (aim 1.05×)" % target if target else "no later than the page where it fetches fewer bytes")
            if protocol == "HTTP/1.1" else "", met or protocol != "HTTP/1.1")
    host.close()
host = Nginx(site)
seconds, secondbytes = [], []
for _ in range(5):
    browser = Browser()
    visited = onphone(browser, host.origin + "/letter.html#" + second)
    visited.waitfor("window.__firstframe", 30)
    visited.waitfor("navigator.serviceWorker.ready.then(() => caches.open('yanmo-files')).then(c => c.keys())"
                    ".then(k => k.length > 6)", 30)
    time.sleep(1)
    since = len(host.served)
    seconds.append(onphone(browser, host.origin + "/letter.html#" + first).waitfor("window.__firstframe", 30))
    secondbytes.append(fetched(since))
    browser.close()
row("a second letter's link from the same site, its first frame, median of 5", "%.0f ms" % statistics.median(seconds),
    "≤ 500 ms", statistics.median(seconds) <= 500)
row("a second letter: fetched", "%d KB" % (statistics.median(secondbytes) / 1024))
typed, previewed = [], []
for _ in range(5):
    browser = Browser()
    page = onphone(browser, host.origin + "/", before=INSTRUMENT % "2026-12-18T10:00:00Z")
    typed.append(page.waitfor("!!document.getElementById('f0') && performance.now()", 30))
    previewed.append(page.waitfor(DRAWN, 30))
    browser.close()
row("the writing page on the site, cold: its form takes typing, median of 5", "%.0f ms" % statistics.median(typed),
    "≤ 3000 ms", statistics.median(typed) <= 3000)
row("and its preview's first frame, median of 5", "%.0f ms" % statistics.median(previewed), "≤ 5000 ms",
    statistics.median(previewed) <= 5000)
host.close()

still = cpu("static.html")
floor = cpu("floor.html")
idle = cpu("page")
literalidle = cpu("literal")
opened = cpu("page", "2026-12-18T11:11:00Z", openline0)
literalopened = cpu("literal", "2026-12-18T11:11:00Z", openline0)
still2 = cpu("static.html", scale=2)
opened2 = cpu("page", "2026-12-18T11:11:00Z", openline0, scale=2)
row("CPU, static page, % of a core", "%.2f" % still)
row("CPU idle, % of a core", "%.2f" % idle, "≤ static + 0.3 = %.2f" % (still + 0.3), idle <= still + 0.3)
row("CPU idle, literal loop", "%.2f" % literalidle)
row("CPU one line opened, above static", "%.2f" % (opened - still),
    "≤ %.1f, as in several files" % OPENEDBEFORE, opened - still <= OPENEDBEFORE)
row("CPU one line opened, literal loop, above static", "%.2f" % (literalopened - still))
row("CPU one line opened at 2 device pixels to one, above static", "%.2f" % (opened2 - still2),
    "≤ 2 × at 1 = %.2f" % (2 * (opened - still)), opened2 - still2 <= 2 * (opened - still))
row("CPU, a bare page changing a line's box every frame, above static", "%.2f" % (floor - still))

# Line 0 trembling, each in turn with the bare page changing the box it
# presents (on a canvas of its size, in its viewport): across on a screen
# at 1, and on a phone at 3 held sideways and upright, which a column must
# cost no more than.
SHAPES = [("across, 1280 × 720 at 1", {}),
          ("a phone 844 × 390 at 3, sideways", dict(width=844, height=390, phone=True, scale=3)),
          ("the phone upright, 390 × 844", UPRIGHT)]
boxes = [trembling(**kw) for _, kw in SHAPES]
runs = [([], []) for _ in SHAPES]
for _ in range(ALTERNATE):
    for (what, kw), box, (page, bare) in zip(SHAPES, boxes, runs):
        page.append(cpu("page", "2026-12-18T11:11:00Z", openline0, seconds=ALTSECONDS, **kw))
        bare.append(cpu("box.html", query=box, seconds=ALTSECONDS, **kw))
ratios = []
for (what, kw), box, (page, bare) in zip(SHAPES, boxes, runs):
    ratios.append(statistics.median(page) / statistics.median(bare))
    row("CPU one line opened against the bare page changing its box (%s), %s, medians of %d in turn"
        % (box[1:], what, ALTERNATE), "%.2f / %.2f = %.2f×" % (statistics.median(page), statistics.median(bare),
                                                            ratios[-1]),
        "≤ sideways, %.2f×" % ratios[1] if len(ratios) == 3 else "", len(ratios) < 3 or ratios[2] <= ratios[1])

# The program's own time in each animation frame, line 0 trembling: what
# its frame costs, less noisy than a whole browser's CPU (performance.now()
# counts in tenths of a millisecond here).
TIMED = """(() => { const raf = window.requestAnimationFrame.bind(window); window.__spent = [];
  window.requestAnimationFrame = f => raf(t => { const a = performance.now(); f(t); __spent.push(performance.now() - a); });
})();"""
spent = []
for what, kw in SHAPES:
    browser = Browser()
    page = browser.page(before=INSTRUMENT % "2026-12-18T11:11:00Z" + TIMED, **dict({"scale": 1}, **kw))
    page.goto(urls["page"])
    openline0(page)
    time.sleep(1)
    page.evaluate("__spent.length = 0")
    time.sleep(5)
    spent.append(statistics.median(page.evaluate("__spent.slice()")))
    browser.close()
row("the program's time in an animation frame, line 0 trembling, median of 5 s: across / sideways / upright",
    "%.1f / %.1f / %.1f ms" % tuple(spent), "upright ≤ sideways", round(spent[2], 1) <= round(spent[1], 1))

print("\n| | figure | target | |\n|---|---|---|---|")
for r in rows:
    print("| %s |" % " | ".join(r))
shutil.rmtree(folder, ignore_errors=True)
sys.exit(0 if all(r[3] == "met" for r in rows) else 1)
