#!/usr/bin/env python3
"""Makes the program's images, byte for byte the same every time:
assets/1.png ... 6.png, each a small analog clock face showing the answer
of its sealed line in letters/yanmo.txt on a 12-hour dial, and
assets/icon.ico, a red seal with clock hands in 48, 32 and 16 px; and the
same icon as the PNG files an installed desktop entry uses,
packaging/icons/SIZE/yanmo.png. Plain Python, no libraries.

    python3 tools/mkassets.py                  the tree's assets
    python3 tools/mkassets.py LETTER OUTDIR    the assets of another letter,
        for the build: the icon, 1.png ... 6.png and, where the reply's
        answer reads otherwise than line 2's, 7.png (tools/letter.py)

For the default letter, 4.png and 6.png read the same on a 12-hour dial.
"""
import hashlib
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import letter  # noqa: E402
CLOCKSIZE = 52
ICONSIZES = [48, 32, 16]  # SDL2_image takes the first entry: the largest leads
SAMPLES = 4  # per axis, for anti-aliasing

# colours as (r, g, b)
DIAL, RIM, TICK, HOURHAND, MINUTEHAND, HUB = (
    (255, 250, 235), (70, 60, 50), (70, 60, 50), (30, 30, 30), (30, 30, 30), (200, 30, 30))
SEAL, SEALRIM, SEALHANDS = (200, 30, 30), (130, 15, 15), (255, 245, 230)


def segdist(px, py, ax, ay, bx, by):
    """Distance from a point to the segment ab."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def hand(cx, cy, angle, length, width):
    """A hand as a capsule from the centre; angle in degrees clockwise from 12."""
    a = math.radians(angle)
    bx, by = cx + length * math.sin(a), cy - length * math.cos(a)
    return lambda x, y: segdist(x, y, cx, cy, bx, by) <= width / 2


def clockshapes(size, h, m):
    c, r = size / 2, size / 2 - 1
    shapes = [(lambda x, y: math.hypot(x - c, y - c) <= r, RIM),
              (lambda x, y: math.hypot(x - c, y - c) <= r - 2.5, DIAL)]
    for k in range(12):
        a = math.radians(k * 30)
        ax, ay = c + (r - 4) * math.sin(a), c - (r - 4) * math.cos(a)
        bx, by = c + (r - 8 + (k % 3 == 0) * -2) * math.sin(a), c - (r - 8 + (k % 3 == 0) * -2) * math.cos(a)
        shapes.append(((lambda ax, ay, bx, by: lambda x, y: segdist(x, y, ax, ay, bx, by) <= 0.9)
                       (ax, ay, bx, by), TICK))
    shapes.append((hand(c, c, (h % 12) * 30 + m * 0.5, r * 0.5, 3.2), HOURHAND))
    shapes.append((hand(c, c, m * 6, r * 0.78, 2.0), MINUTEHAND))
    shapes.append((lambda x, y: math.hypot(x - c, y - c) <= 2.2, HUB))
    return shapes


def iconshapes(size):
    c = size / 2
    r = size / 2 - 0.5
    w = max(1.5, size / 12)
    return [(lambda x, y: math.hypot(x - c, y - c) <= r, SEALRIM),
            (lambda x, y: math.hypot(x - c, y - c) <= r - max(1.0, size / 16), SEAL),
            (hand(c, c, 11 * 30 + 11 * 0.5, r * 0.45, w * 1.4), SEALHANDS),
            (hand(c, c, 11 * 6, r * 0.7, w), SEALHANDS)]


def rasterise(size, shapes):
    """Rows of (r, g, b, a): each shape painted over the ones before it."""
    rows = []
    n = SAMPLES * SAMPLES
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x, y = px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES
                    colour = None
                    for inside, rgb in shapes:
                        if inside(x, y):
                            colour = rgb
                    if colour:
                        acc[0] += colour[0]; acc[1] += colour[1]; acc[2] += colour[2]; acc[3] += 1
            if acc[3]:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                            round(255 * acc[3] / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """An ICO of 32-bit BMP images (BGRA, bottom-up). The AND mask marks every
    pixel that is not fully opaque: SDL_image keeps a pixel's own alpha only
    where its mask bit is set, and makes the others opaque (black corners)."""
    bodies = []
    for rows in images:
        size = len(rows)
        pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
        stride = ((size + 31) // 32) * 4
        mask = b"".join(int("".join("1" if px[3] < 255 else "0" for px in row).ljust(8 * stride, "0"), 2)
                        .to_bytes(stride, "big") for row in reversed(rows))
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
        bodies.append(header + pixels + mask)
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for rows, body in zip(images, bodies):
        size = len(rows)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    return out + b"".join(bodies)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def clocks(path):
    """(picture number, hour, minute) for each picture the letter needs."""
    return [(n, t // 60, t % 60) for n, t in letter.pictures(letter.read(path))]


def main(argv):
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if len(argv) not in (0, 2):
        sys.exit("usage: mkassets.py [LETTER OUTDIR]")
    path, out = argv if argv else (os.path.join(top, "letters", "yanmo.txt"), os.path.join(top, "assets"))
    want = clocks(path)
    # A build draws its letter's pictures again only when they, or this
    # script, have changed.
    with open(os.path.abspath(__file__), "rb") as f:
        stamp = "%s %s\n" % (hashlib.sha256(f.read()).hexdigest(), want)
    stampfile = out.rstrip("/") + ".stamp"
    if argv and os.path.isdir(out):
        try:
            with open(stampfile) as f:
                if f.read() == stamp:
                    return
        except OSError:
            pass
    if argv:
        for old in os.listdir(out) if os.path.isdir(out) else []:
            os.unlink(os.path.join(out, old))
    for n, h, m in want:
        write(os.path.join(out, "%d.png" % n), png(rasterise(CLOCKSIZE, clockshapes(CLOCKSIZE, h, m))))
    icons = [rasterise(s, iconshapes(s)) for s in ICONSIZES]
    write(os.path.join(out, "icon.ico"), ico(icons))
    if argv:
        with open(stampfile, "w") as f:
            f.write(stamp)
        return
    for size, rows in zip(ICONSIZES, icons):
        write(os.path.join(top, "packaging", "icons", str(size), "yanmo.png"), png(rows))


if __name__ == "__main__":
    main(sys.argv[1:])
