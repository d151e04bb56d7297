"""Headless Firefox, driven as a person uses it, over WebDriver BiDi on a
websocket (--remote-debugging-port) with nothing but Python's standard
library: the same Browser and Page as browser.py's, so one scenario runs in
both browsers.

The browser is the machine's firefox-esr or firefox (FIREFOX names
another): nothing is downloaded. Each Browser has a fresh profile of its
own, removed at close, whose prefs keep Firefox from connecting anywhere.
What it asks for is seen in its parent process (hence
--remote-allow-system-access): BiDi's own network events leave out file://.
"""
import base64
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

# Nothing is updated, reported, suggested or checked over the network, and
# nothing is shown at first start; file:// keeps a person's strict origins.
PREFS = {
    "app.normandy.enabled": False,
    "app.normandy.api_url": "",
    "app.shield.optoutstudies.enabled": False,
    "app.update.auto": False,
    "app.update.disabledForTesting": True,
    "browser.aboutwelcome.enabled": False,
    "browser.discovery.enabled": False,
    "browser.newtab.preload": False,
    "browser.newtabpage.enabled": False,
    "browser.newtabpage.activity-stream.feeds.section.topstories": False,
    "browser.newtabpage.activity-stream.feeds.topsites": False,
    "browser.newtabpage.activity-stream.telemetry": False,
    "browser.places.speculativeConnect.enabled": False,
    "browser.region.network.url": "",
    "browser.region.update.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.downloads.remote.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.provider.google4.updateURL": "",
    "browser.safebrowsing.provider.google4.gethashURL": "",
    "browser.safebrowsing.provider.mozilla.updateURL": "",
    "browser.safebrowsing.provider.mozilla.gethashURL": "",
    "browser.search.update": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage": "about:blank",
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.tabs.warnOnClose": False,
    "browser.topsites.contile.enabled": False,
    "browser.translations.enable": False,
    "browser.uitour.enabled": False,
    "browser.urlbar.quicksuggest.enabled": False,
    "browser.urlbar.speculativeConnect.enabled": False,
    "browser.urlbar.suggest.searches": False,
    "captivedetect.canonicalURL": "",
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.policy.firstRunURL": "",
    "datareporting.usage.uploadEnabled": False,
    "dom.push.connection.enabled": False,
    "dom.push.serverURL": "",
    "extensions.blocklist.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.systemAddon.update.enabled": False,
    "extensions.update.enabled": False,
    "geo.provider.network.url": "",
    "identity.fxaccounts.enabled": False,
    "media.eme.enabled": False,
    "media.gmp-gmpopenh264.enabled": False,
    "media.gmp-manager.chromium-update-url": "",
    "media.gmp-manager.url": "",
    "media.gmp-provider.enabled": False,
    "media.gmp-widevinecdm.allow-chromium-update": False,
    "media.gmp-widevinecdm.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.http.speculative-parallel-limit": 0,
    "network.predictor.enabled": False,
    "network.prefetch-next": False,
    "network.proxy.type": 0,   # no proxy from the environment, even for 127.0.0.1
    "network.trr.mode": 5,
    "security.OCSP.enabled": 0,
    "security.fileuri.strict_origin_policy": True,
    "security.remote_settings.crlite_filters.enabled": False,
    "security.remote_settings.intermediates.enabled": False,
    # A release build reads this only beside MOZ_DISABLE_NONLOCAL_CONNECTIONS,
    # and then this very value means: fetch no remote settings at all.
    "services.settings.server": "data:,#remote-settings-dummy/v1",
    "startup.homepage_welcome_url": "",
    "startup.homepage_welcome_url.additional": "",
    "termsofuse.bypassNotification": True,
    "toolkit.telemetry.archive.enabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "toolkit.telemetry.server": "",
    "toolkit.telemetry.shutdownPingSender.enabled": False,
    "toolkit.telemetry.unified": False,
}

# In the parent process, where every channel of every tab is opened; the
# browser's own data: URLs (a tab's icon, say) are no request of a page.
WATCH = """(() => {
  const asked = window.__asked = [];
  const note = subject => {
    const channel = subject.QueryInterface(Ci.nsIChannel);
    const tab = channel.loadInfo.browsingContext;
    if (!channel.URI.schemeIs("data") || (tab && tab.isContent))
      asked.push(channel.name);   // the URL, as the channel was opened
  };
  for (const topic of ["http-on-opening-request", "file-channel-opened", "data-channel-opened"])
    Services.obs.addObserver(note, topic);
})()"""


def firefox():
    found = os.environ.get("FIREFOX") or shutil.which("firefox-esr") or shutil.which("firefox")
    if not found:
        raise SystemExit("no firefox on PATH: install Debian's firefox-esr (scripts/setup test) or set FIREFOX")
    return found


class Socket:
    """A websocket client, text frames only: enough for BiDi."""

    def __init__(self, host, port, path, timeout):
        self.sock = socket.create_connection((host, port), timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                           % (path, host, port, key)).encode())
        self.pending = b""
        self.message = b""        # the fragments of a message so far
        while b"\r\n\r\n" not in self.pending:
            self.more()
        head, self.pending = self.pending.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("firefox refused the websocket: %s" % head.split(b"\r\n")[0].decode())

    def more(self):
        chunk = self.sock.recv(1 << 16)
        if not chunk:
            raise RuntimeError("firefox closed the websocket")
        self.pending += chunk

    def frame(self, opcode, data):
        head = bytes([0x80 | opcode])
        n = len(data)
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 1 << 16:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)   # a client must mask what it sends
        self.sock.settimeout(10)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def send(self, text):
        self.frame(1, text.encode())

    def whole(self):
        """The first frame in pending, taken out, once all of it is there."""
        p = self.pending
        if len(p) < 2:
            return None
        n, at = p[1] & 0x7F, 2
        if n >= 126:
            at += 2 if n == 126 else 8
            if len(p) < at:
                return None
            n = int.from_bytes(p[2:at], "big")
        if len(p) < at + n:
            return None
        self.pending = p[at + n:]
        return p[0], p[at:at + n]

    def receive(self, deadline):
        """The next whole text message, or socket.timeout after the deadline;
        a timeout loses nothing of what came."""
        while True:
            got = self.whole()
            if not got:
                self.sock.settimeout(max(0.01, deadline - time.time()))
                self.more()
                continue
            first, data = got
            opcode = first & 0x0F
            if opcode == 9:
                self.frame(10, data)
            elif opcode == 8:
                raise RuntimeError("firefox closed the websocket")
            elif opcode in (0, 1):
                self.message += data
                if first & 0x80:
                    message, self.message = self.message, b""
                    return message.decode()

    def close(self):
        self.sock.close()


def value(remote):
    """A BiDi remote value as Python's."""
    kind, v = remote.get("type"), remote.get("value")
    if kind == "number":
        return {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"), "-Infinity": float("-inf")}.get(v, v)
    if kind in ("string", "boolean", "date"):
        return v
    if kind == "bigint":
        return int(v)
    if kind in ("array", "set"):
        return [value(x) for x in v]
    if kind in ("object", "map"):
        return {(k if isinstance(k, str) else value(k)): value(x) for k, x in v}
    return None   # undefined, null, and what has no value to copy: nodes, functions, windows


# The WebDriver code of each key (named as the DOM's KeyboardEvent.key),
# and the key actions that press one, or type a text, as WebDriver (BiDi
# and classic alike) takes them.
KEYS = {"Tab": "\ue004", "Enter": "\ue007", " ": "\ue00d", "PageUp": "\ue00e", "PageDown": "\ue00f",
        "End": "\ue010", "Home": "\ue011", "ArrowUp": "\ue013", "ArrowDown": "\ue015", "Backspace": "\ue003"}


def pressed(name, shift=False):
    value = KEYS[name]
    actions = [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
    if shift:
        actions = [{"type": "keyDown", "value": "\ue008"}] + actions + [{"type": "keyUp", "value": "\ue008"}]
    return {"type": "key", "id": "keyboard", "actions": actions}


def typed(text):
    return {"type": "key", "id": "keyboard",
            "actions": [a for c in text for a in ({"type": "keyDown", "value": c}, {"type": "keyUp", "value": c})]}


class Browser:
    def __init__(self, timeout=30.0):
        self.timeout = timeout    # for any one answer, and for the start
        binary = firefox()
        self.root = tempfile.mkdtemp(prefix="yanmo-firefox-")
        self.proc = self.ws = None
        try:
            self.start(binary)
        except BaseException:
            self.close()
            raise

    def start(self, binary):
        profile = os.path.join(self.root, "profile")
        os.mkdir(profile)
        with open(os.path.join(profile, "user.js"), "w") as f:
            f.writelines("user_pref(%s, %s);\n" % (json.dumps(k), json.dumps(v)) for k, v in PREFS.items())
        # A home of its own too: Firefox writes crash reports, pings and a
        # Downloads folder there, and a home it cannot write stalls it.
        home = os.path.join(self.root, "home")
        os.mkdir(home)
        env = dict(os.environ, HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), MOZ_CRASHREPORTER_DISABLE="1",
                   MOZ_DISABLE_NONLOCAL_CONNECTIONS="1",   # refused, should a pref be missing
                   DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent",   # no dbus to start, none to outlive us
                   DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"):
            env.pop(name, None)
        self.log = os.path.join(self.root, "stderr")
        with open(self.log, "wb") as err:
            # A session of its own, so that close can end it with every content process.
            self.proc = subprocess.Popen([binary, "--headless", "--no-remote", "--profile", profile,
                                          "--remote-debugging-port=0", "--remote-allow-system-access", "about:blank"],
                                         env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                         start_new_session=True)
        self.ws = Socket(*self.listening(), "/session", self.timeout)
        self.lastid = 0
        self.events = []          # (method, params) in the order they came
        self.send("session.new", {"capabilities": {}})
        self.send("session.subscribe", {"events": ["log.entryAdded"]})
        self.chrome = self.send("browsingContext.getTree", {"moz:scope": "chrome"})["contexts"][0]["context"]
        self.run(self.chrome, WATCH)

    def listening(self):
        """Where the browser's BiDi server listens, once it says so on stderr."""
        end = time.time() + self.timeout
        while True:
            with open(self.log, "rb") as f:
                said = f.read().decode(errors="replace")
            for line in said.splitlines():
                if line.startswith("WebDriver BiDi listening on ws://"):
                    host, port = line.split("ws://", 1)[1].strip().rsplit(":", 1)
                    return host, int(port)
            if self.proc.poll() is not None or time.time() > end:
                raise RuntimeError("firefox did not start (%s): %s" % (
                    "exit %s" % self.proc.returncode if self.proc.poll() is not None else "timed out", said[-2000:]))
            time.sleep(0.02)

    def send(self, method, params=None, timeout=None):
        """The result of one command; what comes meanwhile is kept in events."""
        self.lastid += 1
        self.ws.send(json.dumps({"id": self.lastid, "method": method, "params": params or {}}))
        deadline = time.time() + (timeout or self.timeout)
        while True:
            try:
                reply = json.loads(self.ws.receive(deadline))
            except socket.timeout:
                raise RuntimeError("firefox did not answer %s in %.0f s" % (method, timeout or self.timeout))
            if reply.get("type") == "event":
                self.events.append((reply["method"], reply.get("params", {})))
            elif reply.get("id") == self.lastid:
                if reply.get("type") == "error":
                    raise RuntimeError("%s: %s: %s" % (method, reply.get("error"), reply.get("message")))
                return reply.get("result", {})

    def run(self, context, expression):
        r = self.send("script.evaluate", {"expression": expression, "target": {"context": context},
                                          "awaitPromise": True, "resultOwnership": "none"})
        if r.get("type") == "exception":
            details = r.get("exceptionDetails", {})
            raise RuntimeError("%s: %s" % (expression[:60], details.get("text")))
        return value(r.get("result", {}))

    def page(self, width=1280, height=720, scale=1, timezone="UTC", before=""):
        """A new tab, its viewport in CSS pixels, device pixels to one (scale),
        its time zone, and `before` run ahead of its scripts."""
        context = self.send("browsingContext.create", {"type": "tab"})["context"]
        page = Page(self, context)
        self.send("browsingContext.setViewport", {"context": context, "viewport": {"width": width, "height": height},
                                                  "devicePixelRatio": scale})
        self.send("emulation.setTimezoneOverride", {"timezone": timezone, "contexts": [context]})
        if before:
            # A function's body, ahead of every document the tab loads.
            self.send("script.addPreloadScript", {"functionDeclaration": "() => {\n%s\n}" % before,
                                                  "contexts": [context]})
        return page

    def downloadto(self, folder):
        """Downloads go into folder, without asking."""
        self.run(self.chrome, """(() => {
          Services.prefs.setIntPref("browser.download.folderList", 2);
          Services.prefs.setStringPref("browser.download.dir", %s);
          Services.prefs.setBoolPref("browser.download.useDownloadDir", true);
          Services.prefs.setBoolPref("browser.download.always_ask_before_handling_new_types", false);
        })()""" % json.dumps(folder))

    def requests(self):
        """Every URL the browser asked for since it started, in order."""
        return self.run(self.chrome, "window.__asked.slice()")

    def close(self):
        if self.ws:
            try:
                self.send("browser.close", timeout=5)
            except (OSError, RuntimeError):
                pass   # it may close the socket before it answers
            self.ws.close()
            self.ws = None
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        if self.proc:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)   # what is left of it: content processes too
            except ProcessLookupError:
                pass
            self.proc.wait()
            self.proc = None
        shutil.rmtree(self.root, ignore_errors=True)


class Page:
    def __init__(self, browser, context):
        self.browser, self.context = browser, context

    def call(self, method, **params):
        return self.browser.send(method, dict(params, context=self.context))

    def errors(self):
        """The script errors of the page so far, as their messages: what it
        threw and did not catch, and what the browser refused it (a fetch
        its origin may not make, say)."""
        return [p.get("text") for m, p in self.browser.events
                if m == "log.entryAdded" and p.get("type") == "javascript" and p.get("level") == "error"
                and p.get("source", {}).get("context") == self.context]

    def evaluate(self, expression):
        """The value of a script expression (a promise is awaited)."""
        return self.browser.run(self.context, expression)

    def waitfor(self, expression, timeout=10.0):
        """The expression's value once it is true, or None after timeout seconds."""
        end = time.time() + timeout
        while True:
            got = self.evaluate(expression)
            if got or time.time() > end:
                return got or None
            time.sleep(0.05)

    def goto(self, url):
        self.call("browsingContext.navigate", url=url, wait="complete")

    def reload(self):
        self.call("browsingContext.reload", wait="complete")

    def rect(self, selector):
        """An element's box on the page: x, y, width, height in CSS pixels."""
        return self.evaluate("(r => [r.x, r.y, r.width, r.height])(document.querySelector(%s)"
                             ".getBoundingClientRect())" % json.dumps(selector))

    def act(self, source):
        self.call("input.performActions", actions=[source])

    def click(self, x, y):
        """Moves there, then presses and releases the left button."""
        self.act({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                  "actions": [{"type": "pointerMove", "x": x, "y": y}, {"type": "pause", "duration": 50},
                              {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]})

    def wheel(self, x, y, notches):
        """Wheel notches over (x, y): positive towards the user (the page moves up)."""
        for _ in range(abs(notches)):
            # The wheel takes whole pixels only.
            self.act({"type": "wheel", "id": "wheel",
                      "actions": [{"type": "scroll", "x": round(x), "y": round(y),
                                   "deltaX": 0, "deltaY": 100 if notches > 0 else -100}]})
            time.sleep(0.03)

    def key(self, name, shift=False):
        """Presses and releases a key, with Shift held if shift."""
        self.act(pressed(name, shift))

    def type(self, text):
        """Types text where the focus is, a key for each character."""
        self.act(typed(text))

    def choosefile(self, selector, path):
        """Chooses the file in the file picker of the input."""
        node = self.browser.send("script.evaluate", {"expression": "document.querySelector(%s)" % json.dumps(selector),
                                                     "target": {"context": self.context}, "awaitPromise": False,
                                                     "resultOwnership": "root"})["result"]
        self.call("input.setFiles", element={"sharedId": node["sharedId"]}, files=[path])

    def shot(self):
        """The whole viewport as the screen shows it, in device pixels: PNG."""
        return base64.b64decode(self.call("browsingContext.captureScreenshot", origin="viewport")["data"])

    def screenshot(self, path, selector="canvas"):
        """The element's box as PNG, in device pixels."""
        x, y, w, h = self.rect(selector)
        shot = self.call("browsingContext.captureScreenshot",
                         clip={"type": "box", "x": x, "y": y, "width": w, "height": h})
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def close(self):
        self.call("browsingContext.close")
