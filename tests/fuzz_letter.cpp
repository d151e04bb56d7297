// A libFuzzer target: any bytes read as a letter by the one reader
// (readletter), then checked (checkletter) and measured with the font the
// Linux program draws with (fitletter), and on every input what any answer
// must hold: each refusal whole UTF-8 on one line, at a line of the file,
// and in the form's words at one of its fields; a letter accepted keeps
// the rules README.md gives a letter; a second reading answers as the
// first.
//
// Seeded with the letters in letters/ and the rows of test_letters.py's
// tables (scripts/test writes them); scripts/fuzz runs it longer.
#include "letters/letters.h"
#include "shell/shell.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace yanmo;

#define INVARIANT(c) do { if (!(c)) { fprintf(stderr, "broken: %s\n", #c); abort(); } } while (0)

static TTF_Font *txt, *small;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    size_t size;
    long index;
    std::string file;
    const void *data = findfont("Microsoft yahei", U"萤", &size, &index, &file);
    if (!data || TTF_Init() < 0) {
        fprintf(stderr, "fuzz_letter: no font to measure with (FONTCONFIG_FILE?)\n");
        exit(1);
    }
    txt = TTF_OpenFontIndexRW(SDL_RWFromConstMem(data, int(size)), 1, txtsize, index);
    small = TTF_OpenFontIndexRW(SDL_RWFromConstMem(data, int(size)), 1, smalltxtsize, index);
    INVARIANT(txt && small);
    return 0;
}

static bool wholeutf8(const std::string &s)
{
    for (size_t p = 0; p < s.size();) {
        unsigned char b = s[p];
        int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || p + n > s.size())
            return false;
        for (int k = 1; k < n; k++)
            if ((s[p + k] & 0xC0) != 0x80)
                return false;
        p += n;
    }
    return true;
}

static int answer(const std::string &text)
{
    readletter(text, "fuzz.txt");
    checkletter();
    fitletter(txt, small, "wqy-microhei.ttc");
    return nrefusals + nunsaid;
}

static int minutes(const int t[2])
{
    return t[0] * 60 + t[1];
}

static int width(TTF_Font *font, const std::string &text)
{
    int w = 0, h;
    TTF_SizeUTF8(font, text.c_str(), &w, &h);
    return w;
}

// To where the ink of a line's last character ends.
static int inked(const std::string &line)
{
    std::u32string chars = decoded(line);
    int minx, maxx, miny, maxy, advance;
    INVARIANT(TTF_GlyphMetrics32(txt, chars.back(), &minx, &maxx, &miny, &maxy, &advance) == 0);
    return width(txt, line) + std::max(maxx, 0) - advance;
}

// What README.md says a letter is, asked of one that was accepted.
static void keepstherules()
{
    int name = int(lettername.size());
    INVARIANT(name >= 2 && name <= 64 && lettername[0] != '-');
    for (char c : lettername)
        INVARIANT((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
    INVARIANT(!lettertitle.empty() && lettertitle.find_first_of("\"\\$`<>&@%;") == std::string::npos);
    bool used[1440] = {};
    auto use = [&](int t) {
        INVARIANT(t >= 0 && t < 1440 && !used[t]);
        used[t] = true;
    };
    for (int i = 0; i < 6; i++) {
        INVARIANT(letterntimes[i] >= 1 && letterntimes[i] <= 3);
        use(minutes(letteranswers[i]));
        for (int j = 0; j < letterntimes[i]; j++) {
            use(minutes(lettertimes[i][j]));
            INVARIANT((minutes(lettertimes[i][j]) + minutes(letterclocks[i][j])) % 1440 == minutes(letteranswers[i]));
        }
    }
    use(minutes(replytime));
    use(minutes(replyanswer));
    INVARIANT((minutes(replytime) + minutes(replyclock)) % 1440 == minutes(replyanswer));
    const std::string &hint = hinttemplate;
    size_t h = hint.find("{h}"), m = hint.find("{m}");
    INVARIANT(h != std::string::npos && m != std::string::npos && hint.find("{h}", h + 1) == std::string::npos &&
              hint.find("{m}", m + 1) == std::string::npos);
    INVARIANT(std::count(hint.begin(), hint.end(), '{') == 2 && std::count(hint.begin(), hint.end(), '}') == 2);
    for (char32_t c : letterchars())
        INVARIANT(TTF_GlyphIsProvided32(txt, c));
    for (int k = 0; k < 12; k++) {
        const std::string &line = k < 6 ? lettertexts[k] : replytexts[k - 6];
        bool sealed = k < 6 || k == 8;
        INVARIANT(width(txt, line) > 0 && linex + inked(line) <= (sealed ? hintx - maxtremble : 2 * SCREEN_SIZE));
    }
    for (const std::string *heading : {&letterheadingtext, &replyheadingtext})
        INVARIANT(width(small, *heading) > 0 && width(small, *heading) <= 2 * SCREEN_SIZE);
    INVARIANT(width(txt, oktext) > 0 && hintx + width(txt, oktext) <= clockx);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, size);
    int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    int refused = answer(text);
    std::string said = refusals();
    INVARIANT(refused <= maxrefusals || nunsaid == refused - maxrefusals);
    for (int k = 0; k < nrefusals; k++) {
        INVARIANT(wholeutf8(refusedzh[k]) && wholeutf8(refuseden[k]));
        INVARIANT(refusedzh[k].find_first_of("\r\n") == std::string::npos &&
                  refuseden[k].find_first_of("\r\n") == std::string::npos);
        INVARIANT(!refusedzh[k].empty() && !refuseden[k].empty() && refusedzh[k].size() < 2000 &&
                  refuseden[k].size() < 2000);
        INVARIANT(refusedlines[k] >= 0 && refusedlines[k] <= lines);
        INVARIANT(wholeutf8(refusedformzh[k]) && wholeutf8(refusedformen[k]) &&
                  (refusedformzh[k] + refusedformen[k]).find_first_of("\r\n") == std::string::npos);
        INVARIANT(refusedfields[k] >= -1 && refusedfields[k] < nfields && refusedboxes[k] >= -1 &&
                  refusedboxes[k] <= 3 && (refusedboxes[k] < 0 || (refusedfields[k] >= sealfield &&
                                                                    refusedfields[k] < hintfield)));
    }
    if (refused == 0)
        keepstherules();
    std::string title = lettertitle, texts = lettertexts[0] + replytexts[5] + hinttemplate + oktext;
    INVARIANT(answer(text) == refused && refusals() == said && lettertitle == title &&
              lettertexts[0] + replytexts[5] + hinttemplate + oktext == texts);
    return 0;
}
