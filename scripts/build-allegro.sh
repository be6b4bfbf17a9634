#!/bin/sh
# Builds our Allegro 4.4.3.1 into OUT/allegro/ with the CMake options given (and the
# compiler settings of the environment, CC and CFLAGS): Debian 12's source package
# allegro4.4 (scripts/fetch-allegro.sh), Debian's patch series applied, and ours after it
# (third_party/allegro/patches/series), as quilt applies them. Rebuilds only when the
# source, the patches, these scripts or the settings change.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: build-allegro.sh OUT [CMAKE OPTION...]}
shift
prefix="$out/allegro"

stamp=$( (cat "$0" "$top/scripts/fetch-allegro.sh" "$top"/third_party/allegro/patches/series \
   "$top"/third_party/allegro/patches/*.patch
   echo "${CC:-} ${CFLAGS:-} $*") | sha256sum | cut -c1-16)
[ "$(cat "$prefix/stamp" 2>/dev/null)" != "$stamp" ] || exit 0

sources=$("$top/scripts/fetch-allegro.sh")
tarball=$(echo "$sources" | sed -n 1p)
debian_tarball=$(echo "$sources" | sed -n 2p)

echo "== building Allegro 4.4.3.1 into $prefix"
src="$out/allegro-src" build="$out/allegro-build" log="$out/allegro-build.log"
rm -rf "$prefix" "$src" "$build"
mkdir -p "$src"
tar xzf "$tarball" -C "$src" --strip-components=1
tar xJf "$debian_tarball" -C "$src"
# Debian's series, then ours, in order, as quilt applies them; not a line of fuzz.
apply_series() {
   while read -r p; do
      case "$p" in '' | '#'*) continue ;; esac
      patch -s -p1 -F0 -d "$src" <"$1/$p" || {
         echo "build-allegro: $1/$p does not apply" >&2
         exit 1
      }
   done <"$1/series"
}
apply_series "$src/debian/patches"
apply_series "$top/third_party/allegro/patches"
cmake -S "$src" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" -DSHARED=OFF \
   -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF \
   -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF \
   "$@" >"$log" 2>&1 &&
   cmake --build "$build" -j"$(nproc)" >>"$log" 2>&1 &&
   cmake --install "$build" >>"$log" 2>&1 || {
   tail -30 "$log" >&2
   exit 1
}
# Its terms, for what is built with it.
cp "$src/docs/txt/license.txt" "$prefix/LICENSE.txt"
echo "$stamp" >"$prefix/stamp"
