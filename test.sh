#!/bin/sh
# Sets up what is missing, builds, and runs every test (window tests start their own Xvfb).
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
cd "$top/build"
ctest --output-on-failure -j2
