"""What the end-to-end tests share: a private Xvfb display, the real program
started in it with a clock the test sets (libfaketime, read afresh on every
call), its window found, screenshots read as pixels, clicks and wheel steps
sent with xdotool, and the close request a window manager sends.

Paths come from the environment CTest sets: YANMO (the program), XWIN (the
X helper) and SOURCE (the repository, whose assets the program runs with).
"""
import atexit
import base64
import calendar
import errno
import glob
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

YANMO = os.environ["YANMO"]
XWIN = os.environ["XWIN"]
SOURCE = os.environ["SOURCE"]


with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
    VERSION = re.search(r"project\(yanmo VERSION (\S+)", f.read()).group(1)


def builddate():
    """The date the packaging commands give every file (scripts/dist.sh)."""
    return int(os.environ.get("SOURCE_DATE_EPOCH") or subprocess.run(
        ["git", "-C", SOURCE, "log", "-1", "--format=%ct"], capture_output=True, text=True, check=True).stdout)


def settledzip(what, path):
    """A zip as scripts/dist.sh makes them: its entries in name order, each
    dated at the last commit (in zip's 2-second steps, UTC), 644 or 755,
    without extra fields. Returns the names."""
    with zipfile.ZipFile(path) as z:
        entries = z.infolist()
    names = [e.filename for e in entries]
    check(names and names == sorted(names), what + ": its entries are in name order: %s" % names)
    odd = [e.filename for e in entries if abs(calendar.timegm(e.date_time) - builddate()) > 1 or e.extra
           or e.external_attr >> 16 & 0o777 not in (0o644, 0o755)]
    check(not odd, what + ": every entry dated %d, 644 or 755, without extra fields: not %s"
          % (builddate(), odd))
    return names


def elfmachine(path):
    with open(path, "rb") as f:
        return f.read(20)[18:20]


# libfaketime built for this machine's architecture (an i386 copy may be
# installed beside it, for Wine).
FAKETIME = ([f for f in sorted(glob.glob("/usr/lib/*/faketime/libfaketimeMT.so.1"))
             if elfmachine(f) == elfmachine(os.path.realpath(sys.executable))] + [""])[0]

results = {True: 0, False: 0}


def runs32bit():
    """Whether this machine runs 32-bit x86 programs, as Wine's 32-bit half,
    and so the Windows program, must be run: a kernel without IA-32
    execution (a virtual machine may leave it out) refuses them."""
    try:
        subprocess.run(["/lib/ld-linux.so.2", "--version"], capture_output=True)
    except OSError as e:
        if e.errno != errno.ENOEXEC:
            raise
        print("NOTE  this machine's kernel runs no 32-bit x86 program (/lib/ld-linux.so.2: %s): Wine cannot run "
              "the Windows program here, and what needs it run is left out; what can be read of the files is "
              "checked" % os.strerror(e.errno), flush=True)
        return False
    return True


def check(ok, what):
    """Records one expectation; the script fails at the end if any failed."""
    ok = bool(ok)
    results[ok] += 1
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    return ok


def finish():
    print("%d passed, %d failed" % (results[True], results[False]))
    sys.exit(1 if results[False] else 0)


def todevice(v, scale):
    """A coordinate at 100 % in device pixels, rounded as the program rounds it."""
    return int(math.floor(v * scale + 0.5))


def wait(cond, timeout=10.0, step=0.05):
    end = time.time() + timeout
    while True:
        value = cond()
        if value or time.time() > end:
            return value
        time.sleep(step)


class Display:
    """A private X server for one test script: a screen of size (width,
    height) and, with dpi, Xft.dpi in its resources, as a desktop set to
    dpi/96 of its normal scale writes it."""

    def __init__(self, size=(1280, 720), dpi=None):
        r, w = os.pipe()
        # Its output goes nowhere: a test that stops early must not leave it
        # holding the test's output open. It keeps its resources when the
        # last client leaves (-noreset).
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % size,
                                      "-nolisten", "tcp", "-noreset"], pass_fds=[w],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        atexit.register(self.close)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.name = ":" + number.decode().strip()
        self.scale = dpi / 96 if dpi else 1
        if dpi:
            subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                            "Xft.dpi:\t%s\n" % dpi], env={**os.environ, "DISPLAY": self.name}, check=True)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()


class Clock:
    """The local time the program sees; set() changes it while it runs.
    It stands still at the time set, or with moving it runs on from there;
    with uptime too, the clocks that count from boot jump with it, as they
    do across a suspend (set it forward only, then)."""

    def __init__(self, when="2026-12-18 10:00:00", moving=False, uptime=False):
        self.dir = tempfile.mkdtemp(prefix="yanmo-clock-")
        self.file = os.path.join(self.dir, "now")
        self.moving, self.uptime = moving or uptime, uptime
        self.set(when)

    def set(self, when):
        tmp = self.file + ".new"
        with open(tmp, "w") as f:
            f.write(("@" if self.moving else "") + when + "\n")
        os.replace(tmp, self.file)  # atomic: the program never reads half a time

    def env(self):
        return {"LD_PRELOAD": FAKETIME, "FAKETIME_TIMESTAMP_FILE": self.file,
                "FAKETIME_NO_CACHE": "1", "FAKETIME_DONT_FAKE_MONOTONIC": "0" if self.uptime else "1"}


class Program:
    """The real program in the display, started from cwd."""

    def __init__(self, display, cwd=SOURCE, clock=None, exe=None, env=None, scale=None):
        """exe: the program, or the command that starts it (a package, wine);
        the window is found by its pid only when exe is the program itself.
        It leads a process group of its own, as a job started from a shell.
        Its page is drawn at scale (the display's unless given)."""
        e = {k: v for k, v in os.environ.items() if not k.startswith("FAKETIME")}
        e.update({"DISPLAY": display.name, "TZ": "UTC"})
        if clock:
            e.update(clock.env())
        e.update(env or {})
        e = {k: v for k, v in e.items() if v is not None}  # None: unset
        self.display = display
        self.proc = subprocess.Popen(exe if isinstance(exe, list) else [exe or YANMO], cwd=cwd, env=e,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, process_group=0)
        self.window = None
        self.ownpid = exe is None
        self.scale = display.scale if scale is None else scale
        self.size = (todevice(1140, self.scale), todevice(570, self.scale))

    def x(self, *args, **kw):
        return subprocess.run(list(args), env={**os.environ, "DISPLAY": self.display.name},
                              capture_output=True, text=True, **kw)

    def windows(self):
        out = self.x("xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)).stdout
        return [int(w) for w in out.split()]

    def findwindow(self, timeout=10.0):
        """The program's page window, once a frame has filled it white. SDL may
        make and destroy helper windows, even one of the page's size, before."""
        end = time.time() + timeout
        while time.time() < end and self.proc.poll() is None:
            sizes = self.toplevels()
            for w in (self.windows() if self.ownpid else sizes):
                shot = self.shot(w) if sizes.get(w) == self.size else None
                if shot and shot.hexat(self.size[0] - 1, 0) == "FFFFFF":
                    self.window = w
                    return w
            time.sleep(0.05)
        return None

    def toplevels(self):
        """The display's top-level windows as {id: (width, height)}."""
        found = {}
        for line in self.x("xwininfo", "-root", "-children").stdout.splitlines():
            parts = line.split()
            if parts and parts[0].startswith("0x") and "x" in parts[-2]:
                w, h = parts[-2].split("+")[0].split("x")
                found[int(parts[0], 16)] = (int(w), int(h))
        return found

    def messagebox(self, timeout=10.0):
        """The message box shown at a failure: a top-level window titled as the
        program but not of the page's size."""
        def find():
            for w, size in self.toplevels().items():
                title = self.x("xprop", "-id", str(w), "_NET_WM_NAME").stdout
                if size != self.size and '"雁·陌"' in title:
                    return w
            return None
        return wait(find, timeout)

    def prop(self, name):
        return self.x("xprop", "-id", str(self.window), name).stdout

    def shot(self, window=None):
        fd, path = tempfile.mkstemp(suffix=".ppm")
        os.close(fd)
        try:
            r = subprocess.run([XWIN, "shot", str(window or self.window), path],
                               env={**os.environ, "DISPLAY": self.display.name},
                               stderr=subprocess.DEVNULL)
            if r.returncode:
                return None
            return Image.ppm(path)
        finally:
            os.unlink(path)

    def drawn(self, x=50, y=60, colour="F4F4F4", timeout=10.0):
        """A screenshot once the pixel at (x, y) has the colour: the program has drawn."""
        return wait(lambda: (lambda s: s if s and s.hexat(x, y) == colour else None)(self.shot()),
                    timeout)

    def click(self, x, y, button=1):
        """Moves there (window device pixels), then clicks, as a person does: a
        click counts where the pointer was at the start of the frame that
        takes its release."""
        self.moveto(x, y)
        time.sleep(0.05)
        self.x("xdotool", "click", str(button))

    def moveto(self, x, y):
        self.x("xdotool", "mousemove", "--window", str(self.window), str(x), str(y))

    def requestclose(self, window=None):
        subprocess.run([XWIN, "close", str(window or self.window)],
                       env={**os.environ, "DISPLAY": self.display.name})

    def wait(self, timeout=10.0):
        try:
            out, err = self.proc.communicate(timeout=timeout)
            self.stderr = err.decode(errors="replace")
            return self.proc.returncode
        except subprocess.TimeoutExpired:
            return None

    def family(self):
        """The live processes the program started, itself included."""
        found, more = set(), {self.proc.pid}
        while more:
            found |= more
            more = {pid for pid, ppid in processes().items() if ppid in more} - found
        return {pid for pid in found if pid in processes()}

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def processes():
    """{pid: parent pid} of every process that is not a zombie."""
    found = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[0] != "Z":
            found[int(entry)] = int(fields[1])
    return found


class Image:
    def __init__(self, w, h, pixels):
        self.w, self.h, self.pixels = w, h, pixels

    @staticmethod
    def ppm(path):
        with open(path, "rb") as f:
            data = f.read()
        parts = data.split(b"\n", 3)
        w, h = map(int, parts[1].split())
        return Image(w, h, parts[3])

    @staticmethod
    def png(data):
        """An 8-bit RGB or RGBA PNG (a browser's screenshot), its alpha dropped."""
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG")
        pos, packed = 8, b""
        while pos < len(data):
            n, kind = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + n]
            if kind == b"IHDR":
                w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
                if depth != 8 or colour not in (2, 6) or interlace:
                    raise ValueError("a PNG of depth %d, colour type %d, interlace %d" % (depth, colour, interlace))
                bpp = 3 if colour == 2 else 4
            elif kind == b"IDAT":
                packed += body
            pos += 12 + n
        raw, stride = zlib.decompress(packed), w * bpp
        out, prev = bytearray(), bytearray(stride)
        for y in range(h):
            kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
            for x in range(stride):   # the five filters: none, sub, up, average, Paeth
                a = line[x - bpp] if x >= bpp else 0
                b, c = prev[x], prev[x - bpp] if x >= bpp else 0
                if kind == 1:
                    line[x] = (line[x] + a) & 255
                elif kind == 2:
                    line[x] = (line[x] + b) & 255
                elif kind == 3:
                    line[x] = (line[x] + (a + b) // 2) & 255
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            prev = line
            out += line if bpp == 3 else b"".join(line[i:i + 3] for i in range(0, stride, 4))
        return Image(w, h, bytes(out))

    def __eq__(self, other):
        return (self.w, self.h, self.pixels) == (other.w, other.h, other.pixels)

    def at(self, x, y):
        i = 3 * (y * self.w + x)
        return tuple(self.pixels[i:i + 3])

    def hexat(self, x, y):
        return "%02X%02X%02X" % self.at(x, y)

    def row(self, y, x0=0, x1=None):
        x1 = self.w if x1 is None else x1
        return self.pixels[3 * (y * self.w + x0):3 * (y * self.w + x1)]

    def region(self, x0, y0, x1, y1):
        return b"".join(self.row(y, x0, x1) for y in range(y0, y1))

    def save(self, path):
        """As an 8-bit RGB PNG, for a person to look at."""
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        raw = b"".join(b"\0" + self.row(y) for y in range(self.h))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def readletter(path):
    """A letter as lettertool (LETTERTOOL in the environment) reads it: its
    title, name, hint and badge, and its two parts, each a heading and six
    lines, a sealed line's seal its trigger times and answer in minutes
    since midnight, with its hints as the program draws them; and every
    character the program draws."""
    r = subprocess.run([os.environ["LETTERTOOL"], "json", path], capture_output=True, text=True)
    read = json.loads(r.stdout)
    if r.returncode or read["refusals"]:
        raise SystemExit("lettertool refuses %s: %s" % (path, r.stderr))
    values = read["values"]

    def minutes(t):
        return int(t[:2]) * 60 + int(t[3:])
    parts = []
    for part in range(2):
        lines = []
        for i in range(6):
            seal = read["seals"][6 * part + i]
            lines.append({"text": values[4 + 6 * part + i], "seal": seal["triggers"] and {
                "triggers": [minutes(t) for t in seal["triggers"]], "answer": minutes(seal["answer"]),
                "hints": seal["hints"]}})
        parts.append({"heading": values[2 + part], "lines": lines})
    hints = [h for seal in read["seals"] for h in seal["hints"]]
    drawn = set("".join(values[2:16]) + "".join(hints) + read["badge"])
    return {"title": values[0], "name": values[1], "hint": read["hint"], "badge": read["badge"],
            "parts": parts, "drawn": drawn}


def letterlinuxpage(build, letter):
    """The Linux program built for a letter (in build, as tests/CMakeLists.txt
    builds it) at 04:00, when nothing of the tree's letters trembles: its
    page once drawn."""
    display = Display()
    p = Program(display, cwd=os.path.join(build, "letter"), clock=Clock("2026-12-18 04:00:00"),
                exe=os.path.join(build, letter["name"]))
    try:
        check(p.findwindow(), "the letter's Linux program opens its window")
        return p.drawn()
    finally:
        p.kill()
        display.close()


# Before a browser page's own scripts: a Date the test sets with
# __setclock(when), from the ISO time given (the pages' time zone is UTC).
SETDATE = """  const RealDate = Date;
  let offset = RealDate.parse("%s") - RealDate.now();
  window.__setclock = when => { offset = RealDate.parse(when) - RealDate.now(); };
  window.Date = class extends RealDate {
    constructor(...a) { if (a.length) super(...a); else super(RealDate.now() + offset); }
    static now() { return RealDate.now() + offset; }
  };
"""


def linuxpages(scales):
    """The Linux program's page at 10:00, when nothing trembles, at each
    scale as a desktop set to it draws it: {scale: screenshot}."""
    pages = {}
    for scale in scales:
        display = Display((2560, 1440), dpi=96 * scale)
        p = Program(display, clock=Clock("2026-12-18 10:00:00"))
        try:
            check(p.findwindow(), "the Linux program opens its window at %g" % scale)
            pages[scale] = p.drawn(todevice(50, scale), todevice(60, scale))
            check(pages[scale], "and draws its page, to compare the browser's with")
        finally:
            p.kill()
            display.close()
    return pages


def canvaspixels(page):
    """A browser page's canvas, its own pixels (not what the screen shows),
    read back as an Image; the caller waits until it has drawn."""
    w, h, data = page.evaluate("""(() => {
      const c = document.querySelector("canvas");
      const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      let s = "";
      for (let i = 0; i < d.length; i += 0x8000)
        s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return [c.width, c.height, btoa(s)];
    })()""")
    rgba = base64.b64decode(data)
    return Image(w, h, bytes(b for i, b in enumerate(rgba) if i % 4 != 3))


def showing(read, x, y, colour, timeout=5.0):
    """The image read() gives once its pixel (x, y) has the colour, or None."""
    return wait(lambda: (lambda img: img if img and img.hexat(x, y) == colour else None)(read()), timeout)


def assetcopy(names=None):
    """A fresh directory holding assets/ with a copy of the shipped files."""
    d = tempfile.mkdtemp(prefix="yanmo-run-")
    shutil.copytree(os.path.join(SOURCE, "assets"), os.path.join(d, "assets"))
    return d


def ttfimage(text, size, box, ink="000000"):
    """The text as SDL2_ttf renders it, in ink on the box colour (tests/ttfrender.c,
    TTFRENDER in the environment), with the tests' one font."""
    fd, path = tempfile.mkstemp(suffix=".ppm")
    os.close(fd)
    try:
        subprocess.run([os.environ["TTFRENDER"], "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", str(size),
                        text, box, path, ink], check=True)
        return Image.ppm(path)
    finally:
        os.unlink(path)


def pictureon(path, page=(255, 255, 255)):
    """One of our clock pictures (pictures.cpp writes RGBA rows, each with
    filter 0) as it shows over the page's colour."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat, w, h = 8, b"", 0, 0
    while at < len(data):
        size = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            w, h = int.from_bytes(body[:4], "big"), int.from_bytes(body[4:8], "big")
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    raw = zlib.decompress(idat)
    pixels = bytearray()
    for y in range(h):
        row = raw[y * (4 * w + 1) + 1:(y + 1) * (4 * w + 1)]
        for x in range(w):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes(round((c * a + p * (255 - a)) / 255) for c, p in zip((r, g, b), page))
    return Image(w, h, bytes(pixels))


def largest(a, b):
    """The largest difference of a channel between two images of one size."""
    if (a.w, a.h) != (b.w, b.h):
        return 255
    return max((abs(x - y) for x, y in zip(a.pixels, b.pixels)), default=0)


def crop(img, x, y, w, h):
    return Image(w, h, img.region(x, y, x + w, y + h))
