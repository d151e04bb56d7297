// What reading and checking its letter costs a program at start-up:
// readletter(), checkletter() and fitletter() with the font it draws with,
// on the tree's letter, many times over; prints microseconds a reading.
// Run by scripts/bench (tools/bench.py), from the source tree.
#include "letters/letters.h"
#include "shell/shell.h"
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

int main()
{
    std::ifstream in("letters/yanmo.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    size_t size;
    long index;
    std::string file;
    const void *font = yanmo::findfont("Microsoft yahei", U"萤", &size, &index, &file);
    if (!in || !font || TTF_Init() < 0) {
        fprintf(stderr, "readbench: letters/yanmo.txt or its font could not be read\n");
        return 1;
    }
    TTF_Font *txt = TTF_OpenFontIndexRW(SDL_RWFromConstMem(font, int(size)), 1, yanmo::txtsize, index);
    TTF_Font *small = TTF_OpenFontIndexRW(SDL_RWFromConstMem(font, int(size)), 1, yanmo::smalltxtsize, index);
    const int n = 500;
    auto start = std::chrono::steady_clock::now();
    int refused = 0;
    for (int k = 0; k < n; k++) {
        refused += yanmo::readletter(text.str(), "letters/yanmo.txt");
        refused += yanmo::checkletter();
        refused += yanmo::fitletter(txt, small, file);
    }
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    if (refused) {
        fprintf(stderr, "readbench: letters/yanmo.txt is refused\n");
        return 1;
    }
    printf("%.1f\n", took.count() / n);
    return 0;
}
