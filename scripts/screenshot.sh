#!/bin/sh
# Remakes docs/screenshot.png from the real editor window on a private X server.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
mkdir -p "$top/docs"
"$top/build/tests/screenshot" "$top/docs/screenshot.png"
echo "wrote docs/screenshot.png"
