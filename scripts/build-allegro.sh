#!/bin/sh
# Builds our Allegro 4.4.3.1 into OUT/allegro/ with the CMake options given (and the
# compiler settings of the environment, CC and CFLAGS): Debian 12's source package
# allegro4.4 (the upstream tarball and Debian's debian/ tarball), fetched once per machine
# from the archive this machine's apt already uses, into a cache every clone shares
# (TILEMAP_CACHE, or tilemap-editor/ in the user's cache folder), each checked against
# its known SHA-256 at each use; then Debian's patch series applied, and ours after it
# (third_party/allegro/patches/series), as quilt applies them. Rebuilds only when the
# source, the patches, this script or the settings change.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: build-allegro.sh OUT [CMAKE OPTION...]}
shift
version=4.4.3.1
debian_version=2:$version-3 # Debian 12's, whatever release this machine runs
tarball=allegro4.4_$version.orig.tar.gz
sha256=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
debian_tarball=allegro4.4_$version-3.debian.tar.xz
debian_sha256=7571e82ec99612c456708a45fae9e3d751f7323c43a08a63004570b892e4e377
cache=${TILEMAP_CACHE:-${XDG_CACHE_HOME:-${HOME:-$top}/.cache}/tilemap-editor}
prefix="$out/allegro"

stamp=$( (cat "$0" "$top"/third_party/allegro/patches/series "$top"/third_party/allegro/patches/*.patch
   echo "${CC:-} ${CFLAGS:-} $*") | sha256sum | cut -c1-16)
[ "$(cat "$prefix/stamp" 2>/dev/null)" != "$stamp" ] || exit 0

verified() { echo "$2  $1" | sha256sum -c --status; }
check_download() {
   [ -f "$apt/dl/$1" ] || {
      echo "build-allegro: could not download $1" >&2
      exit 1
   }
   verified "$apt/dl/$1" "$2" || {
      echo "build-allegro: $1 does not have the expected SHA-256; refusing it" >&2
      exit 1
   }
}

mkdir -p "$cache"
if ! [ -f "$cache/$tarball" ] || ! verified "$cache/$tarball" $sha256 ||
   ! [ -f "$cache/$debian_tarball" ] || ! verified "$cache/$debian_tarball" $debian_sha256; then
   # A private apt state: Debian 12's source entry on the archive the machine's apt
   # uses; one state per run, as another clone may be fetching at the same time.
   apt="$cache/apt.$$"
   rm -rf "$apt"
   mkdir -p "$apt/lists/partial" "$apt/dl"
   echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
      "$("$top/scripts/debian-mirror.sh") bookworm main" >"$apt/sources.list"
   opts="-o Dir::Etc::SourceList=$apt/sources.list -o Dir::Etc::SourceParts=/dev/null
         -o Dir::State::Lists=$apt/lists -o APT::Sandbox::User=root"
   # shellcheck disable=SC2086
   apt-get $opts -qq update
   # shellcheck disable=SC2086
   (cd "$apt/dl" && apt-get $opts -qq source --download-only "allegro4.4=$debian_version")
   check_download "$tarball" $sha256
   check_download "$debian_tarball" $debian_sha256
   # Each at once: no other run reads it half-written.
   mv "$apt/dl/$tarball" "$apt/dl/$debian_tarball" "$cache/"
   rm -rf "$apt"
fi

echo "== building Allegro $version into $prefix"
src="$out/allegro-src" build="$out/allegro-build" log="$out/allegro-build.log"
rm -rf "$prefix" "$src" "$build"
mkdir -p "$src"
tar xzf "$cache/$tarball" -C "$src" --strip-components=1
tar xJf "$cache/$debian_tarball" -C "$src"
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
