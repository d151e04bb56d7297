// The web's face in the pieces the site keeps it in (tools/fontpieces.cpp),
// cut from the whole face as the build writes it out: every character of
// the face stands in the piece named for it; a font joined of the pieces a
// letter takes draws its characters as the whole face does, pixel for
// pixel, and cuts to the very font the letter's own page carries; and what
// is not the face's is said so, never read.
#include "fixture.h"
#include "fontcut.h"
#include "fontpieces.h"
#include "letterfiles.h"
#include "letters/letters.h"
#include <SDL_ttf.h>
#include <cstring>
#include <gtest/gtest.h>
#include <hb.h>
#include <set>

using namespace yanmo;

static const char wholefont[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";   /* face 0 */

// How many characters the core piece holds, and how many follow in pieces
// of their own, as the site's build cuts the face: read from its table.
static int sitenumber(const char *name)
{
    std::string build;
    EXPECT_TRUE(readfile("cmake/site.cmake", &build));
    size_t at = build.find("set(" + std::string(name) + " ");
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? 0 : atoi(build.c_str() + at + strlen(name) + 5);
}

static const std::string &whole()
{
    static std::string face;
    if (face.empty()) {
        std::string ttc, why;
        EXPECT_TRUE(readfile(wholefont, &ttc));
        face = cutfont(ttc, 0, facechars(ttc, 0), &why);
        EXPECT_FALSE(face.empty()) << why;
    }
    return face;
}

static const std::map<std::string, std::string> &site()
{
    static std::map<std::string, std::string> files;
    if (files.empty()) {
        std::string list, why;
        EXPECT_TRUE(readfile("packaging/web/characters.txt", &list));
        files = splitface(whole(), list, sitenumber("ncore"), sitenumber("nsingle"), &why);
        EXPECT_FALSE(files.empty()) << why;
    }
    return files;
}

static std::string joined(const std::u32string &chars, std::string *why)
{
    std::vector<std::string> pieces;
    for (const std::string &name : facepieces(site().at("face.z"), chars))
        pieces.push_back(site().count(name) ? site().at(name) : "");
    return joinface(site().at("face.z"), pieces, why);
}

static std::set<char32_t> charsof(const std::string &font)
{
    hb_blob_t *blob = hb_blob_create(font.data(), font.size(), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t *face = hb_face_create(blob, 0);
    hb_set_t *has = hb_set_create();
    hb_face_collect_unicodes(face, has);
    std::set<char32_t> chars;
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(has, &c);)
        chars.insert(char32_t(c));
    hb_set_destroy(has);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return chars;
}

// A character the face lacks is in no piece; each the face has is in the
// one piece facepieces names for it (besides the core piece, which every
// letter takes), the core's own characters in that; and the pieces hold
// every character of the face, no other.
TEST(Fontpieces, EveryCharacterOfTheFaceStandsInThePieceNamedForIt)
{
    const std::string &face = site().at("face.z");
    std::u32string all = facechars(whole(), 0);
    std::map<std::string, char32_t> first;     /* a character of each piece */
    for (char32_t c : all) {
        std::vector<std::string> names = facepieces(face, std::u32string(1, c));
        ASSERT_TRUE(names.size() <= 2 && names[0] == "core.z") << "U+" << std::hex << unsigned(c);
        ASSERT_TRUE(site().count(names.back())) << names.back() << " for U+" << std::hex << unsigned(c);
        first.emplace(names.back(), c);
    }
    EXPECT_EQ(first.size() + 1, site().size()) << "every piece holds a character, and face.z is the one more file";
    for (char32_t c : {U'\u0378', U'\U0010FFFD'})
        EXPECT_EQ(facepieces(face, std::u32string(1, c)), std::vector<std::string>{"core.z"});
    std::string why;
    for (const auto &[name, c] : first) {
        std::string font = joinface(face, {site().at("core.z"), site().at(name)}, &why);
        EXPECT_TRUE(charsof(font).count(c)) << name << " and core.z join to a font without U+" << std::hex
                                            << unsigned(c) << ": " << why;
    }
    std::vector<std::string> pieces;
    for (const auto &[name, data] : site())
        if (name != "face.z")
            pieces.push_back(data);
    std::string font = joinface(face, pieces, &why);
    EXPECT_EQ(charsof(font), std::set<char32_t>(all.begin(), all.end())) << why;
}

static std::u32string charsofletter(const char *file)
{
    std::string text;
    EXPECT_TRUE(readletterfile(file, &text)) << file;
    EXPECT_EQ(readletter(text, file), 0) << refusals();
    return letterchars();
}

// The tree's letters, the letter to 李玥 (玥 is in a block), and characters
// from the face's far corners: a composite's parts from pieces of their
// own, Latin, Greek, Cyrillic, kana, bopomofo, hangul and beyond the first
// plane. Drawn at the
// page's two sizes, at 100 % and upright on a phone (2.02), and the font
// the letter's page carries cut from the joined font as from the whole.
TEST(Fontpieces, AJoinedFontDrawsALettersCharactersAsTheWholeFaceAndCutsToItsPagesFont)
{
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    const struct { const char *what; std::u32string chars; } letters[] = {
        {"letters/yanmo.txt", charsofletter("letters/yanmo.txt")},
        {"letters/birthday.txt", charsofletter("letters/birthday.txt")},
        {"tests/e2e/liyue.txt", charsofletter("tests/e2e/liyue.txt")},
        {"rare characters", U"龘靐齉爩ÆΩЖあアㄅ가힣\U00010400\U0001D30C，。0123456789"},
    };
    static const int sizes[] = {40, 36, 81, 73};
    for (const auto &l : letters) {
        std::string why, font = joined(l.chars, &why);
        ASSERT_FALSE(font.empty()) << l.what << ": " << why;
        for (int size : sizes) {
            TTF_Font *a = TTF_OpenFontRW(SDL_RWFromConstMem(whole().data(), (int)whole().size()), 1, size);
            TTF_Font *b = TTF_OpenFontRW(SDL_RWFromConstMem(font.data(), (int)font.size()), 1, size);
            ASSERT_TRUE(a && b) << TTF_GetError();
            SDL_Color ink = {0, 0, 0, 255}, box = {0xF4, 0xF4, 0xF4, 255};
            for (char32_t c : l.chars) {
                EXPECT_TRUE(TTF_GlyphIsProvided32(b, c)) << l.what << ": U+" << std::hex << unsigned(c);
                SDL_Surface *shaded[] = {TTF_RenderGlyph32_Shaded(a, c, ink, box), TTF_RenderGlyph32_Shaded(b, c, ink, box)};
                SDL_Surface *blended[] = {TTF_RenderGlyph32_Blended(a, c, ink), TTF_RenderGlyph32_Blended(b, c, ink)};
                EXPECT_TRUE(samepixels(shaded[0], shaded[1]) && samepixels(blended[0], blended[1]))
                    << l.what << ": U+" << std::hex << unsigned(c) << std::dec << " at " << size << " pt";
                for (SDL_Surface *s : {shaded[0], shaded[1], blended[0], blended[1]})
                    SDL_FreeSurface(s);
            }
            TTF_CloseFont(b);
            TTF_CloseFont(a);
        }
        std::string fromwhole = cutfont(whole(), 0, l.chars, &why), fromjoined = cutfont(font, 0, l.chars, &why);
        EXPECT_TRUE(!fromwhole.empty() && fromwhole == fromjoined) << l.what << ": " << why;
    }
    TTF_Quit();
}

// What is not the face's, or not whole, is said so: nothing is read past
// what it holds.
TEST(Fontpieces, WhatIsNotTheFacesIsSaidSo)
{
    const std::string &face = site().at("face.z"), &core = site().at("core.z");
    const std::string &one = site().lower_bound("u")->second;   /* a character's own piece */
    std::string changed = one;
    changed[changed.size() / 2] ^= 0x20;
    const struct { const char *what; std::string face; std::vector<std::string> pieces; const char *said; } rows[] = {
        //  what                      face            pieces                                    said
        {"the core piece missing",    face,           {one},                                    "lack"},
        {"a piece cut short",         face,           {core, one.substr(0, one.size() / 2)},    "piece 2 of 2"},
        {"a piece changed",           face,           {core, changed},                          "piece 2 of 2"},
        {"a piece of nothing",        face,           {core, ""},                               "piece 2 of 2"},
        {"bytes of another kind",     face,           {packed("YMP1 and then some"), core},     "piece 1 of 2"},
        {"the face as a piece",       face,           {core, face},                             "piece 2 of 2"},
        {"a piece as the face",       core,           {core},                                   "face.z"},
        {"the face cut short",        face.substr(0, face.size() - 9), {core},                  "face.z"},
    };
    for (const auto &r : rows) {
        std::string why;
        EXPECT_TRUE(joinface(r.face, r.pieces, &why).empty()) << r.what;
        EXPECT_NE(why.find(r.said), std::string::npos) << r.what << ": " << why;
    }
    EXPECT_TRUE(facepieces(core, U"你").empty());
    EXPECT_TRUE(facepieces("", U"你").empty());
}
