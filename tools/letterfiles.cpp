// The files made of a letter (letterfiles.h): read and written whole, the
// letter no further than it may be, the pictures drawn for its answers
// (pictures.cpp), and a file packed or unpacked by zlib.
#include "letterfiles.h"
#include "letters/letters.h"
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <zlib.h>

namespace yanmo {

// At most limit bytes of a file (C's stdio: the link reader does without
// C++'s streams, and is smaller for it).
static bool readsome(const std::string &path, std::string *data, size_t limit)
{
    FILE *in = fopen(path.c_str(), "rb");
    data->clear();
    char chunk[65536];
    for (size_t n; in && data->size() < limit && (n = fread(chunk, 1, sizeof chunk, in)) > 0;)
        data->append(chunk, std::min(n, limit - data->size()));
    bool ok = in && !ferror(in);
    if (in)
        fclose(in);
    return ok;
}

bool readfile(const std::string &path, std::string *data)
{
    return readsome(path, data, std::string::npos);
}

// A letter, no more of it than a letter may hold and a byte past that, so
// that a file of any size is refused at once.
bool readletterfile(const std::string &path, std::string *text)
{
    return readsome(path, text, maxletterbytes + 1);
}

// Writes a file whole, and only if it changed, so that a build remakes
// only what depends on what changed.
bool writefile(const std::string &path, const std::string &data)
{
    std::string was;
    if (readfile(path, &was) && was == data)
        return true;
    FILE *out = fopen((path + ".new").c_str(), "wb");
    bool ok = out && fwrite(data.data(), 1, data.size(), out) == data.size();
    ok = out && fclose(out) == 0 && ok;
    return ok && rename((path + ".new").c_str(), path.c_str()) == 0;
}

std::string basename(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pictures the letter's answers need: picture k + 1 shows line k's
// answer; 7.png the reply's, where it reads otherwise than line 2's.
int npictures()
{
    return replyclockimg == 6 ? 7 : 6;
}

const int *pictureanswer(int k)
{
    return k < 6 ? letteranswers[k] : replyanswer;
}

// The clock picture showing an answer, drawn once for all the pages this
// process makes (a page for writing letters makes one on every change).
const std::string &picture(const int answer[2])
{
    static std::string drawn[24 * 60];
    std::string &png = drawn[answer[0] * 60 + answer[1]];
    if (png.empty())
        png = clockpng(answer[0], answer[1]);
    return png;
}

const std::string &iconfile()
{
    static const std::string ico = iconico();
    return ico;
}

// What the program reads of the letter just read whole, into OUT/assets:
// the letter, the icon and the clock pictures.
bool writeassets(const std::string &text, const std::string &out)
{
    mkdir(out.c_str(), 0777);
    mkdir((out + "/assets").c_str(), 0777);
    bool ok = writefile(out + "/assets/letter.txt", text) && writefile(out + "/assets/icon.ico", iconfile());
    for (int k = 0; k < npictures() && ok; k++)
        ok = writefile(out + "/assets/" + std::to_string(k + 1) + ".png", picture(pictureanswer(k)));
    if (npictures() == 6)         /* a letter made here before may have had one */
        remove((out + "/assets/7.png").c_str());
    return ok;
}

// Bytes packed by zlib (level 9), or unpacked: the pages carry the web's
// whole face so, and the site its pieces, and unpack them where they open.
// Unpacked, false for what zlib did not pack or its check finds changed.
static bool zlibbed(const std::string &data, std::string *done, bool unpack)
{
    z_stream z = {};
    done->clear();
    if ((unpack ? inflateInit(&z) : deflateInit(&z, 9)) != Z_OK)
        return false;
    z.next_in = (Bytef *)data.data();
    z.avail_in = uInt(data.size());
    char chunk[65536];
    int said;
    do {
        z.next_out = (Bytef *)chunk;
        z.avail_out = sizeof chunk;
        said = unpack ? inflate(&z, Z_NO_FLUSH) : deflate(&z, Z_FINISH);
        done->append(chunk, sizeof chunk - z.avail_out);
    } while (said == Z_OK || (said == Z_BUF_ERROR && z.avail_out == 0));
    unpack ? inflateEnd(&z) : deflateEnd(&z);
    return said == Z_STREAM_END && z.avail_in == 0;
}

std::string packed(const std::string &data)
{
    std::string done;
    return zlibbed(data, &done, false) ? done : "";
}

bool unpacked(const std::string &data, std::string *done)
{
    return zlibbed(data, done, true);
}

bool packfile(const std::string &from, const std::string &out, bool unpack)
{
    std::string data, done;
    return readfile(from, &data) && zlibbed(data, &done, unpack) && writefile(out, done);
}

}
