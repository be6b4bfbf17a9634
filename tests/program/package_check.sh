#!/bin/sh
# Builds the Debian package, checks it with lintian (every tag, down to pedantic and
# informational ones, fails), desktop-file-validate and appstreamcli, unpacks it into a
# scratch folder and starts the unpacked editor through its launcher.
# Usage: package_check.sh BUILD-FOLDER INSTALLED-EDITOR-TEST-PROGRAM ICON-SIZE...
set -eu
build=$1
checker=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cd "$build"
cpack -G DEB -B "$scratch/pkg" >/dev/null
deb=$(ls "$scratch"/pkg/*.deb)
dpkg-deb -f "$deb" Depends
# The notes each tool may give, and why (docs/packaging.md, "What the checks leave"): the
# metadata names no home page, as the project has none, which AppStream 1.0 warns of, and
# so does the lintian that runs it (Debian 13 on); AppStream 0.16 (Debian 12) does not
# know the developer tag yet.
allowed_lintian=' appstream-metadata-validation-failed '
allowed_appstream=': url-homepage-missing$|: unknown-tag developer$'
lintian --pedantic -I -E "$deb" >"$scratch/lintian.txt" 2>&1 || true
grep -v 'root privileges' "$scratch/lintian.txt" || true
if grep -E '^[EWIPXO]: ' "$scratch/lintian.txt" | grep -v -- "$allowed_lintian" | grep -q .; then
   echo "lintian reports tags" >&2
   exit 1
fi

dpkg-deb -x "$deb" "$scratch/root"
desktop-file-validate "$scratch/root/usr/share/applications/tilemap-editor.desktop"
appstreamcli validate --no-net --pedantic \
   "$scratch/root/usr/share/metainfo/org.example.tilemap_editor.metainfo.xml" \
   >"$scratch/appstream.txt" 2>&1 || true
cat "$scratch/appstream.txt"
grep -q 'Validation' "$scratch/appstream.txt" || { echo "appstreamcli gave no verdict" >&2; exit 1; }
if grep -E '^[EWIP]: ' "$scratch/appstream.txt" | grep -Ev "$allowed_appstream" | grep -q .; then
   echo "appstreamcli reports more than the notes allowed" >&2
   exit 1
fi
for size in "$@"; do
   test -f "$scratch/root/usr/share/icons/hicolor/${size}x$size/apps/tilemap-editor.png" ||
      { echo "no ${size}x$size icon in the package" >&2; exit 1; }
done

TILEMAP_LAUNCHER="$scratch/root/usr/bin/tilemap-editor" \
   TILEMAP_DATA="$scratch/root/usr/share/tilemap-editor" "$checker"
