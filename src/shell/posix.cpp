// What the platform layers of Linux and the web share: asset paths and the
// local clock, from the C library (which in a browser follows the page's
// Date and time zone).
#include "shell/shell.h"
#include <time.h>

namespace yanmo {

// Asset paths are written with "\"; here they name the same files with "/".
std::string nativepath(const char *path)
{
    std::string native = path;
    for (char &c : native)
        if (c == '\\')
            c = '/';
    return native;
}

void localclock(int *h, int *m)
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    *h = local.tm_hour;
    *m = local.tm_min;
}

// The wall clock in milliseconds since the epoch.
long long nowms()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}
