#!/usr/bin/env python3
"""The Windows program under Wine on Xvfb, in a fresh 32-bit prefix where
"Microsoft YaHei" stands for an installed CJK font, as the real font would
on Windows: started from another directory, it finds its assets beside it,
shows the title, both letters in CJK glyphs and their box colours, scrolls
by a wheel step and ends with status 0 on a close request; so do the zip
and the installed program. Without its assets, or without a font that has
its characters, it shows the message and fails.

    test_windows.py YANMO.EXE   (XWIN and SOURCE in the environment)

Wine's clock is the real one, so a line may tremble: every check looks
where a tremble cannot reach."""
import os
import shutil
import subprocess
import sys
import tempfile

from harness import Display, Program, check, finish, wait

exe = os.path.abspath(sys.argv[1])
display = Display()
prefix = tempfile.mkdtemp(prefix="yanmo-wine-")
wine = {"WINEPREFIX": prefix, "WINEARCH": "win32", "WINEDLLOVERRIDES": "mscoree,mshtml=",
        "WINEDEBUG": "-all"}
env = {**os.environ, **wine, "DISPLAY": display.name}
subprocess.run(["wineboot", "--init"], env=env, capture_output=True, timeout=300)
subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v", "Microsoft YaHei",
                "/d", "WenQuanYi Micro Hei", "/f"], env=env, capture_output=True, timeout=120)
subprocess.run(["wineserver", "-w"], env=env, timeout=120)

elsewhere = tempfile.mkdtemp(prefix="yanmo-cwd-")
p = Program(display, cwd=elsewhere, exe=["wine", exe], env=wine)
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

def opens(what, program):
    p = Program(display, cwd=elsewhere, exe=["wine", program], env=wine)
    try:
        check(p.findwindow(60) and p.shot().hexat(50, 560) == "FAFAFA", what + ": the page opens")
        p.requestclose()
        check(p.wait(20) == 0, what + ": and closes with status 0")
    finally:
        p.kill()


dist = os.path.dirname(os.path.dirname(exe))
unzipped = tempfile.mkdtemp(prefix="yanmo-zip-")
subprocess.run(["unzip", "-q", os.path.join(dist, "yanmo-win32.zip"), "-d", unzipped], check=True)
opens("the zip, unpacked", os.path.join(unzipped, "yanmo.exe"))
installer = [f for f in os.listdir(dist) if f.startswith("yanmo-") and f.endswith("-win32.exe")][0]
subprocess.run(["wine", os.path.join(dist, installer), "/S"], env=env, capture_output=True, timeout=120)
subprocess.run(["wineserver", "-w"], env=env, timeout=120)
installed = os.path.join(prefix, "drive_c", "Program Files", "yanmo")
check(os.path.exists(os.path.join(installed, "assets", "icon.ico")), "the installer puts the assets beside the program")
opens("the installed program", os.path.join(installed, "yanmo.exe"))

alone = tempfile.mkdtemp(prefix="yanmo-alone-")
shutil.copy(exe, alone)
p = Program(display, cwd=elsewhere, exe=["wine", os.path.join(alone, os.path.basename(exe))], env=wine)
try:
    box = p.messagebox(60)
    check(box, "without its assets it shows a message box")
    if box:
        p.requestclose(box)
    status = p.wait(20)
    check(status not in (None, 0), "and ends with a non-zero status (%s)" % status)
    err = getattr(p, "stderr", "").strip()
    check("assets\\icon.ico" in err, "naming assets\\icon.ico: " + err)
finally:
    p.kill()

# Without the stand-in, Wine answers the family with a Latin font.
subprocess.run(["wine", "reg", "delete", r"HKCU\Software\Wine\Fonts\Replacements", "/v",
                "Microsoft YaHei", "/f"], env=env, capture_output=True, timeout=120)
p = Program(display, cwd=elsewhere, exe=["wine", exe], env=wine)
try:
    box = p.messagebox(60)
    if box:
        p.requestclose(box)
    status = p.wait(20)
    err = getattr(p, "stderr", "").strip()
    check(box and status not in (None, 0) and "no installed font" in err,
          "without a font that has its characters it says so and fails: " + err)
finally:
    p.kill()
    subprocess.run(["wineserver", "-k"], env=env)
    display.close()
    shutil.rmtree(prefix, ignore_errors=True)
finish()
