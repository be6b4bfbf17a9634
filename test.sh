#!/bin/sh
# Sets up what is missing, builds, and runs every test, in the order and with the parts
# docs/building-and-testing.md gives ("What ./test.sh runs"); the window tests start
# their own Xvfb, and a sanitizer report fails the run.
# TILEMAP_SKIP_WINDOWS=1 leaves out the Windows build and its tests, for a quicker local
# run. On a machine that is not x86-64 the Windows and ARM cross parts are left out.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" --all

# Parts the release's archive has no packages for (scripts/setup.sh names them) are left
# out and said so; on Debian 12 and 13, which have every one, that is a failure.
left_out() { grep -q "^$1:" "$top/build/left-out"; }
if [ -s "$top/build/left-out" ]; then
   sed 's/^[a-z0-9]*: /== SKIPPED: /' "$top/build/left-out"
   case "$(. /etc/os-release && echo "${VERSION_ID:-}")" in
   12 | 13)
      echo "test.sh: Debian 12 and 13 have packages for every part; none may be left out" >&2
      exit 1
      ;;
   esac
fi

windows=ON
arch=$(dpkg --print-architecture)
if left_out windows; then
   windows=OFF
elif [ "$arch" != amd64 ]; then
   echo "== SKIPPED: the Windows build and its tests: they need an x86-64 Wine, and this" \
      "machine is $arch"
   windows=OFF
elif [ "${TILEMAP_SKIP_WINDOWS:-0}" = 1 ]; then
   echo "== SKIPPED: the Windows build and its tests under Wine (TILEMAP_SKIP_WINDOWS=1)"
   windows=OFF
fi
# With TILEMAP_WINDOWS on, the build also cross-builds the Windows program, so that the
# Wine tests run the program of these very sources.
cmake -S "$top" -B "$top/build" -DTILEMAP_TESTS=ON -DTILEMAP_WINDOWS=$windows >/dev/null
cmake --build "$top/build" -j"$(nproc)" >/dev/null
# A failed window test saves its last frame there; an earlier run's would stand beside a pass.
rm -f "$top"/build*/tests/window-failure-*.png
(cd "$top/build" && ctest --output-on-failure -j2)

# The build a packager may choose, against the distribution's shared Allegro, unpatched:
# it opens its window and ends on Esc.
echo "== the editor built against the distribution's Allegro: its window, and Esc"
cmake -S "$top" -B "$top/build-system-allegro" -DTILEMAP_SYSTEM_ALLEGRO=ON >/dev/null
cmake --build "$top/build-system-allegro" -j"$(nproc)" --target window_tests >/dev/null
(cd "$top/build-system-allegro" && ctest --output-on-failure \
   -R '^Program\.(OpensA320x230WindowWithItsIcon|EscEndsWithStatus0WithinASecond)$')

# On x86-64, the 64-bit and 32-bit ARM programs too, cross-built and tested under
# emulation; on an ARM machine the tests above already ran natively.
for cross in arm64 armhf; do
   if [ "$arch" = amd64 ] && ! left_out $cross; then
      echo "== the $cross program, cross-built and tested under qemu"
      "$top/scripts/test-arm.sh" $cross
   fi
done

echo "== the Debian package and the Windows program built again elsewhere: the same bytes"
"$top/scripts/check-reproducible.sh"

echo "== the BMP reader and the library's, fuzzed"
"$top/scripts/fuzz.sh" replay
"$top/scripts/fuzz.sh" run 25000

# Sanitizer reports exit with 97..99, never the editor's own 0 or 1.
export ASAN_OPTIONS="exitcode=99:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$top/tests/sanitizers/lsan.supp"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=98"
export TSAN_OPTIONS="suppressions=$top/tests/sanitizers/tsan.supp exitcode=97 halt_on_error=1"
for sanitizers in address,undefined thread; do
   dir="$top/build-$(echo "$sanitizers" | tr , -)"
   echo "== tests built with -fsanitize=$sanitizers"
   cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTILEMAP_SANITIZE="$sanitizers" >/dev/null
   cmake --build "$dir" -j"$(nproc)" >/dev/null
   (cd "$dir" && ctest --output-on-failure -j2 -E debian_package)
done
