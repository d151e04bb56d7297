// linkreader: what the page that plays a letter's link (letter.html, on
// the site of every letter) runs before the program, built as WebAssembly
// apart from it so that the program every page runs stays the same bytes.
// It reads the link by the one reading of links (src/letters/link.cpp)
// and of letters (letter.cpp), draws the letter's clock pictures, and
// unpacks the web's font; the program then reads and checks the letter
// itself, as every page's program does.
//
//   linkreader letter LINK OUTDIR   the letter the link holds, and its pictures, into
//                                   OUTDIR/assets; its title on standard output. A link
//                                   that holds no letter is said on standard error, in
//                                   Chinese, a new line, then in English; status 1
//   linkreader unpack FILE OUT      FILE unpacked by zlib into OUT
#include "letterfiles.h"
#include "letters/letters.h"
#include <cstdio>
#include <sys/stat.h>

using namespace yanmo;

static int letter(const std::string &link, const std::string &out)
{
    std::string zh, en, text = letterof(link, &zh, &en);
    if (text.empty()) {
        fprintf(stderr, "%s\n%s\n", zh.c_str(), en.c_str());
        return 1;
    }
    // A letter whose shape is broken has no pictures to draw: its program
    // says what is wrong with it.
    readletter(text, "letter.txt");
    mkdir(out.c_str(), 0777);
    mkdir((out + "/assets").c_str(), 0777);
    bool ok = lettershaped ? writeassets(text, out) : writefile(out + "/assets/letter.txt", text);
    if (!ok) {
        fputs("无法写下这封信\ncannot write the letter down\n", stderr);
        return 2;
    }
    puts(lettertitle.c_str());
    return 0;
}

int main(int argc, char **argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "letter" && argc == 4)
        return letter(argv[2], argv[3]);
    if (command == "unpack" && argc == 4)
        return packfile(argv[2], argv[3], true) ? 0 : (fprintf(stderr, "cannot unpack %s\n", argv[2]), 2);
    fputs("usage: linkreader letter LINK OUTDIR, or unpack FILE OUT\n", stderr);
    return 2;
}
