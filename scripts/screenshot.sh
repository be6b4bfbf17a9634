#!/bin/sh
# Remakes docs/screenshot.png from the real editor window on a private X server.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
# The screenshot tool is built with the tests.
"$top/scripts/setup.sh" --tests
mkdir -p "$top/docs"
"$top/build/tests/screenshot" "$top/docs/screenshot.png"
echo "wrote docs/screenshot.png"
