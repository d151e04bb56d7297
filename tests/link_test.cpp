// A letter as a link: the tree's letters there and back byte for byte,
// short enough for a chat and a QR code, and every way a link can be
// spoilt said in its own words.
#include "letterfiles.h"
#include "letters/letters.h"
#include <gtest/gtest.h>

using namespace yanmo;

// A file's bytes, read as lettertool reads them.
static std::string fileof(const char *path)
{
    std::string data;
    yanmo::readfile(path, &data);
    return data;
}

// The longest letter the reader takes, 65,536 bytes: the tree's letter,
// then comments of characters in no order, which zlib packs badly.
static std::string longestletter()
{
    std::string letter = fileof("letters/yanmo.txt");
    unsigned v = 1;
    while (letter.size() < size_t(maxletterbytes)) {
        size_t n = std::min<size_t>(1000, maxletterbytes - letter.size());
        std::string row = n > 1 ? "#" : "";
        for (; row.size() + 1 < n; v = v * 1103515245 + 12345)
            row += char('!' + (v >> 16) % 94);
        letter += row + "\n";
    }
    return letter;
}

TEST(Link, TheTreesLettersGoThereAndBackWhole)
{
    // what                      the letter                         its link at most
    const struct { const char *what; std::string letter; size_t most; } cases[] = {
        {"letters/yanmo.txt",    fileof("letters/yanmo.txt"),       1000},
        {"letters/birthday.txt", fileof("letters/birthday.txt"),    1000},
        {"tests/e2e/liyue.txt",  fileof("tests/e2e/liyue.txt"),     1000},
        {"the longest letter",   longestletter(),                   size_t(maxlinkchars)},
    };
    for (auto &c : cases) {
        std::string link = linkof(c.letter), zh, en;
        EXPECT_EQ(readletter(c.letter, c.what), 0) << c.what << ": " << refusals();
        EXPECT_LE(link.size(), c.most) << c.what;
        EXPECT_EQ(link[0], '1') << c.what << ": the links' version comes first";
        EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos) << c.what << ": base64url, no padding";
        EXPECT_TRUE(letterof(link, &zh, &en) == c.letter) << c.what << ": " << en;   /* not 64 KB of it, said */
    }
    EXPECT_EQ(cases[3].letter.size(), size_t(maxletterbytes)) << "the longest letter, exactly";
}

TEST(Link, EveryWayALinkIsSpoiltIsSaid)
{
    std::string good = linkof(fileof("letters/yanmo.txt")), changed = good;
    changed[good.size() / 2] = changed[good.size() / 2] == 'A' ? 'B' : 'A';
    std::string big(maxletterbytes + 1, 'a');
    static const struct { const char *what; std::string link; const char *zh, *en; } cases[] = {
        {"nothing after #", "", "这个链接里没有信", "this link holds no letter"},
        {"cut in half", good.substr(0, good.size() / 2), "这个链接不完整", "this link is not whole"},
        {"cut by one character", good.substr(0, good.size() - 1), "这个链接不完整", "this link is not whole"},
        {"one character changed", changed, "这个链接被改动过", "this link has been changed"},
        {"something after its end", good + "AAAA", "这个链接被改动过", "this link has been changed"},
        {"a character no link has", good.substr(0, 20) + "%" + good.substr(21), "这个链接被改动过：里面有",
         "it holds characters no letter's link has"},
        {"100 KB", "1" + std::string(100000, 'A'), "这个链接太长了", "this link is too long"},
        {"a later version", "2" + good.substr(1), "更新的版本", "made by a later version"},
        {"no letter's link", "hello", "这不是一封信的链接", "this is not a letter's link"},
        {"unpacking past 64 KB", linkof(big), "这个链接里的信太长了", "the letter in this link is too long"},
    };
    for (auto &c : cases) {
        std::string zh, en;
        EXPECT_TRUE(letterof(c.link, &zh, &en).empty()) << c.what;
        EXPECT_NE(zh.find(c.zh), std::string::npos) << c.what << ": " << zh;
        EXPECT_NE(en.find(c.en), std::string::npos) << c.what << ": " << en;
    }
}

// A link's QR code: a PNG a thousand pixels a side or more, and nothing
// for a text no QR code holds.
TEST(Link, ItsQRCodeIsLargeEnoughToPrint)
{
    std::string png = qrpng("https://example.org/letter.html#" + linkof(fileof("letters/yanmo.txt")));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    int w = (unsigned char)png[16] << 24 | (unsigned char)png[17] << 16 | (unsigned char)png[18] << 8 |
            (unsigned char)png[19];
    EXPECT_GE(w, 1000);
    EXPECT_TRUE(qrpng(std::string(4000, 'a')).empty()) << "no QR code holds 4,000 bytes";
}
