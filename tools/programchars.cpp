// Lists every character the program draws, one "U+XXXX" a line, into the
// file named by its argument: the web build cuts its font to exactly these.
// Built for node with the program's own library (CMakeLists.txt).
#include "letters/letters.h"
#include <cstdio>

int main(int argc, char **argv)
{
    FILE *out = argc == 2 ? fopen(argv[1], "w") : nullptr;
    if (!out) {
        fprintf(stderr, "usage: programchars FILE (a file it can write)\n");
        return 1;
    }
    for (char32_t c : yanmo::programchars())
        fprintf(out, "U+%04X\n", unsigned(c));
    return fclose(out) == 0 ? 0 : 1;
}
