#!/bin/sh
# Reproduces the README's performance figures: the frame-cost benchmark, built optimised.
# (Pacing, click latency, start-up time and memory are not measured by this script yet.)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" >/dev/null
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
   sudo=""
   [ "$(id -u)" -eq 0 ] || sudo=sudo
   $sudo apt-get install -y -qq --no-install-recommends libbenchmark-dev
fi
cmake -S "$top" -B "$top/build-bench" -DCMAKE_BUILD_TYPE=Release -DTILEMAP_TESTS=OFF >/dev/null
cmake --build "$top/build-bench" -j"$(nproc)" --target frame_bench >/dev/null
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
"$top/build-bench/frame_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
