#!/bin/sh
# Builds the Debian package and the Windows program a second time, from a clone of this
# commit in another folder, and compares them byte for byte with the ones built in this
# tree (build/, build-win/, as ./test.sh leaves them). A file that differs is named and,
# where diffoscope is installed, shown. Uncommitted changes are not in the clone.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
[ -z "$(git -C "$top" status --porcelain)" ] ||
   echo "note: uncommitted changes here; the second build is of the last commit only"

other=$(mktemp -d /tmp/tilemap-second-build-XXXXXX)
trap 'rm -rf "$other"' EXIT
package() { # BUILD-FOLDER: its Debian package, quietly unless cpack fails
   (cd "$1" && cpack -G DEB >"$other/cpack.log" 2>&1) || {
      cat "$other/cpack.log" >&2
      exit 1
   }
}
package "$top/build"
clone="$other/another/folder/tilemap-editor"
git clone -q "$top" "$clone"
echo "== the second build, in $clone"
cmake -S "$clone" -B "$clone/build" -DTILEMAP_TESTS=OFF >/dev/null
cmake --build "$clone/build" -j"$(nproc)" --target tilemap-editor desktop_files >/dev/null
package "$clone/build"
if [ -f "$top/build-win/program/tilemap-editor.exe" ]; then
   TILEMAP_CACHE="$top/.cache" "$clone/scripts/build-windows.sh" >/dev/null
   windows="build-win/program/tilemap-editor.exe build-win/program/tilemap-editor-0.1.0-win64.zip"
else
   echo "== SKIPPED: the Windows program (not built here)"
   windows=""
fi

fail=0
for f in "build/tilemap-editor_0.1.0_$(dpkg --print-architecture).deb" $windows; do
   if cmp -s "$top/$f" "$clone/$f"; then
      echo "same bytes: $(basename "$f") $(sha256sum <"$top/$f" | cut -c1-16)"
   else
      echo "DIFFERS: $f, between $top and $clone"
      if command -v diffoscope >/dev/null; then
         diffoscope "$top/$f" "$clone/$f" | head -n 80 || true
      fi
      fail=1
   fi
done
exit $fail
