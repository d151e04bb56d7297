// The platform layer on Linux, its part that finds the system font: looked
// up by family name through fontconfig, for the program and for the build,
// which checks a letter with the font the program will draw it with.
#include "shell/shell.h"
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yanmo {

// The best match for the family among the fonts that have every character
// asked for, mapped into memory; its file and face index (a .ttc holds
// several faces) come back too. fc-match alone would answer a Latin font
// for a missing family, and the text would come out as boxes. Where no
// font has them all, the one that has the most of them: the characters it
// lacks are then the letter's to mend (fitletter() says where they stand).
const void *findfont(const char *family, const std::u32string &chars, size_t *size,
                     long *index, std::string *found)
{
    if (!FcInit())
        return nullptr;
    FcCharSet *need = FcCharSetCreate();
    for (char32_t c : chars)
        FcCharSetAddChar(need, c);
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)family);
    FcPatternAddCharSet(pattern, FC_CHARSET, need);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet *fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcChar32 most = 0, all = FcCharSetCount(need);
    for (int i = 0; fonts && i < fonts->nfont && (found->empty() || most < all); i++) {
        FcCharSet *has;
        FcChar8 *file;
        int face;
        FcChar32 n;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
            ((n = FcCharSetIntersectCount(need, has)) > most || found->empty()) &&
            FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
            most = n;
            *found = (const char *)file;
            *index = FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &face) == FcResultMatch
                         ? face : 0;
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(need);
    FcFini();
    if (found->empty())
        return nullptr;

    void *data = MAP_FAILED;
    int fd = open(found->c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
        *size = st.st_size;
        data = mmap(nullptr, *size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    if (fd >= 0)
        close(fd);
    return data == MAP_FAILED ? nullptr : data;
}

void closefont(const void *data, size_t size)
{
    if (data)
        munmap((void *)data, size);
}

}
