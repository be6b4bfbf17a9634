#!/bin/sh
# Installs the Debian packages that are missing, then configures and builds into build/:
# with no option, what building and running the editor needs, and the editor alone;
# with --tests or --all, the tests too. Safe to run again: it only redoes what is out of
# date.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)

# What building and running the editor needs: a compiler, CMake, the library, and
# dpkg-buildflags (dpkg-dev) for the distribution's hardening flags.
packages="g++ cmake make pkg-config liballegro4-dev dpkg-dev"
# The tests: GoogleTest, Xvfb with XTest, xmessage (x11-utils: the library's message
# box), the package checks and valgrind.
tests="libgtest-dev xvfb libx11-dev libxtst-dev x11-utils lintian desktop-file-utils
   valgrind"
case "${1:-}" in
"") ;;
--tests) packages="$packages $tests" ;;
# And the Windows cross-build and its tests under Wine (icoutils reads the .exe's
# resources, openbox is the tests' window manager), the arm64 cross-build, the fuzzing of the BMP reader (clang
# with libFuzzer), the outside decoders it is compared with (ImageMagick, Pillow), and
# git, which the check of reproducible builds clones with.
--all)
   packages="$packages $tests patch clang libclang-rt-dev imagemagick python3-pil git"
   # On x86-64 only: the Windows program runs under an x86-64 Wine, and the arm64 build
   # is cross-built (with a sysroot mmdebstrap makes) and run under qemu. On an arm64
   # machine the tests run natively and the Windows part is left out (./test.sh says so).
   if [ "$(dpkg --print-architecture)" = amd64 ]; then
      packages="$packages g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64
         icoutils openbox g++-aarch64-linux-gnu qemu-user-static mmdebstrap"
   fi
   ;;
# Only the image tools whose files scripts/make-tool-bmps.sh writes, and no build.
--corpus-tools) packages="gimp imagemagick graphicsmagick netpbm python3-pil ffmpeg" ;;
*)
   echo "usage: setup.sh [--tests | --all | --corpus-tools]" >&2
   exit 2
   ;;
esac

missing=""
for p in $packages; do
   dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      missing="$missing $p"
done
if [ -n "$missing" ]; then
   echo "Installing:$missing"
   if [ "$(id -u)" -eq 0 ]; then
      sudo=""
   elif command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
   else
      echo "These Debian packages are missing:$missing" >&2
      echo "Install them as root (apt-get install$missing) and run this again." >&2
      exit 1
   fi
   $sudo apt-get update -qq
   # shellcheck disable=SC2086
   DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

case "${1:-}" in
--corpus-tools) ;;
"") # the editor alone
   cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILEMAP_TESTS=OFF \
      >/dev/null
   cmake --build "$top/build" -j"$(nproc)" --target tilemap-editor
   ;;
*)
   cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILEMAP_TESTS=ON \
      >/dev/null
   cmake --build "$top/build" -j"$(nproc)"
   ;;
esac
