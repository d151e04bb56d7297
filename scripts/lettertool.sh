# Sourced by the scripts that take a letter (scripts/run, and through
# scripts/dist.sh the ones that make downloads), from the repository root.
#
# lettertool ARGS...: the letter's reading and checking (tools/lettertool.cpp),
# built for this machine in build-tool/ first, as every build would build it.
lettertool() {
  { [ -f build-tool/CMakeCache.txt ] || cmake -S tools -B build-tool -DCMAKE_BUILD_TYPE=Release >/dev/null; } &&
    cmake --build build-tool -j"$(nproc)" >/dev/null ||
    { echo "$(basename "$0"): cannot build lettertool (tools/CMakeLists.txt)" >&2; exit 1; }
  build-tool/lettertool "$@"
}
