// The web page's font as cutfont cuts it (tools/fontcut.cpp): each letter's
// characters drawn from the cut are the pixels SDL_ttf draws from the whole
// face, and the cut holds the face's tables but the layout ones.
#include "fixture.h"
#include "fontcut.h"
#include <SDL_ttf.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <hb.h>
#include <iterator>
#include <vector>

using namespace yanmo;

static const char wholefont[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";   /* face 0 */
static const char *const letterfiles[] = {"letters/yanmo.txt", "letters/birthday.txt"};
// The page's two sizes, 40 and 36 pt, at 100 %, 200 %, 125 % and 150 %.
static const int sizes[] = {40, 36, 80, 72, 50, 45, 60, 54};

static std::string readfile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every character of the letter's file but white space, and the digits its
// hints draw: more than its page draws, never less.
static std::u32string letterchars(const std::string &text)
{
    std::u32string chars = U"0123456789";
    for (size_t i = 0; i < text.size();) {
        unsigned char b = text[i++];
        int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t c = n ? b & (0x3F >> n) : b;
        for (; n > 0 && i < text.size(); n--)
            c = c << 6 | (text[i++] & 0x3F);
        if (c > ' ' && chars.find(c) == std::u32string::npos)
            chars += c;
    }
    return chars;
}

// Glyphs, metrics and hinting all show in the pixels: shaded on a box and
// blended on none, as the page draws its texts. U+10FFFD is in neither
// font: both draw their .notdef.
TEST(Fontcut, TheCutDrawsEachLettersCharactersAsTheWholeFaceDoes)
{
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    std::string whole = readfile(wholefont), why;
    for (const char *file : letterfiles) {
        std::string text = readfile(file);
        ASSERT_FALSE(text.empty()) << file;
        std::u32string chars = letterchars(text);
        std::string cut = cutfont(whole, 0, chars, &why);
        ASSERT_FALSE(cut.empty()) << file << ": " << why;
        chars += U'\U0010FFFD';
        for (int size : sizes) {
            TTF_Font *a = TTF_OpenFontIndex(wholefont, size, 0);
            TTF_Font *b = TTF_OpenFontRW(SDL_RWFromConstMem(cut.data(), (int)cut.size()), 1, size);
            ASSERT_TRUE(a && b) << TTF_GetError();
            SDL_Color ink = {0x33, 0x22, 0x11, 255}, box = {0xDD, 0xDD, 0xDD, 255};
            for (char32_t c : chars) {
                SDL_Surface *shadeda = TTF_RenderGlyph32_Shaded(a, c, ink, box);
                SDL_Surface *shadedb = TTF_RenderGlyph32_Shaded(b, c, ink, box);
                SDL_Surface *blendeda = TTF_RenderGlyph32_Blended(a, c, ink);
                SDL_Surface *blendedb = TTF_RenderGlyph32_Blended(b, c, ink);
                EXPECT_TRUE(samepixels(shadeda, shadedb))
                    << file << ": U+" << std::hex << unsigned(c) << std::dec << " shaded at " << size << " pt";
                EXPECT_TRUE(samepixels(blendeda, blendedb))
                    << file << ": U+" << std::hex << unsigned(c) << std::dec << " blended at " << size << " pt";
                SDL_FreeSurface(blendedb);
                SDL_FreeSurface(blendeda);
                SDL_FreeSurface(shadedb);
                SDL_FreeSurface(shadeda);
            }
            TTF_CloseFont(b);
            TTF_CloseFont(a);
        }
    }
    TTF_Quit();
}

static std::vector<hb_tag_t> tabletags(hb_face_t *face)
{
    hb_tag_t tags[64];
    unsigned n = 64;
    hb_face_get_table_tags(face, 0, &n, tags);
    std::vector<hb_tag_t> sorted(tags, tags + n);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

static unsigned namerecords(hb_face_t *face)
{
    hb_blob_t *name = hb_face_reference_table(face, HB_TAG('n', 'a', 'm', 'e'));
    unsigned size;
    const unsigned char *data = (const unsigned char *)hb_blob_get_data(name, &size);
    unsigned count = size >= 4 ? data[2] << 8 | data[3] : 0;
    hb_blob_destroy(name);
    return count;
}

// The legacy Macintosh names as well as the Windows ones in every language;
// the glyphs renumbered from 0, so that the cut has no empty places for the
// face's other glyphs.
TEST(Fontcut, TheCutKeepsEveryTableButTheLayoutOnesEveryNameAndNoOtherGlyph)
{
    static const hb_tag_t dropped[] = {HB_TAG('F', 'F', 'T', 'M'), HB_TAG('G', 'D', 'E', 'F'),
                                       HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'S', 'U', 'B'),
                                       HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x')};
    std::string whole = readfile(wholefont), why;
    std::u32string chars = letterchars(readfile(letterfiles[0]));
    std::string cut = cutfont(whole, 0, chars, &why);
    ASSERT_FALSE(cut.empty()) << why;
    hb_blob_t *wholeblob = hb_blob_create(whole.data(), whole.size(), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_blob_t *cutblob = hb_blob_create(cut.data(), cut.size(), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t *wholeface = hb_face_create(wholeblob, 0), *cutface = hb_face_create(cutblob, 0);
    std::vector<hb_tag_t> kept;
    for (hb_tag_t tag : tabletags(wholeface))
        if (std::find(std::begin(dropped), std::end(dropped), tag) == std::end(dropped))
            kept.push_back(tag);
    EXPECT_EQ(tabletags(cutface), kept);
    ASSERT_GT(namerecords(wholeface), 0u);
    EXPECT_EQ(namerecords(cutface), namerecords(wholeface));
    // Each character's glyph, the few it is built of and .notdef, where
    // ids kept as they were would need the face's 49 531.
    EXPECT_LE(hb_face_get_glyph_count(cutface), 3 * chars.size());
    hb_face_destroy(cutface);
    hb_face_destroy(wholeface);
    hb_blob_destroy(cutblob);
    hb_blob_destroy(wholeblob);
}

TEST(Fontcut, WhatCannotBeCutIsRefusedWithWhy)
{
    std::string why;
    EXPECT_EQ(cutfont("not a font", 0, U"雁陌", &why), "");
    EXPECT_EQ(why, "not a TrueType or OpenType font");
    EXPECT_EQ(cutfont(readfile(wholefont), 2, U"雁陌", &why), "");   /* Micro Hei and its Mono */
    EXPECT_EQ(why, "no face 2 in the font (it holds 2)");
}
