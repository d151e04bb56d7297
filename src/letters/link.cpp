// A letter as a link (lettertool and the web's link reader, not the
// program): the letter's text, byte for byte, packed by zlib and written
// in base64url after a mark of the links' version, as the part of the
// address after "#", which a browser never sends to the server. A link is
// input from anyone: it is read within bounds, and every way one can be
// spoilt (cut short, changed, too long, made by a later version, holding
// no letter) is said in plain words, in Chinese and then in English; the
// letter it holds is then read and checked as any other.
#include "letters/letters.h"
#include <cstring>
#include <zlib.h>

namespace yanmo {

static const char linkversion = '1';     /* the links this program makes and reads */
static const char *const base64digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A link of the longest letter, packed as badly as zlib can, with room to spare.
const int maxlinkchars = 4 * (maxletterbytes + maxletterbytes / 1000 + 64) / 3;

std::string base64(const std::string &data, bool url)
{
    std::string digits = base64digits + std::string(url ? "-_" : "+/"), out;
    for (size_t k = 0; k < data.size(); k += 3) {
        unsigned v = (unsigned char)data[k] << 16;
        if (k + 1 < data.size())
            v |= (unsigned char)data[k + 1] << 8;
        if (k + 2 < data.size())
            v |= (unsigned char)data[k + 2];
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        if (k + 1 < data.size() || !url)
            out += k + 1 < data.size() ? digits[v >> 6 & 63] : '=';
        if (k + 2 < data.size() || !url)
            out += k + 2 < data.size() ? digits[v & 63] : '=';
    }
    return out;
}

// The bytes base64 holds: base64url without its padding, or base64 with
// "=" to its end; false at a character that is neither.
bool unbase64(const std::string &text, bool url, std::string *data)
{
    data->clear();
    unsigned v = 0;
    int bits = 0;
    size_t end = url ? text.size() : text.find_last_not_of('=') + 1;
    for (size_t k = 0; k < end; k++) {
        const char *at = strchr(base64digits, text[k]);
        int d = text[k] == (url ? '-' : '+') ? 62 : text[k] == (url ? '_' : '/') ? 63
              : at && text[k] ? int(at - base64digits) : -1;
        if (d < 0)
            return false;
        v = v << 6 | d;
        if ((bits += 6) >= 8)
            *data += char(v >> (bits -= 8));
    }
    return true;
}

std::string linkof(const std::string &letter)
{
    uLongf size = compressBound(letter.size());
    std::string packed(size, '\0');
    compress2((Bytef *)&packed[0], &size, (const Bytef *)letter.data(), letter.size(), 9);
    packed.resize(size);
    return linkversion + base64(packed, true);
}

static std::string spoilt(std::string *zh, std::string *en, const char *szh, const char *sen)
{
    *zh = szh;
    *en = sen;
    return "";
}

std::string letterof(const std::string &link, std::string *zh, std::string *en)
{
    if (link.empty())
        return spoilt(zh, en, "这个链接里没有信：# 后面什么也没有",
                      "this link holds no letter: there is nothing after its #");
    if (link.size() > size_t(maxlinkchars))
        return spoilt(zh, en, "这个链接太长了，不是一封信的链接：一封信的链接没有这么长",
                      "this link is too long to be a letter's: no letter's link is this long");
    if (link[0] > linkversion && link[0] <= '9')
        return spoilt(zh, en, "这个链接是更新的版本写的：请在写信的人用的那个网站上打开它",
                      "this link was made by a later version: open it on the site its writer used");
    if (link[0] != linkversion)
        return spoilt(zh, en, "这不是一封信的链接：它 # 后面的部分不是信写成的",
                      "this is not a letter's link: what follows its # was not made of a letter");
    std::string packed;
    if (!unbase64(link.substr(1), true, &packed))
        return spoilt(zh, en, "这个链接被改动过：里面有信的链接里不会有的字符。请向写信的人再要一次",
                      "this link has been changed: it holds characters no letter's link has; ask "
                      "its writer for it again");
    // Unpacked no further than a letter may be: a link that unpacks to
    // more holds no letter.
    std::string letter(maxletterbytes + 1, '\0');
    z_stream z = {};
    inflateInit(&z);
    z.next_in = (Bytef *)packed.data();
    z.avail_in = uInt(packed.size());
    z.next_out = (Bytef *)&letter[0];
    z.avail_out = uInt(letter.size());
    int said = inflate(&z, Z_FINISH);
    letter.resize(letter.size() - z.avail_out);
    inflateEnd(&z);   /* its counts stay as inflate left them */
    if (said == Z_STREAM_END && z.avail_in == 0 && letter.size() <= size_t(maxletterbytes))
        return letter;
    if (letter.size() > size_t(maxletterbytes))
        return spoilt(zh, en, "这个链接里的信太长了：一封信最多 64 KB",
                      "the letter in this link is too long: a letter is at most 64 KB");
    if (said == Z_BUF_ERROR)
        return spoilt(zh, en, "这个链接不完整：它可能在复制或转发时被截断了。请向写信的人再要一次",
                      "this link is not whole: it may have been cut short as it was copied or sent on; ask "
                      "its writer for it again");
    return spoilt(zh, en, "这个链接被改动过，读不出信来。请向写信的人再要一次",
                  "this link has been changed, and no letter can be read from it; ask its writer for it again");
}

}
