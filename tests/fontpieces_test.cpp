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
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <hb.h>
#include <iterator>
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

// The face's map as letter.html reads it, read back here: each list its
// steps, five bits a digit, the low first, the last digit of a step from
// the first alphabet. A page that names pieces by it names, for every
// character of the face and for some it lacks, what facepieces names.
static std::set<unsigned> mapped(const std::string &map, const std::string &key)
{
    static const std::string last = "0123456789abcdefghijklmnopqrstuv", more = "wxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#$";
    size_t from = map.find("\"" + key + "\": \""), to = map.find('"', from + key.size() + 5);
    EXPECT_NE(from, std::string::npos) << key;
    std::set<unsigned> list;
    unsigned at = 0, step = 0, shift = 0;
    for (char digit : map.substr(from + key.size() + 5, to - from - key.size() - 5)) {
        bool end = last.find(digit) != std::string::npos;
        size_t value = end ? last.find(digit) : more.find(digit);
        EXPECT_NE(value, std::string::npos) << digit;
        step += unsigned(value) << shift;
        shift += 5;
        if (end) {
            list.insert(at += step);
            step = shift = 0;
        }
    }
    EXPECT_EQ(shift, 0u) << key << " ends in the middle of a step";
    return list;
}

TEST(Fontpieces, TheFacesMapNamesThePiecesFacepiecesNames)
{
    const std::string &face = site().at("face.z");
    std::string map = facemap(face);
    std::set<unsigned> core = mapped(map, "core"), single = mapped(map, "single"), block = mapped(map, "block");
    EXPECT_EQ(core.size(), size_t(sitenumber("ncore")));
    EXPECT_EQ(single.size(), size_t(sitenumber("nsingle")));
    std::u32string all = facechars(whole(), 0) + U"\u0378\U0010FFFD\uE000";
    for (char32_t c : all) {
        char name[24] = "core.z";
        if (single.count(c))
            snprintf(name, sizeof name, "u%x.z", unsigned(c));
        else if (!core.count(c) && block.count(c >> 4))
            snprintf(name, sizeof name, "b%x.z", unsigned(c) >> 4);
        ASSERT_EQ(facepieces(face, std::u32string(1, c)).back(), name) << "U+" << std::hex << unsigned(c);
    }
    EXPECT_EQ(facemap("not a face"), "");
}

// The list's characters the face has, each once, in its order: the order
// the site cuts the face in (the list's lines but those that begin with #,
// the ends of lines left out).
static const std::vector<char32_t> &ranked()
{
    static std::vector<char32_t> list;
    if (list.empty()) {
        std::string text;
        EXPECT_TRUE(readfile("packaging/web/characters.txt", &text));
        std::set<char32_t> has = charsof(whole()), seen;
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = std::min(text.find('\n', at), text.size());
            if (text[at] != '#')
                for (char32_t c : decoded(text.substr(at, end - at)))
                    if (has.count(c) && seen.insert(c).second)
                        list.push_back(c);
        }
    }
    return list;
}

static std::string piecename(const char *kind, unsigned v)
{
    char name[24];
    snprintf(name, sizeof name, "%s%x.z", kind, v);
    return name;
}

static std::string hex(char32_t c)
{
    char said[12];
    snprintf(said, sizeof said, "%04X", unsigned(c));
    return said;
}

// A number of a piece's file at *at, which moves past it: seven bits a
// byte, the low first.
static unsigned leb(const std::string &s, size_t *at)
{
    unsigned v = 0;
    for (int shift = 0; *at < s.size() && shift < 35; shift += 7) {
        unsigned char b = s[(*at)++];
        v |= unsigned(b & 0x7F) << shift;
        if (b < 0x80)
            break;
    }
    return v;
}

// The characters a piece holds, as its file lists them (fontpieces.cpp:
// "YMP1", their count, each as its distance from the one before and its
// glyph's number); none if it is no piece.
static std::vector<char32_t> piecechars(const std::string &packedpiece)
{
    std::string p;
    std::vector<char32_t> chars;
    if (!unpacked(packedpiece, &p) || p.compare(0, 4, "YMP1") != 0)
        return chars;
    size_t at = 4;
    char32_t c = 0;
    for (unsigned n = leb(p, &at); n > 0 && at < p.size(); n--) {
        c += leb(p, &at);
        leb(p, &at);
        chars.push_back(c);
    }
    return chars;
}

// What tells the characters a piece holds from those it should, for a
// message: how many it lacks and how many it holds besides, the first of each.
static std::string apart(const std::set<char32_t> &got, const std::set<char32_t> &want)
{
    std::vector<char32_t> lacks, besides;
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(lacks));
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(besides));
    char said[160];
    snprintf(said, sizeof said, "holds %zu where %zu are wanted: %zu of them lacking%s, %zu others%s", got.size(),
             want.size(), lacks.size(), lacks.empty() ? "" : (" (U+" + hex(lacks[0]) + " first)").c_str(),
             besides.size(), besides.empty() ? "" : (" (U+" + hex(besides[0]) + " first)").c_str());
    return said;
}

// Which pieces a character needs beside core.z, which every letter takes:
// one of the core, nothing more (never also the block of 16 code points it
// stands in); one of the next nsingle of the list, its own uHEX.z; a rare
// one, its block's bHEX.z; one the face lacks, nothing. The characters at
// the ends of each run of the list among them, so that a run cut longer or
// shorter shows; each row's place in the list checked too, so that the
// table stays true of the list.
TEST(Fontpieces, ACharacterNeedsTheCoreAndThePieceOfItsRun)
{
    const std::string &face = site().at("face.z");
    const std::vector<char32_t> &list = ranked();
    const size_t ncore = sitenumber("ncore"), nsingle = sitenumber("nsingle");
    ASSERT_GE(list.size(), ncore + nsingle);
    const std::set<char32_t> has = charsof(whole());
    const std::set<char32_t> placed(list.begin(), list.begin() + ncore + nsingle);
    char32_t rare = 0;        /* the face's first character in neither run */
    for (auto c = has.begin(); c != has.end() && !rare; ++c)
        rare = placed.count(*c) ? 0 : *c;
    enum { core, single, block, lacked };
    const struct { const char *what; char32_t c; int needs; } rows[] = {
        //  what                                   character                  needs
        {"the list's first, a space",              list[0],                   core},
        {"的, the commonest Chinese character",    U'的',                     core},
        {"the core's last",                        list[ncore - 1],           core},
        {"the first with a piece of its own",      list[ncore],               single},
        {"the last with a piece of its own",       list[ncore + nsingle - 1], single},
        {"the face's first in neither run",        rare,                      block},
        {"玥, of a name",                          U'玥',                     block},
        {"龘, in no list",                         U'龘',                     block},
        {"U+10400, beyond the first plane",        U'\U00010400',             block},
        {"U+0378, which Unicode leaves unused",    U'\u0378',                 lacked},
        {"U+10FFFD, of private use",               U'\U0010FFFD',             lacked},
    };
    // 的's block has a piece, so that its row would show the block added.
    EXPECT_TRUE(site().count(piecename("b", U'的' >> 4)));
    std::u32string all;
    std::set<std::string> beyond;
    for (const auto &r : rows) {
        size_t rank = std::find(list.begin(), list.end(), r.c) - list.begin();
        bool stands = r.needs == core     ? rank < ncore
                      : r.needs == single ? rank >= ncore && rank < ncore + nsingle
                      : r.needs == block  ? rank >= ncore + nsingle && has.count(r.c)
                                          : !has.count(r.c);
        EXPECT_TRUE(stands) << r.what << " stands at " << rank << " of the list";
        std::vector<std::string> want = {"core.z"};
        if (r.needs == single)
            want.push_back(piecename("u", r.c));
        else if (r.needs == block)
            want.push_back(piecename("b", r.c >> 4));
        EXPECT_EQ(facepieces(face, std::u32string(1, r.c)), want) << r.what << ", U+" << std::hex << unsigned(r.c);
        all += std::u32string(2, r.c);
        beyond.insert(want.begin() + 1, want.end());
    }
    std::vector<std::string> want = {"core.z"};
    want.insert(want.end(), beyond.begin(), beyond.end());
    EXPECT_EQ(facepieces(face, all), want) << "the rows' characters at once, each twice: each piece once, core.z first";
}

// The pieces hold the runs of the list as the site's table cuts them:
// core.z the list's first ncore characters, each once; nsingle pieces of
// one character each, named for it, the next nsingle of the list; and each
// bHEX.z every other character of the face in its 16 code points, and
// only those, one piece to each block that has any.
TEST(Fontpieces, ThePiecesHoldTheRunsOfTheListAsTheSiteCutsIt)
{
    const std::vector<char32_t> &list = ranked();
    const size_t ncore = sitenumber("ncore"), nsingle = sitenumber("nsingle");
    ASSERT_GE(list.size(), ncore + nsingle);
    std::vector<char32_t> core = piecechars(site().at("core.z"));
    std::set<char32_t> incore(core.begin(), core.end()), wanted(list.begin(), list.begin() + ncore);
    EXPECT_TRUE(incore == wanted && core.size() == ncore) << "core.z " << apart(incore, wanted) << ", "
                                                          << core.size() << " in all";
    std::set<char32_t> singles;
    std::map<unsigned, std::set<char32_t>> blocks;
    size_t nsingles = 0;
    for (const auto &[name, data] : site()) {
        std::vector<char32_t> chars = piecechars(data);
        if (name[0] == 'u') {
            nsingles++;
            EXPECT_TRUE(chars.size() == 1 && name == piecename("u", chars[0])) << name << " holds " << chars.size()
                                                                               << " characters";
            singles.insert(chars.begin(), chars.end());
        } else if (name[0] == 'b') {
            std::set<char32_t> &b = blocks[unsigned(strtoul(name.c_str() + 1, nullptr, 16))];
            b.insert(chars.begin(), chars.end());
            EXPECT_EQ(b.size(), chars.size()) << name << " holds a character twice";
        } else {
            EXPECT_TRUE(name == "face.z" || name == "core.z") << name;
        }
    }
    wanted = std::set<char32_t>(list.begin() + ncore, list.begin() + ncore + nsingle);
    EXPECT_TRUE(nsingles == nsingle && singles == wanted) << nsingles << " pieces of their own, "
                                                          << apart(singles, wanted);
    std::set<char32_t> placed(list.begin(), list.begin() + ncore + nsingle);
    std::map<unsigned, std::set<char32_t>> rest;
    for (char32_t c : charsof(whole()))
        if (!placed.count(c))
            rest[unsigned(c) >> 4].insert(c);
    EXPECT_EQ(blocks.size(), rest.size()) << "pieces of blocks";
    int wrong = 0;
    for (const auto &[b, chars] : rest) {
        auto got = blocks.find(b);
        std::set<char32_t> held = got == blocks.end() ? std::set<char32_t>() : got->second;
        if (held != chars && wrong++ < 5)
            ADD_FAILURE() << piecename("b", b) << " " << apart(held, chars);
    }
    EXPECT_EQ(wrong, 0) << "blocks whose piece holds other than the rest of the face in them";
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
