// The web's face in pieces (fontpieces.h). A glyph is kept as the whole
// face has it: its bytes, its advance and left side bearing, and its
// number in the whole face, which orders the glyphs of a font joined from
// pieces as they stand in the whole face. A character's piece holds its
// glyph and every glyph that glyph is made of (WenQuanYi Micro Hei builds
// most characters of a few shared parts), but those the core piece has,
// which every letter takes.
//
// Every file is packed by zlib, and of numbers in LEB128 (seven bits a
// byte, the low first), each list sorted and each entry after the first
// as its distance from the one before:
//   face.z   "YMF1", the number of tables, each as its tag, length and
//            bytes (every table of the face but cmap, hmtx, loca and glyf,
//            which are made anew for the glyphs a font is joined of); then
//            the characters of the core piece, those with a piece of their
//            own, and the blocks with a piece, each as a count and a list
//   piece    "YMP1", its characters, each with its glyph's number; its
//            glyphs, each as its number, advance, left side bearing (zigzag:
//            2n, or 2|n| - 1 below 0), length and bytes
#include "fontpieces.h"
#include "letterfiles.h"
#include "letters/letters.h"
#include <algorithm>
#include <cstdio>
#include <set>

namespace yanmo {

static const int blockshift = 4;       /* a block is 16 code points */
// The tables made anew for the glyphs a font is joined of; the others
// stand in face.z as the whole face has them.
static const char *const madetables[] = {"cmap", "glyf", "hmtx", "loca"};

// ---------------------------------------------------------------- bytes

static unsigned be(const std::string &s, size_t at, int n)
{
    unsigned v = 0;
    for (int k = 0; k < n; k++)
        v = v << 8 | (unsigned char)s[at + k];
    return v;
}

static void putbe(std::string *s, unsigned v, int n)
{
    for (int k = n - 1; k >= 0; k--)
        *s += char(v >> (8 * k) & 0xFF);
}

static void setbe(std::string *s, size_t at, unsigned v, int n)
{
    for (int k = 0; k < n; k++)
        (*s)[at + k] = char(v >> (8 * (n - 1 - k)) & 0xFF);
}

static void putnum(std::string *s, unsigned v)
{
    for (; v >= 0x80; v >>= 7)
        *s += char((v & 0x7F) | 0x80);
    *s += char(v);
}

// A number at *at, which moves past it; false at the end or on a number of
// more than 32 bits.
static bool getnum(const std::string &s, size_t *at, unsigned *v)
{
    *v = 0;
    for (int shift = 0; *at < s.size() && shift < 32; shift += 7) {
        unsigned char b = s[(*at)++];
        *v |= unsigned(b & 0x7F) << shift;
        if (b < 0x80)
            return shift < 28 || b < 0x10;
    }
    return false;
}

static void putlist(std::string *s, const std::vector<unsigned> &sorted)
{
    putnum(s, unsigned(sorted.size()));
    unsigned last = 0;
    for (unsigned v : sorted) {
        putnum(s, v - last);
        last = v;
    }
}

static bool getlist(const std::string &s, size_t *at, std::vector<unsigned> *list)
{
    unsigned n, v, last = 0;
    if (!getnum(s, at, &n) || n > s.size() - *at)
        return false;
    list->clear();
    for (unsigned k = 0; k < n; k++, last += v) {
        if (!getnum(s, at, &v))
            return false;
        list->push_back(last + v);
    }
    return true;
}

// ---------------------------------------------------------------- the whole face

// The tags of a font's tables, and a table's bytes ("" where it has none).
static std::vector<std::string> tagsof(const std::string &font)
{
    std::vector<std::string> tags;
    unsigned n = font.size() >= 12 ? be(font, 4, 2) : 0;
    for (unsigned k = 0; k < n && 12 + 16 * (k + 1) <= font.size(); k++)
        tags.push_back(font.substr(12 + 16 * k, 4));
    return tags;
}

static std::string tableof(const std::string &font, const std::string &tag)
{
    std::vector<std::string> tags = tagsof(font);
    for (size_t k = 0; k < tags.size(); k++) {
        unsigned offset = be(font, 12 + 16 * k + 8, 4), length = be(font, 12 + 16 * k + 12, 4);
        if (tags[k] == tag && offset <= font.size() && length <= font.size() - offset)
            return font.substr(offset, length);
    }
    return "";
}

// Where the glyph numbers of a composite glyph's parts stand in its bytes.
static std::vector<size_t> partsof(const std::string &g)
{
    std::vector<size_t> at;
    if (g.size() < 10 || !(be(g, 0, 2) & 0x8000))   /* a simple glyph, or none */
        return at;
    for (size_t p = 10; p + 4 <= g.size();) {
        unsigned flags = be(g, p, 2);
        at.push_back(p + 2);
        p += 4 + (flags & 0x0001 ? 4 : 2) + (flags & 0x0008 ? 2 : flags & 0x0040 ? 4 : flags & 0x0080 ? 8 : 0);
        if (!(flags & 0x0020))
            break;
    }
    return at;
}

// The whole face's glyphs as splitface reads them.
static std::vector<std::string> glyphs;
static std::vector<unsigned> advances;
static std::vector<int> bearings;

static bool readglyphs(const std::string &font, std::map<char32_t, unsigned> *cmap, std::string *why)
{
    std::string head = tableof(font, "head"), maxp = tableof(font, "maxp"), hhea = tableof(font, "hhea"),
                hmtx = tableof(font, "hmtx"), loca = tableof(font, "loca"), glyf = tableof(font, "glyf"),
                map = tableof(font, "cmap");
    if (head.size() < 54 || maxp.size() < 6 || hhea.size() < 36 || hmtx.empty() || loca.empty() || map.empty()) {
        *why = "not a TrueType font with glyf outlines";
        return false;
    }
    unsigned n = be(maxp, 4, 2), metrics = be(hhea, 34, 2), longloca = be(head, 50, 2);
    if (loca.size() < (n + 1) * (longloca ? 4 : 2) || metrics == 0 || metrics > n || hmtx.size() < 2 * n + 2 * metrics) {
        *why = "its loca or hmtx is too short";
        return false;
    }
    glyphs.assign(n, "");
    advances.assign(n, 0);
    bearings.assign(n, 0);
    for (unsigned g = 0; g < n; g++) {
        unsigned from = longloca ? be(loca, 4 * g, 4) : 2 * be(loca, 2 * g, 2);
        unsigned to = longloca ? be(loca, 4 * g + 4, 4) : 2 * be(loca, 2 * g + 2, 2);
        if (to < from || to > glyf.size()) {
            *why = "glyph " + std::to_string(g) + " lies outside glyf";
            return false;
        }
        glyphs[g] = glyf.substr(from, to - from);
        advances[g] = be(hmtx, 4 * std::min(g, metrics - 1), 2);
        bearings[g] = int16_t(g < metrics ? be(hmtx, 4 * g + 2, 2) : be(hmtx, 4 * metrics + 2 * (g - metrics), 2));
        for (size_t at : partsof(glyphs[g]))
            if (be(glyphs[g], at, 2) >= n) {
                *why = "glyph " + std::to_string(g) + " is made of a glyph the face lacks";
                return false;
            }
    }
    // The (3, 10) map of format 12: every character the face has.
    unsigned tables = map.size() >= 4 ? be(map, 2, 2) : 0;
    for (unsigned k = 0; k < tables && 4 + 8 * (k + 1) <= map.size(); k++) {
        unsigned offset = be(map, 4 + 8 * k + 4, 4);
        if (be(map, 4 + 8 * k, 4) != (3u << 16 | 10) || offset + 16 > map.size() || be(map, offset, 2) != 12)
            continue;
        unsigned groups = be(map, offset + 12, 4);
        for (unsigned i = 0; i < groups && offset + 16 + 12 * (i + 1) <= map.size(); i++) {
            size_t at = offset + 16 + 12 * i;
            unsigned first = be(map, at, 4), last = be(map, at + 4, 4), glyph = be(map, at + 8, 4);
            for (unsigned c = first; c <= last && c <= 0x10FFFF && glyph + (c - first) < n; c++)
                (*cmap)[char32_t(c)] = glyph + (c - first);
        }
        return true;
    }
    *why = "no map of format 12 from Unicode to its glyphs";
    return false;
}

// The glyph and those it is made of, into *into.
static void closure(unsigned g, std::set<unsigned> *into)
{
    if (!into->insert(g).second)
        return;
    for (size_t at : partsof(glyphs[g]))
        closure(be(glyphs[g], at, 2), into);
}

// A piece: its characters and their glyphs, and the glyphs those are made
// of, but those in leaveout; with glyph 0 (.notdef) if notdef.
static std::string piece(const std::vector<char32_t> &chars, const std::map<char32_t, unsigned> &cmap,
                         const std::set<unsigned> &leaveout, bool notdef, std::set<unsigned> *held)
{
    std::set<unsigned> need;
    if (notdef)
        closure(0, &need);
    std::string p = "YMP1";
    putnum(&p, unsigned(chars.size()));
    char32_t last = 0;
    for (char32_t c : chars) {
        putnum(&p, unsigned(c - last));
        putnum(&p, cmap.at(c));
        last = c;
        closure(cmap.at(c), &need);
    }
    std::vector<unsigned> list;
    for (unsigned g : need)
        if (!leaveout.count(g))
            list.push_back(g);
    putnum(&p, unsigned(list.size()));
    unsigned lastg = 0;
    for (unsigned g : list) {
        putnum(&p, g - lastg);
        putnum(&p, advances[g]);
        putnum(&p, bearings[g] < 0 ? 2 * unsigned(-bearings[g]) - 1 : 2 * unsigned(bearings[g]));
        putnum(&p, unsigned(glyphs[g].size()));
        p += glyphs[g];
        lastg = g;
    }
    if (held)
        *held = need;
    return p;
}

static std::string hexname(const char *kind, unsigned v)
{
    char name[24];
    snprintf(name, sizeof name, "%s%x.z", kind, v);
    return name;
}

std::map<std::string, std::string> splitface(const std::string &whole, const std::string &characters, int ncore,
                                             int nsingle, std::string *why)
{
    std::map<std::string, std::string> files;
    std::map<char32_t, unsigned> cmap;
    if (!readglyphs(whole, &cmap, why))
        return files;
    // The list's characters the face has, each once, in its order.
    std::vector<char32_t> ranked;
    std::set<char32_t> seen;
    for (size_t at = 0, end; at < characters.size(); at = end + 1) {
        end = std::min(characters.find('\n', at), characters.size());
        if (characters[at] != '#')
            for (char32_t c : decoded(characters.substr(at, end - at)))
                if (cmap.count(c) && seen.insert(c).second)
                    ranked.push_back(c);
    }
    size_t nc = std::min(ranked.size(), size_t(ncore)), ns = std::min(ranked.size() - nc, size_t(nsingle));
    std::vector<char32_t> core(ranked.begin(), ranked.begin() + nc), singles(ranked.begin() + nc, ranked.begin() + nc + ns);
    std::sort(core.begin(), core.end());
    std::sort(singles.begin(), singles.end());
    std::set<unsigned> incore;
    files["core.z"] = piece(core, cmap, {}, true, &incore);
    for (char32_t c : singles)
        files[hexname("u", unsigned(c))] = piece({c}, cmap, incore, false, nullptr);
    std::set<char32_t> placed(core.begin(), core.end());
    placed.insert(singles.begin(), singles.end());
    std::map<unsigned, std::vector<char32_t>> blocks;
    for (const auto &[c, g] : cmap)
        if (!placed.count(c))
            blocks[unsigned(c) >> blockshift].push_back(c);
    std::vector<unsigned> blocknumbers;
    for (const auto &[b, chars] : blocks) {
        files[hexname("b", b)] = piece(chars, cmap, incore, false, nullptr);
        blocknumbers.push_back(b);
    }
    // The face file: its tables, then the map.
    std::string face = "YMF1", tables;
    unsigned kept = 0;
    for (const std::string &tag : tagsof(whole)) {
        if (std::find(std::begin(madetables), std::end(madetables), tag) != std::end(madetables))
            continue;
        std::string t = tableof(whole, tag);
        tables += tag;
        putnum(&tables, unsigned(t.size()));
        tables += t;
        kept++;
    }
    putnum(&face, kept);
    face += tables;
    putlist(&face, std::vector<unsigned>(core.begin(), core.end()));
    putlist(&face, std::vector<unsigned>(singles.begin(), singles.end()));
    putlist(&face, blocknumbers);
    files["face.z"] = face;
    for (auto &[name, data] : files)
        data = packed(data);
    return files;
}

// ---------------------------------------------------------------- the pieces joined

// Face file's tables (tag, bytes) and its map, or false.
static bool readface(const std::string &packedface, std::vector<std::pair<std::string, std::string>> *tables,
                     std::vector<unsigned> *core, std::vector<unsigned> *singles, std::vector<unsigned> *blocks)
{
    std::string face;
    unsigned n, length;
    size_t at = 4;
    if (!unpacked(packedface, &face) || face.compare(0, 4, "YMF1") != 0 || !getnum(face, &at, &n))
        return false;
    for (unsigned k = 0; k < n; k++) {
        if (at + 4 > face.size())
            return false;
        std::string tag = face.substr(at, 4);
        at += 4;
        if (!getnum(face, &at, &length) || length > face.size() - at)
            return false;
        tables->emplace_back(tag, face.substr(at, length));
        at += length;
    }
    return getlist(face, &at, core) && getlist(face, &at, singles) && getlist(face, &at, blocks) && at == face.size();
}

static bool has(const std::vector<unsigned> &sorted, unsigned v)
{
    return std::binary_search(sorted.begin(), sorted.end(), v);
}

std::vector<std::string> facepieces(const std::string &face, const std::u32string &chars)
{
    std::vector<std::pair<std::string, std::string>> tables;
    std::vector<unsigned> core, singles, blocks;
    if (!readface(face, &tables, &core, &singles, &blocks))
        return {};
    std::set<std::string> names;
    for (char32_t c : chars)
        if (has(singles, c))
            names.insert(hexname("u", c));
        else if (!has(core, c) && has(blocks, c >> blockshift))
            names.insert(hexname("b", c >> blockshift));
    std::vector<std::string> list = {"core.z"};
    list.insert(list.end(), names.begin(), names.end());
    return list;
}

// A sorted list as a page reads it: each entry's step from the one before,
// five bits a digit, the low first, the last digit of a step from one
// alphabet and the others from a second (letter.js reads it back).
static std::string steps(const std::vector<unsigned> &sorted)
{
    static const char last[] = "0123456789abcdefghijklmnopqrstuv", more[] = "wxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#$";
    std::string s;
    unsigned before = 0;
    for (unsigned v : sorted) {
        unsigned step = v - before;
        for (before = v; step >= 32; step >>= 5)
            s += more[step & 31];
        s += last[step];
    }
    return s;
}

std::string facemap(const std::string &face)
{
    std::vector<std::pair<std::string, std::string>> tables;
    std::vector<unsigned> core, singles, blocks;
    if (!readface(face, &tables, &core, &singles, &blocks))
        return "";
    return "{\"core\": \"" + steps(core) + "\", \"single\": \"" + steps(singles) + "\", \"block\": \"" +
           steps(blocks) + "\"}";
}

// The pieces' characters and glyphs, read into cmap and the glyph tables
// (by the glyphs' numbers in the whole face).
static bool readpiece(const std::string &packedpiece, std::map<char32_t, unsigned> *cmap,
                      std::map<unsigned, std::string> *bytes, std::map<unsigned, unsigned> *advance,
                      std::map<unsigned, int> *bearing)
{
    std::string p;
    size_t at = 4;
    unsigned n, c = 0, g = 0, d, v, adv, lsb, length;
    if (!unpacked(packedpiece, &p) || p.compare(0, 4, "YMP1") != 0 || !getnum(p, &at, &n))
        return false;
    for (unsigned k = 0; k < n; k++) {
        if (!getnum(p, &at, &d) || !getnum(p, &at, &v) || d > 0x10FFFF - c)
            return false;
        c += d;
        (*cmap)[char32_t(c)] = v;
    }
    if (!getnum(p, &at, &n))
        return false;
    for (unsigned k = 0; k < n; k++) {
        if (!getnum(p, &at, &d) || !getnum(p, &at, &adv) || !getnum(p, &at, &lsb) || !getnum(p, &at, &length) ||
            length > p.size() - at || d > 0xFFFF - g)
            return false;
        g += d;
        (*bytes)[g] = p.substr(at, length);
        (*advance)[g] = adv;
        (*bearing)[g] = lsb & 1 ? -int((lsb + 1) / 2) : int(lsb / 2);
        at += length;
    }
    return at == p.size();
}

static void putsearch(std::string *s, unsigned n, unsigned size)
{
    unsigned k = 0;
    while (2u << k <= n)
        k++;
    putbe(s, (1u << k) * size, 2);
    putbe(s, k, 2);
    putbe(s, n * size - (1u << k) * size, 2);
}

// A map from Unicode to the glyphs, as the whole face has it: format 4 for
// the first plane and 12 for all, each under Unicode's and Windows' own
// numbers. Runs of characters whose glyphs follow one another share an
// entry.
static std::string cmapof(const std::vector<std::pair<char32_t, unsigned>> &chars, std::string *why)
{
    std::vector<std::pair<char32_t, char32_t>> runs;       /* first, last: chars[first..last] */
    for (size_t k = 0; k < chars.size(); k++)
        if (k && chars[k].first == chars[k - 1].first + 1 && chars[k].second == chars[k - 1].second + 1)
            runs.back().second = char32_t(k);
        else
            runs.emplace_back(char32_t(k), char32_t(k));
    std::string f4, ends, starts, deltas, f12;
    unsigned segments = 0;
    for (auto [first, last] : runs) {
        char32_t a = chars[first].first, b = chars[last].first;
        if (a >= 0xFFFF)
            continue;
        b = std::min(b, char32_t(0xFFFE));
        putbe(&ends, b, 2);
        putbe(&starts, a, 2);
        putbe(&deltas, (chars[first].second - a) & 0xFFFF, 2);
        segments++;
    }
    if (16 + 8 * (segments + 1) > 0xFFFF) {
        *why = "too many characters apart for one map of format 4";
        return "";
    }
    putbe(&ends, 0xFFFF, 2);
    putbe(&starts, 0xFFFF, 2);
    putbe(&deltas, 1, 2);
    segments++;
    putbe(&f4, 4, 2);
    putbe(&f4, 16 + 8 * segments, 2);
    putbe(&f4, 0, 2);
    putbe(&f4, 2 * segments, 2);
    putsearch(&f4, segments, 2);
    f4 += ends;
    putbe(&f4, 0, 2);
    f4 += starts + deltas + std::string(2 * segments, '\0');
    putbe(&f12, 12, 2);
    putbe(&f12, 0, 2);
    putbe(&f12, 16 + 12 * unsigned(runs.size()), 4);
    putbe(&f12, 0, 4);
    putbe(&f12, unsigned(runs.size()), 4);
    for (auto [first, last] : runs) {
        putbe(&f12, chars[first].first, 4);
        putbe(&f12, chars[last].first, 4);
        putbe(&f12, chars[first].second, 4);
    }
    std::string map;
    putbe(&map, 0, 2);
    putbe(&map, 4, 2);
    unsigned at4 = 4 + 4 * 8, at12 = at4 + unsigned(f4.size());
    for (unsigned record : {0u << 16 | 3, 0u << 16 | 4, 3u << 16 | 1, 3u << 16 | 10}) {
        putbe(&map, record, 4);
        putbe(&map, (record & 0xFFFF) == 3 || (record & 0xFFFF) == 1 ? at4 : at12, 4);
    }
    return map + f4 + f12;
}

static unsigned checksum(const std::string &t)
{
    unsigned sum = 0;
    for (size_t at = 0; at < t.size(); at += 4)
        sum += at + 4 <= t.size() ? be(t, at, 4) : be(t + std::string(3, '\0'), at, 4);
    return sum;
}

std::string joinface(const std::string &face, const std::vector<std::string> &pieces, std::string *why)
{
    std::vector<std::pair<std::string, std::string>> tables;
    std::vector<unsigned> core, singles, blocks;
    if (!readface(face, &tables, &core, &singles, &blocks)) {
        *why = "face.z is not the face's file";
        return "";
    }
    std::map<char32_t, unsigned> cmap;
    std::map<unsigned, std::string> bytes;
    std::map<unsigned, unsigned> advance;
    std::map<unsigned, int> bearing;
    for (size_t k = 0; k < pieces.size(); k++)
        if (!readpiece(pieces[k], &cmap, &bytes, &advance, &bearing)) {
            *why = "piece " + std::to_string(k + 1) + " of " + std::to_string(pieces.size()) + " is not one of the face's";
            return "";
        }
    // The glyphs in the whole face's order, .notdef first.
    std::map<unsigned, unsigned> numbered;
    for (const auto &[g, b] : bytes)
        numbered[g] = unsigned(numbered.size());
    bool whole = bytes.count(0) && bytes.size() <= 0xFFFF;
    for (const auto &[c, g] : cmap)
        whole = whole && bytes.count(g);
    std::string glyf, loca, hmtx;
    for (const auto &[g, b] : bytes) {
        std::string made = b;
        for (size_t at : partsof(made))
            if (numbered.count(be(made, at, 2)))
                setbe(&made, at, numbered[be(made, at, 2)], 2);
            else
                whole = false;
        putbe(&loca, unsigned(glyf.size()), 4);
        glyf += made;
        putbe(&hmtx, advance[g], 2);
        putbe(&hmtx, unsigned(bearing[g]) & 0xFFFF, 2);
    }
    putbe(&loca, unsigned(glyf.size()), 4);
    if (!whole) {
        *why = "the pieces lack a glyph their characters are drawn with";
        return "";
    }
    std::vector<std::pair<char32_t, unsigned>> chars;
    for (const auto &[c, g] : cmap)
        chars.emplace_back(c, numbered[g]);
    std::string map = cmapof(chars, why);
    if (map.empty())
        return "";
    tables.emplace_back("cmap", map);
    tables.emplace_back("glyf", glyf);
    tables.emplace_back("hmtx", hmtx);
    tables.emplace_back("loca", loca);
    std::sort(tables.begin(), tables.end());
    unsigned n = unsigned(numbered.size());
    size_t headat = 0;
    for (auto &[tag, t] : tables) {
        if ((tag == "head" && t.size() < 54) || (tag == "hhea" && t.size() < 36) || (tag == "maxp" && t.size() < 6)) {
            *why = "its " + tag + " is too short";
            return "";
        }
        if (tag == "head") {
            setbe(&t, 8, 0, 4);         /* the whole font's checksum, below */
            setbe(&t, 50, 1, 2);        /* loca's offsets are 32 bits */
        } else if (tag == "hhea") {
            setbe(&t, 34, n, 2);        /* every glyph its own advance */
        } else if (tag == "maxp") {
            setbe(&t, 4, n, 2);
        }
    }
    std::string font;
    putbe(&font, 0x00010000, 4);
    putbe(&font, unsigned(tables.size()), 2);
    putsearch(&font, unsigned(tables.size()), 16);
    std::string data;
    size_t start = 12 + 16 * tables.size();
    for (const auto &[tag, t] : tables) {
        if (tag == "head")
            headat = start + data.size();
        font += tag;
        putbe(&font, checksum(t), 4);
        putbe(&font, unsigned(start + data.size()), 4);
        putbe(&font, unsigned(t.size()), 4);
        data += t + std::string((4 - t.size() % 4) % 4, '\0');
    }
    font += data;
    if (headat)
        setbe(&font, headat + 8, 0xB1B0AFBA - checksum(font), 4);
    return font;
}

std::string joinfiles(const std::string &facepath, const std::vector<std::string> &paths, const std::string &out)
{
    std::string face, why;
    std::vector<std::string> pieces(paths.size());
    if (!readfile(facepath, &face))
        return "cannot read " + facepath;
    for (size_t k = 0; k < paths.size(); k++)
        if (!readfile(paths[k], &pieces[k]))
            return "cannot read " + paths[k];
    std::string font = joinface(face, pieces, &why);
    if (font.empty())
        return "cannot join the face's pieces: " + why;
    return writefile(out, font) ? "" : "cannot write " + out;
}

}
