// cutfont: a font cut to the characters a page draws, by HarfBuzz's
// subsetter (fontcut.cpp). The same code runs natively, under node at build
// time and in a browser, and gives the same bytes in each.
#pragma once
#include <string>

namespace yanmo {

// Face FACE of FONT (the bytes of a .ttf or .ttc) cut to the glyphs of CHARS
// and .notdef, renumbered from 0: outlines, metrics, hinting and every name
// record as they are, the layout tables gone. Characters the font lacks are
// left out. Empty, with *why saying what failed, if it cannot be cut.
std::string cutfont(const std::string &font, unsigned face, const std::u32string &chars,
                    std::string *why);

// Every character face FACE of FONT has.
std::u32string facechars(const std::string &font, unsigned face);

}
