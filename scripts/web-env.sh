# The environment Debian's emcc and emcmake need, for the libraries and the
# program alike: sourced by scripts/build-web before either is built.
export EMSDK_PYTHON=/usr/bin/python3   # emcc runs the first python3 on PATH otherwise
export NODE_PATH=/usr/share/nodejs     # Debian's acorn, for a node from elsewhere too
export EMCC_CFLAGS=-sUSE_SDL=0         # never emscripten's SDL 1 headers and library
