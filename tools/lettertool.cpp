// lettertool: what is made of a letter file, by the program's own reading
// and checking of it (src/letters/letter.cpp), its drawing of the clock
// pictures (pictures.cpp) and HarfBuzz's cutting of its font (fontcut.cpp).
// Built for the machine that builds, it checks a letter before anything is
// built and makes the files the desktop programs read; built as
// WebAssembly, the same code runs under node for the web build and in the
// page for writing letters, and makes the letter's web page.
//
//   lettertool check LETTER              says what is wrong with it, if anything
//   lettertool name LETTER               checks it, then prints its name
//   lettertool build LETTER OUTDIR       checks it, then writes OUTDIR/letter.cmake
//                                        (title, name, pictures, for the build),
//                                        OUTDIR/assets: the letter, icon, clock pictures,
//                                        and OUTDIR/icons/SIZE.png, the desktop entry's
//   lettertool json LETTER               the letter as read, and what is wrong, as JSON
//   lettertool preview LETTER OUTDIR     json's answer, and for a letter with nothing
//                                        wrong OUTDIR/assets, as build writes them
//   lettertool cut FONT FACE CHARS OUT   face FACE of FONT cut to the characters listed
//                                        in CHARS (a UTF-8 file; "-": all it has), into OUT
//   lettertool pack|unpack FILE OUT      FILE packed by zlib, or unpacked, into OUT
//   lettertool split WHOLE LIST NCORE NSINGLE OUTDIR
//                                        the whole face WHOLE in pieces for the site, into
//                                        OUTDIR (fontpieces.h): the first NCORE characters
//                                        of LIST in one, each of the next NSINGLE in one
//                                        of its own, the rest by blocks of code points
//   lettertool pieces LETTER FACE        the pieces of the face (FACE: its face.z) that hold
//                                        the characters the letter draws, a line each
//   lettertool join FACE OUT PIECE...    the font of the face and the pieces, into OUT
//   lettertool facemap FACE OUT          the map of the face's pieces (FACE: its face.z),
//                                        as letter.html names them, into OUT
//   lettertool unbundle SCRIPT NAME GLUE CODE
//                                        a script with its WebAssembly inside (emscripten's
//                                        SINGLE_FILE) as two files: the script, its code's
//                                        place naming NAME instead (GLUE), and the code (CODE)
//   lettertool link LETTER               checks it, then prints its link: what follows the
//                                        # of the address that plays it
//   lettertool qr TEXT OUT               TEXT (a link) as a QR code, a PNG file
//   lettertool page LETTER TEMPLATE PROGRAM LICENCE VERSION OUT
//                                        checks it, then writes its web page: TEMPLATE
//                                        with the program's script, the font's licence,
//                                        the version, the title, and the letter's files
//   lettertool linkpage TEMPLATE LOADER LICENCE VERSION OUT
//                                        the page that plays a letter's link: TEMPLATE with
//                                        no letter in it, LOADER in the program's place, and
//                                        the card a chat app shows of it
//   lettertool writer TEMPLATE SCRIPT TOOL LICENCE VERSION OUT FILE...
//                                        the page for writing letters: TEMPLATE with its
//                                        SCRIPT, this tool's script (TOOL; "-": fetched, on
//                                        the site), the font's licence, the version, the
//                                        icon, and each FILE by its name
//
// A letter is checked with the font its program will draw it with: the
// one --font FILE names (before the command; a page's own), else the one
// fontconfig finds for the family the program asks for (as the Linux
// program finds it) and the web's own (cmake/webfont.cmake), each web
// page's. A refusal is said as file:line: in Chinese, then in English,
// and the status is 1; a file that cannot be read or written makes it 2.
#include "fontcut.h"
#include "fontpieces.h"
#include "letterfiles.h"
#include "letters/letters.h"
#include "shell/shell.h"
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace yanmo;

static const char *const webfont = "wqy-microhei.ttf";  /* where the web program opens its font */

static std::string lettertext;       /* the letter last checked, as read */
static const char *fontfile;         /* --font: the font to check with */
static std::string fontdata;         /* the font the letter is checked with, its bytes */
static std::string checkfontpath;    /* its file */
static std::string checkfontname;    /* and that file's name, for the refusals */
static long fontface;
static int fontreads;                /* how many times it was read: a page's font is cut again after */

static int failed(const std::string &what)
{
    fprintf(stderr, "lettertool: %s\n", what.c_str());
    return 2;
}

// The font to check with, into fontdata: the one given, or fontconfig's
// best for the family, as the program finds it: the one with every
// character of the letter, else the one with the most of them, so that
// the check names those it lacks at their lines.
static bool findcheckfont()
{
    if (fontfile) {      /* read again only when it changed: the page for writing letters checks on every change */
        static struct stat was;
        struct stat is;
        if (stat(fontfile, &is) == 0 && checkfontpath == fontfile && !fontdata.empty() && is.st_size == was.st_size &&
            is.st_mtime == was.st_mtime)
            return true;
        was = is;
        checkfontpath = fontfile;
        checkfontname = basename(fontfile);
        fontface = 0;
        fontreads++;
        return readfile(fontfile, &fontdata);
    }
#ifdef __EMSCRIPTEN__
    return false;
#else
    size_t size;
    std::string file;
    const void *data = findfont("Microsoft yahei", letterchars(), &size, &fontface, &file);   /* as the program asks */
    if (!data)
        return false;
    fontdata.assign((const char *)data, size);
    fontreads++;
    closefont(data, size);
    checkfontpath = file;
    checkfontname = basename(file);
    return true;
#endif
}

// The letter measured with one font, its bytes and face.
static int fitwith(const std::string &data, long face, const std::string &name)
{
    TTF_Font *txt = TTF_OpenFontIndexRW(SDL_RWFromConstMem(data.data(), (int)data.size()), 1, txtsize, face);
    TTF_Font *small = TTF_OpenFontIndexRW(SDL_RWFromConstMem(data.data(), (int)data.size()), 1, smalltxtsize, face);
    if (!txt || !small)
        return failed("cannot open the font " + name + ": " + TTF_GetError());
    fitletter(txt, small, name);
    TTF_CloseFont(small);
    TTF_CloseFont(txt);
    return 0;
}

// Reads and checks the letter, saying nothing: 0 if it is good, 1
// refused, 2 unreadable.
static int checked(const std::string &path)
{
    if (!readletterfile(path, &lettertext))
        return failed(path + ": " + strerror(errno));
    readletter(lettertext, path);
    checkletter();
    if (!findcheckfont())
        return failed("找不到用来检查 " + path + " 的字体：请安装 fonts-wqy-microhei（scripts/setup）\n"
                      "lettertool: no font to check " + path + " with: install fonts-wqy-microhei (scripts/setup)");
    if (TTF_Init() < 0)
        return failed(std::string("cannot start SDL2_ttf: ") + TTF_GetError());
    int status = fitwith(fontdata, fontface, checkfontname);
#ifndef __EMSCRIPTEN__
    // Every web page draws with the web's own font, whatever this machine's
    // programs find: a letter is checked with both, so that no download of
    // it fails once the others are made.
    std::string web;
    if (!status && !fontfile && (checkfontpath != YANMO_WEBFONTSOURCE || fontface != 0) &&
        readfile(YANMO_WEBFONTSOURCE, &web))
        status = fitwith(web, 0, basename(YANMO_WEBFONTSOURCE));
#endif
    TTF_Quit();
    return status ? status : nrefusals ? 1 : 0;
}

// The same, saying what is wrong.
static int check(const std::string &path)
{
    int status = checked(path);
    fputs(status == 1 ? refusals().c_str() : "", stderr);
    return status;
}

static std::string cmakelist()
{
    std::string list = "letter.txt icon.ico";
    for (int k = 0; k < npictures(); k++)
        list += " " + std::to_string(k + 1) + ".png";
    return list;
}

static int build(const std::string &path, const std::string &out)
{
    int status = check(path);
    if (status)
        return status;
    bool ok = writeassets(lettertext, out);
    mkdir((out + "/icons").c_str(), 0777);
    ok = ok && writefile(out + "/letter.cmake", "# Made by lettertool from " + basename(path) + ".\n" +
                                                    "set(YANMO_TITLE \"" + lettertitle + "\")\n" +
                                                    "set(YANMO_NAME \"" + lettername + "\")\n" +
                                                    "set(YANMO_ASSETFILES " + cmakelist() + ")\n");
    for (int size : {16, 32, 48})
        ok = ok && writefile(out + "/icons/" + std::to_string(size) + ".png", iconpng(size));
    return ok ? 0 : failed("cannot write into " + out);
}

// ---------------------------------------------------------------- json

static std::string jsonstring(const std::string &s)
{
    std::string q = "\"";
    for (unsigned char c : s)
        if (c == '"' || c == '\\')
            q += std::string("\\") + char(c);
        else if (c < 0x20) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            q += esc;
        } else
            q += char(c);
    return q + "\"";
}

// The letter as read, for the page for writing letters: each item's value
// as written and its line (0 where it is missing; a seal's trigger times
// and answer as words), the hint and badge it draws (a letter may leave
// them out), each sealed line's hints as they are drawn, the room each
// text has left, and every refusal, with its field and the form's words.
static std::string jsonof()
{
    std::string j = "{\"hint\": " + jsonstring(hinttemplate) + ", \"badge\": " + jsonstring(oktext) + ", \"values\": [";
    for (int f = 0; f < nfields; f++)
        j += std::string(f ? ", " : "") + jsonstring(fieldvalues[f]);
    j += "], \"lines\": [";
    for (int f = 0; f < nfields; f++)
        j += std::string(f ? ", " : "") + std::to_string(fieldlines[f]);
    j += "], \"seals\": [";
    for (int k = 0; k < 12; k++) {
        std::vector<std::string> triggers;
        std::string answer;
        sealwords(fieldvalues[sealfield + k], &triggers, &answer);
        j += std::string(k ? ", " : "") + "{\"triggers\": [";
        for (size_t t = 0; t < triggers.size(); t++)
            j += std::string(t ? ", " : "") + jsonstring(triggers[t]);
        j += "], \"answer\": " + jsonstring(answer) + ", \"hints\": [";
        int i = k < 6 ? k : k == 6 + 2 ? 6 : -1;
        for (int t = 0; lettershaped && i >= 0 && t < (i < 6 ? letterntimes[i] : 1); t++)
            j += std::string(t ? ", " : "") + jsonstring(hinttext(i < 6 ? letterclocks[i][t] : replyclock));
        j += "]}";
    }
    j += "], \"room\": [";
    for (int f = 0; f < nfields; f++)
        j += std::string(f ? ", " : "") + (fieldroom[f] == unmeasured ? "null" : std::to_string(fieldroom[f]));
    j += "], \"refusals\": [";
    for (int k = 0; k < nrefusals; k++)
        j += std::string(k ? ", " : "") + "{\"line\": " + std::to_string(refusedlines[k]) +
             ", \"field\": " + std::to_string(refusedfields[k]) + ", \"box\": " + std::to_string(refusedboxes[k]) +
             ", \"zh\": " + jsonstring(refusedzh[k]) + ", \"en\": " + jsonstring(refuseden[k]) +
             ", \"formzh\": " + jsonstring(refusedformzh[k]) + ", \"formen\": " + jsonstring(refusedformen[k]) + "}";
    return j + "], \"more\": " + std::to_string(nunsaid) + "}";
}

static int json(const std::string &path)
{
    int status = checked(path);
    if (status != 2)
        puts(jsonof().c_str());
    return status;
}

// ---------------------------------------------------------------- the page

static bool closesscript(const std::string &s)
{
    std::string lower = s;
    for (char &c : lower)
        c = char(tolower((unsigned char)c));
    return lower.find("</script") != std::string::npos;
}

// A script or a notice as it stands in a page: without the blank end of its file.
static std::string trim(std::string s)
{
    return s.erase(s.find_last_not_of(" \n") + 1);
}

// The template with each @NAME@ in it replaced.
static std::string filled(const std::string &page, const char *const names[], const std::string values[], int n)
{
    std::string out;
    for (size_t at = 0; at < page.size();) {
        size_t open = page.find('@', at), close = open == std::string::npos ? open : page.find('@', open + 1);
        int k = n;
        if (close != std::string::npos)
            for (k = 0; k < n && page.compare(open + 1, close - open - 1, names[k]) != 0; k++) {
            }
        if (k == n) {
            size_t end = open == std::string::npos ? page.size() : open + 1;
            out += page.substr(at, end - at);
            at = end;
            continue;
        }
        out += page.substr(at, open - at) + values[k];
        at = close + 1;
    }
    return out;
}

// The page of a letter: the one program every letter's page runs, with the
// letter's data beside it: the letter, its clock pictures and the font cut
// to the characters it draws, each file a line "PATH BASE64" that the page
// writes where the program opens it, and the icon as the page's own icon,
// which the page writes there too.
static const char *const pagenames[] = {"VERSION", "TITLE", "ICON", "PROGRAM", "FILES", "LICENCE", "CARD"};

// What a chat app shows of letter.html, the page every link opens: the
// program's name and what a sealed letter is, nothing of any letter.
static const std::string sealedletter =
    "一封封印的信：信里的几行平时睡着，只在一天里的某一分钟醒来颤动；那时点开它，等到它的提示说的时刻，它就解封了。"
    "A sealed letter: its lines sleep, and wake for one minute of the day; open one then, and at the time its "
    "hint tells of, it is unsealed.";
static const std::string card = "\n<meta name=\"description\" content=\"" + sealedletter + "\">\n"
                                "<meta property=\"og:type\" content=\"website\">\n"
                                "<meta property=\"og:title\" content=\"雁·陌\">\n"
                                "<meta property=\"og:description\" content=\"" + sealedletter + "\">";

static int writepage(const std::string &templ, const std::string &program, const std::string &licence,
                     const std::string &version, const std::string &out)
{
    std::string page, script, notice;
    if (!readfile(templ, &page) || !readfile(program, &script) || !readfile(licence, &notice))
        return failed("cannot read " + templ + ", " + program + " or " + licence);
    if (closesscript(script) || closesscript(notice))
        return failed(program + " or " + licence + " holds </script, which would end its element early");
    // Cut again only for other characters: the page for writing letters
    // makes a page on every key, and most keys bring none.
    static std::u32string cutchars;
    static std::string font;
    static int cutfrom;
    std::string why;
    if (font.empty() || letterchars() != cutchars || fontreads != cutfrom) {
        cutchars = letterchars();
        cutfrom = fontreads;
        font = cutfont(fontdata, unsigned(fontface), cutchars, &why);
    }
    if (font.empty())
        return failed("cannot cut the font " + checkfontname + ": " + why);
    std::string files = "assets/letter.txt " + base64(lettertext, false) + "\n";
    for (int k = 0; k < npictures(); k++)
        files += "assets/" + std::to_string(k + 1) + ".png " + base64(picture(pictureanswer(k)), false) + "\n";
    files += std::string(webfont) + " " + base64(font, false);
    const std::string values[] = {version, lettertitle, base64(iconfile(), false), trim(script), files, trim(notice), ""};
    return writefile(out, filled(page, pagenames, values, 7)) ? 0 : failed("cannot write " + out);
}

static int page(const std::string &path, const std::string &templ, const std::string &program,
                const std::string &licence, const std::string &version, const std::string &out)
{
    int status = check(path);
    return status ? status : writepage(templ, program, licence, version, out);
}

// The page that plays the letter its link carries (letter.html, on the
// site): the template every letter's page is made of, with no letter's
// files in it, and in the program's place the script that reads the link
// and then runs the program (LOADER). Until a link is read it goes by the
// program's title.
static int linkpage(const std::string &templ, const std::string &loader, const std::string &licence,
                    const std::string &version, const std::string &out)
{
    std::string page, script, notice;
    if (!readfile(templ, &page) || !readfile(loader, &script) || !readfile(licence, &notice))
        return failed("cannot read " + templ + ", " + loader + " or " + licence);
    if (closesscript(script) || closesscript(notice))
        return failed(loader + " or " + licence + " holds </script, which would end its element early");
    const std::string values[] = {version, "雁·陌", base64(iconfile(), false), trim(script), "", trim(notice), card};
    return writefile(out, filled(page, pagenames, values, 7)) ? 0 : failed("cannot write " + out);
}

// What the page for writing letters asks on every change, in one reading:
// the letter as json, and for a letter with nothing wrong, what its
// running preview reads of it (OUT/assets, as build writes them).
static int preview(const std::string &path, const std::string &out)
{
    int status = checked(path);
    if (status == 2)
        return status;
    puts(jsonof().c_str());
    return status || writeassets(lettertext, out) ? status : failed("cannot write into " + out);
}

// The page for writing letters: its own script (SCRIPT) and this tool's run
// in it, and the files it works with there (each FILE, by its name) stand
// beside them. On the site (TOOL "-", and site.json among the files: the
// site's table) the page fetches this tool and the files it makes pages of
// from beside it, as the table names them.
static int writer(const std::string &templ, const std::string &own, const std::string &tool,
                  const std::string &licence, const std::string &version, const std::string &out,
                  const std::vector<std::string> &paths)
{
    std::string page, mine, script, notice, files;
    if (!readfile(templ, &page) || !readfile(own, &mine) || (tool != "-" && !readfile(tool, &script)) ||
        !readfile(licence, &notice))
        return failed("cannot read " + templ + ", " + own + ", " + tool + " or " + licence);
    if (closesscript(mine) || closesscript(script) || closesscript(notice))
        return failed(own + ", " + tool + " or " + licence + " holds </script, which would end its element early");
    for (const std::string &path : paths) {
        std::string data;
        if (!readfile(path, &data))
            return failed("cannot read " + path);
        files += (files.empty() ? "" : "\n") + basename(path) + " " + base64(data, false);
    }
    static const char *const names[] = {"VERSION", "ICON", "SCRIPT", "TOOL", "FILES", "LICENCE"};
    const std::string values[] = {version, base64(iconfile(), false), trim(mine), trim(script), files, trim(notice)};
    return writefile(out, filled(page, names, values, 6)) ? 0 : failed("cannot write " + out);
}

// CHARS "-": every character the face has.
static int cut(const std::string &fontpath, const std::string &face, const std::string &charspath,
               const std::string &out)
{
    std::string font, chars, why;
    if (!readfile(fontpath, &font) || (charspath != "-" && !readfile(charspath, &chars)))
        return failed("cannot read " + fontpath + " or " + charspath);
    unsigned index = unsigned(atoi(face.c_str()));
    std::string cutout = cutfont(font, index, charspath == "-" ? facechars(font, index) : decoded(chars), &why);
    if (cutout.empty())
        return failed("cannot cut " + fontpath + ": " + why);
    return writefile(out, cutout) ? 0 : failed("cannot write " + out);
}

// The letter's link: the part after the # of the address that plays it
// (link.cpp), once the letter is checked.
static int link(const std::string &path)
{
    int status = check(path);
    if (status == 0)
        puts(linkof(lettertext).c_str());
    return status;
}

// The QR code of a text (a letter's link, with the site before it).
static int qr(const std::string &text, const std::string &out)
{
    std::string png = qrpng(text);
    if (png.empty())
        return failed("the text is too long for a QR code");
    return writefile(out, png) ? 0 : failed("cannot write " + out);
}

static int split(const std::string &wholepath, const std::string &listpath, const std::string &ncore,
                 const std::string &nsingle, const std::string &out)
{
    std::string whole, list, why;
    if (!readfile(wholepath, &whole) || !readfile(listpath, &list))
        return failed("cannot read " + wholepath + " or " + listpath);
    std::map<std::string, std::string> files = splitface(whole, list, atoi(ncore.c_str()), atoi(nsingle.c_str()), &why);
    if (files.empty())
        return failed("cannot cut " + wholepath + " into pieces: " + why);
    mkdir(out.c_str(), 0777);
    for (const auto &[name, data] : files)
        if (!writefile(out + "/" + name, data))
            return failed("cannot write into " + out);
    return 0;
}

// The pieces a letter takes, read as its program reads it, whether or not
// it would be refused: the page for writing letters fetches them before
// it checks the letter with them.
static int pieces(const std::string &path, const std::string &facepath)
{
    std::string face;
    if (!readletterfile(path, &lettertext) || !readfile(facepath, &face))
        return failed("cannot read " + path + " or " + facepath);
    readletter(lettertext, path);
    std::vector<std::string> names = facepieces(face, letterchars());
    if (names.empty())
        return failed(facepath + " is not the face's file");
    for (const std::string &name : names)
        puts(name.c_str());
    return 0;
}

static int facemapfile(const std::string &facepath, const std::string &out)
{
    std::string face;
    if (!readfile(facepath, &face))
        return failed("cannot read " + facepath);
    std::string map = facemap(face);
    if (map.empty())
        return failed(facepath + " is not the face's file");
    return writefile(out, map) ? 0 : failed("cannot write " + out);
}

static int join(const std::string &facepath, const std::string &out, const std::vector<std::string> &paths)
{
    std::string why = joinfiles(facepath, paths, out);
    return why.empty() ? 0 : failed(why);
}

// A script with its code inside, as base64 in a data: URL, as two files:
// the site serves the code as it is, which a host's gzip packs smaller
// than its base64, and the page that writes letters puts it back.
static int unbundle(const std::string &path, const std::string &name, const std::string &glue,
                    const std::string &code)
{
    static const std::string prefix = "data:application/octet-stream;base64,";
    std::string script, wasm;
    if (!readfile(path, &script))
        return failed("cannot read " + path);
    // The code's place: the one data: URL with data (the script names the
    // prefix alone too, to know one).
    size_t at = std::string::npos, end = at;
    for (size_t k = script.find(prefix); k != std::string::npos; k = script.find(prefix, k + 1))
        if (script[k + prefix.size()] != '"') {
            if (at != std::string::npos)
                return failed(path + " holds more than one WebAssembly module as a data: URL");
            at = k;
            end = script.find('"', k);
        }
    if (end == std::string::npos)
        return failed(path + " holds no WebAssembly module as a data: URL");
    std::string encoded = script.substr(at + prefix.size(), end - at - prefix.size());
    // Written again as it stood, so that the page that puts it back makes the same bytes.
    if (!unbase64(encoded, false, &wasm) || base64(wasm, false) != encoded)
        return failed(path + ": its code is not base64 as emscripten writes it");
    return writefile(glue, script.substr(0, at) + name + script.substr(end)) && writefile(code, wasm)
               ? 0 : failed("cannot write " + glue + " or " + code);
}

static int pack(const std::string &from, const std::string &out, bool unpack)
{
    return packfile(from, out, unpack) ? 0 : failed(unpack ? "cannot unpack " + from + " into " + out
                                                           : "cannot pack " + from + " into " + out);
}

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    fontfile = nullptr;
    if (args.size() >= 2 && args[0] == "--font") {
        fontfile = argv[2];
        args.erase(args.begin(), args.begin() + 2);
    }
    std::string command = args.empty() ? "" : args[0];
    size_t n = args.size();
    if (command == "check" && n == 2)
        return check(args[1]);
    if (command == "name" && n == 2) {
        int status = check(args[1]);
        if (status == 0)
            puts(lettername.c_str());
        return status;
    }
    if (command == "build" && n == 3)
        return build(args[1], args[2]);
    if (command == "json" && n == 2)
        return json(args[1]);
    if (command == "cut" && n == 5)
        return cut(args[1], args[2], args[3], args[4]);
    if (command == "page" && n == 7)
        return page(args[1], args[2], args[3], args[4], args[5], args[6]);
    if (command == "preview" && n == 3)
        return preview(args[1], args[2]);
    if ((command == "pack" || command == "unpack") && n == 3)
        return pack(args[1], args[2], command == "unpack");
    if (command == "link" && n == 2)
        return link(args[1]);
    if (command == "linkpage" && n == 6)
        return linkpage(args[1], args[2], args[3], args[4], args[5]);
    if (command == "qr" && n == 3)
        return qr(args[1], args[2]);
    if (command == "split" && n == 6)
        return split(args[1], args[2], args[3], args[4], args[5]);
    if (command == "pieces" && n == 3)
        return pieces(args[1], args[2]);
    if (command == "facemap" && n == 3)
        return facemapfile(args[1], args[2]);
    if (command == "join" && n >= 4)
        return join(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
    if (command == "unbundle" && n == 5)
        return unbundle(args[1], args[2], args[3], args[4]);
    if (command == "writer" && n >= 7)
        return writer(args[1], args[2], args[3], args[4], args[5], args[6],
                      std::vector<std::string>(args.begin() + 7, args.end()));
    fputs("usage: lettertool [--font FILE] check|name|json LETTER, build|preview LETTER OUTDIR,\n"
          "       page LETTER TEMPLATE PROGRAM LICENCE VERSION OUT, cut FONT FACE CHARS|- OUT,\n"
          "       pack|unpack FILE OUT, link LETTER, qr TEXT OUT, linkpage TEMPLATE LOADER LICENCE VERSION OUT,\n"
          "       split WHOLE LIST NCORE NSINGLE OUTDIR, pieces LETTER FACE, join FACE OUT PIECE...,\n"
          "       facemap FACE OUT,\n"
          "       unbundle SCRIPT NAME GLUE CODE, or writer TEMPLATE SCRIPT TOOL LICENCE VERSION OUT FILE...\n", stderr);
    return 2;
}
