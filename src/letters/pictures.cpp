// The program's pictures, drawn into the bytes of their files: the clock
// face beside a sealed line (assets/1.png ... 7.png), the icon
// (assets/icon.ico) and the icon as the desktop entry's PNG files
// (packaging/icons/SIZE/yanmo.png); and a letter's link as a QR code. The
// same code is to run at build time and, compiled to WebAssembly, in a
// browser: it writes the same bytes in both.
//
// A picture is a list of capsules, each the points within a radius of a
// segment (a disc is a capsule of no length), painted in order, each over
// the ones before it. A pixel is sampled 4×4 times: it takes the mean
// colour of the samples that hit a shape, rounded half to even, and their
// share as its alpha.
//
// Only the hands' and ticks' ends come from sin and cos, at whole half
// degrees; after them there is only +, -, *, / and comparisons: a sample
// hits or misses by its squared distance, no sqrt or hypot between. No
// sample of any of the 720 faces or the icon lies within 4e-6 px of a
// shape's edge, so neither a libm's sin and cos (glibc's and musl's differ
// by an ulp at 46 of the 720 angles) nor a fused multiply-add changes a byte.
#include "letters/letters.h"
#include <algorithm>
#include <cmath>
#include <qrcodegen/qrcodegen.h>
#include <vector>
#include <zlib.h>

namespace yanmo {

static const int clocksize = 52;
static const int iconsizes[3] = {48, 32, 16};   /* SDL2_image takes the first entry: the largest leads */
static const int samples = 4;                   /* per axis, for anti-aliasing */
static const int maxshapes = 17;                /* a clock's: rim, dial, 12 ticks, 2 hands, hub */
static const double degree = 3.141592653589793 / 180;

static const unsigned char colours[][3] = {
    /* colour               r    g    b */
    /* dial */            {255, 250, 235},
    /* rim, ticks */      {70,  60,  50},
    /* hands */           {30,  30,  30},
    /* hub, seal */       {200, 30,  30},
    /* seal's rim */      {130, 15,  15},
    /* seal's hands */    {255, 245, 230},
};
static const int dial = 0, rim = 1, tick = 1, hands = 2, hub = 3, seal = 3, sealrim = 4, sealhands = 5;

// A picture's shapes, painted in order: capsule i is every point within
// shapes[i][4] of the segment from (shapes[i][0], shapes[i][1]) to
// (shapes[i][2], shapes[i][3]), in colour inks[i].
static double shapes[maxshapes][5];
static int inks[maxshapes];
static int nshapes;

static void capsule(double ax, double ay, double bx, double by, double radius, int ink)
{
    double *s = shapes[nshapes];
    s[0] = ax, s[1] = ay, s[2] = bx, s[3] = by, s[4] = radius;
    inks[nshapes++] = ink;
}

static void disc(double c, double radius, int ink)
{
    capsule(c, c, c, c, radius, ink);
}

// A hand from the centre, angle in degrees clockwise from 12.
static void hand(double c, double angle, double length, double width, int ink)
{
    double a = angle * degree;
    capsule(c, c, c + length * std::sin(a), c - length * std::cos(a), width / 2, ink);
}

static void clockshapes(int h, int m)
{
    double c = clocksize / 2.0, r = clocksize / 2.0 - 1;
    nshapes = 0;
    disc(c, r, rim);
    disc(c, r - 2.5, dial);
    for (int k = 0; k < 12; k++) {
        double a = k * 30 * degree;
        double inner = r - 8 + (k % 3 == 0 ? -2 : 0);   /* longer at 12, 3, 6 and 9 */
        capsule(c + (r - 4) * std::sin(a), c - (r - 4) * std::cos(a),
                c + inner * std::sin(a), c - inner * std::cos(a), 0.9, tick);
    }
    hand(c, h % 12 * 30 + m * 0.5, r * 0.5, 3.2, hands);
    hand(c, m * 6, r * 0.78, 2.0, hands);
    disc(c, 2.2, hub);
}

static void iconshapes(int size)
{
    double c = size / 2.0, r = size / 2.0 - 0.5;
    double w = std::max(1.5, size / 12.0);
    nshapes = 0;
    disc(c, r, sealrim);
    disc(c, r - std::max(1.0, size / 16.0), seal);
    hand(c, 11 * 30 + 11 * 0.5, r * 0.45, w * 1.4, sealhands);
    hand(c, 11 * 6, r * 0.7, w, sealhands);
}

// Whether (x, y) is within capsule s: its distance to the nearest point of
// the segment, squared, against the radius squared.
static bool inside(const double s[5], double x, double y)
{
    double dx = s[2] - s[0], dy = s[3] - s[1];
    double length2 = dx * dx + dy * dy;
    double t = 0;
    if (length2 > 0)
        t = std::max(0.0, std::min(1.0, ((x - s[0]) * dx + (y - s[1]) * dy) / length2));
    double ex = x - (s[0] + t * dx), ey = y - (s[1] + t * dy);
    return ex * ex + ey * ey <= s[4] * s[4];
}

// num / den to the nearest integer, a tie to the even one, as Python's
// round() took it when these pictures were first drawn.
static int roundeven(int num, int den)
{
    int q = num / den, twice = 2 * (num % den);
    return q + (twice > den || (twice == den && q % 2));
}

// The shapes as RGBA pixels, row by row from the top.
static std::string rasterise(int size)
{
    std::string rgba(4 * size * size, '\0');
    for (int py = 0; py < size; py++)
        for (int px = 0; px < size; px++) {
            int sum[3] = {0, 0, 0}, hits = 0;
            for (int sy = 0; sy < samples; sy++)
                for (int sx = 0; sx < samples; sx++) {
                    double x = px + (sx + 0.5) / samples, y = py + (sy + 0.5) / samples;
                    int i = nshapes - 1;
                    while (i >= 0 && !inside(shapes[i], x, y))   /* the topmost shape it hits */
                        i--;
                    if (i < 0)
                        continue;
                    for (int k = 0; k < 3; k++)
                        sum[k] += colours[inks[i]][k];
                    hits++;
                }
            if (!hits)
                continue;   /* transparent black */
            char *p = &rgba[4 * (py * size + px)];
            for (int k = 0; k < 3; k++)
                p[k] = roundeven(sum[k], hits);
            p[3] = roundeven(255 * hits, samples * samples);
        }
    return rgba;
}

// The files, laid out field by field. Integers in four bytes, most
// significant first, as PNG has them.
static std::string bigendian(unsigned long v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// An integer in so many bytes, least significant first, as ICO and BMP have them.
static std::string littleendian(unsigned long v, int bytes)
{
    std::string s;
    for (int k = 0; k < bytes; k++)
        s += char(v >> 8 * k);
    return s;
}

static std::string pngchunk(const char *kind, const std::string &data)
{
    std::string body = kind + data;
    return bigendian(data.size()) + body +
           bigendian(crc32(0, (const Bytef *)body.data(), body.size()));
}

// RGBA rows as a PNG: 8 bits a channel, no filter, zlib at level 9 in one
// call (compressBound's room is always enough).
static std::string png(const std::string &rgba, int size)
{
    std::string raw;
    for (int y = 0; y < size; y++)
        raw += '\0' + rgba.substr(4 * size * y, 4 * size);   /* filter type 0 */
    uLongf packed = compressBound(raw.size());
    std::string idat(packed, '\0');
    compress2((Bytef *)&idat[0], &packed, (const Bytef *)raw.data(), raw.size(), 9);
    idat.resize(packed);
    std::string ihdr = bigendian(size) + bigendian(size) + std::string("\x08\x06\0\0\0", 5);
    return "\x89PNG\r\n\x1a\n" + pngchunk("IHDR", ihdr) + pngchunk("IDAT", idat) + pngchunk("IEND", "");
}

std::string clockpng(int h, int m)
{
    clockshapes(h, m);
    return png(rasterise(clocksize), clocksize);
}

std::string iconpng(int size)
{
    iconshapes(size);
    return png(rasterise(size), size);
}

// The QR code of a text (a letter's link), black on white, each module a
// square of whole pixels and four modules of white around them: a
// thousand pixels a side or more, for a phone's camera and for a card.
// Empty where the text is too long for any QR code.
std::string qrpng(const std::string &text)
{
    std::vector<uint8_t> code(qrcodegen_BUFFER_LEN_MAX), temp(qrcodegen_BUFFER_LEN_MAX);
    if (!qrcodegen_encodeText(text.c_str(), temp.data(), code.data(), qrcodegen_Ecc_MEDIUM, qrcodegen_VERSION_MIN,
                              qrcodegen_VERSION_MAX, qrcodegen_Mask_AUTO, true))
        return "";
    const int quiet = 4;
    int n = qrcodegen_getSize(code.data()) + 2 * quiet, module = (1000 + n - 1) / n, size = module * n;
    std::string rgba(4 * size * size, '\xff');
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            if (qrcodegen_getModule(code.data(), x / module - quiet, y / module - quiet))
                rgba.replace(4 * (y * size + x), 3, 3, '\0');
    return png(rgba, size);
}

// An ICO of 32-bit BMP images (BGRA, bottom-up). The AND mask marks every
// pixel that is not fully opaque: SDL_image keeps a pixel's own alpha only
// where its mask bit is set, and makes the others opaque (black corners).
std::string iconico()
{
    std::string entries, bodies;
    int offset = 6 + 16 * 3;
    for (int size : iconsizes) {
        iconshapes(size);
        std::string rgba = rasterise(size), pixels, mask;
        int stride = (size + 31) / 32 * 4;   /* mask bytes a row */
        for (int y = size - 1; y >= 0; y--) {
            std::string row(stride, '\0');
            for (int x = 0; x < size; x++) {
                const char *p = &rgba[4 * (y * size + x)];
                pixels += {p[2], p[1], p[0], p[3]};
                if ((unsigned char)p[3] < 255)
                    row[x / 8] |= 0x80 >> x % 8;
            }
            mask += row;
        }
        /* BITMAPINFOHEADER: its size, width, height of pixels and mask, planes, bits,
           no compression, the image's bytes, then no resolution or palette */
        std::string body = littleendian(40, 4) + littleendian(size, 4) + littleendian(2 * size, 4) +
                           littleendian(1, 2) + littleendian(32, 2) + littleendian(0, 4) +
                           littleendian(pixels.size() + mask.size(), 4) + std::string(16, '\0') +
                           pixels + mask;
        /* entry: width, height, no palette, reserved, planes, bits, bytes, offset */
        entries += std::string{char(size % 256), char(size % 256), 0, 0} + littleendian(1, 2) +
                   littleendian(32, 2) + littleendian(body.size(), 4) + littleendian(offset, 4);
        offset += body.size();
        bodies += body;
    }
    return littleendian(0, 2) + littleendian(1, 2) + littleendian(3, 2) + entries + bodies;
}

}
