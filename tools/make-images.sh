#!/bin/sh
# Rewrites gfx/ and the Windows icon from the XPM pictures under art/.
# Usage: tools/make-images.sh path/to/xpmconv   (built as part of the project)
set -eu
conv=${1:?usage: tools/make-images.sh path/to/xpmconv}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
for src in art/tiles/*.xpm art/hud/*.xpm art/player/*.xpm; do
   out=gfx/${src#art/}
   "$conv" "$src" "${out%.xpm}.bmp"
done
"$conv" art/icon.xpm src/icon.ico
