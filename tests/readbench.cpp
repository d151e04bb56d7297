// What reading its letter costs a program at start-up: readletter() on the
// tree's letter, many times over; prints microseconds a reading. Run by
// scripts/bench (tools/bench.py), from the source tree.
#include "letters/letters.h"
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

int main()
{
    std::ifstream in("letters/yanmo.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const int n = 2000;
    auto start = std::chrono::steady_clock::now();
    int refused = 0;
    for (int k = 0; k < n; k++)
        refused += yanmo::readletter(text.str(), "letters/yanmo.txt");
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    if (refused || !in) {
        fprintf(stderr, "readbench: letters/yanmo.txt could not be read\n");
        return 1;
    }
    printf("%.1f\n", took.count() / n);
    return 0;
}
