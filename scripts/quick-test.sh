#!/bin/sh
# The quick loop after an edit: rebuilds the Linux program and its tests in build/, then
# runs the unit and window tests and the checks of the data, the fuzz seeds, the docs and
# the binary, each under a second; arguments go to ctest, e.g. -R Editor. The Windows,
# arm64, memcheck, package, fuzzing and sanitizer runs are left to ./test.sh.
# The first time, it sets up and builds what the tests need.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
grep -qs '^TILEMAP_TESTS:BOOL=ON$' "$top/build/CMakeCache.txt" || "$top/scripts/setup.sh" --tests
cmake --build "$top/build" -j"$(nproc)" --target linux_tests >/dev/null
cd "$top/build"
# The window tests mostly wait on their X servers: more at once than cores pays.
exec ctest -j4 -L "unit|window|data|fuzz|docs|program" -E '^(debian_package|windows_.*)$' \
   --output-on-failure "$@"
