#!/bin/sh
# Builds our Allegro 4.4.3.1 into OUT/allegro/ with the CMake options given (and the
# compiler settings of the environment, CC and CFLAGS): the source is Debian's source
# package allegro4.4, fetched once per machine from the archive this machine's apt already
# uses, into a cache every clone shares (TILEMAP_CACHE, or tilemap-editor/ in the user's
# cache folder), and checked against its known SHA-256 at each use, with
# third_party/allegro/patches/ applied in the order of its series file. Rebuilds only
# when the source, the patches, this script or the settings change.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: build-allegro.sh OUT [CMAKE OPTION...]}
shift
version=4.4.3.1
tarball=allegro4.4_$version.orig.tar.gz
sha256=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
cache=${TILEMAP_CACHE:-${XDG_CACHE_HOME:-${HOME:-$top}/.cache}/tilemap-editor}
prefix="$out/allegro"

stamp=$( (cat "$0" "$top"/third_party/allegro/patches/series "$top"/third_party/allegro/patches/*.patch
   echo "${CC:-} ${CFLAGS:-} $*") | sha256sum | cut -c1-16)
[ "$(cat "$prefix/stamp" 2>/dev/null)" != "$stamp" ] || exit 0

verified() { echo "$sha256  $1" | sha256sum -c --status; }

mkdir -p "$cache"
if ! [ -f "$cache/$tarball" ] || ! verified "$cache/$tarball"; then
   # A private apt state: the machine's own entries, as source entries; one per run, as
   # another clone may be fetching at the same time.
   apt="$cache/apt.$$"
   rm -rf "$apt"
   mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/dl"
   for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/parts/$(basename "$f")"
   done
   if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt/parts/main.list"
   fi
   opts="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$apt/parts
         -o Dir::State::Lists=$apt/lists -o APT::Sandbox::User=root"
   # shellcheck disable=SC2086
   apt-get $opts -qq update
   # Debian's own patch tarball may be missing from the archive; only the upstream
   # tarball is used, so its failure is not ours.
   # shellcheck disable=SC2086
   (cd "$apt/dl" && apt-get $opts -qq source --download-only allegro4.4 2>/dev/null ||
      true)
   [ -f "$apt/dl/$tarball" ] || {
      echo "build-allegro: could not download $tarball" >&2
      exit 1
   }
   verified "$apt/dl/$tarball" || {
      echo "build-allegro: $tarball does not have the expected SHA-256; refusing it" >&2
      exit 1
   }
   mv "$apt/dl/$tarball" "$cache/$tarball" # at once: no other run reads it half-written
   rm -rf "$apt"
fi

echo "== building Allegro $version into $prefix"
src="$out/allegro-src" build="$out/allegro-build" log="$out/allegro-build.log"
rm -rf "$prefix" "$src" "$build"
mkdir -p "$src"
tar xzf "$cache/$tarball" -C "$src" --strip-components=1
# In the order of their series, as quilt applies them.
patches="$top/third_party/allegro/patches"
while read -r p; do
   case "$p" in '' | '#'*) continue ;; esac
   patch -s -p1 -d "$src" <"$patches/$p"
done <"$patches/series"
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
