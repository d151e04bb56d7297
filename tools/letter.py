#!/usr/bin/env python3
"""Reads a letter file, checks it, and writes the tables the program is
built from. letters/yanmo.txt is the letter this program has always shown;
README.md ("Your own letter") says how to write another.

    letter.py LETTER            checks the letter; writes nothing
    letter.py --name LETTER     checks it and prints its name
    letter.py LETTER OUTDIR     checks it, then writes into OUTDIR:
        page.inc     the title and the page's texts (src/letters/page.cpp)
        seals.inc    the seal timetable, hint and badge (src/letters/seals.cpp)
        letter.cmake the title, the name and whether the reply has a picture
                     of its own, for the build and its packages

Everything is checked before anything is written, and a letter that is
refused leaves OUTDIR as it was: the message names the file, the line and
what is wrong, and the exit status is 1.

Python, not C++: the build runs this while it is configured, for Linux,
Windows and the web alike, before any compiler for the build machine is at
hand. The characters and widths are checked with the program's own
libraries all the same: fontconfig picks the font as the Linux program
picks it, and SDL2_ttf measures each text as the program renders it (both
through ctypes, from the packages the Linux build needs anyway).
"""
import ctypes
import os
import re
import sys

KEYS = ("title", "name", "heading", "line", "seal", "hint", "badge")
DEFAULTS = {"hint": "时空乱流！时间慢了{h}时{m}分", "badge": "已解封"}
ORDINALS = ("first", "second", "third", "fourth", "fifth", "sixth")
REPLYSEALED = 2                 # the reply's one sealed line: its third
MAXTRIGGERS = 3

# The page, in window pixels at 100 % (src/letters/page.cpp, letters.h).
FAMILY = "Microsoft yahei"      # as the program asks fontconfig for it
TXTSIZE, SMALLTXTSIZE = 40, 36  # point sizes: lines, hints, badge; headings
WINDOWW = 1140
LINEX, HINTX, CLOCKX = 50, 470, 620
MAXTREMBLE = 2                  # px an opened line moves by

# Characters a title may not hold: each has a meaning in the installer
# script, the version resource, the .desktop entry or the web page.
TITLEBANNED = '"\\$`<>&@%;'


def fail(message):
    print("letter: " + message, file=sys.stderr)
    sys.exit(1)


def hhmm(t):
    return "%02d:%02d" % (t // 60, t % 60)


def where(part, i):
    return "the %s's %s line" % ("letter" if part == 0 else "reply", ORDINALS[i])


# ---------------------------------------------------------------- reading

def read(path):
    """The letter as a dict: title, name, hint, badge (each with the line it
    is on in 'at'), and parts: the letter and the reply, each a heading and
    its lines, every line with its seal or None."""
    def refuse(n, message):
        fail("%s:%d: %s" % (path, n, message))

    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        fail("%s: cannot read it: %s" % (path, e.strerror))
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        refuse(data[:e.start].count(b"\n") + 1,
               "this is not UTF-8 text (byte 0x%02X): save the letter as UTF-8" % data[e.start])
    if text.startswith("\ufeff"):          # some editors begin UTF-8 with a mark
        text = text[1:]

    letter = {"at": {}, "parts": [], "path": path}
    last = None                            # the line a seal may follow
    for n, raw in enumerate(text.split("\n"), 1):
        item = raw.strip()
        if not item or item.startswith("#"):
            continue
        key, value = re.match(r"(\S+)\s*(.*)", item).groups()
        if key not in KEYS:
            refuse(n, "unknown key \u201c%s\u201d: a line of the letter begins with one of %s"
                   % (key, ", ".join(KEYS)))
        if not value:
            refuse(n, "\u201c%s\u201d has no value: write it after the key, on the same line" % key)
        bad = [c for c in value if ord(c) < 32 or 0x7F <= ord(c) < 0xA0]
        if bad:
            refuse(n, "the %s holds a control character (U+%04X)" % (key, ord(bad[0])))
        parts = letter["parts"]
        if key in ("title", "name", "hint", "badge"):
            if key in letter:
                refuse(n, "a second %s: the first is on line %d" % (key, letter["at"][key]))
            letter[key] = value
            letter["at"][key] = n
            last = None
        elif key == "heading":
            if len(parts) == 2:
                refuse(n, "a third heading: a letter has two, one for the letter and one for the reply")
            if parts and len(parts[0]["lines"]) < 6:
                refuse(n, "the letter has %d lines before the reply's heading; it needs six"
                       % len(parts[0]["lines"]))
            parts.append({"heading": value, "at": n, "lines": []})
            last = None
        elif key == "line":
            if not parts:
                refuse(n, "a line before any heading: the letter begins with its heading")
            lines = parts[-1]["lines"]
            if len(lines) == 6:
                refuse(n, "a seventh line in the %s: it has six" % ("letter" if len(parts) == 1 else "reply"))
            last = {"text": value, "at": n, "seal": None}
            lines.append(last)
        else:                              # a seal, after the line it seals
            if last is None:
                refuse(n, "a seal must come right after the line it seals")
            part, i = len(parts) - 1, len(parts[-1]["lines"]) - 1
            if last["seal"]:
                refuse(n, "a second seal for %s (its seal is on line %d)" % (where(part, i), last["seal"]["at"]))
            if part == 1 and i != REPLYSEALED:
                refuse(n, "%s cannot be sealed: in the reply only the third line is" % where(part, i))
            last["seal"] = readseal(value, n, refuse)

    at_end = max(1, text.count("\n") + (not text.endswith("\n")))
    for key in ("title", "name"):
        if key not in letter:
            fail("%s: no %s: add a line such as \u201c%s    %s\u201d" %
                 (path, key, key, "雁·陌" if key == "title" else "yanmo"))
    if len(letter["parts"]) < 2:
        refuse(at_end, "the letter needs two headings, the letter's and the reply's, each with six lines")
    if len(letter["parts"][1]["lines"]) < 6:
        refuse(at_end, "the reply has %d lines; it needs six" % len(letter["parts"][1]["lines"]))
    for part, p in enumerate(letter["parts"]):
        for i, line in enumerate(p["lines"]):
            if (part == 0 or i == REPLYSEALED) and not line["seal"]:
                refuse(line["at"], "%s has no seal: write \u201cseal  TIMES -> ANSWER\u201d after it "
                       "(every line of the letter is sealed, and the reply's third)" % where(part, i))
    for key in DEFAULTS:
        letter.setdefault(key, DEFAULTS[key])
    checkwords(letter, refuse)
    checktimes(letter, refuse)
    return letter


def readtime(word, n, refuse):
    m = re.fullmatch(r"(\d\d):(\d\d)", word)
    if not m or int(m[1]) > 23 or int(m[2]) > 59:
        refuse(n, "\u201c%s\u201d is not a time of day: write hh:mm, from 00:00 to 23:59" % word)
    return int(m[1]) * 60 + int(m[2])


def readseal(value, n, refuse):
    if value.count("->") != 1:
        refuse(n, "a seal is its trigger times, then -> and its answer, as in \u201cseal  11:11 -> 18:15\u201d")
    before, after = value.split("->")
    words, answer = before.split(), after.split()
    if not words:
        refuse(n, "a seal needs at least one trigger time before ->")
    if len(words) > MAXTRIGGERS:
        refuse(n, "%d trigger times: a line has at most three" % len(words))
    if len(answer) != 1:
        refuse(n, "a seal has one answer after ->, not %d" % len(answer))
    return {"triggers": [readtime(w, n, refuse) for w in words], "answer": readtime(answer[0], n, refuse), "at": n}


def checkwords(letter, refuse):
    at = letter["at"]
    if not re.fullmatch(r"[a-z0-9][a-z0-9-]+", letter["name"]):
        refuse(at["name"], "the name \u201c%s\u201d may hold only lower-case ASCII letters, digits and -, "
               "at least two of them and not beginning with -: the downloads, the installed program "
               "and its package are named with it" % letter["name"])
    bad = [c for c in letter["title"] if c in TITLEBANNED]
    if bad:
        refuse(at["title"], "the title may not hold \u201c%s\u201d: the installer, the .desktop entry and "
               "the web page give it a meaning of their own" % bad[0])
    if "hint" in at:
        hint = letter["hint"]
        for field in ("{h}", "{m}"):
            if hint.count(field) != 1:
                refuse(at["hint"], "the hint must hold %s once, where the %s of the offset go (it holds it %d times)"
                       % (field, "hours" if field == "{h}" else "minutes", hint.count(field)))
        other = re.sub(r"\{[hm]\}", "", hint)
        if "{" in other or "}" in other:
            odd = re.search(r"\{[^}]*\}?|\}", other)[0]
            refuse(at["hint"], "the hint holds \u201c%s\u201d: only {h} and {m} may stand in braces" % odd)


def checktimes(letter, refuse):
    """No time of day belongs to two lines, and no answer is a trigger time:
    the solving rule asks which line a minute is the answer of."""
    seen = {}
    for part, p in enumerate(letter["parts"]):
        for i, line in enumerate(p["lines"]):
            seal = line["seal"]
            if not seal:
                continue
            for kind, t in [("a trigger time", t) for t in seal["triggers"]] + [("the answer", seal["answer"])]:
                what = "%s of %s" % (kind, where(part, i))
                if t in seen:
                    first, firstat = seen[t]
                    refuse(seal["at"], "%s is %s and also %s (line %d): a time of day may be a trigger time "
                           "or an answer of one line only, and no answer may also be a trigger time"
                           % (hhmm(t), what, first, firstat) if first != what else
                           "%s is given twice as %s" % (hhmm(t), what))
                seen[t] = (what, seal["at"])


# ---------------------------------------------------------------- the font

def library(name, package):
    try:
        return ctypes.CDLL(name)
    except OSError:
        fail("cannot load %s to check the letter's characters and widths: install %s (scripts/setup)"
             % (name, package))


def openfont(chars):
    """The font file and face the Linux program would draw these characters
    with: the best match for its family among the fonts that have them all.
    Or None and, for the message, the characters no font has, else those the
    closest font lacks, and that font's file."""
    fc = library("libfontconfig.so.1", "libfontconfig1")
    for f in ("FcCharSetCreate", "FcPatternCreate", "FcFontSort"):
        getattr(fc, f).restype = ctypes.c_void_p

    class FcFontSet(ctypes.Structure):
        _fields_ = [("nfont", ctypes.c_int), ("sfont", ctypes.c_int), ("fonts", ctypes.POINTER(ctypes.c_void_p))]
    fc.FcFontSort.restype = ctypes.POINTER(FcFontSet)
    fc.FcFontSort.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]
    for f in ("FcCharSetAddChar", "FcCharSetHasChar"):
        getattr(fc, f).argtypes = [ctypes.c_void_p, ctypes.c_uint32]
    fc.FcCharSetIsSubset.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    fc.FcPatternAddString.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
    fc.FcPatternAddCharSet.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
    fc.FcPatternAddBool.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    fc.FcConfigSubstitute.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
    fc.FcDefaultSubstitute.argtypes = [ctypes.c_void_p]
    for f in ("FcPatternGetCharSet", "FcPatternGetString", "FcPatternGetInteger"):
        getattr(fc, f).argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p]
    if not fc.FcInit():
        fail("fontconfig cannot start, so the letter's characters cannot be checked")
    need = fc.FcCharSetCreate()
    for c in chars:
        fc.FcCharSetAddChar(need, ord(c))
    pattern = fc.FcPatternCreate()
    fc.FcPatternAddString(pattern, b"family", FAMILY.encode())
    fc.FcPatternAddCharSet(pattern, b"charset", need)
    fc.FcPatternAddBool(pattern, b"scalable", 1)
    fc.FcConfigSubstitute(None, pattern, 0)
    fc.FcDefaultSubstitute(pattern)
    result = ctypes.c_int()
    fonts = fc.FcFontSort(None, pattern, 0, None, ctypes.byref(result))
    candidates = []                       # (file, face, the characters it lacks)
    for k in range(fonts.contents.nfont if fonts else 0):
        font = fonts.contents.fonts[k]
        has, file, face = ctypes.c_void_p(), ctypes.c_char_p(), ctypes.c_int()
        if fc.FcPatternGetCharSet(font, b"charset", 0, ctypes.byref(has)) != 0 or \
           fc.FcPatternGetString(font, b"file", 0, ctypes.byref(file)) != 0:
            continue
        if fc.FcPatternGetInteger(font, b"index", 0, ctypes.byref(face)) != 0:
            face.value = 0
        lacks = [c for c in chars if not fc.FcCharSetHasChar(has, ord(c))]
        candidates.append((file.value.decode(), face.value, lacks))
        if not lacks:
            return file.value.decode(), face.value, [], None
    nowhere = [c for c in chars if all(c in lacks for _, _, lacks in candidates)]
    if nowhere or not candidates:
        return None, None, nowhere or list(chars), None
    closest = min(candidates, key=lambda f: len(f[2]))
    return None, None, closest[2], closest[0]


def sizer(file, face):
    """width(text, size, ink): the text's width in px as SDL2_ttf renders
    it, or with ink, where its last glyph's ink ends."""
    ttf = library("libSDL2_ttf-2.0.so.0", "libsdl2-ttf-2.0-0")
    ttf.TTF_OpenFontIndex.restype = ctypes.c_void_p
    ttf.TTF_OpenFontIndex.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_long]
    ttf.TTF_SizeUTF8.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p]
    ttf.TTF_GlyphMetrics32.argtypes = [ctypes.c_void_p, ctypes.c_uint32] + [ctypes.c_void_p] * 5
    if ttf.TTF_Init() < 0:
        fail("SDL2_ttf cannot start, so the letter's widths cannot be measured")
    fonts = {}

    def width(text, size, ink=False):
        if size not in fonts:
            fonts[size] = ttf.TTF_OpenFontIndex(file.encode(), size, face)
            if not fonts[size]:
                fail("SDL2_ttf cannot open the font %s to measure the letter" % file)
        w, h = ctypes.c_int(), ctypes.c_int()
        if ttf.TTF_SizeUTF8(fonts[size], text.encode(), ctypes.byref(w), ctypes.byref(h)) < 0:
            fail("SDL2_ttf cannot measure \u201c%s\u201d" % text)
        if not ink:
            return w.value
        # Where the last glyph's ink ends: a full-width 。 or ， inks only
        # the left of its cell, and the hint may cover the rest of the box.
        m = [ctypes.c_int() for _ in range(5)]    # minx, maxx, miny, maxy, advance
        if ttf.TTF_GlyphMetrics32(fonts[size], ord(text[-1]), *map(ctypes.byref, m)) < 0:
            fail("SDL2_ttf cannot measure \u201c%s\u201d" % text[-1])
        return w.value - m[4].value + max(m[1].value, 0)
    return width


def hinttext(letter, offset):
    return letter["hint"].replace("{h}", str(offset // 60)).replace("{m}", str(offset % 60))


def offsets(seal):
    return [(seal["answer"] - t) % 1440 for t in seal["triggers"]]


def drawn(letter):
    """Every text the program draws, with its size, the file line it comes
    from, what it is, where it stands and must end, and why; a sealed line
    is measured to its ink: (text, size, at, what, x, limit, why, ink)."""
    at = letter["at"]
    texts = []
    for part, p in enumerate(letter["parts"]):
        heading = "the %s's heading" % ("letter" if part == 0 else "reply")
        texts.append((p["heading"], SMALLTXTSIZE, p["at"], heading, 0, WINDOWW, "the window's right edge", False))
        for i, line in enumerate(p["lines"]):
            if line["seal"]:
                texts.append((line["text"], TXTSIZE, line["at"], where(part, i), LINEX, HINTX - MAXTREMBLE,
                              "x = %d, left of its hint at x = %d (an opened line trembles by %d px)"
                              % (HINTX - MAXTREMBLE, HINTX, MAXTREMBLE), True))
                for o in offsets(line["seal"]):
                    texts.append((hinttext(letter, o), TXTSIZE, at.get("hint", line["seal"]["at"]),
                                  "the hint of %s" % where(part, i), HINTX, WINDOWW, "the window's right edge", False))
            else:
                texts.append((line["text"], TXTSIZE, line["at"], where(part, i), LINEX, WINDOWW,
                              "the window's right edge", False))
    texts.append((letter["badge"], TXTSIZE, at.get("badge", 1), "the badge", HINTX, CLOCKX,
                  "the clock picture beside it at x = %d" % CLOCKX, False))
    return texts


def checkfont(letter):
    """Every character has a glyph, and every text fits where it stands."""
    texts = drawn(letter)
    chars, first = "", {}
    for text, _, at, *_ in texts:
        for c in text:
            if c not in first:
                first[c] = at
                chars += c
    file, face, lacks, closest = openfont(chars)
    if not file:
        c = lacks[0]
        fail("%s:%d: the character \u201c%s\u201d (U+%04X) %s" % (
            letter["path"], first[c], c, ord(c),
            "is in no installed font" if not closest else
            "is not in %s, the installed font that has the most of the letter's characters; "
            "no one font has them all" % closest))
    width = sizer(file, face)
    for text, size, at, what, x, limit, why, ink in texts:
        w = width(text, size, ink)
        if x + w > limit:
            fail("%s:%d: %s, \u201c%s\u201d, %s at x = %d at %d pt in %s, past %s: "
                 "shorten it by %d px (a character is %d px)" % (
                     letter["path"], at, what, text, "ends its last character" if ink else "ends",
                     x + w, size, os.path.basename(file), why, x + w - limit, size))


# ---------------------------------------------------------------- writing

def cstring(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def reads12(a, b):
    """Whether two times of day read the same on a 12-hour dial."""
    return (a // 60) % 12 == (b // 60) % 12 and a % 60 == b % 60


def pictures(letter):
    """The clock pictures to draw: (number, answer), 1 to 6 for the letter's
    lines and 7 for the reply when its answer reads otherwise than line 2's."""
    lines = letter["parts"][0]["lines"]
    reply = letter["parts"][1]["lines"][REPLYSEALED]["seal"]["answer"]
    drawn = [(i + 1, line["seal"]["answer"]) for i, line in enumerate(lines)]
    if not reads12(reply, lines[2]["seal"]["answer"]):
        drawn.append((7, reply))
    return drawn


def pageinc(letter):
    base = os.path.basename(letter["path"])
    out = ["// Made by tools/letter.py from %s: edit the letter, not this." % base]
    first, reply = letter["parts"]
    out.append("const char lettertitle[] = %s;" % cstring(letter["title"]))
    out.append("const char lettername[] = %s;" % cstring(letter["name"]))
    out.append("static const char *const letterheadingtext = %s;" % cstring(first["heading"]))
    out.append("static const char *const replyheadingtext = %s;" % cstring(reply["heading"]))
    out.append("")
    for name, p in (("lettertexts", first), ("replytexts", reply)):
        out.append("const char *const %s[6] = {" % name)
        for i, line in enumerate(p["lines"]):
            text = "    " + cstring(line["text"]) + ("," if i < 5 else "};")
            if p is reply and i == REPLYSEALED:
                text += " " * max(1, 40 - len(text)) + "/* the reply's sealed line */"
            out.append(text)
    return "\n".join(out) + "\n"


def sealsinc(letter):
    base = os.path.basename(letter["path"])
    lines = [l["seal"] for l in letter["parts"][0]["lines"]]
    reply = letter["parts"][1]["lines"][REPLYSEALED]["seal"]
    def pair(t):
        return "{%d, %d}" % (t // 60, t % 60)
    out = ["// Made by tools/letter.py from %s: edit the letter, not this." % base]
    out.append("/* line   trigger times                    hint offsets (h, min)            answer */")
    for label, seal in [(" %d" % i, s) for i, s in enumerate(lines)] + [("reply", reply)]:
        out.append("/* %-6s %-32s %-32s %s  */" % (label, ", ".join(hhmm(t) for t in seal["triggers"]),
                                                  ", ".join("%d %d" % (o // 60, o % 60) for o in offsets(seal)),
                                                  hhmm(seal["answer"])))
    out.append("const int letterntimes[6] = {%s};" % ", ".join(str(len(s["triggers"])) for s in lines))
    out.append("const int lettertimes[6][3][2] = {")
    out.append(",\n".join("    {%s}" % ", ".join(pair(t) for t in s["triggers"]) for s in lines) + "};")
    out.append("const int letterclocks[6][3][2] = {")
    out.append(",\n".join("    {%s}" % ", ".join(pair(o) for o in offsets(s)) for s in lines) + "};")
    out.append("const int letteranswers[6][2] = {%s};" % ", ".join(pair(s["answer"]) for s in lines))
    out.append("const int replytime[2] = %s;" % pair(reply["triggers"][0]))
    out.append("const int replyclock[2] = %s;" % pair(offsets(reply)[0]))
    out.append("const int replyanswer[2] = %s;" % pair(reply["answer"]))
    out.append("")
    hint = letter["hint"]
    fmt = hint.replace("%", "%%").replace("{h}", "%d").replace("{m}", "%d")
    out.append("const char *const hintformat = %s;  /* the offset's %s */" % (
        cstring(fmt), "hours, then minutes" if hint.index("{h}") < hint.index("{m}") else "minutes, then hours"))
    out.append("static const int hintfirst = %d;                          /* 0: hours first, 1: minutes */"
               % (hint.index("{m}") < hint.index("{h}")))
    out.append("const char *const oktext = %s;" % cstring(letter["badge"]))
    own = len(pictures(letter)) == 7
    out.append("static const int replyclockimg = %d;%s" % (6 if own else 2, " " * 27 + (
        "/* the reply's own picture, 7.png */" if own else "/* the reply shares 3.png */")))
    return "\n".join(out) + "\n"


def lettercmake(letter):
    return ("# Made by tools/letter.py from %s.\n"
            "set(YANMO_TITLE \"%s\")\n"
            "set(YANMO_NAME \"%s\")\n"
            "set(YANMO_PICTURES %s)\n" % (os.path.basename(letter["path"]), letter["title"], letter["name"],
                                          " ".join("%d.png" % n for n, _ in pictures(letter))))


def write(outdir, files):
    """Each file replaced whole, and only where it changed (so that the
    build recompiles only what the letter changed)."""
    os.makedirs(outdir, exist_ok=True)
    for name, text in files.items():
        path = os.path.join(outdir, name)
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except OSError:
            pass
        with open(path + ".new", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(path + ".new", path)


def main(argv):
    name = argv[:1] == ["--name"]
    argv = argv[name:]
    if len(argv) not in (1, 2) or argv[0].startswith("-") or (name and len(argv) != 1):
        fail("usage: letter.py LETTER [OUTDIR], or letter.py --name LETTER")
    letter = read(argv[0])
    checkfont(letter)
    if name:
        print(letter["name"])
    if len(argv) == 2:
        write(argv[1], {"page.inc": pageinc(letter), "seals.inc": sealsinc(letter),
                        "letter.cmake": lettercmake(letter)})


if __name__ == "__main__":
    main(sys.argv[1:])
