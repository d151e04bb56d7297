#!/usr/bin/env python3
"""The Windows program and its installer under Wine on Xvfb. Each Wine
prefix is fresh and sees only the fonts it is given (a fontconfig of its
own, besides Wine's own Latin fonts); home, locale and time zone are set
here, so the machine's own make no difference.

With only a CJK font installed (WenQuanYi Micro Hei) and no stand-in set up
for "Microsoft YaHei", as on a fresh Debian: started from another directory,
the exe finds its assets beside it, shows the title, both letters in CJK
glyphs and their box colours, scrolls by a wheel step and ends with status 0
on a close request; so does the unpacked zip. The exe's version resource
names it 雁·陌 with the project's version, and so does the installer's.
The zip holds nothing that varies from build to build: its entries are in
name order, dated at the last commit, with fixed modes. The installer's
window shows 雁·陌; run silently it puts down the program, its assets, the
uninstaller, Start menu and desktop shortcuts named 雁·陌 that start it, and
an Add/Remove Programs entry; the uninstaller, run silently, removes all of
that. Without its assets, or with only Latin fonts, the program shows the
message and fails.

The portable exe has yanmo.exe's icon and version resource. Copied alone
into a directory and started from another, it shows the same page, run from
a directory of its own that it unpacked into %TEMP%; once closed it leaves
no process and nothing in %TEMP%, and so do two copies started at once. The
program killed, it still cleans up; killed itself, it leaves that one
directory. With only Latin fonts it shows the program's message, fails and
leaves nothing.

    test_windows.py YANMO.EXE   (XWIN and SOURCE in the environment)

Wine's clock is the real one, so a line may tremble: every check looks
where a tremble cannot reach. The puzzle is played in a time zone whose
local time is 11:11: line 0 trembles and a click opens it."""
import atexit
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

try:
    import pefile
except ImportError:
    sys.exit("test_windows.py needs pefile: run it with Debian's /usr/bin/python3 and python3-pefile "
             "(scripts/setup test installs it)")

from harness import (SOURCE, VERSION as version, Clock, Display, Program, check, finish, processes, runs32bit,
                     settledzip, todevice, wait)

exe = os.path.abspath(sys.argv[1])
dist = os.path.dirname(os.path.dirname(exe))
name = "雁·陌"
uninstkey = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\yanmo"
scratch = tempfile.mkdtemp(prefix="yanmo-windows-")
home = os.path.join(scratch, "home")
elsewhere = os.path.join(scratch, "cwd")
os.mkdir(home)
os.mkdir(elsewhere)
display = Display()
prefixes = []


@atexit.register
def cleanup():
    for prefix in prefixes:
        prefix.close()
    display.close()
    shutil.rmtree(scratch, ignore_errors=True)


class Prefix:
    """A fresh 32-bit Wine prefix whose fontconfig lists only fontdir."""

    def __init__(self, label, fontdir, screen=None):
        self.path = os.path.join(scratch, label)
        self.screen = screen or display
        conf = self.path + ".fonts.conf"
        with open(conf, "w") as f:
            f.write('<?xml version="1.0"?>\n<fontconfig>\n  <dir>%s</dir>\n  <cachedir>%s</cachedir>\n'
                    '</fontconfig>\n' % (fontdir, self.path + ".fontcache"))
        self.env = {k: None for k in os.environ if k.startswith(("WINE", "XDG_", "LC_", "LANGUAGE"))}
        # No Mono or Gecko to fetch, and no menu entries or file
        # associations: a home of the test's own, and winemenubuilder off.
        self.env.update({"WINEPREFIX": self.path, "WINEARCH": "win32", "WINEDEBUG": "-all",
                         "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
                         "FONTCONFIG_FILE": conf, "HOME": home, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                         "TZ": "UTC", "DISPLAY": self.screen.name})
        prefixes.append(self)
        self.run("wineboot", "--init", check=True)
        # Asked now, as run() waits for every process of the prefix to end.
        self.temp = self.drive(self.run("wine", "cmd", "/c", "echo %TEMP%").stdout.decode().strip())

    def fullenv(self):
        return {k: v for k, v in {**os.environ, **self.env}.items() if v is not None}

    def run(self, *cmd, check=False):
        """Runs a command and waits for every process of the prefix to end."""
        r = subprocess.run(list(cmd), env=self.fullenv(), capture_output=True, timeout=300, check=check)
        subprocess.run(["wineserver", "-w"], env=self.fullenv(), timeout=120)
        return r

    def program(self, *cmd, scale=1):
        return Program(self.screen, cwd=elsewhere, exe=["wine", *cmd], env=self.env, scale=scale)

    def drive(self, winpath):
        return os.path.join(self.path, "drive_c", *winpath[3:].split("\\"))

    def programs(self):
        """{pid: command} of the prefix's live processes that are the program
        or its portable exe, wherever they were started from."""
        found = {}
        for pid in processes():
            try:
                with open("/proc/%d/environ" % pid, "rb") as f:
                    if b"\0WINEPREFIX=%s\0" % self.path.encode() not in b"\0" + f.read():
                        continue
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    command = f.read().split(b"\0")[0].decode(errors="replace")
            except OSError:
                continue
            if "yanmo" in command.lower():
                found[pid] = command
        return found

    def files(self):
        """Every file and link on drive C."""
        return {os.path.join(d, f) for d, dirs, files in os.walk(os.path.join(self.path, "drive_c"))
                for f in files + [x for x in dirs if os.path.islink(os.path.join(d, x))]}

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.fullenv())


def opens(what, prefix, *cmd, during=None):
    """The page opens and a close request ends it with status 0; during(p)
    checks more while it is open."""
    p = prefix.program(*cmd)
    try:
        check(p.findwindow(60) and p.shot().hexat(50, 560) == "FAFAFA", what + ": the page opens")
        if during:
            during(p)
        p.requestclose()
        check(p.wait(20) == 0, what + ": and closes with status 0")
    finally:
        p.kill()


def ended(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def shortcut(what, prefix, lnk, target):
    """Opens the shortcut as Explorer would; Wine's start returns at once
    and the program it starts runs on, found by its window."""
    p = prefix.program("start", lnk)
    try:
        def page():
            for w, size in p.toplevels().items():
                shot = p.shot(w) if size == (1140, 570) else None
                if shot and shot.hexat(1139, 0) == "FFFFFF" and shot.hexat(50, 560) == "FAFAFA":
                    return w
            return None
        window = wait(page, 60)
        pid = re.search(r"= (\d+)", p.x("xprop", "-id", str(window), "_NET_WM_PID").stdout) if window else None
        pid = int(pid[1]) if pid else 0
        started = ""
        if pid:
            with open("/proc/%d/cmdline" % pid) as f:
                started = f.read().split("\0")[0]
        check(started == target, what + ": it opens the page of " + target + ": " + started)
        if window:
            p.requestclose(window)
        check(pid and wait(lambda: ended(pid), 20), what + ": and a close request ends it")
    finally:
        p.kill()


def fails(what, prefix, program, message, chinese):
    """The program shows a message box and, once it is closed, ends with a
    non-zero status, saying on stderr what the box says: the message in
    Chinese first, then in English."""
    p = prefix.program(program)
    try:
        box = p.messagebox(60)
        check(box, what + ": it shows a message box")
        if box:
            p.requestclose(box)
        status = p.wait(20)
        check(status not in (None, 0), what + ": and ends with a non-zero status (%s)" % status)
        err = getattr(p, "stderr", "").strip()
        lines = err.splitlines()
        zh = next((n for n, line in enumerate(lines) if chinese in line), None)
        check(zh is not None and any(message in line for line in lines[zh + 1:]),
              what + ": saying " + chinese + ", then on a line of its own " + message + ": " + err)
    finally:
        p.kill()


def tree(top):
    """Every file and directory under top, relative to it."""
    return {os.path.relpath(os.path.join(d, x), top) for d, dirs, files in os.walk(top) for x in dirs + files}


def unpacked(prefix, before):
    """What is in the prefix's %TEMP% that was not among the names before:
    {name: what it holds}."""
    return {d: tree(os.path.join(prefix.temp, d)) for d in set(os.listdir(prefix.temp)) - before}


def icons(path):
    """The images of a PE file's icons."""
    pe = pefile.PE(path)
    return {pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
            for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries if kind.id == pefile.RESOURCE_TYPE["RT_ICON"]
            for icon in kind.directory.entries for lang in icon.directory.entries}


def strings(path):
    """The version resource of a PE file: its fixed version and its strings."""
    pe = pefile.PE(path)
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16)
    table = [t for info in pe.FileInfo[0] if info.Key == b"StringFileInfo" for t in info.StringTable][0]
    return numbers, {k.decode(): v.decode() for k, v in table.entries.items()}


def regexport(prefix, key):
    """A registry key's string values, from the UTF-16 file reg export writes."""
    out = os.path.join(scratch, "key.reg")
    if prefix.run("wine", "reg", "export", key, "Z:" + out.replace("/", "\\"), "/y").returncode:
        return {}
    with open(out, encoding="utf-16") as f:
        text = f.read()
    unescape = lambda s: re.sub(r"\\(.)", r"\1", s)
    return {m[0]: unescape(m[1]) for m in re.findall(r'^"([^"]+)"="((?:[^"\\]|\\.)*)"$', text, re.M)}


# What can be read of the files without running them: a 32-bit x86 GUI
# program that needs no DLL beside it (it imports Windows' own alone), its
# version resource, the zip's order, the icons and the installer's version.
WINDOWSDLLS = {"advapi32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll",
               "setupapi.dll", "shell32.dll", "user32.dll", "version.dll", "winmm.dll"}
pe = pefile.PE(exe)
imported = {e.dll.decode().lower() for e in pe.DIRECTORY_ENTRY_IMPORT}
check(pe.FILE_HEADER.Machine == 0x14C and pe.OPTIONAL_HEADER.Magic == 0x10B and pe.OPTIONAL_HEADER.Subsystem == 2
      and imported <= WINDOWSDLLS, "the exe is a 32-bit x86 (PE32) GUI program that imports Windows' own DLLs "
      "alone: %s" % sorted(imported - WINDOWSDLLS))
numbers, info = strings(exe)
check(".".join(map(str, numbers)) == version, "the exe's file version is the project's, " + version)
for field, want in [("FileDescription", name), ("ProductName", name), ("FileVersion", version),
                    ("ProductVersion", version), ("OriginalFilename", "yanmo.exe")]:
    check(info.get(field) == want, "its %s is %s: %s" % (field, want, info.get(field)))
check(info.get("CompanyName") and info.get("LegalCopyright", "").startswith("©"),
      "it names a publisher and a copyright: %s, %s" % (info.get("CompanyName"), info.get("LegalCopyright")))

zippath = os.path.join(dist, "yanmo-%s-win32.zip" % version)
check("yanmo.exe" in settledzip("the zip", zippath), "the zip holds yanmo.exe")
portable = os.path.join(dist, "yanmo-%s-win32-portable.exe" % version)
portablenumbers, portableinfo = strings(portable)
check(".".join(map(str, portablenumbers)) == version, "the portable exe's file version is the project's: "
      + ".".join(map(str, portablenumbers)))
for field, want in [("FileDescription", name), ("ProductName", name), ("FileVersion", version),
                    ("ProductVersion", version), ("CompanyName", info.get("CompanyName")),
                    ("LegalCopyright", info.get("LegalCopyright"))]:
    check(portableinfo.get(field) == want, "its %s is %s: %s" % (field, want, portableinfo.get(field)))
with open(os.path.join(SOURCE, "assets", "icon.ico"), "rb") as f:
    ico = f.read()
images = {ico[at:at + size] for size, at in
          (struct.unpack_from("<II", ico, 14 + 16 * i) for i in range(struct.unpack_from("<H", ico, 4)[0]))}
check(images and icons(portable) == images == icons(exe), "its icon is yanmo.exe's, the images of assets/icon.ico")
installer = os.path.join(dist, "yanmo-%s-win32-setup.exe" % version)
setupnumbers, setupinfo = strings(installer)
check(".".join(map(str, setupnumbers)) == version and setupinfo.get("ProductVersion") == version,
      "the installer's version resource is the project's version: %s, %s"
      % (".".join(map(str, setupnumbers)), setupinfo.get("ProductVersion")))
if not runs32bit():
    finish()

cjk = Prefix("cjk", "/usr/share/fonts/truetype/wqy")

p = cjk.program(exe)
try:
    check(p.findwindow(60), "the window opens from another directory, 1140 × 570")
    check(wait(lambda: '"雁·陌"' in p.prop("_NET_WM_NAME")), "the title is 雁·陌")
    top = p.shot()
    # A pixel just inside each box's corner, where a tremble of 2 px still
    # leaves the box; the reply's first line never trembles.
    check(all(top.hexat(52, 62 + 70 * i) == "F4F4F4" for i in range(6)), "the first letter's boxes are #F4F4F4")
    check(top.hexat(50, 560) == "FAFAFA" and top.hexat(49, 560) == "FFFFFF", "the reply's first box is #FAFAFA")
    cells = [top.region(36 * k, 500, 36 * k + 36, 545) for k in range(4)]
    check(len(set(cells)) == 4 and all(c.count(b"\x00\x00\x00") for c in cells),
          "the reply's heading shows four distinct CJK glyphs")

    # The headings' strip left of the lines, which no tremble reaches.
    def strip(img, y):
        return img.row(y, 0, 45)
    p.click(600, 300, 5)
    moved = wait(lambda: (lambda s: s if s and all(strip(s, y) == strip(top, y + 40) for y in range(530))
                          else None)(p.shot()), 5)
    check(moved, "a wheel step moves the page up by 40 px")
    p.requestclose()
    check(p.wait(20) == 0, "a close request ends it with status 0")
finally:
    p.kill()

# The puzzle on Wine's clock, which is the real one, in a time zone whose
# local time is 11:11: line 0 wakes, and a click while it trembles opens it
# with its hint. Started early in a minute, so that the whole of it is ahead.
if time.time() % 60 > 15:
    time.sleep(61 - time.time() % 60)
utc = time.gmtime()
east = (11 * 60 + 11 - utc.tm_hour * 60 - utc.tm_min) % 1440
p = Program(display, cwd=elsewhere, exe=["wine", exe], env={**cjk.env, "TZ": "YAN-%02d:%02d" % divmod(east, 60)})
try:
    check(p.findwindow(60), "started at 11:11 local time, the window opens")
    def line0():
        return len({s.region(48, 58, 472, 122) for s in [p.shot() for _ in range(4)]}) > 1
    check(wait(line0, 20), "line 0 trembles")
    p.click(60, 80)
    check(p.drawn(470, 60, "FFE0E0", 10), "a click while it trembles opens it: its hint at (470, 60)")
    p.requestclose()
    check(p.wait(20) == 0, "a close request ends it with status 0")
finally:
    p.kill()

unzipped = os.path.join(scratch, "zip")
subprocess.run(["unzip", "-q", zippath, "-d", unzipped], check=True)
opens("the zip, unpacked", cjk, os.path.join(unzipped, "yanmo.exe"))


# Alone in a directory of its own and started from another, it unpacks the
# program and its assets into a new directory in %TEMP%, runs it from there
# and removes the directory when it ends.
lone = os.path.join(scratch, "portable")
os.mkdir(lone)
portable = shutil.copy(portable, lone)
content = {"yanmo.exe", "assets"} | {os.path.join("assets", a) for a in os.listdir(os.path.join(SOURCE, "assets"))}


def samepage(img):
    """The page as yanmo.exe showed it, in the strip no tremble reaches."""
    return img and all(strip(img, y) == strip(top, y) for y in range(570))


def pages(p):
    """The windows that show the page. Copies of the program open theirs in
    one place, so each is raised before it is looked at."""
    found = []
    for w, size in p.toplevels().items():
        if size == (1140, 570):
            p.x("xdotool", "windowraise", str(w))
            if wait(lambda: samepage(p.shot(w)), 2):
                found.append(w)
    return found


def reap(prefix, before):
    """Ends what is left of the program and removes what it unpacked."""
    for pid in prefix.programs():
        os.kill(pid, signal.SIGKILL)
    wait(lambda: not prefix.programs())
    for d in unpacked(prefix, before):
        shutil.rmtree(os.path.join(prefix.temp, d))


def unpacking(p):
    check(samepage(p.shot()), "the portable exe: the page is yanmo.exe's")
    new = unpacked(cjk, before)
    check(list(new.values()) == [content],
          "it has unpacked the program and its assets into one new directory in %%TEMP%%: %s" % new)
    commands = cjk.programs().values()
    check(portable in commands and any(c.endswith("\\%s\\yanmo.exe" % d) for d in new for c in commands),
          "and runs yanmo.exe from there, waiting for it: %s" % sorted(commands))


before = set(os.listdir(cjk.temp))
opens("the portable exe, alone in a directory", cjk, portable, during=unpacking)
check(wait(lambda: not cjk.programs(), 20), "no process of it is left: %s" % cjk.programs())
check(not unpacked(cjk, before), "and %%TEMP%% holds nothing new: %s" % unpacked(cjk, before))

a, b = cjk.program(portable), cjk.program(portable)
try:
    both = wait(lambda: (lambda ws: ws if len(ws) == 2 else None)(pages(a)), 60)
    check(both, "two copies started at once both show the page")
    new = unpacked(cjk, before)
    check(len(new) == 2 and all(t == content for t in new.values()),
          "each from a directory of its own in %%TEMP%%: %s" % sorted(new))
    for w in both or []:
        a.requestclose(w)
    check(a.wait(20) == 0 and b.wait(20) == 0, "closed, both end with status 0")
    check(wait(lambda: not cjk.programs(), 20) and not unpacked(cjk, before),
          "and leave no process and nothing in %TEMP%")
finally:
    a.kill()
    b.kill()
    reap(cjk, before)

# Killed: the program, and the portable exe removes what it unpacked; the
# portable exe, and that one directory stays behind.
p = cjk.program(portable)
try:
    program = [pid for pid, c in cjk.programs().items() if c != portable] if p.findwindow(60) else []
    for pid in program:
        os.kill(pid, signal.SIGKILL)
    check(program and p.wait(20) is not None and not unpacked(cjk, before),
          "the program killed, the portable exe ends and leaves nothing in %TEMP%")
finally:
    p.kill()
    reap(cjk, before)
p = cjk.program(portable)
try:
    if p.findwindow(60):
        p.kill()
    new = unpacked(cjk, before)
    check(list(new.values()) == [content],
          "the portable exe killed, it leaves one directory in %%TEMP%%, the program and its assets: %s" % new)
finally:
    p.kill()
    reap(cjk, before)

installdir = r"C:\Program Files\yanmo"
startmenu = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs" + "\\" + name + ".lnk"
desktop = r"C:\users\Public\Desktop" + "\\" + name + ".lnk"
p = cjk.program(installer)
try:
    def titled():
        for w in p.toplevels():
            if name in p.x("xprop", "-id", str(w), "_NET_WM_NAME").stdout:
                return w
        return None
    window = wait(titled, 60)
    check(window, "the installer's window shows 雁·陌")
    if window:
        p.requestclose(window)
    check(p.wait(20) is not None and not os.path.exists(cjk.drive(installdir)),
          "closing it ends it, having installed nothing")
finally:
    p.kill()

before = cjk.files()
cjk.run("wine", installer, "/S")
put = cjk.files() - before
want = {cjk.drive(x) for x in [installdir + r"\yanmo.exe", installdir + r"\uninstall.exe", startmenu, desktop]}
want |= {os.path.join(cjk.drive(installdir), "assets", a) for a in os.listdir(os.path.join(SOURCE, "assets"))}
check(put == want, "installed silently, it puts down the program, its assets, the uninstaller and two "
      "shortcuts named 雁·陌: " + ", ".join(sorted(os.path.relpath(x, cjk.path) for x in put)))
shortcut("the Start menu shortcut", cjk, startmenu, installdir + r"\yanmo.exe")
shortcut("the desktop shortcut", cjk, desktop, installdir + r"\yanmo.exe")
opens("the installed program", cjk, cjk.drive(installdir + r"\yanmo.exe"))
entry = regexport(cjk, uninstkey)
for field, want in [("DisplayName", name), ("DisplayVersion", version), ("Publisher", info.get("CompanyName")),
                    ("DisplayIcon", installdir + r"\yanmo.exe,0"),
                    ("UninstallString", '"%s\\uninstall.exe"' % installdir),
                    ("QuietUninstallString", '"%s\\uninstall.exe" /S' % installdir)]:
    check(entry.get(field) == want, "the Add/Remove Programs entry's %s is %s: %s" % (field, want, entry.get(field)))

alone = os.path.join(scratch, "alone")
os.mkdir(alone)
shutil.copy(exe, alone)
fails("without its assets", cjk, os.path.join(alone, "yanmo.exe"), "assets\\letter.txt", "无法读取信")

cjk.run("wine", installdir + r"\uninstall.exe", "/S")
left = put & cjk.files()
check(not left and not os.path.exists(cjk.drive(installdir)),
      "the uninstaller, run with /S, removes what was installed and its directory: "
      + ", ".join(sorted(os.path.relpath(x, cjk.path) for x in left)))
check(cjk.run("wine", "reg", "query", uninstkey).returncode != 0, "and the Add/Remove Programs entry")

latin = Prefix("latin", "/usr/share/fonts/truetype/dejavu")
NOFONT = ("no installed font has the program's Chinese characters", "没有一个已安装的字体含有程序的汉字")
fails("with only Latin fonts", latin, exe, *NOFONT)
before = set(os.listdir(latin.temp))
fails("the portable exe with only Latin fonts", latin, portable, *NOFONT)
check(wait(lambda: not latin.programs(), 20) and not unpacked(latin, before),
      "and leaves no process and nothing in %%TEMP%%: %s, %s" % (latin.programs(), unpacked(latin, before)))

# Windows set to 200 % and 125 % (LogPixels, as its display settings write
# it): the program, aware of each screen's DPI, draws its page at that scale
# rather than being stretched by Windows, as the Linux program draws it at
# Xft.dpi of the same. Wine's clock is the real one: the strips compared are
# where no tremble reaches, left of the lines and right of them.
for dpi, size in [(192, (2280, 1140)), (120, (1425, 713))]:
    scale = dpi / 96
    screen = Display((2560, 1440))
    linuxscreen = Display((2560, 1440), dpi=dpi)
    prefix = Prefix("dpi%d" % dpi, "/usr/share/fonts/truetype/wqy", screen)
    prefix.run("wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
               "/d", str(dpi), "/f", check=True)
    linux = Program(linuxscreen, clock=Clock("2026-12-18 10:00:00"))
    p = prefix.program(exe, scale=scale)
    try:
        want = linux.findwindow() and linux.drawn(todevice(50, scale), todevice(60, scale))
        got = p.findwindow(60) and p.drawn(todevice(50, scale), todevice(60, scale) + 2)
        check(got, "at LogPixels %d the window's client area is %d × %d" % ((dpi,) + size))
        strips = lambda img: img.region(0, 0, todevice(45, scale), size[1]) + img.region(
            todevice(475, scale), 0, size[0], size[1])
        most = max((abs(a - b) for a, b in zip(strips(got), strips(want))), default=255) if got and want else 255
        check(most <= 1, "and its page is the Linux program's at %g, within one level (%d)" % (scale, most))
        p.requestclose()
        check(p.wait(20) == 0, "a close request ends it")
    finally:
        p.kill()
        linux.kill()
        prefix.close()
        linuxscreen.close()
        screen.close()

made = [os.path.relpath(os.path.join(d, f), home) for d, _, files in os.walk(home) for f in files]
check(not made, "Wine wrote nothing into the home it was given (no menu entries): " + ", ".join(made))
finish()
