# What the commands that make the downloads share (sourced by scripts/package,
# scripts/build-windows, scripts/build-web and scripts/release): one commit
# gives the same bytes, wherever and whenever it is built.
. scripts/lettertool.sh
#
# SOURCE_DATE_EPOCH, the time of the last commit unless set, stands for every
# date the tools would otherwise take from the clock.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    { echo "$(basename "$0"): not a git checkout: set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH

# projectversion BUILD-DIR: the version of project() in CMakeLists.txt, as
# that build was configured with it.
projectversion() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt" | grep . ||
    { echo "$(basename "$0"): no project version in $1/CMakeCache.txt" >&2; exit 1; }
}

# settle DIR: DIR and all in it dated SOURCE_DATE_EPOCH, readable by all,
# writable by the owner only, as umask and build time would otherwise decide.
settle() {
  chmod -R u=rwX,go=rX "$1"
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# zipdir DIR ZIP: DIR's contents, settled, into a new ZIP, in name order,
# without the extra fields that carry owners and more times. zip writes local
# time, hence UTC.
zipdir() {
  local zip
  zip=$(realpath -m "$2")
  settle "$1"
  rm -f "$zip"
  (cd "$1" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$zip")
}

# useletter FILE: the letter a build is made from, FILE or, if empty, the
# tree's own (letters/yanmo.txt). FILE is checked first (lettertool names
# what is wrong and writes nothing); sets name, the cmake options that build
# it with that lettertool (letteropts) and suffix: "" for the tree's letter,
# "-letter-NAME" for another, whose build directories are named with it.
useletter() {
  name=$(lettertool name "${1:-letters/yanmo.txt}") || exit 1
  letteropts=(-DYANMO_LETTER="${1:-$PWD/letters/yanmo.txt}" -DYANMO_LETTERTOOL="$PWD/build-tool/lettertool")
  suffix=
  [ -z "$1" ] || suffix=-letter-$name
}

# letterof BUILD-DIR: the title and name of the letter that build was
# configured with (its letter/letter.cmake, written by lettertool).
letterof() {
  local file=$1/letter/letter.cmake
  name=$(sed -n 's/^set(YANMO_NAME "\(.*\)")$/\1/p' "$file" 2>/dev/null | grep .) ||
    { echo "$(basename "$0"): no letter in $1 ($file is missing)" >&2; exit 1; }
  title=$(sed -n 's/^set(YANMO_TITLE "\(.*\)")$/\1/p' "$file")
}

