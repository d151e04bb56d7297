#!/usr/bin/env python3
"""The letter file and its checks, by lettertool (LETTERTOOL), the one
reading and checking of a letter every build runs: a table of broken
letters, each made from the tree's own letter by one edit, with the line
and the words of its message in Chinese and then in English; every one is
refused with status 1 and nothing written, not even where an earlier
letter's files stand. The same refusal from scripts/run --letter,
scripts/release --letter and the CMake option, before any of them builds
or makes anything. And what a good letter gives: saved with a byte order
mark or CR LF line ends (as Windows Notepad saves it), the same letter;
the tree's assets are the files drawn for it, a reply that reads otherwise
on the dial than line 2 gets 7.png, and a hint may put the minutes first.

    (SOURCE, LETTERTOOL and FONTCONFIG_FILE in the environment: the
    characters and widths are checked against the tests' one font,
    WenQuanYi Micro Hei)"""
import atexit
import filecmp
import json
import os
import shutil
import subprocess
import sys
import tempfile

from harness import SOURCE, check, finish

TOOL = os.environ["LETTERTOOL"]
with open(os.path.join(SOURCE, "letters", "yanmo.txt"), encoding="utf-8") as f:
    DEFAULT = f.read()
scratch = tempfile.mkdtemp(prefix="yanmo-letters-")
atexit.register(shutil.rmtree, scratch, ignore_errors=True)


def edited(old, new, count=1):
    """The tree's letter with old replaced by new (count times)."""
    assert DEFAULT.count(old) >= count, old
    return DEFAULT.replace(old, new, count)


def write(name, text, where=scratch):
    path = os.path.join(where, name)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return path


def snapshot(d):
    """Every file under d and its bytes, or None where d is not there."""
    if not os.path.isdir(d):
        return None
    return {os.path.relpath(os.path.join(r, f), d): open(os.path.join(r, f), "rb").read()
            for r, _, files in os.walk(d) for f in files}


def tool(*args):
    return subprocess.run([TOOL] + list(args), capture_output=True, text=True)


# what is wrong                    the letter                                               line  it says, in Chinese / English
ROWS = [
    ("no title",                   edited("title    雁·陌\n", ""),                            None, "没有 title：加一行，比如“title    雁·陌”",
     "no title: add a line such as \u201ctitle    雁·陌\u201d"),
    ("no name",                    edited("name     yanmo\n", ""),                            None, "没有 name", "no name"),
    ("a key it does not know",     edited("badge    已解封", "colour   red"),                    26, "不认识的词“colour”",
     "unknown key \u201ccolour\u201d"),
    ("a key without its value",    edited("badge    已解封", "badge"),                           26, "“badge”后面没有内容",
     "\u201cbadge\u201d has no value"),
    ("a second title",             edited("name     yanmo", "name     yanmo\ntitle    又一个"), 4, "又一个 title：第一个在第 2 行",
     "a second title: the first is on line 2"),
    ("a line before any heading",  edited("heading  萤萤来信：\n", "", 1),                      4, "heading 之前有一行 line",
     "a line before any heading"),
    ("a seventh line",             edited("seal     05:20 05:21 -> 18:07\n",
                                          "seal     05:20 05:21 -> 18:07\nline     还有一行。\n"), 17, "来信的第七行：它只有六行",
     "a seventh line in the letter"),
    ("five lines in the letter",   edited("line     哪怕是最后一分钟，\nseal     23:59 -> 00:23\n", ""), 15,
     "来信在回信的 heading 之前只有 5 行；它需要六行", "the letter has 5 lines before the reply's heading; it needs six"),
    ("five lines in the reply",    edited("line     就等时间去解开封印吧！\n", ""),            25, "回信只有 5 行；它需要六行",
     "the reply has 5 lines; it needs six"),
    ("a third heading",            edited("hint ", "heading  又一封：\nhint ", 1),             25, "第三个 heading",
     "a third heading"),
    ("a seal before any line",     edited("heading  萤萤来信：", "seal     03:03 -> 04:04\nheading  萤萤来信："),
     4, "seal 必须紧跟在它封住的那一行（line）后面", "a seal must come right after the line it seals"),
    ("a seal right after a heading", edited("heading  砚舟回信：", "heading  砚舟回信：\nseal     03:03 -> 04:04"),
     18, "seal 必须紧跟在它封住的那一行", "a seal must come right after the line it seals"),
    ("a line twice sealed",        edited("seal     11:11 -> 18:15", "seal     11:11 -> 18:15\nseal     03:03 -> 04:04"),
     7, "来信第一行的第二个 seal（它的 seal 在第 6 行）", "a second seal for the letter's first line (its seal is on line 6)"),
    ("a seal on the reply's first line", edited("line     我也爱着你。", "seal     03:03 -> 04:04\nline     我也爱着你。"),
     19, "回信第一行不能封印：回信只有第三行可以", "the reply's first line cannot be sealed: in the reply only the third line is"),
    ("a letter line left unsealed", edited("seal     13:14 -> 20:53\n", ""),                    7, "来信第二行没有 seal",
     "the letter's second line has no seal"),
    ("the reply's third unsealed", edited("seal     00:00 -> 09:15\n", ""),                     20, "回信第三行没有 seal",
     "the reply's third line has no seal"),
    ("hour 24",                    edited("11:11 -> 18:15", "24:00 -> 18:15"),                  6, "“24:00”不是一天里的时刻：写成 hh:mm",
     "\u201c24:00\u201d is not a time of day"),
    ("minute 60",                  edited("11:11 -> 18:15", "11:60 -> 18:15"),                  6, "“11:60”不是一天里的时刻",
     "\u201c11:60\u201d is not a time of day"),
    ("one digit for the hour",     edited("11:11 -> 18:15", "7:05 -> 18:15"),                   6, "“7:05”不是一天里的时刻",
     "\u201c7:05\u201d is not a time of day"),
    ("an answer that is no time",  edited("11:11 -> 18:15", "11:11 -> 6pm"),                    6, "“6pm”不是一天里的时刻",
     "\u201c6pm\u201d is not a time of day"),
    ("no ->",                      edited("11:11 -> 18:15", "11:11 18:15"),                     6, "再写 -> 和答案",
     "then -> and its answer"),
    ("no trigger time",            edited("11:11 -> 18:15", "-> 18:15"),                        6, "至少要有一个颤动的时刻",
     "at least one trigger time"),
    ("two answers",                edited("11:11 -> 18:15", "11:11 -> 18:15 18:16"),            6, "只写一个答案，不是 2 个",
     "one answer after ->, not 2"),
    ("four trigger times",         edited("12:34 23:45 01:23 -> 21:15", "12:34 23:45 01:23 02:02 -> 21:15"),
     10, "4 个颤动的时刻：一行最多三个", "4 trigger times: a line has at most three"),
    ("a tab inside a value",       edited("我还是单身，", "我还是\t单身，"),                    5, "看不见的控制字符（U+0009）",
     "holds a control character (U+0009)"),
    ("a name with a space",        edited("name     yanmo", "name     my letter"),              3, "名字“my letter”只能用小写英文字母",
     "the name \u201cmy letter\u201d may hold only"),
    ("a name with capitals",       edited("name     yanmo", "name     Yanmo"),                  3, "只能用小写英文字母、数字和 -",
     "lower-case ASCII letters, digits and -"),
    ("a name in Chinese",          edited("name     yanmo", "name     雁陌"),                    3, "名字“雁陌”", "may hold only lower-case ASCII"),
    ("a title with a quote",       edited("title    雁·陌", 'title    "雁·陌"'),                   2, "标题里不能有“\"”",
     "the title may not hold \u201c\"\u201d"),
    ("a hint without {h}",         edited("{h}时{m}分", "{m}分"),                                25, "提示里要有一个 {h}，放小时的地方（现在有 0 个）",
     "the hint must hold {h} once"),
    ("a hint without {m}",         edited("{h}时{m}分", "{h}时"),                                25, "提示里要有一个 {m}，放分钟的地方",
     "the hint must hold {m} once"),
    ("a hint with {m} twice",      edited("{h}时{m}分", "{h}时{m}分{m}"),                        25, "（现在有 2 个）",
     "the hint must hold {m} once"),
    ("a hint with {s}",            edited("{h}时{m}分", "{h}时{m}分{s}秒"),                      25, "提示里有“{s}”：只有 {h} 和 {m} 可以写在花括号里",
     "only {h} and {m} may stand in braces"),
    ("a hint with a lone brace",   edited("{h}时{m}分", "{h}时{m}分}"),                          25, "提示里有“}”",
     "only {h} and {m} may stand in braces"),
    ("a trigger time of two lines", edited("13:14 -> 20:53", "11:11 -> 20:53"),                8,
     "11:11 既是来信第二行颤动的时刻，又是来信第一行颤动的时刻（第 6 行）：一个时刻只能属于一行",
     "11:11 is a trigger time of the letter's second line and also a trigger time of the letter's first line (line 6)"),
    ("an answer of two lines",     edited("00:00 -> 09:15", "00:00 -> 18:15"),                  21,
     "18:15 既是回信第三行的答案，又是来信第一行的答案（第 6 行）",
     "18:15 is the answer of the reply's third line and also the answer of the letter's first line (line 6)"),
    ("an answer that is a trigger time", edited("13:14 -> 20:53", "13:14 -> 11:11"),           8,
     "11:11 既是来信第二行的答案，又是来信第一行颤动的时刻",
     "11:11 is the answer of the letter's second line and also a trigger time of the letter's first line"),
    ("a trigger time given twice", edited("08:00 16:00 -> 06:07", "08:00 08:00 -> 06:07"),     12,
     "08:00 在来信第四行颤动的时刻里写了两次", "08:00 is given twice as a trigger time of the letter's fourth line"),
    ("a character no font has",    edited("我也爱着你。", "我也爱着你🎂。"),                      19,
     "字体里没有“🎂”这个字（U+1F382）：换一个字，或者删掉它",
     "the font has no \u201c🎂\u201d (U+1F382): use another character, or leave it out (font: wqy-microhei.ttc)"),
    ("a sealed line under its hint", edited("我还是单身，", "我还是单身，我还是单身，"),          5,
     "这一行长了 1 个字，封印的框里大约放得下 11 个字（它写到 x = 503，超过 x = 468）",
     "this line is 1 character too long for its seal: about 11 fit (its last character ends at x = 503 at 40 pt in "
     "wqy-microhei.ttc, past x = 468, left of its hint at x = 470, 2 px to spare for its tremble)"),
    ("a line wider than the window", edited("我也爱着你。", "我也爱着你" * 6 + "。"),            19,
     "这一行长了 4 个字，窗口里大约放得下 27 个字（它写到 x = 1290，超过 x = 1140）",
     "this line is 4 characters too long for the window: about 27 fit (it ends at x = 1290"),
    ("a heading wider than the window", edited("砚舟回信：", "砚舟回信" * 8 + "："),            17,
     "这个抬头长了 2 个字，窗口里大约放得下 31 个字", "this heading is 2 characters too long for the window"),
    ("a hint wider than the window", edited("{h}时{m}分", "{h}时{m}分，请等一等再回来看看吧"),  25,
     "提示在来信第三行旁边最长，“时空乱流！时间慢了21时30分，请等一等再回来看看吧”长了 9 个字",
     "the hint, at its longest beside the letter's third line, \u201c时空乱流！时间慢了21时30分，请等一等再回来看看吧\u201d,"
     " is 9 characters too long for the window: about 17 fit"),
    ("a badge under the clock picture", edited("badge    已解封", "badge    已经解开封印"),       26,
     "解封的字样长了 3 个字，时钟图前面大约放得下 3 个字（它写到 x = 710，超过 x = 620）",
     "the badge is 3 characters too long for the room before the clock picture: about 3 fit (it ends at x = 710"),
    ("the reply's heading left out", edited("heading  砚舟回信：\n", ""),                        17,
     "来信的第七行：它只有六行（回信的 heading 是不是漏了？）", "a seventh line in the letter: it has six (is the reply's"),
    ("the reply left out",         DEFAULT[:DEFAULT.index("heading  砚舟回信：")],               16,
     "信需要两个 heading，来信的和回信的，各带六行", "the letter needs two headings"),
    # A letter is input from anyone: past its bounds it is refused at once,
    # and what it quotes is cut whole.
    ("a 1 MB hint",                edited("{h}时{m}分", "{h}" * 349525 + "{m}"),                None,
     "这封信太长了：一封信最多 64 KB（65536 个字节）", "this letter is too long: a letter is at most 64 KB (65536 bytes)"),
    ("a 1 MB sealed line",         edited("我还是单身，", "单" * 349525),                         None, "这封信太长了",
     "this letter is too long"),
    ("a 2 MB reply line",          edited("我也爱着你。", "a" * 1970200),                          None, "这封信太长了",
     "this letter is too long"),
    ("a name of 10,000 characters", edited("name     yanmo", "name     " + "a" * 10000),          3,
     "这一行太长了：文件的一行最多 1000 个字，这一行有 10009 个",
     "this line is too long: a line of the file holds at most 1000 characters, and this one 10009"),
    ("a key of 503 é",             edited("badge    已解封", "é" * 503 + " 已解封"),              26,
     "不认识的词“" + "é" * 40 + "…”", "unknown key \u201c" + "é" * 40 + "…\u201d"),
    ("a reply line of 200 W",      edited("我也爱着你。", "W" * 200),                            19,
     "这一行长了 169 个字，窗口里大约放得下 31 个字", "this line is 169 characters too long for the window: about 31 fit"),
    ("a line of U+200B",           edited("我还是单身，", "\u200b\u200b"),                      5,
     "“line”后面没有内容（只有看不见的字符，比如 U+200B）", "\u201cline\u201d has no value (only characters that cannot be "
     "seen, such as U+200B)"),
    ("a line of U+FEFF",           edited("我还是单身，", "\ufeff"),                             5,
     "“line”后面没有内容（只有看不见的字符，比如 U+FEFF）", "\u201cline\u201d has no value"),
    ("a heading of U+200B",        edited("萤萤来信：", "\u200b"),                              4,
     "“heading”后面没有内容（只有看不见的字符", "\u201cheading\u201d has no value"),
    ("a badge of U+2060 and U+3000", edited("badge    已解封", "badge    \u2060\u3000\u2060"),   26,
     "“badge”后面没有内容（只有看不见的字符，比如 U+2060）", "\u201cbadge\u201d has no value"),
    ("a hint with {{h}m}",         edited("{h}时{m}分", "{{h}m}时{m}分"),                        25,
     "提示里有“{{h}”：只有 {h} 和 {m} 可以写在花括号里", "the hint holds \u201c{{h}\u201d"),
    ("a byte order mark in a key", edited("line     我还是单身，", "\ufeffline     我还是单身，"),  5,
     "词“line”里藏着一个看不见的字符（U+FEFF，字节顺序标记 BOM）：删掉它",
     "the key \u201cline\u201d holds a character that cannot be seen (U+FEFF, a byte order mark): delete it"),
    ("a NUL in a key",             edited("title    雁·陌", "ti\0tle    雁·陌"),                   2,
     "词“title”里藏着一个看不见的字符（U+0000，NUL）", "the key \u201ctitle\u201d holds a character that cannot be seen "
     "(U+0000, NUL)"),
    ("lines ended with CR alone",  DEFAULT.replace("\n", "\r"),                                1,
     "这个文件用 CR 换行（老式苹果电脑的换行）", "this file ends its lines with CR alone"),
    ("U+202E in a line",           edited("我还是单身，", "我还是单身\u202e，"),                  5,
     "字体里没有 U+202E 这个看不见的字符：删掉它（字体：wqy-microhei.ttc）",
     "the font has no U+202E, a character that cannot be seen: delete it (font: wqy-microhei.ttc)"),
    ("forty characters no font has", edited("我也爱着你。", "".join(map(chr, range(0x1F400, 0x1F414)))).replace(
        "让我们一起期待下一次相逢。", "".join(map(chr, range(0x1F500, 0x1F514)))), None,
     "还有 8 处要改，这里没有列出", "and 8 more, not listed here"),
]

# Each bound of a letter, at it and one past it: at the bound that
# refusal is not said (another may be, for what the page can hold); past
# it, it is, at its line.
#  what           at the bound                                          one past                                              line  Chinese / English
BOUNDS = [
    ("the whole letter", DEFAULT + ("#" * 999 + "\n") * 64 + "#" * (65536 - len(DEFAULT.encode()) - 64001) + "\n",
     DEFAULT + ("#" * 999 + "\n") * 64 + "#" * (65537 - len(DEFAULT.encode()) - 64001) + "\n", None,
     "这封信太长了", "this letter is too long"),
    ("a line of the file", DEFAULT + "#" * 1000 + "\n", DEFAULT + "#" * 1001 + "\n", 27,
     "这一行太长了：文件的一行最多 1000 个字，这一行有 1001 个", "this line is too long"),
    ("a title", edited("雁·陌\nname", "雁" * 100 + "\nname"), edited("雁·陌\nname", "雁" * 101 + "\nname"), 2,
     "标题太长了：最多 100 个字，这里有 101 个", "the title is too long: it holds at most 100 characters, and this one 101"),
    ("a name", edited("yanmo", "a" * 64), edited("yanmo", "a" * 65), 3,
     "名字太长了：最多 64 个字", "the name is too long: it holds at most 64 characters"),
    ("a heading", edited("萤萤来信：", "萤" * 200), edited("萤萤来信：", "萤" * 201), 4,
     "抬头太长了：最多 200 个字", "the heading is too long"),
    ("a line", edited("我也爱着你。", "我" * 200), edited("我也爱着你。", "我" * 201), 19,
     "这一行太长了：最多 200 个字", "the line is too long"),
    ("a seal", edited("11:11 -> 18:15", "11:11" + " " * 87 + "-> 18:15"),
     edited("11:11 -> 18:15", "11:11" + " " * 88 + "-> 18:15"), 6, "封印太长了：最多 100 个字", "the seal is too long"),
    ("a hint", edited("{h}时{m}分", "{h}时{m}分" + "等" * 183), edited("{h}时{m}分", "{h}时{m}分" + "等" * 184), 25,
     "提示太长了：最多 200 个字", "the hint is too long"),
    ("a badge", edited("已解封", "封" * 200), edited("已解封", "封" * 201), 26,
     "解封的字样太长了：最多 200 个字", "the badge is too long"),
]


# A good letter as editors save it (Windows Notepad: a byte order mark
# first, CR LF line ends): taken, and read as the same letter.
#  saved                          its text
SAVED = [
    ("with a byte order mark",    "\ufeff" + DEFAULT),
    ("with CR LF line ends",      DEFAULT.replace("\n", "\r\n")),
    ("as Windows Notepad saves it", "\ufeff" + DEFAULT.replace("\n", "\r\n")),
]


def said(err, path, line, zh, en):
    """Whether the refusals say zh at path:line, and en on the line after it."""
    where = "%s:%d: " % (path, line) if line else "%s: " % path
    lines = err.splitlines()
    return any(a.startswith(where) and zh in a and b.startswith(where) and en in b for a, b in zip(lines, lines[1:]))


if sys.argv[1:2] == ["--seeds"]:
    # The fuzzer's seeds (scripts/test): each letter of the tables, the
    # large ones as large as the bounds.
    os.makedirs(sys.argv[2], exist_ok=True)
    seeds = [text for _, text, *_ in ROWS] + [t for _, at, past, *_ in BOUNDS for t in (at, past)] + \
        [text for _, text in SAVED]
    for k, text in enumerate(seeds):
        with open(os.path.join(sys.argv[2], "row%02d.txt" % k), "wb") as f:
            f.write(text.encode())
    sys.exit(0)

before = os.path.join(scratch, "before")
r = tool("build", write("good.txt", DEFAULT), before)
check(r.returncode == 0 and not r.stderr, "the tree's letter is good: %s" % r.stderr.strip())
made = snapshot(before)
# Each row in a directory of its own, beside its own copy of those files:
# a letter wrongly taken is said at its row alone.
for n, (what, text, line, zh, en) in enumerate(ROWS):
    row = os.path.join(scratch, "row%02d" % n)
    os.mkdir(row)
    path = write("broken.txt", text, row)
    r = tool("check", path)
    check(r.returncode == 1 and said(r.stderr, path, line, zh, en) and not r.stdout,
          "%s: refused at %s:%s, in Chinese and in English: %s" % (what, os.path.basename(path), line,
                                                                  " / ".join(r.stderr.splitlines()[:2])))
    fresh, over = os.path.join(row, "fresh"), os.path.join(row, "before")
    shutil.copytree(before, over)
    r = tool("build", path, fresh)
    r2 = tool("build", path, over)
    check(r.returncode == 1 and r2.returncode == 1 and not os.path.exists(fresh) and snapshot(over) == made,
          "%s: and nothing written, in a new directory or over the files there" % what)

for what, at, past, line, zh, en in BOUNDS:
    r = tool("check", write("at.txt", at))
    r2 = tool("check", write("past.txt", past))
    check(not said(r.stderr, os.path.join(scratch, "at.txt"), line, zh, en) and r2.returncode == 1 and
          said(r2.stderr, os.path.join(scratch, "past.txt"), line, zh, en),
          "%s: at its bound not refused for its length; one past it, refused at line %s: %s" % (
              what, line, " / ".join(r2.stderr.splitlines()[:2])))
at = BOUNDS[0][1]
check(len(at.encode()) == 65536 and tool("check", write("at.txt", at)).returncode == 0,
      "a good letter of 64 KB is taken whole")
same = tool("json", write("good.txt", DEFAULT)).stdout
for what, text in SAVED:
    path = write("saved.txt", text)
    r = tool("check", path)
    check(r.returncode == 0 and not r.stderr and tool("json", path).stdout == same,
          "a good letter saved %s is taken, and read as the same letter: %s" % (what, r.stderr.strip()))

# What is quoted is cut between characters, so json's answer is UTF-8.
r = tool("json", write("keys.txt", edited("badge    已解封", "é" * 503 + " 已解封")))
read = json.loads(r.stdout.encode().decode("utf-8", "strict"))
check(r.returncode == 1 and read["refusals"][0]["zh"] == "不认识的词“%s…”：信的每一行以 title、name、heading、line、seal、"
      "hint 或 badge 开头" % ("é" * 40), "json's answer for a key of 503 é is UTF-8, the key cut after 40: %s"
      % read["refusals"])

# A character the font lacks that another font has is the letter's to
# mend, at its line, in the words the check gives with the font named.
both = os.path.join(scratch, "fonts.conf")
with open(both, "w") as f:
    f.write('<?xml version="1.0"?>\n<fontconfig><dir>/usr/share/fonts/truetype/wqy</dir><dir>/usr/share/fonts/'
            'truetype/dejavu</dir><cachedir>%s</cachedir></fontconfig>\n' % os.path.join(scratch, "fontcache"))
for what, old, new, line in (("U+202E", "我还是单身，", "我还是单身\u202e，", 5), ("🎂", "我也爱着你。", "我也爱着你🎂。", 19)):
    path = write("dejavu.txt", edited(old, new))
    answers = [subprocess.run([TOOL] + font + ["check", path], capture_output=True, text=True,
                              env={**os.environ, "FONTCONFIG_FILE": both})
               for font in ([], ["--font", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"])]
    check(all(a.returncode == 1 for a in answers) and answers[0].stderr == answers[1].stderr and
          said(answers[0].stderr, path, line, "字体里没有", "(font: wqy-microhei.ttc)"),
          "%s with DejaVu installed: refused at line %d with and without --font, alike: %s"
          % (what, line, " / ".join(answers[0].stderr.splitlines()[:2])))

path = os.path.join(scratch, "latin1.txt")   # its title typed in an editor set to Latin-1
with open(path, "wb") as f:
    f.write(DEFAULT.encode().replace("雁·陌\nname".encode(), "Yan·Mo\nname".encode("latin-1")))
r = tool("check", path)
check(r.returncode == 1 and said(r.stderr, path, 2, "这一行不是 UTF-8 文字（字节 0xB7）：请把信存成 UTF-8",
                                 "this line is not UTF-8 text (byte 0xB7): save the letter as UTF-8"),
      "a letter saved as Latin-1 is refused as not UTF-8, at its line: " + r.stderr.strip())
r = tool("check", os.path.join(scratch, "nowhere.txt"))
check(r.returncode == 2 and "nowhere.txt: No such file or directory" in r.stderr,
      "a letter that is not there: " + r.stderr.strip())
several = write("several.txt", edited("name     yanmo", "name     My letter").replace("13:14 -> 20:53", "11:11 -> 20:53"))
r = tool("check", several)
check(r.returncode == 1 and said(r.stderr, several, 3, "名字“My letter”", "the name") and
      said(r.stderr, several, 8, "11:11 既是", "11:11 is") and r.stderr.index(":3: ") < r.stderr.index(":8: "),
      "a letter wrong in two places is told both, in the order of its lines: %s" % r.stderr.strip().splitlines())

# The commands refuse it too, before they build or make anything.
broken = write("broken.txt", edited("13:14 -> 20:53", "11:11 -> 20:53"))
says = "%s:8: 11:11 既是来信第二行颤动的时刻" % broken
releases = snapshot(os.path.join(SOURCE, "dist", "release"))
for command in (["scripts/run", "--letter", broken], ["scripts/release", "--letter", broken],
                ["scripts/release", "--check", "--letter", broken]):
    r = subprocess.run(command, cwd=SOURCE, capture_output=True, text=True, timeout=300)
    check(r.returncode == 1 and r.stderr.startswith(says) and "11:11 is a trigger time" in r.stderr and not r.stdout,
          "%s refuses it at once, saying why: %s" % (" ".join(command[:-1]), r.stderr.strip()))
check(not [d for d in os.listdir(SOURCE) if d == "build-letter-yanmo"] and
      snapshot(os.path.join(SOURCE, "dist", "release")) == releases, "having built and released nothing")
build = os.path.join(scratch, "build")
r = subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DYANMO_LETTER=" + broken, "-DBUILD_TESTING=OFF",
                    "-DYANMO_LETTERTOOL=" + TOOL], capture_output=True, text=True, timeout=120)
# CMake breaks a long message into lines of its own.
check(r.returncode != 0 and "11:11既是来信第二行颤动的时刻" in "".join(r.stderr.split()) and
      "11:11 is a trigger time of the letter's second line" in " ".join(r.stderr.split()) and
      not os.path.exists(os.path.join(build, "letter")),
      "cmake -DYANMO_LETTER refuses it and writes nothing: " + " ".join(r.stderr.split()))

# What good letters give.
assets = os.path.join(before, "assets")
shipped = sorted(f for f in os.listdir(os.path.join(SOURCE, "assets")))
check(sorted(os.listdir(assets)) == shipped and
      not filecmp.cmpfiles(assets, os.path.join(SOURCE, "assets"), shipped, shallow=False)[1],
      "the tree's assets are the files drawn for its letter, and the letter itself, byte for byte: %s" % shipped)


def letterof(text):
    """lettertool's reading of a letter, and its files."""
    out = os.path.join(scratch, "made")
    shutil.rmtree(out, ignore_errors=True)
    path = write("made.txt", text)
    r = tool("build", path, out)
    read = json.loads(tool("json", path).stdout)
    return r.returncode, read, sorted(os.listdir(os.path.join(out, "assets")))


status, read, files = letterof(DEFAULT)
check(status == 0 and "7.png" not in files, "the tree's reply (09:15) shares line 2's picture (21:15): no 7.png")
status, read, files = letterof(edited("00:00 -> 09:15", "00:00 -> 09:16"))
check(status == 0 and "7.png" in files, "a reply at 09:16 reads otherwise than 21:15 on the dial: its own picture, 7.png")
status, read, files = letterof(edited("00:00 -> 09:15", "00:00 -> 10:15"))
check(status == 0 and "7.png" in files, "and so does one at 10:15, by its hour")
status, read, files = letterof(edited("{h}时{m}分", "{m}分{h}时"))
check(read["seals"][0]["hints"] == ["时空乱流！时间慢了4分7时"], "a hint may give the minutes first: %s" % read["seals"][0])
status, read, files = letterof(edited("时空乱流！", "时空乱流100%！"))
check(read["seals"][2]["hints"] == ["时空乱流100%！时间慢了8时41分", "时空乱流100%！时间慢了21时30分",
                                    "时空乱流100%！时间慢了19时52分"],
      "a %% in the hint stays a %%, and each trigger time has its own hint: %s" % read["seals"][2]["hints"])

# What the page for writing letters asks on every change, one run for both:
# preview answers as json does and, for a letter with nothing wrong, writes
# the files build writes for the program to read; for a broken one, none.
for text, refuses in ((DEFAULT, False), (edited("13:14 -> 20:53", "11:11 -> 20:53"), True)):
    path, out, built = write("letter.txt", text), os.path.join(scratch, "preview"), os.path.join(scratch, "built")
    for d in (out, built):
        shutil.rmtree(d, ignore_errors=True)
    r = tool("preview", path, out)
    tool("build", path, built)
    check(r.returncode == (1 if refuses else 0) and json.loads(r.stdout) == json.loads(tool("json", path).stdout) and
          (not os.path.exists(out) if refuses else snapshot(os.path.join(out, "assets")) ==
           snapshot(os.path.join(built, "assets"))),
          "preview %s: json's answer, and %s" % ("a broken letter" if refuses else "the tree's letter",
                                                 "no files" if refuses else "the program's files, as build writes them"))

# The form's words: a blank letter, as the page for writing letters makes
# it, is refused at every field, each in the words the form speaks, and a
# line too long says by how many characters, with no x, pt or font.
blank = "".join("%-9s%s\n" % (key, " -> " if key == "seal" else "") for key in
                ["title", "name", "heading"] + ["line", "seal"] * 6 + ["heading", "line", "line", "line", "seal"] +
                ["line"] * 3)
read = json.loads(tool("json", write("blank.txt", blank)).stdout)
fields = {(r["field"], r["box"]): (r["formzh"], r["formen"]) for r in read["refusals"]}
want = [(0, -1, "标题是空的", "the title is empty"), (1, -1, "文件名是空的", "the file name is empty"),
        (2, -1, "来信的抬头是空的", "the letter's heading is empty"), (9, -1, "来信第六行是空的", "line 6 of the letter is empty"),
        (16, 0, "来信第一行的醒来时刻是空的", "the time line 1 of the letter wakes is empty"),
        (16, 3, "来信第一行的解封时刻是空的", "the time line 1 of the letter opens for good is empty"),
        (24, 3, "回信第三行的解封时刻是空的", "the time line 3 of the reply opens for good is empty"),
        (15, -1, "回信第六行是空的", "line 6 of the reply is empty")]
check(len(read["refusals"]) == 30 and all(fields.get((f, b), ("", ""))[0].startswith(zh) and
                                          fields[(f, b)][1].startswith(en) for f, b, zh, en in want),
      "a blank letter: each of its 30 fields refused at once, in the form's words: %s" % list(fields.values())[:4])
# field   box  typed                                  form's words, Chinese / English
FORM = [
    (4,   -1, edited("我还是单身，", "我还是单身，我还是单身，"), "来信第一行多了 1 个字：封印的框里大约放得下 11 个字",
     "line 1 of the letter: 1 character too many, about 11 fit in its seal"),
    (17,  0,  edited("13:14 -> 20:53", "11:11 -> 20:53"),    "来信第二行的醒来时刻 11:11也是来信第一行的醒来时刻",
     "the time line 2 of the letter wakes, 11:11, is also the time line 1 of the letter wakes"),
    (18,  1,  edited("12:34 23:45 01:23", "12:34 7:5 01:23"),  "来信第三行的第二个醒来时刻“7:5”不是一天里的时刻",
     "the second time line 3 of the letter wakes, \u201c7:5\u201d, is not a time of day"),
    (16,  3,  edited("11:11 -> 18:15", "11:11 -> 25:00"),    "来信第一行的解封时刻“25:00”不是一天里的时刻",
     "the time line 1 of the letter opens for good, \u201c25:00\u201d, is not a time of day"),
    (1,   -1, edited("name     yanmo", "name     Li Yue"),    "文件名“Li Yue”只能用小写英文字母、数字和 -",
     "the file name \u201cLi Yue\u201d may hold only lower-case letters"),
    (13,  -1, edited("让我们", "让我们🎂"),                   "回信第四行里的“🎂”字体里没有", "line 4 of the reply holds \u201c🎂\u201d, "
     "which the font does not have"),
    (29,  -1, edited("badge    已解封", "badge    已经解开封印"), "解封的字样多了 3 个字：时钟图前面大约放得下 3 个字",
     "the badge: 3 characters too many"),
]
for field, box, text, zh, en in FORM:
    read = json.loads(tool("json", write("form.txt", text)).stdout)
    said_there = [(r["formzh"], r["formen"]) for r in read["refusals"] if (r["field"], r["box"]) == (field, box)]
    plain = all(not any(w in r["formzh"] + r["formen"] for w in ("x =", " pt", ".ttc", "package", "软件包"))
                for r in read["refusals"])
    check(said_there and zh in said_there[0][0] and en in said_there[0][1] and plain,
          "at field %d, box %d, in the form's words, with no measure of pixels or fonts: %s" % (field, box, said_there))
read = json.loads(tool("json", write("room.txt", DEFAULT)).stdout)
check(read["room"][4:10] == [5, 1, 2, 2, 2, 0] and read["room"][16] is None,
      "each line's room left, in characters, for the form: %s" % read["room"][4:16])
finish()
