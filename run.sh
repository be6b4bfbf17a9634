#!/bin/sh
# Sets up what is missing, builds, and opens the tile-map editor.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
if [ -z "${DISPLAY:-}" ]; then
   echo "No desktop display: DISPLAY is not set. Run this from a terminal inside your" >&2
   echo "desktop session (X11, or Wayland with Xwayland)." >&2
   exit 1
fi
# The editor reads gfx/ from its working folder.
cd "$top"
exec ./build/tilemap-editor
