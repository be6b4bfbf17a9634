#!/bin/sh
# Times the quick loop as a contributor meets it: a one-line change to src/editor.cpp, then
# scripts/quick-test.sh until its verdict. The change is taken back afterwards, and the
# tree rebuilt as it was. Run it on a built tree (./test.sh or scripts/quick-test.sh once).
#   bench/quick_loop.sh [RUNS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
file="$top/src/editor.cpp"
saved=$(mktemp)
cp "$file" "$saved"
trap 'cp "$saved" "$file"; rm -f "$saved"' EXIT
"$top/scripts/quick-test.sh" >/dev/null # built and passing before the change
run=1
while [ "$run" -le "${1:-3}" ]; do
   cp "$saved" "$file"
   echo "// quick loop run $run" >>"$file"
   start=$(date +%s.%N)
   status=0
   "$top/scripts/quick-test.sh" >/dev/null 2>&1 || status=$?
   end=$(date +%s.%N)
   echo "run $run: $(awk "BEGIN { printf \"%.1f\", $end - $start }") s from the edit to the verdict ($([ $status = 0 ] && echo passed || echo "failed, status $status"))"
   run=$((run + 1))
done
cp "$saved" "$file"
"$top/scripts/quick-test.sh" >/dev/null
