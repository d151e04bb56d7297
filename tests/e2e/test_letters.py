#!/usr/bin/env python3
"""The letter file and its checks: a table of broken letters, each made from
the tree's own letter by one edit, with the line and the words of the
message it must give; every one is refused with status 1 and nothing
written, not even where an earlier letter's tables stand. The same refusal
from scripts/run --letter, scripts/release --letter and the CMake option,
before any of them builds or makes anything. And what a good letter gives:
the tree's pictures are those drawn for its answers, a reply that reads
otherwise on the dial than line 2 gets 7.png, and a hint may put the
minutes first.

    (SOURCE and FONTCONFIG_FILE in the environment: the characters and
    widths are checked against the tests' one font, WenQuanYi Micro Hei)"""
import atexit
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

from harness import SOURCE, check, finish

LETTER = os.path.join(SOURCE, "tools", "letter.py")
with open(os.path.join(SOURCE, "letters", "yanmo.txt"), encoding="utf-8") as f:
    DEFAULT = f.read()
scratch = tempfile.mkdtemp(prefix="yanmo-letters-")
atexit.register(shutil.rmtree, scratch, ignore_errors=True)


def edited(old, new, count=1):
    """The tree's letter with old replaced by new (count times)."""
    assert DEFAULT.count(old) >= count, old
    return DEFAULT.replace(old, new, count)


def write(name, text):
    path = os.path.join(scratch, name)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return path


def snapshot(d):
    return {f: open(os.path.join(d, f), "rb").read() for f in sorted(os.listdir(d))} if os.path.isdir(d) else None


# what is wrong                    the letter                                                      line  the message says
ROWS = [
    ("no title",                   edited("title    雁·陌\n", ""),                                   None, "no title"),
    ("no name",                    edited("name     yanmo\n", ""),                                   None, "no name"),
    ("a key it does not know",     edited("badge    已解封", "colour   red"),                           26, "unknown key \u201ccolour\u201d"),
    ("a key without its value",    edited("badge    已解封", "badge"),                                  26, "\u201cbadge\u201d has no value"),
    ("a second title",             edited("name     yanmo", "name     yanmo\ntitle    又一个"),        4, "a second title: the first is on line 2"),
    ("a line before any heading",  edited("heading  萤萤来信：\n", "", 1),                             4, "a line before any heading"),
    ("a seventh line",             edited("seal     05:20 05:21 -> 18:07\n",
                                          "seal     05:20 05:21 -> 18:07\nline     还有一行。\n"),      17, "a seventh line in the letter"),
    ("five lines in the letter",   edited("line     哪怕是最后一分钟，\nseal     23:59 -> 00:23\n", ""), 15,
     "the letter has 5 lines before the reply's heading; it needs six"),
    ("five lines in the reply",    edited("line     就等时间去解开封印吧！\n", ""),                   25, "the reply has 5 lines; it needs six"),
    ("a third heading",            edited("hint ", "heading  又一封：\nhint ", 1),                    25, "a third heading"),
    ("a seal before any line",     edited("heading  萤萤来信：", "seal     03:03 -> 04:04\nheading  萤萤来信："),
     4, "a seal must come right after the line it seals"),
    ("a seal right after a heading", edited("heading  砚舟回信：", "heading  砚舟回信：\nseal     03:03 -> 04:04"),
     18, "a seal must come right after the line it seals"),
    ("a line twice sealed",        edited("seal     11:11 -> 18:15", "seal     11:11 -> 18:15\nseal     03:03 -> 04:04"),
     7, "a second seal for the letter's first line (its seal is on line 6)"),
    ("a seal on the reply's first line", edited("line     我也爱着你。", "seal     03:03 -> 04:04\nline     我也爱着你。"),
     19, "the reply's first line cannot be sealed: in the reply only the third line is"),
    ("a letter line left unsealed", edited("seal     13:14 -> 20:53\n", ""),                           7, "the letter's second line has no seal"),
    ("the reply's third unsealed", edited("seal     00:00 -> 09:15\n", ""),                            20, "the reply's third line has no seal"),
    ("hour 24",                    edited("11:11 -> 18:15", "24:00 -> 18:15"),                         6, "\u201c24:00\u201d is not a time of day"),
    ("minute 60",                  edited("11:11 -> 18:15", "11:60 -> 18:15"),                         6, "\u201c11:60\u201d is not a time of day"),
    ("one digit for the hour",     edited("11:11 -> 18:15", "7:05 -> 18:15"),                          6, "\u201c7:05\u201d is not a time of day"),
    ("an answer that is no time",  edited("11:11 -> 18:15", "11:11 -> 6pm"),                           6, "\u201c6pm\u201d is not a time of day"),
    ("no ->",                      edited("11:11 -> 18:15", "11:11 18:15"),                            6, "then -> and its answer"),
    ("no trigger time",            edited("11:11 -> 18:15", "-> 18:15"),                               6, "at least one trigger time"),
    ("two answers",                edited("11:11 -> 18:15", "11:11 -> 18:15 18:16"),                   6, "one answer after ->, not 2"),
    ("four trigger times",         edited("12:34 23:45 01:23 -> 21:15", "12:34 23:45 01:23 02:02 -> 21:15"),
     10, "4 trigger times: a line has at most three"),
    ("a name with a space",        edited("name     yanmo", "name     my letter"),                     3, "the name \u201cmy letter\u201d may hold only"),
    ("a name with capitals",       edited("name     yanmo", "name     Yanmo"),                         3, "lower-case ASCII letters, digits and -"),
    ("a name in Chinese",          edited("name     yanmo", "name     雁陌"),                           3, "may hold only lower-case ASCII"),
    ("a title with a quote",       edited("title    雁·陌", 'title    "雁·陌"'),                          2, "the title may not hold \u201c\"\u201d"),
    ("a hint without {h}",         edited("{h}时{m}分", "{m}分"),                                       25, "the hint must hold {h} once"),
    ("a hint without {m}",         edited("{h}时{m}分", "{h}时"),                                       25, "the hint must hold {m} once"),
    ("a hint with {m} twice",      edited("{h}时{m}分", "{h}时{m}分{m}"),                               25, "the hint must hold {m} once"),
    ("a hint with {s}",            edited("{h}时{m}分", "{h}时{m}分{s}秒"),                             25, "only {h} and {m} may stand in braces"),
    ("a hint with a lone brace",   edited("{h}时{m}分", "{h}时{m}分}"),                                 25, "only {h} and {m} may stand in braces"),
    ("a trigger time of two lines", edited("13:14 -> 20:53", "11:11 -> 20:53"),                       8,
     "11:11 is a trigger time of the letter's second line and also a trigger time of the letter's first line (line 6)"),
    ("an answer of two lines",     edited("00:00 -> 09:15", "00:00 -> 18:15"),                         21,
     "18:15 is the answer of the reply's third line and also the answer of the letter's first line (line 6)"),
    ("an answer that is a trigger time", edited("13:14 -> 20:53", "13:14 -> 11:11"),                  8,
     "11:11 is the answer of the letter's second line and also a trigger time of the letter's first line"),
    ("a trigger time given twice", edited("08:00 16:00 -> 06:07", "08:00 08:00 -> 06:07"),            12, "08:00 is given twice"),
    ("a character no font has",    edited("我也爱着你。", "我也爱着你🎂。"),                             19,
     "the character \u201c🎂\u201d (U+1F382) is in no installed font"),
    ("a sealed line under its hint", edited("我还是单身，", "我还是单身，我还是单身，"),                5,
     "the letter's first line, \u201c我还是单身，我还是单身，\u201d, ends its last character at x = 503 at 40 pt"
     " in wqy-microhei.ttc, past x = 468, left of its hint at x = 470"),
    ("a line wider than the window", edited("我也爱着你。", "我也爱着你" * 6 + "。"),                   19,
     "the reply's second line, \u201c%s\u201d, ends at x = 1290 at 40 pt in wqy-microhei.ttc, past the window's"
     " right edge: shorten it by 150 px" % ("我也爱着你" * 6 + "。")),
    ("a heading wider than the window", edited("砚舟回信：", "砚舟回信" * 8 + "："),                   17,
     "the reply's heading"),
    ("a hint wider than the window", edited("{h}时{m}分", "{h}时{m}分，请等一等再回来看看吧"),          25,
     "the hint of the letter's first line"),
    ("a badge under the clock picture", edited("badge    已解封", "badge    已经解开封印"),              26,
     "the badge, \u201c已经解开封印\u201d, ends at x = 710"),
]

before = os.path.join(scratch, "before")
subprocess.run([sys.executable, LETTER, write("good.txt", DEFAULT), before], check=True)
tables = snapshot(before)
for what, text, line, says in ROWS:
    path = write("broken.txt", text)
    fresh = os.path.join(scratch, "fresh")
    r = subprocess.run([sys.executable, LETTER, path, fresh], capture_output=True, text=True)
    err = r.stderr.strip()
    where = "%s:%d: " % (path, line) if line else "%s: " % path
    check(r.returncode == 1 and err.startswith("letter: " + where) and says in err and "Traceback" not in err,
          "%s: refused at %s\u2026 %s: %s" % (what, where, says, err))
    r = subprocess.run([sys.executable, LETTER, path, before], capture_output=True, text=True)
    check(r.returncode == 1 and not os.path.exists(fresh) and snapshot(before) == tables,
          "%s: and nothing written, in a new directory or over the tables there" % what)

path = os.path.join(scratch, "latin1.txt")   # its title typed in an editor set to Latin-1
with open(path, "wb") as f:
    f.write(DEFAULT.encode().replace("雁·陌\nname".encode(), "Yan·Mo\nname".encode("latin-1")))
r = subprocess.run([sys.executable, LETTER, path], capture_output=True, text=True)
check(r.returncode == 1 and "%s:2: this is not UTF-8 text (byte 0xB7)" % path in r.stderr,
      "a letter saved as Latin-1 is refused as not UTF-8, at its line: " + r.stderr.strip())
r = subprocess.run([sys.executable, LETTER, os.path.join(scratch, "nowhere.txt")], capture_output=True, text=True)
check(r.returncode == 1 and "nowhere.txt: cannot read it: No such file or directory" in r.stderr,
      "a letter that is not there: " + r.stderr.strip())

# The commands refuse it too, before they build or make anything.
broken = write("broken.txt", edited("13:14 -> 20:53", "11:11 -> 20:53"))
says = "letter: %s:8: 11:11 is a trigger time of the letter's second line" % broken
releases = snapshot(os.path.join(SOURCE, "dist", "release"))
for command in (["scripts/run", "--letter", broken], ["scripts/release", "--letter", broken],
                ["scripts/release", "--check", "--letter", broken]):
    r = subprocess.run(command, cwd=SOURCE, capture_output=True, text=True, timeout=120)
    check(r.returncode == 1 and r.stderr.startswith(says) and not r.stdout,
          "%s refuses it at once, saying why: %s" % (" ".join(command[:-1]), r.stderr.strip()))
check(not [d for d in os.listdir(SOURCE) if d == "build-letter-yanmo"] and
      snapshot(os.path.join(SOURCE, "dist", "release")) == releases, "having built and released nothing")
build = os.path.join(scratch, "build")
r = subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DYANMO_LETTER=" + broken, "-DBUILD_TESTING=OFF"],
                   capture_output=True, text=True, timeout=120)
check(r.returncode != 0 and "11:11 is a trigger time of the letter's second line" in " ".join(r.stderr.split()) and
      not os.path.exists(os.path.join(build, "letter")),
      "cmake -DYANMO_LETTER refuses it and writes no tables: " + " ".join(r.stderr.split()))

# What good letters give.
drawn = os.path.join(scratch, "assets")
subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "mkassets.py"), write("good.txt", DEFAULT), drawn],
               check=True)
shipped = sorted(os.listdir(os.path.join(SOURCE, "assets")))
check(sorted(os.listdir(drawn)) == shipped and
      not filecmp.cmpfiles(drawn, os.path.join(SOURCE, "assets"), shipped, shallow=False)[1],
      "the tree's assets are the pictures drawn for its letter's answers, byte for byte: %s" % shipped)


def made(text):
    out = os.path.join(scratch, "made")
    subprocess.run([sys.executable, LETTER, write("made.txt", text), out], check=True)
    return {f: open(os.path.join(out, f), encoding="utf-8").read() for f in ("seals.inc", "letter.cmake")}


tree = made(DEFAULT)
check("replyclockimg = 2;" in tree["seals.inc"] and "6.png)" in tree["letter.cmake"],
      "the tree's reply (09:15) shares line 2's picture (21:15): no 7.png")
own = made(edited("00:00 -> 09:15", "00:00 -> 09:16"))
check("replyclockimg = 6;" in own["seals.inc"] and "6.png 7.png)" in own["letter.cmake"],
      "a reply at 09:16 reads otherwise than 21:15 on the dial: its own picture, 7.png")
late = made(edited("00:00 -> 09:15", "00:00 -> 10:15"))
check("replyclockimg = 6;" in late["seals.inc"], "and so does one at 10:15, by its hour")
swapped = made(edited("{h}时{m}分", "{m}分{h}时"))
check('hintformat = "时空乱流！时间慢了%d分%d时";' in swapped["seals.inc"] and "hintfirst = 1;" in swapped["seals.inc"],
      "a hint may give the minutes first: its format and order")
percent = made(edited("时空乱流！", "时空乱流100%！"))
check('hintformat = "时空乱流100%%！时间慢了%d时%d分";' in percent["seals.inc"], "a % in the hint stays a %")
finish()
