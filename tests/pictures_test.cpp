// The pictures drawn in C++ are the tree's files byte for byte: each clock
// face and the icon; the desktop entry's icons are the icon's images; and a
// face at another time differs from one where its hands moved, and only
// there.
#include "letterfiles.h"
#include "letters/letters.h"
#include <gtest/gtest.h>
#include <zlib.h>

using namespace yanmo;

// A file's bytes, read as lettertool reads them.
static std::string readfile(const char *path)
{
    std::string data;
    yanmo::readfile(path, &data);
    return data;
}

// Where two files part, or -1 where they are the same (a shorter one parts
// where it ends).
static long firstdifference(const std::string &a, const std::string &b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        i++;
    return i == a.size() && i == b.size() ? -1 : long(i);
}

TEST(Pictures, EachClockFaceIsItsFile)
{
    static const struct { const char *file; int h, m; } cases[] = {
        /* file            time */
        {"assets/1.png",   18, 15},
        {"assets/2.png",   20, 53},
        {"assets/3.png",   21, 15},
        {"assets/4.png",   6,  7},
        {"assets/5.png",   0,  23},
        {"assets/6.png",   18, 7},    /* 4.png's face, on a 12-hour dial */
    };
    for (auto &c : cases) {
        std::string file = readfile(c.file);
        ASSERT_FALSE(file.empty()) << c.file;
        EXPECT_EQ(firstdifference(clockpng(c.h, c.m), file), -1) << c.file;
    }
}

// A PNG's RGBA pixels, size × size: its one IDAT chunk follows the IHDR,
// and each row is its filter byte (0) and the row's pixels.
static std::string pngpixels(const std::string &png, int size)
{
    const unsigned char *at = (const unsigned char *)png.data() + 33;
    unsigned long length = (unsigned long)at[0] << 24 | at[1] << 16 | at[2] << 8 | at[3];
    EXPECT_EQ(png.substr(37, 4), "IDAT");
    std::string raw(size * (1 + 4 * size), '\0');
    uLongf rawsize = raw.size();
    EXPECT_EQ(uncompress((Bytef *)&raw[0], &rawsize, at + 8, length), Z_OK);
    EXPECT_EQ(rawsize, raw.size());
    std::string rgba;
    for (int y = 0; y < size; y++) {
        EXPECT_EQ(raw[y * (1 + 4 * size)], 0) << "row " << y;
        rgba += raw.substr(y * (1 + 4 * size) + 1, 4 * size);
    }
    return rgba;
}

static std::string facepixels(const std::string &png)
{
    return pngpixels(png, 52);
}

// Image k of an ICO of 32-bit BMPs as RGBA pixels from the top: its
// directory entry gives its offset, and its pixels (BGRA, from the
// bottom row up) follow the 40 bytes of its header.
static std::string icopixels(const std::string &ico, int k, int *size)
{
    const unsigned char *entry = (const unsigned char *)ico.data() + 6 + 16 * k;
    *size = entry[0];
    size_t offset = entry[12] | entry[13] << 8 | entry[14] << 16 | (size_t)entry[15] << 24;
    std::string rgba;
    for (int y = *size - 1; y >= 0; y--)
        for (int x = 0; x < *size; x++) {
            const char *p = &ico[offset + 40 + 4 * (y * *size + x)];
            rgba += {p[2], p[1], p[0], p[3]};
        }
    return rgba;
}

// The icon is assets/icon.ico, largest first; the desktop entry's PNG
// files show its images pixel for pixel.
TEST(Pictures, TheIconIsItsFileAndItsPNGsItsImages)
{
    std::string ico = readfile("assets/icon.ico");
    ASSERT_FALSE(ico.empty());
    EXPECT_EQ(firstdifference(iconico(), ico), -1) << "assets/icon.ico";
    static const int sizes[3] = {48, 32, 16};
    for (int k = 0; k < 3; k++) {
        int size;
        std::string pixels = icopixels(ico, k, &size);
        EXPECT_EQ(size, sizes[k]) << "entry " << k;
        EXPECT_EQ(pngpixels(iconpng(size), size), pixels) << size << " px";
    }
}

// At 00:00 both hands point up; at 06:30 the minute hand points down, the
// hour hand down and a little left. The rim, the ticks and the corners
// stay: every pixel that changed lies within the minute hand's reach
// (19.5 px and its 1 px radius), inside the dial.
TEST(Pictures, AnotherTimeMovesOnlyTheHands)
{
    std::string up = facepixels(clockpng(0, 0)), down = facepixels(clockpng(6, 30));
    static const unsigned char hand[4] = {30, 30, 30, 255}, dial[4] = {255, 250, 235, 255};
    static const struct { int x, y; const unsigned char *at0000, *at0630; } cases[] = {
        /* x   y   00:00  06:30 */
        {26, 12,  hand,  dial},    /* the minute hand's pixel at 12 */
        {26, 36,  dial,  hand},    /* and at 6 */
    };
    for (auto &c : cases) {
        int i = 4 * (c.y * 52 + c.x);
        EXPECT_EQ(up.substr(i, 4), std::string((const char *)c.at0000, 4)) << c.x << "," << c.y;
        EXPECT_EQ(down.substr(i, 4), std::string((const char *)c.at0630, 4)) << c.x << "," << c.y;
    }
    for (int y = 0; y < 52; y++)
        for (int x = 0; x < 52; x++) {
            if (up.substr(4 * (y * 52 + x), 4) == down.substr(4 * (y * 52 + x), 4))
                continue;
            double dx = x + 0.5 - 26, dy = y + 0.5 - 26;
            EXPECT_LT(dx * dx + dy * dy, 21.5 * 21.5) << "pixel " << x << "," << y << " moved";
        }
}
