#!/bin/sh
# Cross-builds the editor for 64-bit Windows: our patched Allegro as a static library
# (build-win/allegro/), then the program as one .exe and its ZIP (build-win/). Safe to
# run again: the library is rebuilt only when its source, patches or settings change.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build-win"
toolchain="$top/cmake/mingw-w64-x86_64.cmake"
prefix="$out/allegro"

"$top/scripts/build-allegro.sh" "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
   -DCMAKE_BUILD_TYPE=Release

echo "== building tilemap-editor.exe"
cmake -S "$top" -B "$out/program" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
   -DCMAKE_BUILD_TYPE=Release -DALLEGRO_PREFIX="$prefix" >/dev/null
cmake --build "$out/program" -j"$(nproc)"
(cd "$out/program" && cpack -G ZIP >/dev/null)
echo "built $out/program/tilemap-editor.exe and $out/program/tilemap-editor-0.1.0-win64.zip"
