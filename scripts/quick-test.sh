#!/bin/sh
# The quick loop after an edit: rebuilds the Linux program and its tests in build/, then
# runs the fast kinds first, the unit tests and the checks of the data, the fuzz seeds,
# the docs and the binary, each under a second, and gives their verdict at once; a
# failure there stops the run, unless TILEMAP_GO_ON=1. Then the window tests. Arguments go
# to ctest, e.g. -R Editor. The Windows, arm64, Wayland, memcheck, package, fuzzing and
# sanitizer runs are left to ./test.sh.
# The first time, it sets up and builds what the tests need.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
grep -qs '^TILEMAP_TESTS:BOOL=ON$' "$top/build/CMakeCache.txt" || "$top/scripts/setup.sh" --tests
cmake --build "$top/build" -j"$(nproc)" --target linux_tests >/dev/null
cd "$top/build"
rm -f tests/window-failure-*.png # an earlier run's, which a pass would leave standing
left_out='^(debian_package|windows_.*)$'
failed=0
ctest -j4 -L "unit|data|fuzz|docs|program" -E "$left_out" --output-on-failure "$@" ||
   failed=1
if [ $failed = 1 ] && [ "${TILEMAP_GO_ON:-0}" != 1 ]; then
   echo "quick-test: the fast tests above failed; the window tests were not run" \
      "(TILEMAP_GO_ON=1 scripts/quick-test.sh runs them all the same)" >&2
   exit 1
fi
# The window tests mostly wait on their X servers: more at once than cores pays.
ctest -j4 -L window -E "$left_out" --output-on-failure "$@" || failed=1
exit $failed
