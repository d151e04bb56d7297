#!/usr/bin/env python3
"""The packaged forms made by scripts/package (in PACKAGES): the installed
tree, the .deb and the self-unpacking .run, each started from / and showing
the page with its icon; the bare binary away from its assets, and a package
with a damaged picture, each failing with a message that names the file.
Both packages carry the project's version, and what would vary from build
to build does not: their files are dated at the last commit, owned by root,
the .run's in name order and without gzip's time stamp."""
import glob
import io
import os
import re
import shutil
import subprocess
import tarfile
import tempfile

from harness import VERSION as version, Clock, Display, Program, builddate, check, finish, wait

PACKAGES = os.environ["PACKAGES"]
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


def settled(what, members, modes):
    """Every entry dated at the last commit, owned by root, with one of these modes."""
    odd = [m.name for m in members if m.mtime != builddate() or (m.uid, m.gid) != (0, 0) or m.mode not in modes]
    check(members and not odd, what + ": every entry dated %d, owned by root, modes %s: not %s"
          % (builddate(), " ".join("%o" % m for m in sorted(modes)), odd))


tree = os.path.join(PACKAGES, "tree")
runs("installed tree", os.path.join(tree, "bin", "yanmo"))

deb = glob.glob(os.path.join(PACKAGES, "yanmo_%s_*.deb" % version))[0]
contents = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True).stdout
for path in ["./usr/bin/yanmo", "./usr/share/yanmo/assets/letter.txt", "./usr/share/yanmo/assets/icon.ico",
             "./usr/share/yanmo/assets/6.png",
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
fsys = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
settled(".deb", tarfile.open(fileobj=io.BytesIO(fsys)).getmembers(), {0o644, 0o755})

scratch = tempfile.mkdtemp(prefix="yanmo-tmp-")
run = os.path.join(PACKAGES, "yanmo-%s-linux.run" % version)
with open(run, "rb") as f:
    script = f.read()
check(('\nlabel="雁·陌 %s"\n' % version).encode() in script, ".run's label is 雁·陌 " + version)
skip = int(re.search(rb'^skip="(\d+)"$', script, re.M).group(1))
payload = script[len(b"".join(script.splitlines(True)[:skip])):]
check(payload[:2] == b"\x1f\x8b" and payload[4:8] == bytes(4), ".run's payload: gzip, without a time stamp")
members = tarfile.open(fileobj=io.BytesIO(payload)).getmembers()
settled(".run", members, {0o644, 0o755})
check([m.name for m in members] == sorted(m.name for m in members), ".run's entries are in name order")
runs(".run", run, env={"TMPDIR": scratch})
check(os.listdir(scratch) == [], ".run removes its unpack directory after the program exits")

bare = tempfile.mkdtemp(prefix="yanmo-bare-")
shutil.copy(os.path.join(tree, "bin", "yanmo"), bare)
elsewhere = tempfile.mkdtemp(prefix="yanmo-elsewhere-")
fails("bare binary", os.path.join(bare, "yanmo"), elsewhere, "assets/letter.txt")

damaged = tempfile.mkdtemp(prefix="yanmo-damaged-")
shutil.copytree(tree, damaged, dirs_exist_ok=True)
picture = os.path.join(damaged, "share", "yanmo", "assets", "3.png")
with open(picture, "r+b") as f:
    f.truncate(100)
fails("package with a truncated 3.png", os.path.join(damaged, "bin", "yanmo"), "/", "assets/3.png")

display.close()
finish()
