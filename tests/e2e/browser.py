"""Headless Chromium, driven as a person uses it, over the DevTools protocol
on a pipe (--remote-debugging-pipe) with nothing but Python's standard
library: pages with a script of the test's run before their own, their
scripts evaluated, the mouse, the wheel and touches sent; and static web
hosts for a folder on 127.0.0.1: Python's own, and nginx as a static host
serves, with gzip.

The browser is the machine's chromium (CHROMIUM names another): nothing is
downloaded. Each Browser has a fresh profile of its own, removed at close.
"""
import base64
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time


def chromium():
    found = os.environ.get("CHROMIUM") or shutil.which("chromium")
    if not found:
        raise SystemExit("no chromium on PATH: install Debian's chromium (scripts/setup test) or set CHROMIUM")
    return found


class Browser:
    def __init__(self, scale=None, trusting=False):
        """scale: the screen's own device pixels to a CSS pixel, as a desktop
        set to 125 % or 150 % has it (not emulated: the page lays out on
        the device's pixels as it does on such a screen). trusting: a host's
        certificate of its own is taken (Nginx(tls=…))."""
        self.scale = scale
        self.profile = tempfile.mkdtemp(prefix="yanmo-chromium-")
        tobrowser, self.out = os.pipe()
        self.inp, frombrowser = os.pipe()

        def pipes():   # the browser reads the protocol on fd 3 and writes it on fd 4
            os.dup2(tobrowser, 3)
            os.dup2(frombrowser, 4)
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
                 "--user-data-dir=" + self.profile]
        if scale:
            flags.append("--force-device-scale-factor=%g" % scale)
        if trusting:
            flags.append("--ignore-certificate-errors")
        if os.geteuid() == 0:
            flags.append("--no-sandbox")   # Chromium refuses to start as root without it
        self.proc = subprocess.Popen([chromium()] + flags + ["about:blank"], preexec_fn=pipes, pass_fds=(3, 4),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(tobrowser)
        os.close(frombrowser)
        self.pending = b""
        self.events = []          # (method, params, session) in the order they came
        self.lastid = 0

    def send(self, method, params=None, session=None):
        """The result of one command; what comes meanwhile is kept in events."""
        self.lastid += 1
        message = {"id": self.lastid, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.out, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.pending:
                chunk = os.read(self.inp, 1 << 16)
                if not chunk:
                    raise RuntimeError("chromium closed the protocol pipe during " + method)
                self.pending += chunk
            text, self.pending = self.pending.split(b"\0", 1)
            reply = json.loads(text)
            if reply.get("id") == self.lastid:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"].get("message")))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append((reply["method"], reply.get("params", {}), reply.get("sessionId")))

    def page(self, width=1280, height=720, phone=False, scale=None, timezone="UTC", before=""):
        """A new tab, its viewport of width × height CSS pixels, scale device
        pixels to one (a phone: a touch screen, three to one), its time zone,
        and `before` run ahead of its scripts."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session)
        for domain in ("Page", "Runtime", "Network"):
            page.call(domain + ".enable")
        page.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale or (3 if phone else 0 if self.scale else 1), mobile=phone)
        if phone:
            page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        page.call("Emulation.setTimezoneOverride", timezoneId=timezone)
        if before:
            page.call("Page.addScriptToEvaluateOnNewDocument", source=before)
        return page

    def downloadto(self, folder):
        """Downloads go into folder, without asking."""
        self.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})

    def requests(self):
        """Every URL the browser's pages have asked for so far."""
        return [p["request"]["url"] for m, p, s in self.events if m == "Network.requestWillBeSent"]

    def close(self):
        try:
            self.send("Browser.close")
        except (OSError, RuntimeError):
            pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.out)
        os.close(self.inp)
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session

    def call(self, method, **params):
        return self.browser.send(method, params, self.session)

    def events(self, method):
        return [p for m, p, s in self.browser.events if m == method and s == self.session]

    def errors(self):
        """What the page's scripts threw and did not catch, as their messages."""
        return [p["exceptionDetails"].get("exception", {}).get("description", p["exceptionDetails"].get("text"))
                for p in self.events("Runtime.exceptionThrown")]

    def evaluate(self, expression):
        """The value of a script expression (a promise is awaited)."""
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError("%s: %s" % (expression[:60], r["exceptionDetails"].get("exception", {})
                                           .get("description", r["exceptionDetails"].get("text"))))
        return r["result"].get("value")

    def waitfor(self, expression, timeout=10.0):
        """The expression's value once it is true, or None after timeout seconds."""
        end = time.time() + timeout
        while True:
            value = self.evaluate(expression)
            if value or time.time() > end:
                return value or None
            time.sleep(0.05)

    def goto(self, url):
        loads = len(self.events("Page.loadEventFired"))
        self.call("Page.navigate", url=url)
        self.waitloaded(loads)

    def reload(self):
        loads = len(self.events("Page.loadEventFired"))
        self.call("Page.reload")
        self.waitloaded(loads)

    def waitloaded(self, before, timeout=10.0):
        end = time.time() + timeout
        while len(self.events("Page.loadEventFired")) == before and time.time() < end:
            try:
                self.evaluate("0")   # lets the events in
            except RuntimeError as e:  # the document it asked went away meanwhile
                if "navigated or closed" not in str(e):
                    raise
            time.sleep(0.02)

    def rect(self, selector):
        """An element's box on the page: x, y, width, height in CSS pixels."""
        return self.evaluate("(r => [r.x, r.y, r.width, r.height])(document.querySelector(%s)"
                             ".getBoundingClientRect())" % json.dumps(selector))

    def mouse(self, kind, x, y, **more):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, **more)

    def click(self, x, y):
        """Moves there, then presses and releases the left button."""
        self.mouse("mouseMoved", x, y)
        time.sleep(0.05)
        self.mouse("mousePressed", x, y, button="left", clickCount=1)
        self.mouse("mouseReleased", x, y, button="left", clickCount=1)

    def wheel(self, x, y, notches):
        """Wheel notches over (x, y): positive towards the user (the page moves up)."""
        for _ in range(abs(notches)):
            self.mouse("mouseWheel", x, y, deltaX=0, deltaY=100 if notches > 0 else -100)
            time.sleep(0.03)

    # key: DOM key name, code, Windows key code, the text it types
    KEYS = {"Tab": ("Tab", 9, ""), "Enter": ("Enter", 13, "\r"), " ": ("Space", 32, " "),
            "ArrowUp": ("ArrowUp", 38, ""), "ArrowDown": ("ArrowDown", 40, ""), "PageUp": ("PageUp", 33, ""),
            "PageDown": ("PageDown", 34, ""), "Home": ("Home", 36, ""), "End": ("End", 35, ""),
            "Backspace": ("Backspace", 8, "")}

    def key(self, name, shift=False):
        """Presses and releases a key (name as the DOM's KeyboardEvent.key), with Shift held if shift."""
        code, number, text = self.KEYS[name]
        mods = 8 if shift else 0
        if shift:
            self.call("Input.dispatchKeyEvent", type="rawKeyDown", key="Shift", code="ShiftLeft",
                      windowsVirtualKeyCode=16, modifiers=8)
        down = dict(type="keyDown", text=text) if text else dict(type="rawKeyDown")
        self.call("Input.dispatchKeyEvent", key=name, code=code, windowsVirtualKeyCode=number, modifiers=mods, **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=code, windowsVirtualKeyCode=number,
                  modifiers=mods)
        if shift:
            self.call("Input.dispatchKeyEvent", type="keyUp", key="Shift", code="ShiftLeft", windowsVirtualKeyCode=16)

    def type(self, text):
        """Types text where the focus is, as a keyboard's input method
        gives it: all of it at once."""
        self.call("Input.insertText", text=text)

    def choosefile(self, selector, path):
        """Chooses the file in the file picker of the input."""
        node = self.call("Runtime.evaluate", expression="document.querySelector(%s)" % json.dumps(selector))
        self.call("DOM.setFileInputFiles", files=[path], objectId=node["result"]["objectId"])

    def axtree(self):
        """The page's accessibility tree as a screen reader gets it: (role,
        name) of each node that is not ignored, in the tree's order."""
        self.call("Accessibility.enable")
        nodes = self.call("Accessibility.getFullAXTree")["nodes"]
        byid = {n["nodeId"]: n for n in nodes}
        order = []

        def walk(n):
            if not n.get("ignored"):
                order.append((n.get("role", {}).get("value"), n.get("name", {}).get("value", ""),
                              {p["name"]: p["value"].get("value") for p in n.get("properties", [])}))
            for c in n.get("childIds", []):
                if c in byid:
                    walk(byid[c])
        walk(nodes[0])
        return order

    def touch(self, kind, x=None, y=None):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def tap(self, x, y):
        self.touch("touchStart", x, y)
        time.sleep(0.05)
        self.touch("touchEnd")

    def swipe(self, x, y0, y1, steps=5):
        self.touch("touchStart", x, y0)
        for k in range(1, steps + 1):
            time.sleep(0.03)
            self.touch("touchMove", x, y0 + (y1 - y0) * k / steps)
        self.touch("touchEnd")

    def shot(self):
        """The whole viewport as the screen shows it, in device pixels: PNG."""
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])

    def screenshot(self, path, selector="canvas"):
        x, y, w, h = self.rect(selector)
        shot = self.call("Page.captureScreenshot", format="png",
                         clip={"x": x, "y": y, "width": w, "height": h, "scale": 1})
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})


class Server:
    """Serves a folder on 127.0.0.1; fault(path) may change what a request
    gets, as hosts that misbehave do: None to serve it, a status number, the
    bytes to send (with a Content-Length to match), or a dict of what to
    change: "body" (the bytes), "type" (its Content-Type, as a login page's
    text/html), "cut" (the bytes sent of it before the connection is closed,
    its Content-Length the whole's), "rate" (bytes a second). A test may set
    another fault as it goes; headers(path) gives headers of its own to each
    answer (a host's caching, say)."""

    TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
             ".png": "image/png", ".ico": "image/x-icon", ".ttf": "font/ttf", ".txt": "text/plain"}

    def __init__(self, folder, fault=lambda path: None, headers=lambda path: {}):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = self.path.split("?")[0]
                changed = server.fault(path)
                if path.endswith("/"):
                    path += "index.html"
                file = os.path.join(folder, path.lstrip("/"))
                if changed is None and (".." in path or not os.path.isfile(file)):
                    changed = 404
                if isinstance(changed, int):
                    self.send_error(changed)
                    return
                how = changed if isinstance(changed, dict) else {"body": changed} if changed is not None else {}
                data = how["body"] if how.get("body") is not None else open(file, "rb").read()
                server.served.append((path, len(data)))
                self.send_response(200)
                self.send_header("Content-Type", how.get("type") or
                                 self.TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
                self.send_header("Content-Length", str(len(data)))
                for name, value in headers(path).items():
                    self.send_header(name, value)
                self.end_headers()
                sent = data[:how["cut"]] if "cut" in how else data
                step = max(1, how["rate"] // 10) if "rate" in how else len(sent) or 1
                for at in range(0, len(sent), step):
                    self.wfile.write(sent[at:at + step])
                    if "rate" in how:
                        self.wfile.flush()
                        time.sleep(0.1)
                if "cut" in how:
                    self.close_connection = True

            TYPES = Server.TYPES

            def log_message(self, *args):
                pass

        self.served = []
        self.fault = fault
        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.http.server_address[1]
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def close(self):
        self.http.shutdown()
        self.http.server_close()


class Nginx:
    """Serves a folder on 127.0.0.1 with Debian's nginx (nginx-light), as a
    static host serves a site: gzip on (at level 6) for what such hosts
    pack (pages, scripts, code, text), the files as they are, at the host's
    root or under a folder (under="/sub/"). Its own configuration, logs and pid
    file in a directory of its own; stop() ends it by its pid, and start()
    begins it again on the same port, as a host out of reach and back.
    served: (path, bytes sent) of each answer, from its log (answers():
    with its status and times)."""

    CONF = """worker_processes 1;
%(user)s
pid %(dir)s/nginx.pid;
events { worker_connections 512; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    log_format served '$uri $status $body_bytes_sent $msec $request_time';
    access_log %(dir)s/access.log served;
    client_body_temp_path %(dir)s/body;
    proxy_temp_path %(dir)s/proxy;
    fastcgi_temp_path %(dir)s/fastcgi;
    uwsgi_temp_path %(dir)s/uwsgi;
    scgi_temp_path %(dir)s/scgi;
    gzip on;
    gzip_comp_level 6;
    gzip_types text/plain text/css application/javascript text/javascript application/json application/wasm;
    server {
        listen 127.0.0.1:%(port)s;
        location %(under)s { alias %(folder)s/; }
    }
}
"""

    def __init__(self, folder, under="/", tls=None):
        """tls: (certificate, key): over TLS and HTTP/2, as hosts serve a
        site today, rather than HTTP/1.1's six connections to a host."""
        self.dir = tempfile.mkdtemp(prefix="yanmo-nginx-")
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        listen = "%d ssl http2; ssl_certificate %s; ssl_certificate_key %s" % ((self.port,) + tls) if tls else self.port
        with open(os.path.join(self.dir, "nginx.conf"), "w") as f:
            f.write(self.CONF % dict(dir=self.dir, port=listen, under=under, folder=os.path.abspath(folder),
                                     user="user root;" if os.geteuid() == 0 else ""))
        self.origin = "%s://127.0.0.1:%d" % ("https" if tls else "http", self.port)
        self.start()

    def start(self):
        subprocess.run(["nginx", "-p", self.dir, "-e", os.path.join(self.dir, "error.log"),
                        "-c", os.path.join(self.dir, "nginx.conf")], check=True)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.port), 1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("nginx did not start: " + open(os.path.join(self.dir, "error.log")).read())

    def stop(self):
        try:
            with open(os.path.join(self.dir, "nginx.pid")) as f:
                pid = int(f.read())
        except FileNotFoundError:   # stopped already
            return
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.05)

    def answers(self):
        """Each answer as the host's log has it, in the order answered:
        (path, status, bytes sent, when asked, when answered), in seconds."""
        try:
            with open(os.path.join(self.dir, "access.log")) as f:
                rows = [line.split() for line in f]
        except FileNotFoundError:
            return []
        return [(path, int(status), int(sent), float(end) - float(took), float(end))
                for path, status, sent, end, took in rows]

    @property
    def served(self):
        return [(path, sent) for path, status, sent, asked, answered in self.answers() if status in (200, 304)]

    def close(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)
