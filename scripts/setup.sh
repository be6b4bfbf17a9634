#!/bin/sh
# Installs the Debian packages that are missing, then configures and builds into build/:
# with no option, what building and running the editor needs, and the editor alone;
# with --tests or --all, the tests too. Safe to run again: it only redoes what is out of
# date.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
parts=""
part_packages() {
   case $1 in
   windows) echo "g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 icoutils" ;;
   arm64) echo "g++-aarch64-linux-gnu qemu-user mmdebstrap" ;;
   armhf) echo "g++-arm-linux-gnueabihf qemu-user mmdebstrap" ;;
   esac
}
part_name() {
   case $1 in
   windows) echo "the Windows build and its tests under Wine" ;;
   arm64) echo "the arm64 build and its tests under qemu" ;;
   armhf) echo "the armhf build and its tests under qemu" ;;
   esac
}

# What building and running the editor needs: a compiler, CMake, what our Allegro is
# built from (its source comes from the archive; patch, and the X and ALSA libraries it
# links), dpkg-buildflags (dpkg-dev) for the distribution's hardening flags, and libpng
# for the desktop icon made at build time.
packages="g++ gcc cmake make pkg-config patch libx11-dev libxext-dev libxcursor-dev
   libxpm-dev libxxf86vm-dev libasound2-dev dpkg-dev libpng-dev"
# The tests: GoogleTest, Xvfb with XTest and what reads its DAMAGE reports, Xephyr (a
# server whose screen changes size, with xrandr from x11-xserver-utils), xmessage
# (x11-utils: the library's message box), a small window manager (openbox), the
# distribution's Allegro for the build against it, the package checks (lintian,
# desktop-file-validate, appstreamcli), valgrind, Python for the checks of the
# documents, and the outside decoders the reader is compared with (ImageMagick,
# Pillow). For the Wayland tests: sway, mutter, KWin
# with Plasma's window frame (Breeze), and Xwayland; a session bus and PipeWire, which
# mutter's remote desktop needs; what builds the tests' own input programs
# (wayland-scanner, libwayland-client, xkbcommon, GLib's GIO); and xhost, which lets the
# tests into an Xwayland run as another user. For the sound tests under PulseAudio, its
# client tools, libasound's PulseAudio plugin and the server's libraries; the server
# itself is unpacked into each build folder by its CMake, not installed
# (scripts/unpack-pulseaudio.sh).
# Under PipeWire: libasound's PipeWire plugin, which makes PipeWire ALSA's default as on
# a Debian desktop, WirePlumber, and PipeWire's PulseAudio server.
# And clang-format, for the house style.
tests="libgtest-dev xvfb xserver-xephyr libxtst-dev libxdamage-dev x11-utils openbox liballegro4-dev lintian
   desktop-file-utils appstream valgrind python3 imagemagick python3-pil
   sway mutter kwin-wayland kwin-style-breeze xwayland dbus pipewire libwayland-bin libwayland-dev libxkbcommon-dev
   libglib2.0-dev x11-xserver-utils pulseaudio-utils libasound2-plugins pipewire-alsa wireplumber
   pipewire-pulse clang-format"
case "${1:-}" in
"") ;;
--tests) packages="$packages $tests $("$top/scripts/unpack-pulseaudio.sh" --libraries)" ;;
# And the fuzzing of the BMP reader (clang with libFuzzer), and git, which the check of
# reproducible builds asks which files make the tree.
--all)
   packages="$packages $tests $("$top/scripts/unpack-pulseaudio.sh" --libraries) clang"
   packages="$packages libclang-rt-dev git"
   # On x86-64 only, the parts a release may lack packages for: the Windows cross-build
   # and its tests under Wine (icoutils reads the .exe's resources), and the arm64 and
   # armhf cross-builds (with a sysroot mmdebstrap makes) run under qemu. On an ARM
   # machine the tests run natively and the cross parts are left out (./test.sh says so).
   if [ "$(dpkg --print-architecture)" = amd64 ]; then
      parts="windows arm64 armhf"
   fi
   ;;
# Only the image tools whose files tests/data/make-tool-bmps.sh writes, and no build.
--corpus-tools) packages="gimp imagemagick graphicsmagick netpbm python3-pil ffmpeg" ;;
# Only the CPU load scripts/load-test.sh runs beside the tests, and no build.
--load-tools) packages="stress-ng" ;;
*)
   echo "usage: setup.sh [--tests | --all | --corpus-tools | --load-tools]" >&2
   exit 2
   ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# A real package the release's archive offers (a name only provided by others has no
# candidate).
offered() {
   candidate=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p')
   [ -n "$candidate" ] && [ "$candidate" != "(none)" ]
}

missing_of() { for p in "$@"; do installed "$p" || echo "$p"; done; }
missing=$(missing_of $packages $(for part in $parts; do part_packages "$part"; done))
if [ -n "$missing" ]; then
   if [ "$(id -u)" -eq 0 ]; then
      sudo=""
   elif command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
   else
      echo "These Debian packages are missing:" $missing >&2
      echo "Install them as root (apt-get install" $missing") and run this again." >&2
      exit 1
   fi
   $sudo apt-get update -qq
fi

# A part whose packages the archive does not all offer is left out, and named, in
# build/left-out, for ./test.sh; the others are installed.
mkdir -p "$top/build"
: >"$top/build/left-out"
for part in $parts; do
   lacking=""
   for p in $(part_packages "$part"); do
      installed "$p" || offered "$p" || lacking="$lacking $p"
   done
   if [ -n "$lacking" ]; then
      echo "$part: $(part_name "$part"): this release's archive has no package$lacking" |
         tee -a "$top/build/left-out"
   else
      packages="$packages $(part_packages "$part")"
   fi
done

missing=$(missing_of $packages)
if [ -n "$missing" ]; then
   echo "Installing:" $missing
   # shellcheck disable=SC2086
   DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

case "${1:-}" in
--corpus-tools | --load-tools) ;;
"") # the editor alone; a build/ already set up keeps its settings, tests and all
   if [ -f "$top/build/CMakeCache.txt" ]; then
      cmake -S "$top" -B "$top/build" >/dev/null
   else
      cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILEMAP_TESTS=OFF \
         >/dev/null
   fi
   cmake --build "$top/build" -j"$(nproc)" --target tilemap-editor
   ;;
*)
   cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILEMAP_TESTS=ON \
      >/dev/null
   cmake --build "$top/build" -j"$(nproc)"
   ;;
esac
