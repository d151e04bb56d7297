// The letter: one plain text file a person writes (letters/yanmo.txt is the
// one this program has always shown; README.md, "Your own letter", says how
// to write another), read here and nowhere else. Every program reads its
// letter with readletter() at start-up, which fills the tables below that
// the page (page.cpp) and the puzzle (seals.cpp) draw and play; the build
// and the page for writing letters read one the same way and check it
// with checkletter() and fitletter() before anything is made of it.
//
// The file is one item a line: a key, spaces, then its value; blank lines
// and lines beginning with # are skipped. Two headings, each followed by
// six lines; every line of the letter is sealed, and the reply's third: its
// seal follows it, "seal  11:11 08:00 -> 18:15", one to three trigger
// times, ->, and the answer. A title and a name; a hint and a badge, which
// may be left out.
//
// A letter is input from anyone. It is read in one pass, line by line,
// within bounds stated once (below), and its reading ends at the first
// line that breaks its shape; a value at fault (empty, too long, a time
// that is no time) is refused and the reading goes on, so that every field
// is said of at once. What was read is then checked for everything else.
// Each refusal names its line and says what is wrong in Chinese and then
// in English, in the writer's words first and the measurements after; and
// for the page for writing letters, names its field as the form labels
// it, in the form's own words.
#include "letters/letters.h"
#include "shell/shell.h"
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace yanmo {

std::string lettertitle, lettername;
std::string letterheadingtext, replyheadingtext;
std::string lettertexts[6], replytexts[6];
int letterntimes[6];
int lettertimes[6][3][2], letterclocks[6][3][2], letteranswers[6][2];
int replytime[2], replyclock[2], replyanswer[2];
std::string hinttemplate, oktext;
int replyclockimg;

int fieldlines[nfields];
std::string fieldvalues[nfields];
int lettershaped;
int fieldroom[nfields];
int nrefusals, nunsaid;
int refusedlines[maxrefusals], refusedfields[maxrefusals], refusedboxes[maxrefusals];
std::string refusedzh[maxrefusals], refuseden[maxrefusals], refusedformzh[maxrefusals], refusedformen[maxrefusals];

// The keys, in the order a letter has them, what the refusals call each,
// the most characters its value may hold, and the field a key of one item
// fills (a heading, a line and a seal fill the next the letter comes to).
// The most is far more than any letter that fits its page needs (a line of
// the window holds about 27), far fewer than would cost time. A name
// becomes the names of files and directories
// (NAME-1.0.0-win32-portable.exe, Program Files\NAME\assets), each well
// within what every file system takes.
/* key                                   title       name       heading    line       seal       hint       badge */
static const char *const keys[]      = {"title",    "name",    "heading", "line",    "seal",    "hint",    "badge"};
static const char *const keyzh[]     = {"标题",     "名字",    "抬头",    "这一行",  "封印",    "提示",    "解封的字样"};
static const int keymost[]           = {100,        64,        200,       200,       100,       200,       200};
static const int keyfield[]          = {titlefield, namefield, -1,        -1,        -1,        hintfield, badgefield};
static const int nkeys = 7;
static_assert(sizeof keys / sizeof *keys == nkeys && sizeof keyzh / sizeof *keyzh == nkeys &&
              sizeof keymost / sizeof *keymost == nkeys && sizeof keyfield / sizeof *keyfield == nkeys,
              "a column for every key");
// The whole letter is refused past maxletterbytes (letters.h), a line of
// the file, comments too, past this many characters.
static const int maxrowchars = 1000;
static const int quotedchars = 40;       /* a value quoted in a refusal, at most */
static const char *const defaulthint = "时空乱流！时间慢了{h}时{m}分";
static const char *const defaultbadge = "已解封";
static const int replysealed = 2;        /* the reply's one sealed line: its third */
static const int maxtriggers = 3;

static const int windoww = 2 * SCREEN_SIZE;

// A title holds none of these: each means something of its own in the
// installer's script, the version resource, the .desktop entry or the page.
static const char *const titlebanned = "\"\\$`<>&@%;";

static const char *const ordinalzh[6] = {"一", "二", "三", "四", "五", "六"};
static const char *const ordinalen[6] = {"first", "second", "third", "fourth", "fifth", "sixth"};

static std::string letterfile;           /* the file's name, for the refusals */
static int readwhole;                    /* 1: every item was read, some perhaps refused */
static int faulty[nfields];              /* 1: the field's value was refused, and stands empty in the tables */
static int seals[12][5];                 /* each line's seal: trigger times and answer, minutes; count */
static int nseals[12];                   /* its trigger times; 0: not sealed */
static int lastline;                     /* the file's last line, for what is missing at its end */

// ---------------------------------------------------------------- refusing

// A refusal at a line of the file (0: the whole file), and where it is
// about one field of the form (for a seal, perhaps one of its boxes), at
// that field in the form's own words; past the first maxrefusals, counted.
static void refuseat(int field, int box, int line, const std::string &zh, const std::string &en,
                     const std::string &formzh, const std::string &formen)
{
    if (nrefusals == maxrefusals) {
        nunsaid++;
        return;
    }
    int k = nrefusals++;
    refusedlines[k] = line, refusedfields[k] = field, refusedboxes[k] = box;
    refusedzh[k] = zh, refuseden[k] = en, refusedformzh[k] = formzh, refusedformen[k] = formen;
}

// One the form cannot make: the file's words serve both.
static void refuse(int line, const std::string &zh, const std::string &en)
{
    refuseat(-1, -1, line, zh, en, zh, en);
}

// What printf would print, however long.
static std::string said(const char *format, ...)
{
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? n + 1 : 1, '\0');
    vsnprintf(&text[0], text.size(), format, again);
    va_end(again);
    text.resize(n > 0 ? n : 0);
    return text;
}

// A value as a refusal quotes it: its first quotedchars characters, and
// "…" where it goes on. The letter is UTF-8 by then: it is cut between
// two characters.
static std::string quoted(const std::string &value)
{
    size_t p = 0;
    for (int n = 0; p < value.size() && n < quotedchars; n++)
        for (p++; p < value.size() && (value[p] & 0xC0) == 0x80; p++) {
        }
    return p < value.size() ? value.substr(0, p) + "…" : value;
}

static std::string hhmm(int t)
{
    return said("%02d:%02d", t / 60 % 100, t % 60);
}

// Line i of part 0 (the letter) or 1 (the reply), as the refusals name it.
static std::string wherezh(int part, int i)
{
    return said("%s第%s行", part == 0 ? "来信" : "回信", ordinalzh[i]);
}

static std::string whereen(int part, int i)
{
    return said("the %s's %s line", part == 0 ? "letter" : "reply", ordinalen[i]);
}

// A field as the form labels it, in Chinese (en = 0) or English; of a
// seal, its box: 0-2 a time it wakes, 3 the time it opens, -1 the seal.
static std::string formname(int field, int box, int en)
{
    static const char *const named[][2] = {{"标题", "the title"}, {"文件名", "the file name"},
                                           {"来信的抬头", "the letter's heading"}, {"回信的抬头", "the reply's heading"}};
    static const char *const boxes[][2] = {{"%s的封印", "the seal of %s"},
                                           {"%s的醒来时刻", "the time %s wakes"},
                                           {"%s的第二个醒来时刻", "the second time %s wakes"},
                                           {"%s的第三个醒来时刻", "the third time %s wakes"},
                                           {"%s的解封时刻", "the time %s opens for good"}};
    if (field < linefield)
        return named[field][en];
    if (field >= hintfield)
        return field == hintfield ? (en ? "the hint" : "提示") : (en ? "the badge" : "解封的字样");
    int k = (field - linefield) % 12, part = k / 6, i = k % 6;
    std::string line = en ? said("line %d of the %s", i + 1, part ? "reply" : "letter") : wherezh(part, i);
    return field < sealfield ? line : said(boxes[box + 1][en], line.c_str());
}

// Every refusal as the build prints it: file:line: in Chinese, then in
// English, one line each, in the order of the file's lines.
std::string refusals()
{
    std::string all;
    for (int line = 0, next; line >= 0; line = next) {
        next = -1;
        for (int k = 0; k < nrefusals; k++) {
            if (refusedlines[k] == line) {
                std::string at = letterfile + (line > 0 ? said(":%d", line) : "") + ": ";
                all += at + refusedzh[k] + "\n" + at + refuseden[k] + "\n";
            }
            if (refusedlines[k] > line && (next < 0 || refusedlines[k] < next))
                next = refusedlines[k];
        }
    }
    if (nunsaid)
        all += said("%s: 还有 %d 处要改，这里没有列出\n%s: and %d more, not listed here\n", letterfile.c_str(), nunsaid,
                    letterfile.c_str(), nunsaid);
    return all;
}

// ---------------------------------------------------------------- reading

// The code point at p in valid UTF-8, and how many bytes it takes; 0 where
// the bytes are not UTF-8 (overlong, a surrogate, past U+10FFFF, cut off).
static int utf8at(const std::string &s, size_t p, char32_t *c)
{
    unsigned char b = s[p];
    int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || p + n > s.size())
        return 0;
    char32_t v = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; k++) {
        if ((s[p + k] & 0xC0) != 0x80)
            return 0;
        v = v << 6 | (s[p + k] & 0x3F);
    }
    static const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *c = v;
    return n;
}

std::u32string decoded(const std::string &utf8)
{
    std::u32string out;
    char32_t c;
    for (size_t p = 0; p < utf8.size();) {
        int n = utf8at(utf8, p, &c);
        out += n ? c : U'\uFFFD';
        p += n ? n : 1;
    }
    return out;
}

// Spaces between a key and its value, and around both: ASCII's, and the
// ideographic space a Chinese keyboard types.
static size_t spaceat(const std::string &s, size_t p)
{
    if (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r' || s[p] == '\v' || s[p] == '\f'))
        return 1;
    return s.compare(p, 3, "\u3000") == 0 ? 3 : 0;
}

static std::string trimmed(const std::string &s)
{
    size_t a = 0, b = s.size(), n;
    while (a < b && (n = spaceat(s, a)))
        a += n;
    for (;;)
        if (b > a && spaceat(s, b - 1) == 1)
            b--;
        else if (b >= a + 3 && spaceat(s, b - 3) == 3)
            b -= 3;
        else
            return s.substr(a, b - a);
}

static std::string utf8of(char32_t c)
{
    if (c < 0x80)
        return std::string(1, char(c));
    if (c < 0x800)
        return {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
    if (c < 0x10000)
        return {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
    return {char(0xF0 | c >> 18), char(0x80 | (c >> 12 & 0x3F)), char(0x80 | (c >> 6 & 0x3F)),
            char(0x80 | (c & 0x3F))};
}

// Characters that draw nothing: controls, spaces, zero-width and format
// characters, variation selectors, fillers. A value of these alone is
// empty to a reader.
static const char32_t unseenranges[][2] = {
    {0x0000, 0x0020}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},
    {0x115F, 0x1160}, {0x1680, 0x1680}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2000, 0x200F},
    {0x2028, 0x202F}, {0x205F, 0x206F}, {0x3000, 0x3000}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
};

static bool unseen(char32_t c)
{
    for (const char32_t *r : unseenranges)
        if (c >= r[0] && c <= r[1])
            return true;
    return false;
}

static std::vector<std::string> words(const std::string &s)
{
    std::vector<std::string> out;
    for (size_t p = 0, n; p < s.size();) {
        if ((n = spaceat(s, p))) {
            p += n;
            continue;
        }
        size_t q = p;
        while (q < s.size() && !spaceat(s, q))
            q++;
        out.push_back(s.substr(p, q - p));
        p = q;
    }
    return out;
}

// hh:mm from 00:00 to 23:59 as minutes since midnight, or -1.
static int timeof(const std::string &w)
{
    if (w.size() != 5 || w[2] != ':' || !isdigit((unsigned char)w[0]) || !isdigit((unsigned char)w[1]) ||
        !isdigit((unsigned char)w[3]) || !isdigit((unsigned char)w[4]))
        return -1;
    int h = (w[0] - '0') * 10 + (w[1] - '0'), m = (w[3] - '0') * 10 + (w[4] - '0');
    return h < 24 && m < 60 ? h * 60 + m : -1;
}

// A seal's words: those before its ->, and the one after it (all its
// words, and "", if it has no -> or more than one; the rest after it, if
// more than one).
void sealwords(const std::string &value, std::vector<std::string> *triggers, std::string *answer)
{
    size_t arrow = value.find("->");
    bool one = arrow != std::string::npos && value.find("->", arrow + 2) == std::string::npos;
    *triggers = words(one ? value.substr(0, arrow) : value);
    std::vector<std::string> after = one ? words(value.substr(arrow + 2)) : std::vector<std::string>();
    *answer = "";
    for (size_t k = 0; k < after.size(); k++)
        *answer += (k ? " " : "") + after[k];
}

// A seal's value into seals[k]; false, refused, if it is not one: at its
// box of the form where one is at fault (0-2 a time it wakes, 3 its
// answer), each box that is.
static bool readseal(const std::string &value, int line, int k)
{
    int field = sealfield + k;
    std::string seal[2] = {formname(field, -1, 0), formname(field, -1, 1)};
    size_t arrow = value.find("->");
    if (arrow == std::string::npos || value.find("->", arrow + 2) != std::string::npos) {
        refuseat(field, -1, line, "seal 先写它颤动的时刻，再写 -> 和答案，比如“seal  11:11 -> 18:15”",
                 "a seal is its trigger times, then -> and its answer, as in \u201cseal  11:11 -> 18:15\u201d",
                 seal[0] + "：每个框里只写一个时刻，比如 08:00", seal[1] + ": write one time in each box, as in 08:00");
        return false;
    }
    std::vector<std::string> before, after;
    std::string answer;
    sealwords(value, &before, &answer);
    after = words(answer);
    bool ok = true;
    if (before.empty()) {
        refuseat(field, 0, line, "seal 在 -> 之前至少要有一个颤动的时刻", "a seal needs at least one trigger time before ->",
                 formname(field, 0, 0) + "是空的：写上它醒来的时刻，比如 08:00",
                 formname(field, 0, 1) + " is empty: write the time it wakes, as in 08:00");
        ok = false;
    }
    if (before.size() > maxtriggers) {
        refuseat(field, -1, line, said("%d 个颤动的时刻：一行最多三个", int(before.size())),
                 said("%d trigger times: a line has at most three", int(before.size())),
                 said("%s有 %d 个醒来时刻：最多三个", seal[0].c_str(), int(before.size())),
                 said("%s has %d times to wake: it may have three", seal[1].c_str(), int(before.size())));
        return false;
    }
    if (after.size() != 1) {
        std::string zh = formname(field, 3, 0), en = formname(field, 3, 1);
        refuseat(field, 3, line, said("-> 之后只写一个答案，不是 %d 个", int(after.size())),
                 said("a seal has one answer after ->, not %d", int(after.size())),
                 after.empty() ? zh + "是空的：写上它解封的时刻，比如 18:15"
                               : said("%s只写一个时刻，这里有 %d 个", zh.c_str(), int(after.size())),
                 after.empty() ? en + " is empty: write the time it opens, as in 18:15"
                               : said("%s holds one time, not %d", en.c_str(), int(after.size())));
        ok = false;
    }
    if (after.size() == 1)
        before.push_back(after[0]);
    for (size_t j = 0; j < before.size(); j++) {
        int t = timeof(before[j]), box = after.size() == 1 && j + 1 == before.size() ? 3 : int(j);
        if (t < 0) {
            std::string word = quoted(before[j]);
            refuseat(field, box, line, said("“%s”不是一天里的时刻：写成 hh:mm，从 00:00 到 23:59", word.c_str()),
                     said("\u201c%s\u201d is not a time of day: write hh:mm, from 00:00 to 23:59", word.c_str()),
                     said("%s“%s”不是一天里的时刻：写成 08:00 这样，从 00:00 到 23:59", formname(field, box, 0).c_str(),
                          word.c_str()),
                     said("%s, \u201c%s\u201d, is not a time of day: write it as 08:00, from 00:00 to 23:59",
                          formname(field, box, 1).c_str(), word.c_str()));
            ok = false;
        }
        seals[k][j] = t;
    }
    nseals[k] = ok ? int(before.size()) - 1 : 0;
    return ok;
}

// Reads the items into the fields, refusing at the first line that breaks
// the letter's shape. Lines 0-5 are the letter's, 6-11 the reply's.
static bool readitems(const std::string &text)
{
    int headings = 0, lines[2] = {0, 0}, last = -1;   /* the line a seal may follow: its number, or -1 */
    if (text.size() > size_t(maxletterbytes)) {
        refuse(0, said("这封信太长了：一封信最多 %d KB（%d 个字节），这个文件超过了", maxletterbytes / 1024, maxletterbytes),
               said("this letter is too long: a letter is at most %d KB (%d bytes), and this file is longer",
                    maxletterbytes / 1024, maxletterbytes));
        return false;
    }
    lastline = std::max(1, int(std::count(text.begin(), text.end(), '\n')) + (text.empty() || text.back() != '\n'));
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;   /* some editors begin UTF-8 with a mark */
    for (int line = 1; at < text.size(); line++) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string raw = text.substr(at, end - at);
        at = end + 1;
        char32_t c;
        int chars = 0;
        for (size_t p = 0, k; p < raw.size(); p += k, chars++)
            if (!(k = utf8at(raw, p, &c))) {
                int byte = (unsigned char)raw[p];
                refuse(line, said("这一行不是 UTF-8 文字（字节 0x%02X）：请把信存成 UTF-8", byte),
                       said("this line is not UTF-8 text (byte 0x%02X): save the letter as UTF-8", byte));
                return false;
            }
        if (chars > maxrowchars) {
            refuse(line, said("这一行太长了：文件的一行最多 %d 个字，这一行有 %d 个", maxrowchars, chars),
                   said("this line is too long: a line of the file holds at most %d characters, and this one %d",
                        maxrowchars, chars));
            return false;
        }
        // A CR before the line's end: the file ends its lines with CR
        // alone, and would read as one long line.
        size_t cr = raw.find('\r');
        if (cr != std::string::npos && cr + 1 < raw.size()) {
            refuse(line, "这个文件用 CR 换行（老式苹果电脑的换行）：请把它存成用 LF 或 CR LF 换行的文件",
                   "this file ends its lines with CR alone (as old Macs did): save it with LF or CR LF line ends");
            return false;
        }
        std::string item = trimmed(raw);
        if (item.empty() || item[0] == '#')
            continue;
        size_t keyend = 0;
        while (keyend < item.size() && !spaceat(item, keyend))
            keyend++;
        std::string key = item.substr(0, keyend), value = trimmed(item.substr(keyend));
        // What an editor may leave unseen where the key stands (a byte
        // order mark, a NUL) is named, for the key would look right.
        std::u32string keychars = decoded(key);
        for (char32_t v : keychars)
            if (unseen(v)) {
                std::string shown;
                for (char32_t w : keychars)
                    shown += unseen(w) ? "" : utf8of(w);
                refuse(line, said("词“%s”里藏着一个看不见的字符（U+%04X%s）：删掉它", quoted(shown).c_str(), unsigned(v),
                                  v == 0xFEFF ? "，字节顺序标记 BOM" : v == 0 ? "，NUL" : ""),
                       said("the key \u201c%s\u201d holds a character that cannot be seen (U+%04X%s): delete it",
                            quoted(shown).c_str(), unsigned(v), v == 0xFEFF ? ", a byte order mark" : v == 0 ? ", NUL" : ""));
                return false;
            }
        int kind = 0;
        while (kind < nkeys && key != keys[kind])
            kind++;
        if (kind == nkeys) {
            refuse(line, said("不认识的词“%s”：信的每一行以 title、name、heading、line、seal、hint 或 badge 开头",
                              quoted(key).c_str()),
                   said("unknown key \u201c%s\u201d: a line of the letter begins with one of title, name, heading, "
                        "line, seal, hint, badge", quoted(key).c_str()));
            return false;
        }
        // Where the item stands, by the letter's shape; an item that breaks
        // it ends the reading.
        int field;
        if (keyfield[kind] >= 0) {
            field = keyfield[kind];
            if (fieldlines[field]) {
                refuse(line, said("又一个 %s：第一个在第 %d 行", key.c_str(), fieldlines[field]),
                       said("a second %s: the first is on line %d", key.c_str(), fieldlines[field]));
                return false;
            }
            last = -1;
        } else if (key == "heading") {
            if (headings == 2) {
                refuse(line, "第三个 heading：一封信只有两个，一个给来信，一个给回信",
                       "a third heading: a letter has two, one for the letter and one for the reply");
                return false;
            }
            if (headings == 1 && lines[0] < 6) {
                refuse(line, said("来信在回信的 heading 之前只有 %d 行；它需要六行", lines[0]),
                       said("the letter has %d lines before the reply's heading; it needs six", lines[0]));
                return false;
            }
            field = headingfield + headings++;
            last = -1;
        } else if (key == "line") {
            if (headings == 0) {
                refuse(line, "heading 之前有一行 line：信以它的 heading 开头",
                       "a line before any heading: the letter begins with its heading");
                return false;
            }
            int part = headings - 1;
            if (lines[part] == 6) {
                refuse(line, said("%s的第七行：它只有六行%s", part == 0 ? "来信" : "回信",
                                  part == 0 ? "（回信的 heading 是不是漏了？）" : ""),
                       said("a seventh line in the %s: it has six%s", part == 0 ? "letter" : "reply",
                            part == 0 ? " (is the reply's heading missing?)" : ""));
                return false;
            }
            last = 6 * part + lines[part]++;
            field = linefield + last;
        } else {
            if (last < 0) {
                refuse(line, "seal 必须紧跟在它封住的那一行（line）后面", "a seal must come right after the line it seals");
                return false;
            }
            int part = last / 6, i = last % 6;
            if (fieldlines[sealfield + last]) {
                refuse(line, said("%s的第二个 seal（它的 seal 在第 %d 行）", wherezh(part, i).c_str(),
                                  fieldlines[sealfield + last]),
                       said("a second seal for %s (its seal is on line %d)", whereen(part, i).c_str(),
                            fieldlines[sealfield + last]));
                return false;
            }
            if (part == 1 && i != replysealed) {
                refuse(line, said("%s不能封印：回信只有第三行可以", wherezh(part, i).c_str()),
                       said("%s cannot be sealed: in the reply only the third line is", whereen(part, i).c_str()));
                return false;
            }
            field = sealfield + last;
        }
        fieldlines[field] = line;
        fieldvalues[field] = value;
        // A value refused stands empty, and the reading goes on: every
        // field is said of at once.
        std::string fzh = formname(field, -1, 0), fen = formname(field, -1, 1);
        std::u32string valuechars = decoded(value);
        char32_t hidden = 0;
        bool seen = false;
        for (char32_t v : valuechars)
            if (unseen(v))
                hidden = hidden ? hidden : v;
            else
                seen = true;
        if (!seen) {
            std::string zh = hidden ? said("（只有看不见的字符，比如 U+%04X）", unsigned(hidden)) : "";
            std::string en = hidden ? said(" (only characters that cannot be seen, such as U+%04X)", unsigned(hidden)) : "";
            refuseat(field, -1, line, said("“%s”后面没有内容%s：把它写在同一行，词的后面", key.c_str(), zh.c_str()),
                     said("\u201c%s\u201d has no value%s: write it after the key, on the same line", key.c_str(),
                          en.c_str()),
                     said("%s是空的%s：写上它", fzh.c_str(), zh.c_str()),
                     said("%s is empty%s: write it in", fen.c_str(), en.c_str()));
            faulty[field] = 1;
        } else if (int(valuechars.size()) > keymost[kind]) {
            int n = int(valuechars.size());
            refuseat(field, -1, line, said("%s太长了：最多 %d 个字，这里有 %d 个", keyzh[kind], keymost[kind], n),
                     said("the %s is too long: it holds at most %d characters, and this one %d", keys[kind],
                          keymost[kind], n),
                     said("%s太长了：最多 %d 个字，这里有 %d 个", fzh.c_str(), keymost[kind], n),
                     said("%s is too long: it holds at most %d characters, and this one %d", fen.c_str(),
                          keymost[kind], n));
            faulty[field] = 1;
        } else {
            for (char32_t v : valuechars)
                if (v < 32 || (v >= 0x7F && v < 0xA0)) {
                    refuseat(field, -1, line, said("“%s”里有一个看不见的控制字符（U+%04X）：删掉它", key.c_str(), unsigned(v)),
                             said("the %s holds a control character (U+%04X): delete it", key.c_str(), unsigned(v)),
                             said("%s里有一个看不见的控制字符（U+%04X）：删掉它", fzh.c_str(), unsigned(v)),
                             said("%s holds a control character (U+%04X): delete it", fen.c_str(), unsigned(v)));
                    faulty[field] = 1;
                    break;
                }
        }
        std::string taken = faulty[field] ? "" : value;
        if (field == titlefield)
            lettertitle = taken;
        else if (field == namefield)
            lettername = taken;
        else if (field == hintfield)
            hinttemplate = taken;
        else if (field == badgefield)
            oktext = taken;
        else if (field < linefield)
            (field == headingfield ? letterheadingtext : replyheadingtext) = taken;
        else if (field < sealfield)
            (last < 6 ? lettertexts[last] : replytexts[last - 6]) = taken;
        else if (!faulty[field] && !readseal(value, line, last))
            faulty[field] = 1;
    }
    for (int field : {titlefield, namefield})
        if (!fieldlines[field]) {
            const char *key = field == titlefield ? "title" : "name";
            const char *example = field == titlefield ? "title    雁·陌" : "name     yanmo";
            refuse(0, said("没有 %s：加一行，比如“%s”", key, example),
                   said("no %s: add a line such as \u201c%s\u201d", key, example));
            return false;
        }
    if (headings < 2) {
        refuse(lastline, "信需要两个 heading，来信的和回信的，各带六行",
               "the letter needs two headings, the letter's and the reply's, each with six lines");
        return false;
    }
    if (lines[1] < 6) {
        refuse(lastline, said("回信只有 %d 行；它需要六行", lines[1]), said("the reply has %d lines; it needs six", lines[1]));
        return false;
    }
    for (int k = 0; k < 12; k++)
        if ((k < 6 || k == 6 + replysealed) && !fieldlines[sealfield + k]) {
            refuse(fieldlines[linefield + k],
                   said("%s没有 seal：在它后面写“seal  时刻 -> 答案”（来信每一行都封印，回信只封第三行）",
                        wherezh(k / 6, k % 6).c_str()),
                   said("%s has no seal: write \u201cseal  TIMES -> ANSWER\u201d after it (every line of the letter "
                        "is sealed, and the reply's third)", whereen(k / 6, k % 6).c_str()));
            return false;
        }
    return true;
}

// The name, the title and the hint, each as a writer may get it wrong.
static void checkwords()
{
    const std::string &name = lettername;
    bool plain = name.size() >= 2 && name[0] != '-';
    for (char c : name)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
    if (!plain && !faulty[namefield])
        refuseat(namefield, -1, fieldlines[namefield],
                 said("名字“%s”只能用小写英文字母、数字和 -，至少两个，不能以 - 开头：下载的文件、安装的程序和软件包都用它命名",
                      quoted(name).c_str()),
                 said("the name \u201c%s\u201d may hold only lower-case ASCII letters, digits and -, at least two of "
                      "them and not beginning with -: the downloads, the installed program and its package are "
                      "named with it", quoted(name).c_str()),
                 said("文件名“%s”只能用小写英文字母、数字和 -（比如 li-yue），至少两个，不能以 - 开头：下载的页面用它命名",
                      quoted(name).c_str()),
                 said("the file name \u201c%s\u201d may hold only lower-case letters, digits and - (as in li-yue), "
                      "at least two of them, not beginning with -: the page you download is named with it",
                      quoted(name).c_str()));
    for (char c : lettertitle)
        if (strchr(titlebanned, c)) {
            refuseat(titlefield, -1, fieldlines[titlefield],
                     said("标题里不能有“%c”：安装程序、桌面快捷方式和网页会把它当成别的意思", c),
                     said("the title may not hold \u201c%c\u201d: the installer, the .desktop entry and the web page "
                          "give it a meaning of their own", c),
                     said("标题里不能有“%c”：换一个字，或者删掉它", c),
                     said("the title may not hold \u201c%c\u201d: use another character, or leave it out", c));
            break;
        }
    if (!fieldlines[hintfield] || faulty[hintfield])
        return;
    // One pass: {h} and {m} counted, and the first other brace, with what
    // follows it to its closing brace.
    const std::string &hint = hinttemplate;
    int counts[2] = {0, 0};
    std::string odd;
    for (size_t p = 0; p < hint.size(); p++)
        if (hint.compare(p, 3, "{h}") == 0 || hint.compare(p, 3, "{m}") == 0) {
            counts[hint[p + 1] == 'm']++;
            p += 2;
        } else if ((hint[p] == '{' || hint[p] == '}') && odd.empty()) {
            size_t close = hint[p] == '{' ? hint.find('}', p) : p;
            odd = hint.substr(p, close == std::string::npos ? std::string::npos : close - p + 1);
        }
    for (int k = 0; k < 2; k++)
        if (counts[k] != 1) {
            std::string zh = said("提示里要有一个 %s，放%s的地方（现在有 %d 个）", k ? "{m}" : "{h}", k ? "分钟" : "小时", counts[k]);
            std::string en = said("the hint must hold %s once, where the %s of the offset go (it holds it %d times)",
                                  k ? "{m}" : "{h}", k ? "minutes" : "hours", counts[k]);
            refuseat(hintfield, -1, fieldlines[hintfield], zh, en, zh, en);
        }
    if (!odd.empty()) {
        std::string zh = said("提示里有“%s”：只有 {h} 和 {m} 可以写在花括号里", quoted(odd).c_str());
        std::string en = said("the hint holds \u201c%s\u201d: only {h} and {m} may stand in braces", quoted(odd).c_str());
        refuseat(hintfield, -1, fieldlines[hintfield], zh, en, zh, en);
    }
}

// No time of day belongs to two lines, and no answer is a trigger time:
// the solving rule asks which line a minute is the answer of. Each time is
// said of where it comes second, at its box.
static void checktimes()
{
    std::string whatzh[1440], whaten[1440], formzh[1440], formen[1440];
    int whereat[1440] = {};
    for (int k = 0; k < 12; k++)
        for (int j = 0; j <= nseals[k] && nseals[k]; j++) {
            bool answer = j == nseals[k];
            int t = seals[k][j], field = sealfield + k, line = fieldlines[field], box = answer ? 3 : j;
            std::string zh = wherezh(k / 6, k % 6) + (answer ? "的答案" : "颤动的时刻");
            std::string en = (answer ? "the answer of " : "a trigger time of ") + whereen(k / 6, k % 6);
            std::string at = hhmm(t), herezh = formname(field, box, 0), hereen = formname(field, box, 1);
            if (whereat[t] && whatzh[t] == zh)
                refuseat(field, box, line, said("%s 在%s里写了两次", at.c_str(), zh.c_str()),
                         said("%s is given twice as %s", at.c_str(), en.c_str()),
                         said("%s %s已经写过了：每个时刻写一次", herezh.c_str(), at.c_str()),
                         said("%s, %s, is written twice: write each time once", hereen.c_str(), at.c_str()));
            else if (whereat[t])
                refuseat(field, box, line,
                         said("%s 既是%s，又是%s（第 %d 行）：一个时刻只能属于一行，答案也不能是颤动的时刻", at.c_str(),
                              zh.c_str(), whatzh[t].c_str(), whereat[t]),
                         said("%s is %s and also %s (line %d): a time of day may be a trigger time or an answer of "
                              "one line only, and no answer may also be a trigger time", at.c_str(), en.c_str(),
                              whaten[t].c_str(), whereat[t]),
                         said("%s %s也是%s：一个时刻只能属于一行，解封时刻也不能是别的行醒来的时刻", herezh.c_str(), at.c_str(),
                              formzh[t].c_str()),
                         said("%s, %s, is also %s: a time of day belongs to one line only, and no line may open at "
                              "a time another wakes", hereen.c_str(), at.c_str(), formen[t].c_str()));
            else {
                whatzh[t] = zh, whaten[t] = en, formzh[t] = herezh, formen[t] = hereen;
                whereat[t] = line;
            }
        }
}

// Whether two times of day read the same on a 12-hour dial.
static bool reads12(const int a[2], const int b[2])
{
    return a[0] % 12 == b[0] % 12 && a[1] == b[1];
}

// The tables the program draws and plays, from the seals read.
static void filltables()
{
    for (int i = 0; i < 6; i++) {
        letterntimes[i] = nseals[i];
        for (int j = 0; j < nseals[i]; j++) {
            int t = seals[i][j], offset = (seals[i][nseals[i]] - t + 1440) % 1440;
            lettertimes[i][j][0] = t / 60, lettertimes[i][j][1] = t % 60;
            letterclocks[i][j][0] = offset / 60, letterclocks[i][j][1] = offset % 60;
        }
        letteranswers[i][0] = seals[i][nseals[i]] / 60, letteranswers[i][1] = seals[i][nseals[i]] % 60;
    }
    const int *reply = seals[6 + replysealed];
    int offset = (reply[1] - reply[0] + 1440) % 1440;
    replytime[0] = reply[0] / 60, replytime[1] = reply[0] % 60;
    replyclock[0] = offset / 60, replyclock[1] = offset % 60;
    replyanswer[0] = reply[1] / 60, replyanswer[1] = reply[1] % 60;
    replyclockimg = reads12(replyanswer, letteranswers[2]) ? 2 : 6;
}

int readletter(const std::string &text, const std::string &file)
{
    letterfile = file;
    lettertitle = lettername = letterheadingtext = replyheadingtext = "";
    for (int k = 0; k < 12; k++) {
        (k < 6 ? lettertexts[k] : replytexts[k - 6]) = "";
        nseals[k] = 0;
    }
    std::fill(fieldlines, fieldlines + nfields, 0);
    std::fill(fieldvalues, fieldvalues + nfields, "");
    std::fill(faulty, faulty + nfields, 0);
    nrefusals = nunsaid = 0;
    hinttemplate = defaulthint;
    oktext = defaultbadge;
    readwhole = readitems(text);
    lettershaped = readwhole && nrefusals == 0;
    if (lettershaped)
        filltables();
    return nrefusals;
}

int checkletter()
{
    int before = nrefusals;
    if (readwhole) {
        checkwords();
        checktimes();
    }
    return nrefusals - before;
}

// ---------------------------------------------------------------- drawn

// The hint for an offset {h, m}: the letter's words with its hours and
// minutes in them (plain numbers, no leading zeros).
std::string hinttext(const int offset[2])
{
    std::string text;
    for (size_t p = 0; p < hinttemplate.size(); p++)
        if (hinttemplate.compare(p, 3, "{h}") == 0 || hinttemplate.compare(p, 3, "{m}") == 0) {
            text += std::to_string(offset[hinttemplate[p + 1] == 'm']);
            p += 2;
        } else {
            text += hinttemplate[p];
        }
    return text;
}

// Every text the program draws, where it stands and where it must end:
// the headings and the lines in the window, a sealed line left of its
// hint with room for its tremble (measured to the ink of its last
// character: a full-width 。 inks only the left of its cell), each hint in
// the window, the badge before the clock picture.
static const int ndrawn = 2 + 12 + 6 * maxtriggers + 1 + 1;
static std::string drawntexts[ndrawn];
static int drawnsizes[ndrawn], drawnlines[ndrawn], drawnfields[ndrawn];
static int drawnx[ndrawn], drawnlimits[ndrawn], drawnkinds[ndrawn];
static int drawnwhose[ndrawn];           /* a hint's line: 0-5 the letter's, 8 the reply's sealed one */
static int ndrawntexts;

// What a text too long is called, and the room it has, as a writer says
// them; then what bounds it, for the measurement.
/* kind           it, Chinese   English         its room, Chinese   English                                 its bound */
static const char *const drawnwords[][5] = {
    /* heading */ {"这个抬头",   "this heading", "窗口里",     "the window",                           "the window's right edge"},
    /* line */    {"这一行",     "this line",    "窗口里",     "the window",                           "the window's right edge"},
    /* sealed */  {"这一行",     "this line",    "封印的框里", "its seal",                             "left of its hint at x = 470, 2 px to spare for its tremble"},
    /* hint */    {"提示",       "the hint",     "窗口里",     "the window",                           "the window's right edge"},
    /* badge */   {"解封的字样", "the badge",    "时钟图前面", "the room before the clock picture",    "where the clock picture begins"},
};
static const int heading = 0, plainline = 1, sealedline = 2, hint = 3, badge = 4;

// A text that is drawn, unless it stands empty (missing, or refused).
static void adddrawn(const std::string &text, int size, int field, int line, int x, int limit, int kind,
                     int whose = -1)
{
    if (text.empty())
        return;
    int k = ndrawntexts++;
    drawntexts[k] = text, drawnsizes[k] = size, drawnfields[k] = field, drawnlines[k] = line;
    drawnx[k] = x, drawnlimits[k] = limit, drawnkinds[k] = kind, drawnwhose[k] = whose;
}

// The hints only once the seals are whole: they are made of the timetable.
static void listdrawn()
{
    ndrawntexts = 0;
    for (int part = 0; part < 2; part++) {
        adddrawn(part ? replyheadingtext : letterheadingtext, smalltxtsize, headingfield + part,
                 fieldlines[headingfield + part], headingx, windoww, heading);
        for (int i = 0; i < 6; i++) {
            int k = 6 * part + i;
            bool sealed = part == 0 || i == replysealed;
            adddrawn(part ? replytexts[i] : lettertexts[i], txtsize, linefield + k, fieldlines[linefield + k], linex,
                     sealed ? hintx - maxtremble : windoww, sealed ? sealedline : plainline);
        }
    }
    int hintline = fieldlines[hintfield];
    for (int i = 0; i < 6 && lettershaped; i++)
        for (int j = 0; j < letterntimes[i]; j++)
            adddrawn(hinttext(letterclocks[i][j]), txtsize, hintfield, hintline ? hintline : fieldlines[sealfield + i],
                     hintx, windoww, hint, i);
    if (lettershaped)
        adddrawn(hinttext(replyclock), txtsize, hintfield,
                 hintline ? hintline : fieldlines[sealfield + 6 + replysealed], hintx, windoww, hint, 6 + replysealed);
    adddrawn(oktext, txtsize, badgefield, fieldlines[badgefield] ? fieldlines[badgefield] : 1, hintx, clockx, badge);
}

// Each character the program draws, once, in the order it first comes;
// firsts, if given, gets the drawn text each first comes in.
static std::u32string drawnchars(std::vector<int> *firsts)
{
    listdrawn();
    std::u32string chars;
    std::vector<bool> seen(0x110000);
    for (int k = 0; k < ndrawntexts; k++)
        for (char32_t c : decoded(drawntexts[k]))
            if (!seen[c]) {
                seen[c] = true;
                chars += c;
                if (firsts)
                    firsts->push_back(k);
            }
    return chars;
}

std::u32string letterchars()
{
    return drawnchars(nullptr);
}

// ---------------------------------------------------------------- fitting

// The width of a text in px as SDL2_ttf renders it, or to where its last
// character's ink ends.
static int widthof(TTF_Font *font, const std::string &text, bool ink)
{
    int w = 0, h, minx, maxx, miny, maxy, advance;
    TTF_SizeUTF8(font, text.c_str(), &w, &h);
    std::u32string chars = decoded(text);
    if (ink && !chars.empty() && TTF_GlyphMetrics32(font, chars.back(), &minx, &maxx, &miny, &maxy, &advance) == 0)
        w += std::max(maxx, 0) - advance;
    return w;
}

// Each text measured with the font that will draw it: a character it
// lacks is said once, where it first comes; a text that has them all is
// measured against its room, and what room it has left (in characters as
// wide as 字) is kept in fieldroom for the form.
int fitletter(TTF_Font *txt, TTF_Font *small, const std::string &fontname)
{
    int before = nrefusals;
    std::fill(fieldroom, fieldroom + nfields, unmeasured);
    if (!readwhole)
        return 0;
    std::vector<int> firsts;
    std::u32string chars = drawnchars(&firsts);
    for (size_t n = 0; n < chars.size(); n++) {
        char32_t c = chars[n];
        if (TTF_GlyphIsProvided32(txt, c))
            continue;
        // One that cannot be seen is named by its number alone: quoted, a
        // direction mark would turn the message round.
        int k = firsts[n], field = drawnfields[k];
        std::string ch = utf8of(c), fzh = formname(field, -1, 0), fen = formname(field, -1, 1);
        if (unseen(c))
            refuseat(field, -1, drawnlines[k],
                     said("字体里没有 U+%04X 这个看不见的字符：删掉它（字体：%s）", unsigned(c), fontname.c_str()),
                     said("the font has no U+%04X, a character that cannot be seen: delete it (font: %s)", unsigned(c),
                          fontname.c_str()),
                     said("%s里有一个看不见的字符 U+%04X，字体里没有它：删掉它", fzh.c_str(), unsigned(c)),
                     said("%s holds U+%04X, a character that cannot be seen and that the font does not have: delete it",
                          fen.c_str(), unsigned(c)));
        else
            refuseat(field, -1, drawnlines[k],
                     said("字体里没有“%s”这个字（U+%04X）：换一个字，或者删掉它（字体：%s）", ch.c_str(), unsigned(c),
                          fontname.c_str()),
                     said("the font has no \u201c%s\u201d (U+%04X): use another character, or leave it out (font: %s)",
                          ch.c_str(), unsigned(c), fontname.c_str()),
                     said("%s里的“%s”字体里没有：换一个字，或者删掉它", fzh.c_str(), ch.c_str()),
                     said("%s holds \u201c%s\u201d, which the font does not have: use another character, or leave it "
                          "out", fen.c_str(), ch.c_str()));
    }
    int widths[ndrawn], widesthint = -1;
    bool whole[ndrawn];
    for (int k = 0; k < ndrawntexts; k++) {
        whole[k] = true;
        for (char32_t c : decoded(drawntexts[k]))
            whole[k] = whole[k] && TTF_GlyphIsProvided32(txt, c);
        widths[k] = whole[k] ? widthof(drawnsizes[k] == txtsize ? txt : small, drawntexts[k],
                                       drawnkinds[k] == sealedline) : 0;
        if (whole[k] && drawnkinds[k] == hint && (widesthint < 0 || widths[k] > widths[widesthint]))
            widesthint = k;
    }
    for (int k = 0; k < ndrawntexts; k++) {
        int kind = drawnkinds[k], x = drawnx[k], limit = drawnlimits[k], w = widths[k], field = drawnfields[k];
        if (!whole[k] || (kind == hint && k != widesthint))   /* of the hints, the widest says it */
            continue;
        const char *const *say = drawnwords[kind];
        std::string fzh = formname(field, -1, 0), fen = formname(field, -1, 1);
        if (w <= 0) {   /* SDL2_ttf would not render it */
            refuseat(field, -1, drawnlines[k], said("%s画出来什么也看不见：写上看得见的字", say[0]),
                     said("%s draws nothing that can be seen: write something visible", say[1]),
                     said("%s画出来什么也看不见：写上看得见的字", fzh.c_str()),
                     said("%s draws nothing that can be seen: write something visible", fen.c_str()));
            continue;
        }
        // In characters of this text's own average width, as a writer counts.
        TTF_Font *font = drawnsizes[k] == txtsize ? txt : small;
        int minx, maxx, miny, maxy, em = drawnsizes[k];
        TTF_GlyphMetrics32(font, U'字', &minx, &maxx, &miny, &maxy, &em);
        int n = int(decoded(drawntexts[k]).size());
        int fit = int(std::min<long long>(n, (long long)(limit - x) * n / w)), over = std::max(1, n - fit);
        int room = x + w <= limit ? (limit - x - w) / std::max(em, 1) : -over;
        fieldroom[field] = std::min(fieldroom[field], room);
        if (x + w <= limit)
            continue;
        std::string itzh = say[0], iten = say[1], formzh, formen;
        if (kind == hint) {
            int whose = drawnwhose[k];
            std::string text = quoted(drawntexts[k]);
            itzh = said("提示在%s旁边最长，“%s”", wherezh(whose / 6, whose % 6).c_str(), text.c_str());
            iten = said("the hint, at its longest beside %s, \u201c%s\u201d,", whereen(whose / 6, whose % 6).c_str(),
                        text.c_str());
            formzh = said("提示太长了：在%s旁边是“%s”，多了 %d 个字，%s大约放得下 %d 个字", wherezh(whose / 6, whose % 6).c_str(),
                          text.c_str(), over, say[2], fit);
            formen = said("the hint is too long: beside %s it reads \u201c%s\u201d, %d character%s too many; about %d "
                          "fit in %s", formname(linefield + whose, -1, 1).c_str(), text.c_str(), over,
                          over == 1 ? "" : "s", fit, say[3]);
        } else {
            formzh = said("%s多了 %d 个字：%s大约放得下 %d 个字", fzh.c_str(), over, say[2], fit);
            formen = said("%s: %d character%s too many, about %d fit in %s", fen.c_str(), over, over == 1 ? "" : "s",
                          fit, say[3]);
        }
        refuseat(field, -1, drawnlines[k],
                 said("%s长了 %d 个字，%s大约放得下 %d 个字（它写到 x = %d，超过 x = %d）", itzh.c_str(), over, say[2], fit,
                      x + w, limit),
                 said("%s is %d character%s too long for %s: about %d fit (%s at x = %d at %d pt in %s, past x = %d, "
                      "%s)", iten.c_str(), over, over == 1 ? "" : "s", say[3], fit,
                      kind == sealedline ? "its last character ends" : "it ends", x + w, drawnsizes[k],
                      fontname.c_str(), limit, say[4]),
                 formzh, formen);
    }
    return nrefusals - before;
}

}
