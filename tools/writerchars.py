#!/usr/bin/env python3
"""Every character the page for writing letters offers a writer, into the
UTF-8 file named by its argument: all of GB 2312 (each two-byte code its
codec decodes), printable ASCII, the middle dot, CJK symbols and
punctuation, general punctuation and the full-width forms. The web build
cuts the writer's font to those of them the font has (cmake/web.cmake)."""
import sys

chars = [bytes([row, col]).decode("gb2312", "ignore") for row in range(0xA1, 0xF8) for col in range(0xA1, 0xFF)]
chars += [chr(c) for r in ((0x20, 0x7E), (0xB7, 0xB7), (0x3000, 0x303F), (0x2010, 0x2027), (0xFF01, 0xFF5E))
          for c in range(r[0], r[1] + 1)]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("".join(sorted(set("".join(chars)))))
