// The platform layer on Windows: asset paths as written, the screen's scale,
// the local clock, the clock that counts sleep, and the system font, looked
// up by family name through GDI.
#include "shell/shell.h"
#include <cstdlib>
#include <cstring>
#include <vector>
#include <windows.h>

namespace yanmo {

std::string nativepath(const char *path)
{
    return path;
}

// The scale Windows is set to for the screen the window is on (125 %, 150 %
// …): its effective dpi over 96. The process is aware of each screen's
// (shell.cpp), so Windows stretches nothing and this is the page's to draw.
double displayscale(int)
{
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    float dpi;
    if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) < 0 || dpi < 48)
        return scale;
    return dpi / 96;
}

// The window is the page across, 1140 × 570 at the scale, however the
// screen stands.
int displaylayout(int, int *height)
{
    *height = SCREEN_SIZE;
    return 0;                     /* across */
}

void localclock(int *h, int *m)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    *h = now.wHour;
    *m = now.wMinute;
}

long long nowms()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    return (long long)((t.QuadPart - 116444736000000000ULL) / 10000);   /* 1601 → 1970, 100 ns → ms */
}

// GetTickCount64 counts the time the machine slept or hibernated
// (QueryUnbiasedInterruptTime would not).
long long uptimems()
{
    return (long long)GetTickCount64();
}

const int uptimesleeps = 1;

// A font table's tag as GetFontData takes it.
static DWORD tag(const char t[4])
{
    return DWORD(Uint8(t[0])) | DWORD(Uint8(t[1])) << 8 | DWORD(Uint8(t[2])) << 16 |
           DWORD(Uint8(t[3])) << 24;
}

static Uint32 be(const unsigned char *p, int bytes)
{
    Uint32 v = 0;
    while (bytes-- > 0)
        v = v << 8 | *p++;
    return v;
}

// Which face of a collection (a .ttc) the font selected into dc is: the
// one whose 'name' table is that font's own.
static long faceindex(HDC dc, const unsigned char *ttc, DWORD size)
{
    DWORD namesize = GetFontData(dc, tag("name"), 0, nullptr, 0);
    if (namesize == GDI_ERROR || size < 12)
        return 0;
    std::vector<unsigned char> name(namesize);
    GetFontData(dc, tag("name"), 0, name.data(), namesize);
    Uint32 nfaces = be(ttc + 8, 4);
    for (Uint32 i = 0; i < nfaces && 12 + 4 * (i + 1) <= size; i++) {
        Uint32 face = be(ttc + 12 + 4 * i, 4);
        if (face + 12 > size)
            continue;
        Uint32 ntables = be(ttc + face + 4, 2);
        for (Uint32 t = 0; t < ntables && face + 12 + 16 * (t + 1) <= size; t++) {
            const unsigned char *entry = ttc + face + 12 + 16 * t;
            Uint32 offset = be(entry + 8, 4), length = be(entry + 12, 4);
            if (!memcmp(entry, "name", 4) && length == namesize && offset <= size - length &&
                !memcmp(ttc + offset, name.data(), namesize))
                return long(i);
        }
    }
    return 0;
}

// The font GDI gives for the family with a Chinese character set, read into
// memory (the whole collection where it is one, with the face's index).
// GDI quietly answers a missing family with another font, a Latin one
// where no Chinese font is installed: the shell tells it by the letter's
// Chinese characters, and fitletter() names any other it lacks.
const void *findfont(const char *family, const std::u32string &, size_t *size, long *index,
                     std::string *found)
{
    LOGFONTW want = {};
    want.lfHeight = -40;
    want.lfCharSet = GB2312_CHARSET;
    MultiByteToWideChar(CP_UTF8, 0, family, -1, want.lfFaceName, LF_FACESIZE);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectW(&want);
    HGDIOBJ old = SelectObject(dc, font);

    unsigned char *data = nullptr;
    wchar_t face[LF_FACESIZE];
    char utf8[4 * LF_FACESIZE];
    GetTextFaceW(dc, LF_FACESIZE, face);
    WideCharToMultiByte(CP_UTF8, 0, face, -1, utf8, sizeof utf8, nullptr, nullptr);
    *found = utf8;
    DWORD table = tag("ttcf");
    DWORD n = GetFontData(dc, table, 0, nullptr, 0);
    if (n == GDI_ERROR) {
        table = 0;
        n = GetFontData(dc, table, 0, nullptr, 0);
    }
    if (n != GDI_ERROR && n > 0 && (data = (unsigned char *)malloc(n))) {
        if (GetFontData(dc, table, 0, data, n) == n) {
            *size = n;
            *index = table ? faceindex(dc, data, n) : 0;
        } else {
            free(data);
            data = nullptr;
        }
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return data;
}

void closefont(const void *data, size_t)
{
    free((void *)data);
}

void showerror(const char *title, const char *message)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, window);
}

}
