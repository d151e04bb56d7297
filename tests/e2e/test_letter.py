#!/usr/bin/env python3
"""The tree's second letter (LETTER, letters/birthday.txt) built as a program
of its own (LETTERBUILD), as the person it is sent to gets it. Its window
has the letter's title; its headings and twelve lines stand where the first
letter's do, each as SDL2_ttf renders the letter's text. Its puzzle runs at
its own minutes: its first line wakes at its trigger time, a click opens it
with the letter's hint for that offset, and at its answer it is unsealed with
the letter's badge and the clock picture drawn for that answer; the reply's
line, whose answer reads otherwise on the dial than line 2's, shows a
picture of its own, 7.png, without which it stops, naming it. Installed, it is NAME with its assets in
share/NAME and a .desktop entry with the title; packaged, its .deb and .run
are named for it, and share no file with the first letter's (PACKAGES):
the two install side by side.

    (YANMO, XWIN, SOURCE, TTFRENDER, LETTER, LETTERBUILD, PACKAGES and
    FONTCONFIG_FILE in the environment)"""
import atexit
import glob
import os
import re
import shutil
import subprocess
import tempfile
import time

from harness import (SOURCE, VERSION, Clock, Display, Program, check, crop, finish, largest, pictureon,
                     readletter, ttfimage, wait)


LETTER, BUILD = os.environ["LETTER"], os.path.abspath(os.environ["LETTERBUILD"])
letter = readletter(LETTER)
name, title = letter["name"], letter["title"]
first, reply = letter["parts"]
exe = os.path.join(BUILD, name)
assets = os.path.join(BUILD, "letter", "assets")
DAY = "2026-12-18 "


def hhmm(t):
    return DAY + "%02d:%02d:00" % (t // 60, t % 60)


def hint(seal, k=0):
    return seal["hints"][k]


def shows(p, x, y, colour, timeout=5):
    return p.drawn(x, y, colour, timeout)


def steps(p, button, n):
    for _ in range(n):
        p.click(600, 300, button)
        time.sleep(0.03)


quiet = DAY + "04:00:00"   # no line of this letter wakes at 04:00
check(all(t != 240 for p in letter["parts"] for l in p["lines"] if l["seal"] for t in l["seal"]["triggers"]),
      "nothing of the letter wakes at 04:00")
display = Display()
clock = Clock(quiet)
p = Program(display, cwd=os.path.join(BUILD, "letter"), clock=clock, exe=exe)
try:
    check(p.findwindow(), "%s: the window opens" % name)
    check(wait(lambda: '"%s"' % title in p.prop("_NET_WM_NAME")), "its title is the letter's, " + title)
    top = p.drawn()
    heading = ttfimage(first["heading"], 36, "FFFFFF")
    check(largest(crop(top, 0, 0, heading.w, heading.h), heading) <= 1,
          "the letter's heading \u201c%s\u201d at (0, 0), as SDL2_ttf renders it" % first["heading"])
    for i, line in enumerate(first["lines"]):
        want = ttfimage(line["text"], 40, "F4F4F4")
        check(largest(crop(top, 50, 60 + 70 * i, want.w, want.h), want) == 0 and top.hexat(49, 60 + 70 * i) == "FFFFFF",
              "line %d, \u201c%s\u201d, at (50, %d) in its box, as SDL2_ttf renders it" % (i, line["text"], 60 + 70 * i))
    steps(p, 5, 12)
    bottom = wait(lambda: (lambda s: s if s and s.hexat(50, 80) == "FAFAFA" else None)(p.shot()), 5)
    time.sleep(0.3)
    bottom = p.shot()
    heading = ttfimage(reply["heading"], 36, "FFFFFF")
    check(largest(crop(bottom, 0, 20, heading.w, heading.h), heading) <= 1,
          "twelve steps down, the reply's heading \u201c%s\u201d at (0, 20)" % reply["heading"])
    for j, line in enumerate(reply["lines"]):
        box = "F4F4F4" if line["seal"] else "FAFAFA"
        want = ttfimage(line["text"], 40, box)
        check(largest(crop(bottom, 50, 80 + 70 * j, want.w, want.h), want) == 0,
              "the reply's line %d, \u201c%s\u201d, at (50, %d) on %s" % (j, line["text"], 80 + 70 * j, box))

    # The reply's sealed line at its own minute, while the page shows it.
    seal = reply["lines"][2]["seal"]
    clock.set(hhmm(seal["triggers"][0]))
    time.sleep(0.3)
    p.click(60, 240)
    opened = shows(p, 470, 220, "FFE0E0")
    want = ttfimage(hint(seal), 40, "FFE0E0", "FF0000")
    check(opened and largest(crop(opened, 470, 220, want.w, want.h), want) == 0,
          "at %s the reply's line opens with \u201c%s\u201d" % (hhmm(seal["triggers"][0])[-8:-3], hint(seal)))
    clock.set(hhmm(seal["answer"]))
    done = shows(p, 470, 220, "D0FFD0")
    time.sleep(0.3)
    done = p.shot()
    badge = ttfimage(letter["badge"], 40, "D0FFD0", "00FF00")
    own, shared = pictureon(os.path.join(assets, "7.png")), pictureon(os.path.join(assets, "3.png"))
    got = crop(done, 620, 220, own.w, own.h)
    check(largest(crop(done, 470, 220, badge.w, badge.h), badge) == 0,
          "at %s it is unsealed: the badge \u201c%s\u201d" % (hhmm(seal["answer"])[-8:-3], letter["badge"]))
    check(largest(got, own) <= 2 and largest(got, shared) > 40,
          "with its own picture, 7.png, not line 2's 3.png (%d, %d)" % (largest(got, own), largest(got, shared)))

    # The letter's first line, back at the top.
    steps(p, 4, 12)
    wait(lambda: (lambda s: s and s.hexat(50, 60) == "F4F4F4")(p.shot()), 5)
    seal = first["lines"][0]["seal"]
    clock.set(hhmm(seal["triggers"][0]))
    box = lambda img: img.region(48, 58, 472, 122)
    check(wait(lambda: len({box(p.shot()) for _ in range(6)}) > 1, 5),
          "at %s the letter's first line trembles" % hhmm(seal["triggers"][0])[-8:-3])
    p.click(60, 80)
    opened = shows(p, 470, 60, "FFE0E0")
    want = ttfimage(hint(seal), 40, "FFE0E0", "FF0000")
    check(opened and largest(crop(opened, 470, 60, want.w, want.h), want) == 0,
          "a click opens it with \u201c%s\u201d" % hint(seal))
    clock.set(hhmm(seal["answer"]))
    shows(p, 470, 60, "D0FFD0")
    time.sleep(0.3)
    done = p.shot()
    picture = pictureon(os.path.join(assets, "1.png"))
    check(largest(crop(done, 470, 60, badge.w, badge.h), badge) == 0 and
          largest(crop(done, 620, 60, picture.w, picture.h), picture) <= 2,
          "at %s it is unsealed, with the badge and 1.png" % hhmm(seal["answer"])[-8:-3])
    p.requestclose()
    check(p.wait(5) == 0, "a close request ends it")
finally:
    p.kill()

# Without its own picture it stops, as without any other asset.
lacking = tempfile.mkdtemp(prefix="yanmo-letter-")
atexit.register(shutil.rmtree, lacking, ignore_errors=True)
shutil.copytree(assets, os.path.join(lacking, "assets"))
os.unlink(os.path.join(lacking, "assets", "7.png"))
p = Program(display, cwd=lacking, clock=clock, exe=exe)
try:
    box = wait(lambda: [w for w, size in p.toplevels().items() if size != p.size and
                        '"%s"' % title in p.x("xprop", "-id", str(w), "_NET_WM_NAME").stdout], 10)
    check(box, "without 7.png it shows a message box titled " + title)
    for w in box or []:
        p.requestclose(w)
    status = p.wait(10)
    err = getattr(p, "stderr", "")
    check(status not in (None, 0) and err.startswith(name + ": ") and "assets/7.png" in err,
          "and ends with status %s, naming itself and assets/7.png: %s" % (status, err.strip()))
finally:
    p.kill()

# Installed: named for the letter, its entry titled with it.
tree = tempfile.mkdtemp(prefix="yanmo-letter-")
atexit.register(shutil.rmtree, tree, ignore_errors=True)
subprocess.run(["cmake", "--install", BUILD, "--prefix", tree], check=True, capture_output=True)
files = sorted(os.path.relpath(os.path.join(d, f), tree) for d, _, fs in os.walk(tree) for f in fs)
want = sorted(["bin/%s" % name, "share/applications/%s.desktop" % name] +
              ["share/%s/assets/%s" % (name, a) for a in ["letter.txt", "icon.ico"] + ["%d.png" % n for n in range(1, 8)]] +
              ["share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, name) for s in (16, 32, 48)])
check(files == want, "installed: %s" % ", ".join(files))
with open(os.path.join(tree, "share/applications/%s.desktop" % name), encoding="utf-8") as f:
    desktop = f.read()
check(re.search(r"^Name=%s$" % re.escape(title), desktop, re.M) and re.search(r"^Exec=%s$" % name, desktop, re.M)
      and re.search(r"^Icon=%s$" % name, desktop, re.M), "its .desktop entry: Name=%s, Exec and Icon %s" % (title, name))
p = Program(display, cwd="/", clock=clock, exe=os.path.join(tree, "bin", name))
try:
    check(p.findwindow() and p.drawn(), "the installed program, started from /, finds its assets in share/" + name)
    check(wait(lambda: '"%s"' % title in p.prop("_NET_WM_NAME")), "and its window is titled " + title)
    p.requestclose()
    p.wait(5)
finally:
    p.kill()
    display.close()

# Packaged, beside the first letter's packages.
out = tempfile.mkdtemp(prefix="yanmo-letter-dist-")
atexit.register(shutil.rmtree, out, ignore_errors=True)
r = subprocess.run([os.path.join(SOURCE, "scripts", "package"), BUILD, out], capture_output=True, text=True)
deb = os.path.join(out, "%s_%s_amd64.deb" % (name, VERSION))
run = os.path.join(out, "%s-%s-linux.run" % (name, VERSION))
check(r.returncode == 0 and os.path.isfile(deb) and os.path.isfile(run),
      "scripts/package makes %s and %s" % (os.path.basename(deb), os.path.basename(run)))
info = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Description"], capture_output=True, text=True).stdout
check("Package: %s\n" % name in info and "Description: %s:" % title in info, ".deb: " + " / ".join(info.splitlines()))
with open(run, "rb") as f:
    check(('\nlabel="%s %s"\n' % (title, VERSION)).encode() in f.read(), ".run's label is %s %s" % (title, VERSION))


def debfiles(path):
    listing = subprocess.run(["dpkg-deb", "-c", path], capture_output=True, text=True, check=True).stdout
    return {l.split()[-1] for l in listing.splitlines() if not l.startswith("d")}


theirs = glob.glob(os.path.join(os.environ["PACKAGES"], "yanmo_%s_*.deb" % VERSION))
both = debfiles(deb) & debfiles(theirs[0]) if theirs else {"no yanmo .deb"}
check(not both, "its .deb and the first letter's share no file: they install side by side (%s)" % sorted(both))
finish()
