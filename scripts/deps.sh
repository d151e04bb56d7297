# The libraries the Windows and web builds link statically: SDL2, SDL2_ttf,
# SDL2_image and freetype, and for the web zlib, HarfBuzz and libqrcodegen too, built from
# Debian's own source packages at the versions below. Sourced by
# scripts/build-windows and scripts/build-web:
#
#   buildlibs TOOLCHAIN PREFIX CMAKE...
#       builds the four into PREFIX with the CMake toolchain file TOOLCHAIN,
#       configured by CMAKE... (cmake and its options), the options every
#       build shares and the toolchain's own in sdlopts and imgopts; with
#       ftmodules set, freetype registers just those modules, and the options
#       in ftoff are off; the libraries named in extras (zlib, harfbuzz,
#       qrcodegen) are built too, by our own cmake/zlib, cmake/harfbuzz and
#       cmake/qrcodegen;
#       cmake/deps-paths.cmake keeps build paths out of them. PREFIX is
#       reused while all of these, the contents of these files and the
#       versions match.
#
# The cache is $YANMO_CACHE (by default ~/.cache/yanmo):
#   src/           the unpacked sources, fetched once for every toolchain
#   win32/, web/   the prefixes, each with the .stamp it was built from
#   build/         out-of-source build trees while a prefix is built

sdl=2.26.5+dfsg-1
ttf=2.20.1+dfsg-2
img=2.6.3+dfsg-1
ft=2.12.1+dfsg-5+deb12u4
hb=6.0.0+dfsg-3
# Bookworm's own zlib: the archive serves no source of the security update
# 1:1.2.13.dfsg-1+deb12u1, though it serves its binaries.
zl=1:1.2.13.dfsg-1
qr=1.8.0-1.1
cache=${YANMO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/yanmo}
sdlopts=() imgopts=() ftmodules=() ftoff=() extras=()

die() { echo "$(basename "$0"): $*" >&2; exit 1; }

# Fetches the sources into $cache/src, unless they are there already.
sources() {
  local versions="$sdl $ttf $img $ft $hb $zl $qr" apt f status=0
  [ "$(cat "$cache/src/.versions" 2>/dev/null)" != "$versions" ] || return 0
  rm -rf "$cache/src" "$cache/apt"
  mkdir -p "$cache/src" "$cache/apt/lists/partial" "$cache/apt/sources"
  # Deb-src entries for the archives and suites this machine uses, in apt
  # files and package lists of our own: the machine's are left alone, and an
  # apt busy elsewhere is not in the way.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && !/deb-src/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done > "$cache/apt/sources/deb-src.sources"
  grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
    sed 's/^deb /deb-src /' > "$cache/apt/sources/deb-src.list" || true
  # As root, apt would download as its user _apt, who cannot enter ~root.
  apt=(apt-get -qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$cache/apt/sources"
       -o Dir::State::Lists="$cache/apt/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
       -o APT::Sandbox::User="$(id -un)")
  "${apt[@]}" update && (cd "$cache/src" && "${apt[@]}" source --only-source libsdl2="$sdl" \
    libsdl2-ttf="$ttf" libsdl2-image="$img" freetype="$ft" harfbuzz="$hb" zlib="$zl" >/dev/null) &&
    qrsource || status=$?
  rm -rf "$cache/apt"
  [ "$status" -eq 0 ] ||
    die "cannot fetch the sources of SDL2, SDL2_ttf, SDL2_image, freetype, HarfBuzz, zlib and libqrcodegen"
  find "$cache/src" -maxdepth 1 -type f -delete
  echo "$versions" > "$cache/src/.versions"
}

# Debian's archive serves qr-code-generator's upstream tarball but not the
# Debian part of its source (which changes nothing of the C library): the
# tarball alone, fetched by apt's own helper against the hash the archive's
# signed index gives it, and unpacked.
qrsource() {
  local uri file size hash
  read -r uri file size hash < <("${apt[@]}" source --print-uris --only-source qr-code-generator="$qr" |
                                 grep "orig\.tar")
  [ -n "${hash:-}" ] && /usr/lib/apt/apt-helper download-file "${uri//\'/}" "$cache/src/$file" "$hash" >/dev/null &&
    tar -xzf "$cache/src/$file" -C "$cache/src"
}

# buildlib BUILD-DIR SOURCE-DIR OPTIONS...: one library, configured with
# $cmake, built and installed into $prefix.
buildlib() {
  "${cmake[@]}" -S "$2" -B "$1" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "${@:3}" >"$1.log" 2>&1 &&
  cmake --build "$1" -j"$(nproc)" >>"$1.log" 2>&1 &&
  cmake --install "$1" >>"$1.log" 2>&1 ||
    { tail -30 "$1.log" >&2; die "building $(basename "$2") failed (log: $1.log)"; }
}

buildlibs() {
  local prefix=$2 paths=$PWD/cmake/deps-paths.cmake stamp build ftflags=()
  local cmake=("${@:3}" -DCMAKE_TOOLCHAIN_FILE="$1" -DCMAKE_PROJECT_INCLUDE="$paths" -DYANMO_CACHE="$cache")
  local zv=${zl#*:}
  stamp=$(printf '%s\n' "$sdl $ttf $img $ft" "$(md5sum < "$1")" "$(md5sum < "$paths")" "${*:3}" \
    "${sdlopts[*]}" "${imgopts[*]}" "${ftmodules[*]}" "${ftoff[*]}")
  # The extras, their versions and builds count only where they are built.
  [ ${#extras[@]} -eq 0 ] ||
    stamp+=$'\n'"${extras[*]}: $hb $zl $qr $(cat cmake/{zlib,harfbuzz,qrcodegen}/CMakeLists.txt | md5sum)"
  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock -n 9 || { echo "waiting for another build of the libraries"; flock 9; }
  if [ "$(cat "$prefix/.stamp" 2>/dev/null)" != "$stamp" ]; then
    sources
    build=$cache/build/$(basename "$prefix")
    rm -rf "$prefix" "$build"
    mkdir -p "$build"
    if [ ${#ftmodules[@]} -gt 0 ]; then
      # freetype's build puts its own include directory first: FT_Init_FreeType
      # then registers these modules, and the linker drops the others.
      mkdir -p "$build/freetype/include/freetype/config"
      printf 'FT_USE_MODULE( %s )\n' "${ftmodules[@]}" \
        > "$build/freetype/include/freetype/config/ftmodule.h"
    fi
    if [ ${#ftoff[@]} -gt 0 ]; then
      # freetype takes its options from the header FT_CONFIG_OPTIONS_H names:
      # here the ones its build generates, with these undone.
      { echo '#include <freetype/config/ftoption.h>'; printf '#undef %s\n' "${ftoff[@]}"; } \
        > "$build/ftoption.h"
      ftflags=(-DCMAKE_C_FLAGS="-DFT_CONFIG_OPTIONS_H='\"$build/ftoption.h\"'")
    fi
    buildlib "$build/freetype" "$cache/src/freetype-${ft%-*}" -DFT_DISABLE_ZLIB=ON \
      -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
      "${ftflags[@]}"
    buildlib "$build/sdl" "$cache/src/libsdl2-${sdl%-*}" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
      -DSDL_TEST=OFF "${sdlopts[@]}"
    buildlib "$build/ttf" "$cache/src/libsdl2-ttf-${ttf%-*}" -DSDL2TTF_VENDORED=OFF \
      -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
    buildlib "$build/image" "$cache/src/libsdl2-image-${img%-*}" -DSDL2IMAGE_VENDORED=OFF \
      -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF \
      -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF "${imgopts[@]}"
    for lib in "${extras[@]}"; do
      case $lib in
        zlib) buildlib "$build/zlib" "$PWD/cmake/zlib" -DZLIB_SOURCE="$cache/src/zlib-${zv%-*}" ;;
        harfbuzz) buildlib "$build/harfbuzz" "$PWD/cmake/harfbuzz" -DHB_SOURCE="$cache/src/harfbuzz-${hb%-*}" ;;
        qrcodegen) buildlib "$build/qrcodegen" "$PWD/cmake/qrcodegen" \
                     -DQR_SOURCE="$cache/src/QR-Code-generator-${qr%-*}" ;;
        *) die "no library $lib among the extras (zlib, harfbuzz, qrcodegen)" ;;
      esac
    done
    rm -rf "$build"
    echo "$stamp" > "$prefix/.stamp"
  fi
  exec 9>&-
}
