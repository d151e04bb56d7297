#!/usr/bin/env python3
"""The packaged forms made by scripts/package (in PACKAGES): the installed
tree, the .deb and the self-unpacking .run, each started from / and showing
the page with its icon; the bare binary away from its assets, and a package
with a damaged picture, each failing with a message that names the file."""
import glob
import os
import re
import shutil
import subprocess
import tempfile

from harness import SOURCE, Clock, Display, Program, check, finish, wait

PACKAGES = os.environ["PACKAGES"]
with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
    version = re.search(r"project\(yanmo VERSION (\S+)", f.read()).group(1)
display = Display()
clock = Clock("2026-12-18 10:00:00")


def runs(what, exe, env=None):
    """Started from /, the program shows its page with its icon and closes cleanly."""
    p = Program(display, cwd="/", clock=clock, exe=exe, env=env)
    try:
        check(p.findwindow(), what + ": the window opens")
        check(p.drawn(), what + ": the page is drawn")
        check(wait(lambda: "Icon (48 x 48)" in p.prop("_NET_WM_ICON")), what + ": with its icon")
        p.requestclose()
        check(p.wait(10) == 0, what + ": a close request ends it with status 0")
    finally:
        p.kill()


def fails(what, exe, cwd, names):
    """Shows a message box, names the file, exits non-zero."""
    p = Program(display, cwd=cwd, clock=clock, exe=exe)
    try:
        box = p.messagebox()
        check(box, what + ": a message box")
        if box:
            p.requestclose(box)
        status = p.wait(10)
        err = getattr(p, "stderr", "")
        check(status not in (None, 0), what + ": a non-zero status (%s)" % status)
        check(names in err, what + ": the message names %s: %s" % (names, err.strip()))
    finally:
        p.kill()


tree = os.path.join(PACKAGES, "tree")
runs("installed tree", os.path.join(tree, "bin", "yanmo"))

deb = glob.glob(os.path.join(PACKAGES, "yanmo_%s_*.deb" % version))[0]
contents = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True).stdout
for path in ["./usr/bin/yanmo", "./usr/share/yanmo/assets/icon.ico", "./usr/share/yanmo/assets/6.png",
             "./usr/share/applications/yanmo.desktop", "./usr/share/icons/hicolor/48x48/apps/yanmo.png"]:
    check(path in contents, ".deb holds " + path)
info = subprocess.run(["dpkg-deb", "-I", deb], capture_output=True, text=True).stdout
check(re.search(r"^ Version: %s$" % re.escape(version), info, re.M), ".deb's version is the project's, " + version)
depends = [l for l in info.splitlines() if l.strip().startswith("Depends:")]
for lib in ["libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-image-2.0-0", "libfontconfig1",
            "fonts-wqy-microhei"]:
    check(depends and lib in depends[0], ".deb depends on " + lib)
unpacked = tempfile.mkdtemp(prefix="yanmo-deb-")
subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
desktop = open(os.path.join(unpacked, "usr/share/applications/yanmo.desktop"), encoding="utf-8").read()
check("Name=雁·陌" in desktop and "Terminal=false" in desktop, ".desktop entry: 雁·陌, no terminal")
runs(".deb's tree", os.path.join(unpacked, "usr", "bin", "yanmo"))

scratch = tempfile.mkdtemp(prefix="yanmo-tmp-")
runs(".run", os.path.join(PACKAGES, "yanmo-%s-linux.run" % version), env={"TMPDIR": scratch})
check(os.listdir(scratch) == [], ".run removes its unpack directory after the program exits")

bare = tempfile.mkdtemp(prefix="yanmo-bare-")
shutil.copy(os.path.join(tree, "bin", "yanmo"), bare)
elsewhere = tempfile.mkdtemp(prefix="yanmo-elsewhere-")
fails("bare binary", os.path.join(bare, "yanmo"), elsewhere, "assets/icon.ico")

damaged = tempfile.mkdtemp(prefix="yanmo-damaged-")
shutil.copytree(tree, damaged, dirs_exist_ok=True)
picture = os.path.join(damaged, "share", "yanmo", "assets", "3.png")
with open(picture, "r+b") as f:
    f.truncate(100)
fails("package with a truncated 3.png", os.path.join(damaged, "bin", "yanmo"), "/", "assets/3.png")

display.close()
finish()
