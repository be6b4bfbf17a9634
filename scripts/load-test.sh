#!/bin/sh
# Runs a build's tests (ctest -j2) with a CPU load beside them, as on a busy machine:
# stress-ng keeps LOAD workers spinning (default: one per core) for the whole run. Each
# pass is timed; the first failed pass stops the run with its status.
#   scripts/load-test.sh [BUILD-FOLDER [PASSES [CTEST OPTION...]]]
#   scripts/load-test.sh build 3
#   LOAD=4 scripts/load-test.sh build-address-undefined 1 -E debian_package
# Sanitizer builds need the sanitizer settings ./test.sh exports; set them alike.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
passes=${2:-1}
shift $(($# < 2 ? $# : 2))
load=${LOAD:-$(nproc)}

"$top/scripts/setup.sh" --load-tools
# The tests of the sources as they are, the Windows program's too where the build makes it.
cmake --build "$build" -j"$(nproc)" >/dev/null

stress-ng --cpu "$load" --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

echo "== $passes pass(es) of ctest -j2 in $build, beside stress-ng --cpu $load"
pass=1
while [ "$pass" -le "$passes" ]; do
   start=$(date +%s)
   status=0
   (cd "$build" && ctest --output-on-failure -j2 "$@") || status=$?
   echo "== pass $pass: $([ $status = 0 ] && echo passed || echo failed)" \
      "in $(($(date +%s) - start)) s, beside stress-ng --cpu $load"
   [ $status = 0 ] || exit $status
   pass=$((pass + 1))
done
