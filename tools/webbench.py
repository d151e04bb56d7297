#!/usr/bin/env python3
"""Measures the web build in headless Chromium on 127.0.0.1 and prints its
figures against their targets: what the page loads (raw and gzipped), its
first frame after navigation start (median of 5 fresh profiles), and the
CPU of all the browser's processes, idle and with one line opened, against
a static page, against a bare page that changes a line's box of its canvas
on every animation frame (what the browser itself spends on a trembling
line), and against the same build with the literal loop (the whole canvas
presented every frame). Run by scripts/bench --web.

    webbench.py WEB LITERAL
"""
import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from browser import Browser, Server  # noqa: E402

WEB, LITERAL = sys.argv[1:3]
SECONDS = 20
HZ = os.sysconf("SC_CLK_TCK")

PAGES = {
    "/static.html": b"<!doctype html><meta charset=utf-8><style>body{margin:0;display:flex;height:100vh;"
                    b"align-items:center;justify-content:center}</style><canvas width=1140 height=570></canvas>"
                    b"<script>const c=document.querySelector('canvas').getContext('2d');c.fillStyle='#fff';"
                    b"c.fillRect(0,0,1140,570);c.fillStyle='#F4F4F4';for(let i=0;i<6;i++)c.fillRect(50,60+70*i,400,52)"
                    b"</script>",
    "/floor.html": b"<!doctype html><meta charset=utf-8><canvas width=1140 height=570></canvas><script>"
                   b"const c=document.querySelector('canvas').getContext('2d'),img=c.createImageData(244,51);"
                   b"(function f(){img.data[0]^=255;c.putImageData(img,48,58);requestAnimationFrame(f)})()</script>",
}


def fault(path):
    """/literal/ is the literal build; the two pages above are the bench's own."""
    if path in PAGES:
        return PAGES[path]
    if path.startswith("/literal/"):
        file = os.path.join(LITERAL, path[len("/literal/"):] or "index.html")
        return open(file, "rb").read() if os.path.isfile(file) else 404
    return None


# A Date the bench sets, and the moment of the first present.
INSTRUMENT = """(() => {
  const RealDate = Date, offset = RealDate.parse("%s") - RealDate.now();
  window.Date = class extends RealDate {
    constructor(...a) { if (a.length) super(...a); else super(RealDate.now() + offset); }
    static now() { return RealDate.now() + offset; }
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...a) {
    if (window.__firstframe === undefined)
      window.__firstframe = performance.now();
    return put.apply(this, a);
  };
})();"""

server = Server(WEB, fault)


def visit(browser, path, start="2026-12-18T10:00:00Z"):
    page = browser.page(before=INSTRUMENT % start)
    page.goto(server.origin + path)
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
    time.sleep(0.3)
    x, y, w, h = page.rect("canvas")
    page.click(x + 60, y + 80)
    if not page.waitfor("(d => d[0] == 255 && d[1] == 0xE0)(document.querySelector('canvas')"
                        ".getContext('2d').getImageData(470, 60, 1, 1).data)", 3):
        raise SystemExit("line 0 did not open")


def cpu(path, start="2026-12-18T10:00:00Z", prepare=lambda page: None):
    """Percent of a core the browser spends on the page, as prepare() leaves it."""
    browser = Browser()
    try:
        page = visit(browser, path, start)
        prepare(page)
        time.sleep(2)
        before, t0 = cputicks(browser.proc.pid), time.time()
        time.sleep(SECONDS)
        return 100.0 * (cputicks(browser.proc.pid) - before) / HZ / (time.time() - t0)
    finally:
        browser.close()


rows = []


def row(what, value, target="", met=True):
    rows.append((what, value, target, "met" if met else "NOT MET"))


browser = Browser()
server.served.clear()
page = visit(browser, "/")
page.waitfor("window.__firstframe !== undefined")
browser.close()
files = {}
for path, _ in server.served:   # the favicon is the icon the program loads
    files[path] = open(os.path.join(WEB, path.lstrip("/")), "rb").read()
for path, data in files.items():
    print("  %-24s %8d B   gzip %8d B" % (path, len(data), len(gzip.compress(data, 9))))
raw = sum(len(d) for d in files.values())
packed = sum(len(gzip.compress(d, 9)) for d in files.values())
row("transfer, raw", "%d KB" % (raw / 1024), "≤ 1024 KB", raw <= 1024 * 1024)
row("transfer, gzip", "%d KB" % (packed / 1024), "≤ 400 KB", packed <= 400 * 1024)

firsts = []
for _ in range(5):
    browser = Browser()
    page = visit(browser, "/")
    firsts.append(page.waitfor("window.__firstframe"))
    browser.close()
first = statistics.median(firsts)
row("first frame after navigation start, median of 5", "%.0f ms" % first, "≤ 300 ms", first <= 300)

still = cpu("/static.html")
floor = cpu("/floor.html")
idle = cpu("/")
literalidle = cpu("/literal/")
opened = cpu("/", "2026-12-18T11:11:00Z", openline0)
literalopened = cpu("/literal/", "2026-12-18T11:11:00Z", openline0)
row("CPU, static page, % of a core", "%.2f" % still)
row("CPU idle, % of a core", "%.2f" % idle, "≤ static + 0.3 = %.2f" % (still + 0.3), idle <= still + 0.3)
row("CPU idle, literal loop", "%.2f" % literalidle)
row("CPU one line opened, above static", "%.2f" % (opened - still),
    "≤ (literal − static)/4 = %.2f" % ((literalopened - still) / 4), opened - still <= (literalopened - still) / 4)
row("CPU one line opened, literal loop", "%.2f" % literalopened)
row("CPU, a bare page changing a line's box every frame, above static", "%.2f" % (floor - still))

print("\n| | figure | target | |\n|---|---|---|---|")
for r in rows:
    print("| %s |" % " | ".join(r))
server.close()
sys.exit(0 if all(r[3] == "met" for r in rows) else 1)
