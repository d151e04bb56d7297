// linkreader: what the page that plays a letter's link (letter.html, on
// the site of every letter) runs before the program, built as WebAssembly
// apart from it so that the program every page runs stays the same bytes.
// It reads the link by the one reading of links (src/letters/link.cpp)
// and of letters (letter.cpp), draws the letter's clock pictures, names
// the pieces of the web's face that hold its characters and joins them
// into its font (fontpieces.cpp); the program then reads and checks the
// letter itself, as every page's program does.
//
//   linkreader letter LINK OUTDIR   the letter the link holds, and its pictures, into
//                                   OUTDIR/assets; its title on standard output. A link
//                                   that holds no letter is said on standard error, in
//                                   Chinese, a new line, then in English; status 1
//   linkreader pieces FACE          the pieces of the face (FACE: its face.z) that hold
//                                   the characters that letter draws, a line each
//   linkreader join FACE OUT PIECE...   the font of the face and the pieces, into OUT
#include "fontpieces.h"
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

// Of the letter read last: a letter whose shape is broken still draws
// its lines, and its program says what is wrong with it.
static int pieces(const std::string &facepath)
{
    std::string face;
    std::vector<std::string> names = readfile(facepath, &face) ? facepieces(face, letterchars())
                                                               : std::vector<std::string>();
    for (const std::string &name : names)
        puts(name.c_str());
    return names.empty() ? (fprintf(stderr, "%s is not the face's file\n", facepath.c_str()), 2) : 0;
}

static int join(const std::string &facepath, const std::string &out, const std::vector<std::string> &paths)
{
    std::string why = joinfiles(facepath, paths, out);
    if (!why.empty())
        fprintf(stderr, "%s\n", why.c_str());
    return why.empty() ? 0 : 2;
}

int main(int argc, char **argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "letter" && argc == 4)
        return letter(argv[2], argv[3]);
    if (command == "pieces" && argc == 3)
        return pieces(argv[2]);
    if (command == "join" && argc >= 5)
        return join(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    fputs("usage: linkreader letter LINK OUTDIR, pieces FACE, or join FACE OUT PIECE...\n", stderr);
    return 2;
}
