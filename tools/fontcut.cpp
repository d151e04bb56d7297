// cutfont (fontcut.h), set as pyftsubset was for the web page: --hinting
// --notdef-outline --name-IDs=* --name-languages=* --name-legacy, and the
// tables below dropped with HarfBuzz's own defaults (kern, morx, DSIG …).
#include "fontcut.h"
#include <hb-subset.h>

namespace yanmo {

// SDL_ttf here shapes nothing and lays out no vertical text, and FFTM is
// only FontForge's timestamp.
static const hb_tag_t droptables[] = {
    HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
    HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x'), HB_TAG('F', 'F', 'T', 'M'),
};

std::u32string facechars(const std::string &font, unsigned face)
{
    hb_blob_t *blob = hb_blob_create(font.data(), font.size(), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t *f = hb_face_create(blob, face);
    hb_set_t *has = hb_set_create();
    hb_face_collect_unicodes(f, has);
    std::u32string chars;
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(has, &c);)
        chars += char32_t(c);
    hb_set_destroy(has);
    hb_face_destroy(f);
    hb_blob_destroy(blob);
    return chars;
}

std::string cutfont(const std::string &font, unsigned face, const std::u32string &chars,
                    std::string *why)
{
    hb_blob_t *blob = hb_blob_create(font.data(), font.size(), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    unsigned nfaces = hb_face_count(blob);
    if (face >= nfaces) {
        *why = nfaces == 0 ? "not a TrueType or OpenType font"
                           : "no face " + std::to_string(face) + " in the font (it holds " +
                                 std::to_string(nfaces) + ")";
        hb_blob_destroy(blob);
        return "";
    }
    hb_face_t *full = hb_face_create(blob, face);
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    hb_face_t *cut = nullptr;
    if (input) {
        hb_set_t *unicodes = hb_subset_input_unicode_set(input);
        for (char32_t c : chars)
            hb_set_add(unicodes, c);
        hb_set_t *drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (hb_tag_t tag : droptables)
            hb_set_add(drop, tag);
        // Every name and language: an inverted empty set holds them all.
        for (hb_subset_sets_t names : {HB_SUBSET_SETS_NAME_ID, HB_SUBSET_SETS_NAME_LANG_ID}) {
            hb_set_clear(hb_subset_input_set(input, names));
            hb_set_invert(hb_subset_input_set(input, names));
        }
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NOTDEF_OUTLINE | HB_SUBSET_FLAGS_NAME_LEGACY);
        cut = hb_subset_or_fail(full, input);
    }
    // The cut face is built table by table; its blob is the font written out.
    hb_blob_t *bytes = cut ? hb_face_reference_blob(cut) : hb_blob_get_empty();
    unsigned size;
    const char *data = hb_blob_get_data(bytes, &size);
    std::string out(data ? data : "", size);
    if (out.empty())
        *why = input ? "HarfBuzz could not cut face " + std::to_string(face) : "out of memory";
    hb_blob_destroy(bytes);
    hb_face_destroy(cut);
    hb_subset_input_destroy(input);
    hb_face_destroy(full);
    hb_blob_destroy(blob);
    return out;
}

}
