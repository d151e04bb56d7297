#!/usr/bin/env python3
"""Makes the web page, one self-contained HTML file, from its template: the
program's script (its code and data files inside it, built with emscripten's
SINGLE_FILE and --embed-file), the window icon as the favicon's data: URL,
the font's licence text, the version and the letter's title. Run by the web
build (cmake/web.cmake).

    webpage.py TEMPLATE PROGRAM.js ICON.ico LICENCE.txt VERSION TITLE OUT.html
"""
import base64
import re
import sys

template, program, icon, licence, version, title, out = sys.argv[1:8]


def text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


parts = {
    "VERSION": version,
    "TITLE": title,     # tools/letter.py lets no <, > or & into it
    "ICON": base64.b64encode(open(icon, "rb").read()).decode(),
    "PROGRAM": text(program).strip(),
    "LICENCE": text(licence).strip(),
}
# Inside a <script> element nothing may close it early.
for name in ("PROGRAM", "LICENCE"):
    if re.search(r"</script", parts[name], re.I):
        sys.exit("webpage.py: %s holds </script, which would end its element early" % name)
page = re.sub(r"@(VERSION|TITLE|ICON|PROGRAM|LICENCE)@", lambda m: parts[m[1]], text(template))
with open(out, "w", encoding="utf-8", newline="\n") as f:
    f.write(page)
