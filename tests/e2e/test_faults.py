#!/usr/bin/env python3
"""The fault table: every way the program can fail to start, one row each:
its letter, its images, its font and the display.
A row passes when the program shows a message naming what is wrong, in
Chinese and then in English (on standard error, and in a message box of
two lines where there is a display), exits with
a non-zero status of its own (not a signal: no crash, no core dump) and
leaves no window behind.

Then the signals: SIGTERM, SIGINT (a Ctrl-C reaches the whole job) and
SIGKILL while the message box is up end the program at once, box and all,
leaving no process; in the running program SIGTERM and SIGINT end it as a
close request does."""
import os
import shutil
import signal
import tempfile
import time

from harness import SOURCE, Display, Program, check, finish, processes, wait

FILES = ["icon.ico"] + ["%d.png" % n for n in range(1, 7)]


def latin1(d):
    """The letter's title typed again in an editor set to Latin-1: its middle dot one byte."""
    path = os.path.join(d, "assets", "letter.txt")
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data.replace("雁·陌\nname".encode(), "Yan·Mo\nname".encode("latin-1")))


def edited(old, new):
    """The letter with old replaced by new, as a person edits it by hand."""
    def damage(d):
        path = os.path.join(d, "assets", "letter.txt")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        assert old in text, old
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))
    return damage


def missing(name):
    return lambda d: os.unlink(os.path.join(d, "assets", name))


def truncated(name):
    def damage(d):
        path = os.path.join(d, "assets", name)
        size = os.path.getsize(path)
        with open(path, "r+b") as f:
            f.truncate(size // 2)
    return damage


def notanimage(name):
    def damage(d):
        with open(os.path.join(d, "assets", name), "w") as f:
            f.write("this is not an image\n")
    return damage


def assetsisafile(d):
    shutil.rmtree(os.path.join(d, "assets"))
    open(os.path.join(d, "assets"), "w").close()


def nofonts(d):
    with open(os.path.join(d, "fonts.conf"), "w") as f:
        f.write('<?xml version="1.0"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n' % d)


def alsodejavu(damage):
    """A letter damaged so, on a machine with DejaVu beside WenQuanYi Micro Hei."""
    def both(d):
        damage(d)
        with open(os.path.join(d, "fonts.conf"), "w") as f:
            f.write('<?xml version="1.0"?>\n<fontconfig><dir>/usr/share/fonts/truetype/wqy</dir>'
                    '<dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>%s</cachedir></fontconfig>\n' % d)
    return both


# The message says what is wrong in Chinese, then in English, each line
# naming it: the file (and the line of a letter), or what is missing.
LOAD = "无法载入图片 %s/assets/%s", "cannot load %s/assets/%s"
READ = "无法读取信 %s/assets/%s", "cannot read the letter %s/assets/%s"
WRONG = "信有错：%s/assets/%s:", "the letter is wrong: %s/assets/%s:"
NOFONT = "没有一个已安装的字体含有程序的汉字", "no installed font has the program's Chinese characters"
NODISPLAY = "无法启动图形系统", "cannot start the video system"

# row                               what it does to a copy of the assets   environment             Chinese, English
ROWS = ([("missing letter.txt", missing("letter.txt"), {}, READ, "letter.txt"),
         ("truncated letter.txt", truncated("letter.txt"), {}, WRONG, "letter.txt"),
         ("letter.txt not UTF-8", latin1, {}, (WRONG[0] + "2: 这一行不是 UTF-8 文字", WRONG[1] + "2: this line is not UTF-8"),
          "letter.txt"),
         ("letter.txt not a letter", notanimage("letter.txt"), {}, (WRONG[0] + "1: 不认识的词", WRONG[1] + "1: unknown key"),
          "letter.txt"),
         ("letter.txt: the reply cut short", edited("line     让我们一起期待下一次相逢。\n", ""), {},
          (WRONG[0] + "25: 回信只有 5 行", WRONG[1] + "25: the reply has 5 lines"), "letter.txt"),
         # What lettertool check refuses beyond the letter's shape, the
         # program refuses too, in its words, before it takes any room.
         ("letter.txt: a 1 MB hint", edited("{h}时{m}分", "{h}" * 349525 + "{m}"), {},
          (WRONG[0] + " 这封信太长了", WRONG[1] + " this letter is too long"), "letter.txt"),
         ("letter.txt: a 1 MB sealed line", edited("我还是单身，", "单" * 349525), {},
          (WRONG[0] + " 这封信太长了", WRONG[1] + " this letter is too long"), "letter.txt"),
         ("letter.txt: a line too long", edited("我还是单身，", "我还是单身，我还是单身，"), {},
          (WRONG[0] + "5: 这一行长了 1 个字", WRONG[1] + "5: this line is 1 character too long"), "letter.txt"),
         ("letter.txt: a time of two lines", edited("13:14 -> 20:53", "11:11 -> 20:53"), {},
          (WRONG[0] + "8: 11:11 既是来信第二行颤动的时刻", WRONG[1] + "8: 11:11 is a trigger time"), "letter.txt"),
         ("letter.txt: a line of U+200B", edited("我还是单身，", "\u200b"), {},
          (WRONG[0] + "5: “line”后面没有内容", WRONG[1] + "5: \u201cline\u201d has no value"), "letter.txt"),
         ("letter.txt: U+202E, with DejaVu", alsodejavu(edited("我还是单身，", "我还是单身\u202e，")),
          {"FONTCONFIG_FILE": "fonts.conf"},
          (WRONG[0] + "5: 字体里没有 U+202E", WRONG[1] + "5: the font has no U+202E"), "letter.txt")] +
        [("missing " + n, missing(n), {}, LOAD, n) for n in FILES] +
        [("truncated " + n, truncated(n), {}, LOAD, n) for n in FILES] +
        [("not an image: " + n, notanimage(n), {}, LOAD, n) for n in FILES] +
        [("assets is a file", assetsisafile, {}, READ, "letter.txt"),
         ("no font with the glyphs", nofonts, {"FONTCONFIG_FILE": "fonts.conf"}, NOFONT, None),
         ("no display", lambda d: None, {"DISPLAY": None}, NODISPLAY, None)])


def said(err, message, d, name):
    """Whether stderr says the message, the Chinese line first, then the English."""
    zh, en = (m % (os.path.realpath(d), name) if name else m for m in message)
    lines = err.splitlines()
    return (len(lines) >= 2 and lines[-2].startswith("yanmo: " + zh) and
            lines[-1].startswith("yanmo: " + en))


def textlines(shot):
    """The bands of rows that hold light text in the message box (SDL's
    light on dark), top to bottom: the message's lines, then its button's."""
    bands, before = [], False
    for y in range(shot.h if shot else 0):
        row = shot.row(y)
        text = any(min(row[i:i + 3]) > 0x90 for i in range(0, len(row), 3))
        if text and not before:
            bands.append(y)
        before = text
    return bands


def columns(text):
    """How wide a line of text is, in columns: a Chinese character takes two."""
    return sum(2 if ord(c) >= 0x1100 else 1 for c in text)


display = Display()
for name, damage, env, message, file in ROWS:
    d = tempfile.mkdtemp(prefix="yanmo-fault-")
    shutil.copytree(os.path.join(SOURCE, "assets"), os.path.join(d, "assets"))
    damage(d)
    env = {k: (os.path.join(d, v) if k == "FONTCONFIG_FILE" else v) for k, v in env.items()}
    nodisplay = "DISPLAY" in env
    if nodisplay:
        env["WAYLAND_DISPLAY"] = None
    p = Program(display, cwd=d, env=env)
    box = None if nodisplay else p.messagebox(15)
    shown = wait(lambda: textlines(p.shot(box)), 5) if box else None
    shot = p.shot(box) if box else None
    if box:
        p.requestclose(box)  # the user dismisses it
    status = p.wait(15)
    err = getattr(p, "stderr", "")
    long = any(columns(line.split(": ", 1)[-1]) > 72 for line in err.strip().splitlines()[-2:])
    bands = len(textlines(shot))
    # The box shows the message in two lines, Chinese and English, above its
    # button; a line too long for the screen in more, broken where it is long.
    lines = shown and shot and shot.w <= 1280 and (bands > 3 if long else bands == 3)
    p.kill()
    left = [w for w in p.toplevels() if '"雁·陌"' in p.x("xprop", "-id", str(w), "_NET_WM_NAME").stdout]
    ok = ((box and lines) or nodisplay) and status is not None and status > 0 and said(err, message, d, file) \
        and not left
    check(ok, "%-26s status %-4s %s" % (name, status, " / ".join(err.strip().splitlines()[-2:]) or "(no message)"))
    shutil.rmtree(d, ignore_errors=True)


def titled(p):
    return [w for w in p.toplevels() if '"雁·陌"' in p.x("xprop", "-id", str(w), "_NET_WM_NAME").stdout]


# row                            at the box  how it is sent            status
SIGNALS = [("SIGTERM at the message box", True, lambda p: os.kill(p.proc.pid, signal.SIGTERM), -signal.SIGTERM),
           ("Ctrl-C at the message box", True, lambda p: os.killpg(p.proc.pid, signal.SIGINT), -signal.SIGINT),
           ("SIGKILL at the message box", True, lambda p: os.kill(p.proc.pid, signal.SIGKILL), -signal.SIGKILL),
           ("SIGTERM while it runs", False, lambda p: os.kill(p.proc.pid, signal.SIGTERM), 0),
           ("Ctrl-C while it runs", False, lambda p: os.killpg(p.proc.pid, signal.SIGINT), 0)]
empty = tempfile.mkdtemp(prefix="yanmo-noassets-")
for name, atbox, send, expect in SIGNALS:
    p = Program(display, cwd=empty if atbox else SOURCE)
    try:
        up = p.messagebox(15) if atbox else p.findwindow()
        started = p.family()
        send(p)
        begun = time.time()
        status = p.wait(5)
        took = time.time() - begun
        gone = wait(lambda: not (started & set(processes())) and not titled(p), 5)
        err = getattr(p, "stderr", "").strip()
        said = "assets/letter.txt" in err if atbox else err == ""
        check(up and status == expect and gone and said,
              "%-26s status %-4s in %.2f s, %d of %d processes left, %s" %
              (name, status, took, len(started & set(processes())), len(started),
               err.splitlines()[-1] if err else "(no message)"))
    finally:
        p.kill()
display.close()
finish()
