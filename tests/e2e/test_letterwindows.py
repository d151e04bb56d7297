#!/usr/bin/env python3
"""The second letter's Windows installer (SETUP, made by scripts/build-windows
--letter from LETTER) under Wine on Xvfb, in a fresh prefix that sees only
WenQuanYi Micro Hei, beside the first letter's installer (OTHER). Its
version resource names the letter's title; installed silently it puts
NAME.exe and its assets (7.png too) in Program Files\\NAME, Start menu and
desktop shortcuts named with the title, and an Add/Remove Programs entry
titled so; the installed program's window has the title and shows the
page. With the first letter installed too, both stand side by side, and
uninstalling the second leaves the first as it was.

    test_letterwindows.py SETUP OTHER   (XWIN, YANMO, SOURCE, LETTER in the environment)"""
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile

import pefile

from harness import SOURCE, VERSION, Display, Program, check, finish, readletter, runs32bit, wait


setup, other = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
letter = readletter(os.environ["LETTER"])
name, title = letter["name"], letter["title"]
scratch = tempfile.mkdtemp(prefix="yanmo-letterwin-")
display = Display()
prefix = os.path.join(scratch, "prefix")
conf = os.path.join(scratch, "fonts.conf")
with open(conf, "w") as f:
    f.write('<?xml version="1.0"?>\n<fontconfig>\n  <dir>/usr/share/fonts/truetype/wqy</dir>\n'
            '  <cachedir>%s</cachedir>\n</fontconfig>\n' % os.path.join(scratch, "fontcache"))
env = {k: v for k, v in os.environ.items() if not k.startswith(("WINE", "XDG_", "LC_", "LANGUAGE"))}
env.update({"WINEPREFIX": prefix, "WINEARCH": "win32", "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d", "FONTCONFIG_FILE": conf,
            "HOME": os.path.join(scratch, "home"), "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TZ": "UTC",
            "DISPLAY": display.name})
os.mkdir(env["HOME"])


@atexit.register
def cleanup():
    if os.path.isdir(prefix):
        subprocess.run(["wineserver", "-k"], env=env)
    display.close()
    shutil.rmtree(scratch, ignore_errors=True)


def wine(*cmd):
    """Runs a command and waits for every process of the prefix to end."""
    r = subprocess.run(list(cmd), env=env, capture_output=True, timeout=300)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    return r


def drive(winpath):
    return os.path.join(prefix, "drive_c", *winpath[3:].split("\\"))


def entry(key):
    """A registry key's string values, from the UTF-16 file reg export writes."""
    out = os.path.join(scratch, "key.reg")
    if wine("wine", "reg", "export", key, "Z:" + out.replace("/", "\\"), "/y").returncode:
        return {}
    with open(out, encoding="utf-16") as f:
        found = re.findall(r'^"([^"]+)"="((?:[^"\\]|\\.)*)"$', f.read(), re.M)
    return {k: re.sub(r"\\(.)", r"\1", v) for k, v in found}


def versionstrings(path):
    pe = pefile.PE(path)
    table = [t for info in pe.FileInfo[0] if info.Key == b"StringFileInfo" for t in info.StringTable][0]
    return {k.decode(): v.decode() for k, v in table.entries.items()}


strings = versionstrings(setup)
check(strings.get("ProductName") == title and strings.get("ProductVersion") == VERSION,
      "the installer's version resource: %s %s" % (strings.get("ProductName"), strings.get("ProductVersion")))
if not runs32bit():
    finish()
wine("wineboot", "--init")
uninstall = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall" + "\\"
installdir, otherdir = r"C:\Program Files" + "\\" + name, r"C:\Program Files\yanmo"
startmenu = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs" + "\\"
desktop = r"C:\users\Public\Desktop" + "\\"
wine("wine", other, "/S")
wine("wine", setup, "/S")
pictures = ["icon.ico"] + ["%d.png" % n for n in range(1, 8)]
check(all(os.path.isfile(drive(installdir + "\\" + f)) for f in [name + ".exe", "uninstall.exe"] +
          ["assets\\" + p for p in pictures]),
      "installed silently: %s\\%s.exe, uninstall.exe and its assets, 7.png too" % (installdir, name))
for where in (startmenu, desktop):
    check(os.path.isfile(drive(where + title + ".lnk")), "a shortcut %s%s.lnk" % (where, title))
mine = entry(uninstall + name)
check(mine.get("DisplayName") == title and mine.get("DisplayVersion") == VERSION and
      mine.get("DisplayIcon") == installdir + "\\" + name + ".exe,0",
      "an Add/Remove Programs entry %s: %s" % (name, {k: mine.get(k) for k in ("DisplayName", "DisplayIcon")}))
theirs = entry(uninstall + "yanmo")
check(theirs.get("DisplayName") == "雁·陌" and os.path.isfile(drive(otherdir + r"\yanmo.exe")) and
      os.path.isfile(drive(startmenu + "雁·陌.lnk")), "beside the first letter's, installed in the same prefix")
exe = drive(installdir + "\\" + name + ".exe")
strings = versionstrings(exe)
check(strings.get("ProductName") == title and strings.get("FileDescription") == title and
      strings.get("OriginalFilename") == name + ".exe", "%s.exe's version resource: %s, %s, %s" % (
          name, strings.get("ProductName"), strings.get("FileDescription"), strings.get("OriginalFilename")))

p = Program(display, cwd=scratch, exe=["wine", exe], env=env)
try:
    check(p.findwindow(60) and p.shot().hexat(50, 560) == "FAFAFA", "the installed program shows its page")
    check(wait(lambda: '"%s"' % title in p.prop("_NET_WM_NAME")), "in a window titled " + title)
    p.requestclose()
    check(p.wait(20) == 0, "a close request ends it")
finally:
    p.kill()

wine("wine", drive(installdir + r"\uninstall.exe"), "/S")
check(not os.path.exists(drive(installdir)) and not os.path.exists(drive(startmenu + title + ".lnk")) and
      not entry(uninstall + name), "uninstalled silently: its directory, shortcuts and entry are gone")
check(entry(uninstall + "yanmo") == theirs and os.path.isfile(drive(otherdir + r"\yanmo.exe")),
      "and the first letter's stay as they were")
finish()
