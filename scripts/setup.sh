#!/bin/sh
# Installs the Debian packages the editor and its tests need (only those missing), then
# configures and builds into build/. Safe to run again: it only redoes what is out of date.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)

# Build; tests (x11-utils gives xmessage, the library's message box); packaging checks;
# with --all, the Windows cross-build and its tests under Wine (icoutils reads the
# .exe's resources, openbox is the tests' window manager), the fuzzing of the BMP
# reader (clang with libFuzzer) and the outside decoders the reader is compared with
# (ImageMagick, Pillow); with --corpus-tools, only the image tools whose files
# scripts/make-tool-bmps.sh writes, and no build.
packages="g++ cmake make pkg-config liballegro4-dev
   libgtest-dev xvfb libx11-dev libxtst-dev x11-utils
   dpkg-dev lintian desktop-file-utils valgrind"
case "${1:-}" in
--all)
   packages="$packages patch g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64
      icoutils openbox clang libclang-rt-14-dev imagemagick python3-pil"
   ;;
--corpus-tools)
   packages="gimp imagemagick graphicsmagick netpbm python3-pil ffmpeg"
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

[ "${1:-}" != --corpus-tools ] || exit 0
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)"
