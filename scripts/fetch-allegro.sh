#!/bin/sh
# Fetches Debian 12's source package allegro4.4 (the upstream tarball and Debian's debian/
# tarball) once per machine, from the archive this machine's apt already uses, into a
# cache every clone shares (TILEMAP_CACHE, or tilemap-editor/ in the user's cache folder);
# checks each against its known SHA-256 at every use, and prints their two paths.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
version=4.4.3.1
debian_version=2:$version-3 # Debian 12's, whatever release this machine runs
tarball=allegro4.4_$version.orig.tar.gz
sha256=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
debian_tarball=allegro4.4_$version-3.debian.tar.xz
debian_sha256=7571e82ec99612c456708a45fae9e3d751f7323c43a08a63004570b892e4e377
cache=${TILEMAP_CACHE:-${XDG_CACHE_HOME:-${HOME:-$top}/.cache}/tilemap-editor}

verified() { echo "$2  $1" | sha256sum -c --status; }
check_download() {
   [ -f "$apt/dl/$1" ] || {
      echo "fetch-allegro: could not download $1" >&2
      exit 1
   }
   verified "$apt/dl/$1" "$2" || {
      echo "fetch-allegro: $1 does not have the expected SHA-256; refusing it" >&2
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
   apt-get $opts -qq update >&2
   # shellcheck disable=SC2086
   (cd "$apt/dl" && apt-get $opts -qq source --download-only "allegro4.4=$debian_version" >&2)
   check_download "$tarball" $sha256
   check_download "$debian_tarball" $debian_sha256
   # Each at once: no other run reads it half-written.
   mv "$apt/dl/$tarball" "$apt/dl/$debian_tarball" "$cache/"
   rm -rf "$apt"
fi
echo "$cache/$tarball"
echo "$cache/$debian_tarball"
