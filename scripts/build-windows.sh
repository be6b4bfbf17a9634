#!/bin/sh
# Cross-builds the editor for 64-bit Windows: our patched Allegro as a static library
# (build-win/allegro/), then the program as one .exe and its ZIP (build-win/). Safe to
# run again: the library is rebuilt only when its source, patches or settings change.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build-win"
toolchain="$top/cmake/mingw-w64-x86_64.cmake"
prefix="$out/allegro"

lib_options="-DCMAKE_BUILD_TYPE=Release -DSHARED=OFF -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF
   -DWANT_TESTS=OFF -DWANT_DOCS=OFF -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF
   -DWANT_JPGALLEG=OFF"
# What the library build depends on; a change rebuilds it.
stamp=$( (cat "$top/scripts/allegro-source.sh" "$toolchain" \
   "$top"/third_party/allegro/patches/*.patch
   echo "$lib_options") | sha256sum | cut -c1-16)
if [ "$(cat "$prefix/stamp" 2>/dev/null)" != "$stamp" ]; then
   echo "== building the static Allegro for Windows"
   rm -rf "$prefix" "$out/allegro-src" "$out/allegro-build"
   "$top/scripts/allegro-source.sh" "$out/allegro-src"
   log="$out/allegro-build.log"
   # shellcheck disable=SC2086
   cmake -S "$out/allegro-src" -B "$out/allegro-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_INSTALL_PREFIX="$prefix" $lib_options >"$log" 2>&1 &&
      cmake --build "$out/allegro-build" -j"$(nproc)" >>"$log" 2>&1 &&
      cmake --install "$out/allegro-build" >>"$log" 2>&1 || {
      tail -30 "$log" >&2
      exit 1
   }
   echo "$stamp" >"$prefix/stamp"
fi

echo "== building tilemap-editor.exe"
cmake -S "$top" -B "$out/program" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
   -DCMAKE_BUILD_TYPE=Release -DALLEGRO_PREFIX="$prefix" >/dev/null
cmake --build "$out/program" -j"$(nproc)"
(cd "$out/program" && cpack -G ZIP >/dev/null)
echo "built $out/program/tilemap-editor.exe and $out/program/tilemap-editor-0.1.0-win64.zip"
