#!/bin/sh
# Unpacks the Allegro 4.4 source, checked against its known SHA-256, into $1 with our
# patches (third_party/allegro/patches/) applied. The tarball is fetched once, as Debian's
# source package allegro4.4, from the archive this machine's apt already uses.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:?usage: allegro-source.sh DEST}
version=4.4.3.1
tarball=allegro4.4_$version.orig.tar.gz
sha256=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
cache=${TILEMAP_CACHE:-$top/.cache}

verified() { echo "$sha256  $1" | sha256sum -c --status; }

mkdir -p "$cache"
if ! [ -f "$cache/$tarball" ] || ! verified "$cache/$tarball"; then
   # A private apt state: the machine's own entries, as source entries.
   apt="$cache/apt"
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
      echo "allegro-source: could not download $tarball" >&2
      exit 1
   }
   verified "$apt/dl/$tarball" || {
      echo "allegro-source: $tarball does not have the expected SHA-256; refusing it" >&2
      exit 1
   }
   mv "$apt/dl/$tarball" "$cache/$tarball"
   rm -rf "$apt"
fi

rm -rf "$dest"
mkdir -p "$dest"
tar xzf "$cache/$tarball" -C "$dest" --strip-components=1
for p in "$top"/third_party/allegro/patches/*.patch; do
   [ -f "$p" ] || continue
   patch -s -p1 -d "$dest" <"$p"
done
