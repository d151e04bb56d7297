"""WebKitGTK, the engine every browser on an iPhone runs, driven as a person
uses it, over W3C WebDriver (classic: JSON over HTTP) with WebKitWebDriver
and the MiniBrowser WebKitGTK ships, with nothing but Python's standard
library: the same Browser and Page as browser.py's and firefox.py's where
WebDriver classic can give them. Each Browser has an X display of its own
(a private Xvfb), its own WebKitWebDriver on a port of its own, its own
home and environment, and is ended with every process it started.

What WebDriver classic cannot give, and how the tests do without it:

- no script of the test's before the page's own: so no Date replaced. The
  clock is moved as the desktop tests move theirs, with libfaketime in the
  browser's environment: Browser(clock=harness.Clock(...)), and clock.set()
  while it runs; every page of that Browser sees the one clock.
- no emulated device: the viewport is the window (MiniBrowser full screen,
  without its toolbar; a second window has its toolbar, and is made as much
  taller), and the density is the GTK display's scale, a whole number:
  Browser(scale=3), GDK_SCALE=3, devicePixelRatio 3.
- no touch: WebKitGTK's WebDriver sends touch actions as mouse events, so
  a tap is a click here, and touch is left to Chromium's tests.
- no console or network log: errors() holds what the page threw after
  goto() or reload() returned (a listener added then); what a page asked
  for is read from the host's log (browser.Nginx.served).
- no session outlives its page's process: when a page's web process dies,
  WebKitWebDriver drops the session. Alone is MiniBrowser started by itself
  in a display of its own, driven by xdotool and read from the X screen,
  for that.

Each session is a fresh profile: its storage, its HTTP cache (none kept)
and its service workers go with it. Downloads go, without asking, into
Browser.downloads. MiniBrowser is found beside WebKitGTK's library
(MINIBROWSER names another); nothing is downloaded.
"""
import base64
import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

import firefox
from harness import XWIN, Display, Image


def minibrowser():
    found = os.environ.get("MINIBROWSER") or next(iter(sorted(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser"))), None)
    if not found or not shutil.which("WebKitWebDriver"):
        raise SystemExit("no WebKitWebDriver or MiniBrowser: install Debian's webkit2gtk-driver (scripts/setup test) "
                         "or set MINIBROWSER")
    return found


def freeport():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def environment(root, display, scale, clock, more):
    """A browser's environment: its own display, scale, home and clock, no
    session bus to start (nor one to outlive us), the time zone UTC."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("FAKETIME", "WAYLAND", "XDG_", "DBUS_")) and k not in ("LD_PRELOAD", "GDK_SCALE")}
    home = os.path.join(root, "home")
    os.makedirs(home, exist_ok=True)
    env.update(DISPLAY=display.name, GDK_BACKEND="x11", GDK_SCALE=str(scale), TZ="UTC", HOME=home,
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), NO_AT_BRIDGE="1",
               DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent", DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent")
    if clock:
        env.update(clock.env())
    env.update(more or {})
    return {k: v for k, v in env.items() if v is not None}


def endgroup(proc, grace=5.0):
    """Ends a process we started as the leader of its own group, and what it
    started there (MiniBrowser, its web and network processes)."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    if proc.poll() is None:
        proc.wait()
    # Until the last of the group is gone (its children are reaped by init).
    end = time.time() + grace
    while time.time() < end:
        try:
            os.killpg(proc.pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.05)


class Browser:
    def __init__(self, scale=1, clock=None, screen=(1400, 1000), env=None, timeout=30.0):
        """scale: device pixels to a CSS pixel (GDK_SCALE); clock: a
        harness.Clock the browser's pages read; screen: the display's size
        in CSS pixels, room for the largest window a page asks for."""
        self.scale, self.timeout = scale, timeout
        self.root = tempfile.mkdtemp(prefix="yanmo-webkit-")
        self.display = Display((screen[0] * scale, screen[1] * scale))
        self.port = freeport()
        self.env = environment(self.root, self.display, scale, clock, env)
        self.log = os.path.join(self.root, "driver.log")
        # Downloads go into a folder of their own, without asking.
        self.downloads = os.path.join(self.root, "downloads")
        os.mkdir(self.downloads)
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="%s"\n' % self.downloads)
        self.session = None
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(["WebKitWebDriver", "--port=%d" % self.port], env=self.env,
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        try:
            end = time.time() + timeout
            while True:
                try:
                    socket.create_connection(("127.0.0.1", self.port), 1).close()
                    break
                except OSError:
                    if self.proc.poll() is not None or time.time() > end:
                        raise RuntimeError("WebKitWebDriver did not start: " + open(self.log).read()[-2000:])
                    time.sleep(0.05)
            self.begin()
        except BaseException:
            self.close()
            raise

    def begin(self):
        """A new session: MiniBrowser started afresh, a profile of its own,
        its one window full screen and unused."""
        got = self.send("POST", "/session", {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": minibrowser(), "args": ["--automation", "--full-screen"]}}}}, session=False)
        self.session = got["sessionId"]
        self.wheels = 0
        self.send("POST", "/timeouts", {"script": int(self.timeout * 1000), "pageLoad": int(self.timeout * 1000)})
        self.spare = self.send("GET", "/window")
        self.current = self.spare

    def fresh(self):
        """Ends the session and begins another: MiniBrowser started again,
        its profile new, nothing kept of the last one's."""
        if self.session:
            self.send("DELETE", "")
            self.session = None
        self.begin()

    def send(self, method, path, body=None, session=True, timeout=None):
        """The value of one command of the session (or of the driver's, with
        session false); a WebDriver error is raised as RuntimeError."""
        url = "http://127.0.0.1:%d%s%s" % (self.port, "/session/" + self.session if session else "", path)
        data = json.dumps(body if body is not None else {}).encode() if method == "POST" else None
        request = urllib.request.Request(url, data=data, method=method,
                                         headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(request, timeout=(timeout or self.timeout) + 5) as reply:
                answer = json.loads(reply.read())
        except urllib.error.HTTPError as e:
            answer = json.loads(e.read() or b"{}")
            error = answer.get("value", {})
            raise RuntimeError("%s %s: %s: %s" % (method, path, error.get("error"), error.get("message")))
        return answer.get("value")

    def page(self, width=1280, height=720):
        """A new window whose viewport is width × height CSS pixels."""
        if not self.session:
            self.begin()
        if self.spare:
            handle, self.spare = self.spare, None
        else:
            handle = self.send("POST", "/window/new", {"type": "window"})["handle"]
        page = Page(self, handle)
        page.switch()
        # A window beside the first has MiniBrowser's toolbar: as much taller.
        self.send("POST", "/window/rect", {"width": width, "height": height})
        inner = page.evaluate("[innerWidth, innerHeight]")
        if inner[1] != height:
            self.send("POST", "/window/rect", {"width": width, "height": 2 * height - inner[1]})
            inner = page.evaluate("[innerWidth, innerHeight]")
        if inner != [width, height]:
            raise RuntimeError("MiniBrowser's window shows %d × %d, not %d × %d" % (*inner, width, height))
        return page

    def close(self):
        if self.session:
            try:
                self.send("DELETE", "", timeout=10)
            except (OSError, RuntimeError):
                pass
            self.session = None
        endgroup(self.proc)
        self.display.close()
        shutil.rmtree(self.root, ignore_errors=True)


# Wraps an expression for execute/async: its value, a promise's awaited,
# handed back whole or as the message of what it threw.
ASYNC = """const done = arguments[arguments.length - 1];
Promise.resolve().then(() => (%s
)).then(v => done([true, v === undefined ? null : v]), e => done([false, String(e && e.message || e)]));"""

# Once a page has loaded: what its scripts throw from then on, kept.
LISTEN = """window.__errors || (window.__errors = [],
  addEventListener("error", e => __errors.push(e.message)),
  addEventListener("unhandledrejection", e => __errors.push(String(e.reason && e.reason.message || e.reason))), 0)"""


class Page:
    def __init__(self, browser, handle):
        self.browser, self.handle = browser, handle

    def switch(self):
        if self.browser.current != self.handle:
            self.browser.send("POST", "/window", {"handle": self.handle})
            self.browser.current = self.handle

    def call(self, method, path, body=None):
        self.switch()
        return self.browser.send(method, path, body)

    def evaluate(self, expression):
        """The value of a script expression (a promise is awaited)."""
        ok, value = self.call("POST", "/execute/async", {"script": ASYNC % expression.strip().rstrip(";"),
                                                           "args": []})
        if not ok:
            raise RuntimeError("%s: %s" % (expression[:60], value))
        return value

    def waitfor(self, expression, timeout=10.0):
        """The expression's value once it is true, or None after timeout seconds."""
        end = time.time() + timeout
        while True:
            value = self.evaluate(expression)
            if value or time.time() > end:
                return value or None
            time.sleep(0.05)

    def goto(self, url):
        """Opens url and waits for its load event."""
        self.call("POST", "/url", {"url": url})
        self.evaluate(LISTEN)

    def reload(self):
        self.call("POST", "/refresh")
        self.evaluate(LISTEN)

    def errors(self):
        """What the page's scripts threw and did not catch since goto() or
        reload() returned, as their messages."""
        return self.evaluate("window.__errors || []")

    def rect(self, selector):
        """An element's box on the page: x, y, width, height in CSS pixels."""
        return self.evaluate("(r => [r.x, r.y, r.width, r.height])(document.querySelector(%s)"
                             ".getBoundingClientRect())" % json.dumps(selector))

    def act(self, source):
        self.call("POST", "/actions", {"actions": [source]})

    def click(self, x, y):
        """Moves there, then presses and releases the left button."""
        self.act({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                  "actions": [{"type": "pointerMove", "x": round(x), "y": round(y)}, {"type": "pause", "duration": 50},
                              {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]})

    def wheel(self, x, y, notches):
        """Wheel notches over (x, y): positive towards the user (the page moves up)."""
        # Each step a wheel of its own: WebKitGTK's WebDriver keeps a wheel's
        # scroll as its state, and sends the next one's difference from it
        # (nothing, for the same step again; and undoes it on a release).
        for _ in range(abs(notches)):
            self.browser.wheels += 1
            self.act({"type": "wheel", "id": "wheel%d" % self.browser.wheels,
                      "actions": [{"type": "scroll", "x": round(x), "y": round(y),
                                   "deltaX": 0, "deltaY": 100 if notches > 0 else -100}]})
            time.sleep(0.03)

    def key(self, name, shift=False):
        """Presses and releases a key, with Shift held if shift."""
        self.act(firefox.pressed(name, shift))

    def type(self, text):
        """Types text where the focus is, a key for each character."""
        self.act(firefox.typed(text))

    def choosefile(self, selector, path):
        """Chooses the file in the file picker of the input."""
        element = self.call("POST", "/element", {"using": "css selector", "value": selector})
        self.call("POST", "/element/%s/value" % next(iter(element.values())), {"text": path})

    def shot(self):
        """The whole viewport as the screen shows it, in device pixels: PNG."""
        return base64.b64decode(self.call("GET", "/screenshot"))

    def screenshot(self, path, selector="canvas"):
        """The element's box as the screen shows it, in device pixels: PNG."""
        element = self.call("POST", "/element", {"using": "css selector", "value": selector})
        shot = self.call("GET", "/element/%s/screenshot" % next(iter(element.values())))
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot))

    def close(self):
        """Closes the window; the session ends with its last one."""
        left = self.call("DELETE", "/window")
        self.browser.current = None
        if not left:
            self.browser.session = None
        else:   # a new window is opened from the one the session is in
            self.browser.send("POST", "/window", {"handle": left[0]})
            self.browser.current = left[0]


class Alone:
    """MiniBrowser by itself, no WebDriver, in a display of its own: its
    window full screen and width × height, the page at url; clicked and
    typed into with xdotool, read from the X screen. Its web processes can
    be ended by their pids, as a phone ends a page's process short of
    memory, and MiniBrowser lives on."""

    def __init__(self, url, width=1280, height=720, scale=1, clock=None, env=None):
        self.root = tempfile.mkdtemp(prefix="yanmo-webkit-alone-")
        self.display = Display((width * scale, height * scale))
        self.env = environment(self.root, self.display, scale, clock, env)
        self.proc = subprocess.Popen([minibrowser(), "--full-screen", url], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.window = None
        end = time.time() + 20
        while not self.window and time.time() < end and self.proc.poll() is None:
            found = self.x("xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)).stdout.split()
            self.window = int(found[0]) if found else None
            time.sleep(0.1)
        if not self.window:
            self.close()
            raise RuntimeError("MiniBrowser showed no window")
        # No window manager: the window is placed and sized by hand, and given the focus.
        self.x("xdotool", "windowmove", str(self.window), "0", "0")
        self.x("xdotool", "windowsize", str(self.window), str(width * scale), str(height * scale))
        self.x("xdotool", "windowfocus", "--sync", str(self.window))

    def x(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True)

    def shot(self):
        """The window as the X screen shows it, device pixels."""
        path = os.path.join(self.root, "shot.ppm")
        if subprocess.run([XWIN, "shot", str(self.window), path], env=self.env).returncode:
            return None
        return Image.ppm(path)

    def click(self, x, y):
        """A click at (x, y), device pixels of the window."""
        self.x("xdotool", "mousemove", "--window", str(self.window), str(round(x)), str(round(y)))
        time.sleep(0.05)
        self.x("xdotool", "click", "1")

    def key(self, name):
        """A key pressed and released, as xdotool names it (F5, ctrl+r)."""
        self.x("xdotool", "windowfocus", "--sync", str(self.window))
        self.x("xdotool", "key", name)

    def webprocesses(self):
        """The pids of MiniBrowser's web processes, which hold its pages."""
        found = []
        for entry in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    command = f.read().split(b"\0")[0]
            except (OSError, IndexError, ValueError):
                continue
            if parent == self.proc.pid and os.path.basename(command) == b"WebKitWebProcess":
                found.append(int(entry))
        return found

    def close(self):
        endgroup(self.proc)
        self.display.close()
        shutil.rmtree(self.root, ignore_errors=True)
