#!/bin/sh
# Builds the Debian package and the Windows program a second time, in another folder, from
# the same sources as this tree (the files git tracks or would add, changed or not), and
# compares them byte for byte with the ones built here (build/, build-win/, as ./test.sh
# leaves them). A file that differs is named and, where diffoscope is installed, shown.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)

other=$(mktemp -d /tmp/tilemap-second-build-XXXXXX)
trap 'rm -rf "$other"' EXIT
package() { # BUILD-FOLDER: its Debian package, quietly unless cpack fails
   (cd "$1" && cpack -G DEB >"$other/cpack.log" 2>&1) || {
      cat "$other/cpack.log" >&2
      exit 1
   }
}
# Every time in both is the last commit's, as a package made here takes it; the copy has
# no history to take it from.
SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
package "$top/build"
clone="$other/another/folder/tilemap-editor"
mkdir -p "$clone"
(cd "$top" && git ls-files -z --cached --others --exclude-standard |
   xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
   tar --null -T - -cf -) | tar -xf - -C "$clone"
echo "== the second build, in $clone"
cmake -S "$clone" -B "$clone/build" -DTILEMAP_TESTS=OFF >/dev/null
cmake --build "$clone/build" -j"$(nproc)" --target tilemap-editor desktop_files >/dev/null
package "$clone/build"
# The Windows program, where this tree's build makes it (TILEMAP_WINDOWS).
if grep -q '^TILEMAP_WINDOWS:BOOL=ON$' "$top/build/CMakeCache.txt"; then
   "$clone/scripts/build-windows.sh" >/dev/null
   windows="build-win/program/tilemap-editor.exe build-win/program/tilemap-editor-0.1.0-win64.zip"
else
   echo "== SKIPPED: the Windows program (build/ does not build it)"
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
