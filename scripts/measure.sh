#!/bin/sh
# Reproduces every figure of docs/performance.md (dated in docs/measurements.md): the
# frame-cost benchmark, then the real window in a private Xvfb (the crosshair's lag, click
# latency, pacing, what the library's threads and the X server cost, start-up, memory),
# for the editor built with our Allegro, built against the distribution's, and, where
# Wine is installed (./test.sh installs it on x86-64), the Windows build under Wine, in
# one run; then our build at the desktop scales 1x, 2x and 3x: what presenting a frame
# costs in the program and in the X server, and the window measured from outside; last,
# what the editor left alone costs sway and its Xwayland, at scale 1 and 2.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" --tests >/dev/null
missing=""
for p in libbenchmark-dev; do
   dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      missing="$missing $p"
done
if [ -n "$missing" ]; then
   sudo=""
   [ "$(id -u)" -eq 0 ] || sudo=sudo
   $sudo apt-get update -qq
   # shellcheck disable=SC2086
   DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi
windows=OFF measure=window_measure
if command -v wine >/dev/null && command -v x86_64-w64-mingw32-gcc >/dev/null; then
   windows=ON measure=window_measure_wine
fi
cmake -S "$top" -B "$top/build-bench" -DCMAKE_BUILD_TYPE=Release -DTILEMAP_TESTS=ON \
   -DTILEMAP_WINDOWS=$windows >/dev/null
cmake --build "$top/build-bench" -j"$(nproc)" --target frame_bench present_bench $measure \
   wayland_still_measure >/dev/null
programs=""
if [ $windows = ON ]; then
   # The Windows program and the Wine tests' prefix it runs in, as the Wine tests make it.
   cmake --build "$top/build-bench" -j"$(nproc)" >/dev/null
   (cd "$top/build-bench" && ctest -R '^wine_setup$' >/dev/null)
   programs="the Windows build under Wine=$top/build-bench/tests/wine/tilemap-editor/tilemap-editor.exe"
fi
cmake -S "$top" -B "$top/build-bench-system" -DCMAKE_BUILD_TYPE=Release -DTILEMAP_TESTS=OFF \
   -DTILEMAP_SYSTEM_ALLEGRO=ON >/dev/null
cmake --build "$top/build-bench-system" -j"$(nproc)" --target tilemap-editor >/dev/null
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
   "$(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo)," \
   "$(. /etc/os-release && echo "$PRETTY_NAME"); our Allegro 4.4.3.1 and the" \
   "distribution's $(pkg-config --modversion allegro)"
"$top/build-bench/frame_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
# Leaves window_measure_full_map.png (the window with every cell painted) in build-bench/.
cd "$top/build-bench" && ./$measure "our Allegro=$top/build-bench/tilemap-editor" \
   "the distribution's=$top/build-bench-system/tilemap-editor" ${programs:+"$programs"}
# Our build again at the desktop scales 1x, 2x and 3x, in a server a 3x window fits.
echo
XH_SCREEN=1920x1080 ./present_bench --benchmark_repetitions=5 \
   --benchmark_report_aggregates_only=true
XH_SCREEN=1920x1080 ./$measure --at-scales "our Allegro=$top/build-bench/tilemap-editor"
echo
for compositor in sway sway@2; do
   ./tests/wayland_still_measure $compositor
done
