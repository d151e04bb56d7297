// The web's face in pieces, for the site that serves every letter
// (fontpieces.cpp): a letter's link fetches the glyphs of its own
// characters, not the whole face. splitface cuts the whole face (as
// cutfont writes it out) into a face file, its tables and the map of
// which piece holds each character, and the pieces: one of the commonest
// characters that every letter takes, one of each of the next commonest,
// and the rest by code point, a block of neighbours a piece. joinface puts
// a TrueType font together again from the face file and the pieces a
// letter takes (facepieces names them): every glyph, metric, hint and
// name as the whole face has them, so that it draws those characters to
// the pixel as the whole face does, and a font cut from it is the font cut
// from the whole face. The same code runs natively, under node at build
// time and in a browser.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace yanmo {

// The whole face (a .ttf) cut into files, each packed by zlib: "face.z",
// "core.z" (the first ncore characters of the list, packaging/web/
// characters.txt: its lines but those that begin with #), "uHEX.z" for
// each of the next nsingle (its code point), and "bHEX.z" for each block
// of 16 code points with any other character of the face in it (its code
// point over 16). Empty, with *why saying what is wrong, if it cannot be cut.
std::map<std::string, std::string> splitface(const std::string &whole, const std::string &characters, int ncore,
                                             int nsingle, std::string *why);

// The pieces that hold the given characters, by their file names, "core.z"
// first: a character the face lacks is in none. Empty if face (face.z,
// packed) is not a face file.
std::vector<std::string> facepieces(const std::string &face, const std::u32string &chars);

// The map of face.z (packed) as a page names pieces by it before the face
// has come: {"core": …, "single": …, "block": …}, the characters of the
// core piece, those with a piece of their own and the blocks (code point
// over 16) with a piece, each a sorted list of its steps (fontpieces.cpp).
// Empty if face is not a face file.
std::string facemap(const std::string &face);

// The font of face.z and the pieces given (packed, "core.z" among them):
// every character they hold. Empty, with *why saying what is wrong, if
// any of them is not what splitface wrote.
std::string joinface(const std::string &face, const std::vector<std::string> &pieces, std::string *why);

// The same of files: face.z at facepath and the pieces at paths, the font
// written to out. "" once it is written, else what went wrong.
std::string joinfiles(const std::string &facepath, const std::vector<std::string> &paths, const std::string &out);

}
