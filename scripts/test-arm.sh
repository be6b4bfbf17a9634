#!/bin/sh
# The editor cross-built for ARM Linux and tested under user-mode emulation on this x86-64
# machine, in build-ARCH/: arm64 (a Raspberry Pi 3 to 5 with 64-bit Raspberry Pi OS, an
# arm64 Debian) or armhf (a Pi 2 or later with 32-bit Raspberry Pi OS, Debian's armhf).
#  1. a sysroot of this release's packages for ARCH (mmdebstrap, extract only): the C and
#     C++ libraries, X11 with its extensions, GoogleTest, libpng;
#  2. our Allegro, from the same source and patches as the Windows one;
#  3. the program and its tests, run through qemu (qemu-user), on armhf once it is shown
#     to stop on misaligned accesses as the processor does: the unit and player tests
#     (on armhf also built for a processor with fused multiply-add), the start-up and
#     bad-image tests, and the window tests against the same kind of private Xvfb, whose
#     harness starts the ARM editor through qemu; then the same scene painted by the
#     x86-64 editor and the ARM one, compared pixel for pixel.
# Host-only checks (the package, memcheck, the pictures) stay with the x86-64 build. Safe
# to run again: the sysroot and the library are remade only when out of date.
#   scripts/test-arm.sh arm64|armhf
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-}
case $arch in
arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
*)
   echo "usage: test-arm.sh arm64|armhf" >&2
   exit 2
   ;;
esac
out="$top/build-$arch"

# The C++ library of the cross compiler's version: the release decides which it is.
gcc_major=$($triplet-g++ -dumpversion | cut -d. -f1)
packages="libc6-dev,libstdc++-$gcc_major-dev,libx11-dev,libxext-dev,libxcursor-dev,libxpm-dev"
packages="$packages,libxxf86vm-dev,libxtst-dev,libxdamage-dev,libgtest-dev,libpng-dev"
release=$("$top/scripts/debian-mirror.sh" --suite)
# Where this machine's apt accepts an archive whose Release file has expired (a frozen
# copy of testing or unstable, scripts/fresh-debian.sh), so must the sysroot's.
valid_until=$(apt-config shell v Acquire::Check-Valid-Until && echo)
case $valid_until in *false*) aptopt='Acquire::Check-Valid-Until "false"' ;; *) aptopt="" ;; esac
sysroot="$out/sysroot"
if [ "$(cat "$out/sysroot.stamp" 2>/dev/null)" != "$release $packages" ]; then
   echo "== an $arch sysroot of Debian $release"
   rm -rf "$sysroot"
   mkdir -p "$out"
   mmdebstrap --quiet --arch="$arch" --variant=extract --include="$packages" \
      ${aptopt:+--aptopt="$aptopt"} "$release" "$sysroot" "$("$top/scripts/debian-mirror.sh")"
   # Debian 13's packages are laid out for a merged /usr, whose /lib and /bin links come
   # with a full system, not with extracted packages: the loader is looked for in /lib.
   for d in bin lib sbin; do
      [ -e "$sysroot/$d" ] || ln -s "usr/$d" "$sysroot/$d"
   done
   echo "$release $packages" >"$out/sysroot.stamp"
fi
export TILEMAP_CROSS_ARCH="$arch" TILEMAP_CROSS_SYSROOT="$sysroot"
toolchain="$top/cmake/debian-cross.cmake"

"$top/scripts/build-allegro.sh" "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
   -DCMAKE_BUILD_TYPE=Release -DWANT_OSS=OFF -DWANT_ALSA=OFF -DWANT_JACK=OFF \
   -DWANT_SGIAUDIO=OFF -DWANT_MODULES=OFF

echo "== building the editor and its tests for $arch"
# Tests are listed when ctest runs, not at build time under the emulator.
cmake -S "$top" -B "$out/program" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
   -DCMAKE_BUILD_TYPE=RelWithDebInfo -DALLEGRO_PREFIX="$out/allegro" -DTILEMAP_TESTS=ON \
   -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$out/program" -j"$(nproc)" >/dev/null

# Each test program runs once under the emulator, all its tests in one process: starting
# qemu for each of some three hundred tests would take ten times as long.
emulate="$qemu -L $sysroot"
if [ "$arch" = armhf ]; then
   # So that a misaligned access of the library's pixel casts fails the runs below as it
   # would fault on a Pi.
   echo "== qemu-arm stops on the misaligned accesses an ARMv7 processor faults on"
   $triplet-gcc -O2 -Wall -Wextra -march=armv7-a+neon-vfpv4 -mfpu=auto -marm \
      -o "$out/arm_alignment_probe" "$top/tests/program/arm_alignment_probe.c"
   $emulate "$out/arm_alignment_probe"
fi
cd "$out/program/tests"
# 64-bit ARM always fuses: its player tests are those with fused multiply-add.
fma=""
[ "$arch" = armhf ] && fma=player_tests_fma
for t in unit_tests player_tests $fma startup_tests bad_image_tests window_tests; do
   echo "== $arch $t, under $qemu"
   $emulate "./$t" --gtest_brief=1
done
(cd "$out/program" && ctest --output-on-failure -R "program_carries_every_module|programs_are_hardened")

# The same scene painted by the x86-64 program and by the ARM one: the same pixels.
echo "== the $arch editor's frames against the x86-64 editor's"
"$top/build/tests/screenshot" "$out/x86-64.png"
$emulate ./screenshot "$out/$arch.png"
# The pixels, read back with Debian's Python and its Pillow: each side's libpng may pack
# them differently.
/usr/bin/python3 -c 'import sys
from PIL import Image, ImageChops
a, b = (Image.open(f).convert("RGB") for f in sys.argv[1:])
sys.exit(a.size != b.size or ImageChops.difference(a, b).getbbox() is not None)' \
   "$out/x86-64.png" "$out/$arch.png"
echo "the same scene, pixel for pixel"
