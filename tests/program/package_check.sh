#!/bin/sh
# Builds the Debian package, checks it with lintian and desktop-file-validate, unpacks it
# into a scratch folder and starts the unpacked editor through its launcher.
# Usage: package_check.sh BUILD-FOLDER INSTALLED-EDITOR-TEST-PROGRAM
set -eu
build=$1
checker=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cd "$build"
cpack -G DEB -B "$scratch/pkg" >/dev/null
deb=$(ls "$scratch"/pkg/*.deb)
dpkg-deb -f "$deb" Depends
status=0
lintian --fail-on error "$deb" >"$scratch/lintian.txt" 2>&1 || status=$?
grep -v 'root privileges' "$scratch/lintian.txt" || true
[ "$status" -eq 0 ] || { echo "lintian reports errors" >&2; exit 1; }

dpkg-deb -x "$deb" "$scratch/root"
desktop-file-validate "$scratch/root/usr/share/applications/tilemap-editor.desktop"
test -f "$scratch/root/usr/share/icons/hicolor/32x32/apps/tilemap-editor.png"

TILEMAP_LAUNCHER="$scratch/root/usr/bin/tilemap-editor" \
   TILEMAP_DATA="$scratch/root/usr/share/tilemap-editor" "$checker"
