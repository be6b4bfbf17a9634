#!/usr/bin/python3
# Debian's own Python, which has python3-pil.
"""The desktop's icons are the icon's picture (art/icon.xpm) at each size, as ImageMagick
scales it by nearest neighbour (-filter point -resize: the picture's pixel under each
icon pixel's centre) and Pillow reads the PNG the build made: same
size, same colour where opaque, transparent where the picture is. At a whole multiple of
the picture's size, every picture pixel is also an even square.
Usage: icons_match_art.py SOURCE-FOLDER ICON-FOLDER SIZE..."""
import subprocess
import sys

from PIL import Image

src, icons, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
picture = f"{src}/art/icon.xpm"
width = int(subprocess.run(["convert", picture, "-format", "%w", "info:"],
                           capture_output=True, text=True, check=True).stdout)
failures = []


def rgba(data):
    """Pixels as (r, g, b, a), every transparent pixel alike."""
    px = [tuple(data[i:i + 4]) for i in range(0, len(data), 4)]
    return [p if p[3] else (0, 0, 0, 0) for p in px]


for size in sizes:
    path = f"{icons}/{size}x{size}/tilemap-editor.png"
    with Image.open(path) as png:
        if png.size != (size, size):
            failures.append(f"{path}: {png.size[0]}x{png.size[1]}, not {size}x{size}")
            continue
        ours = rgba(png.convert("RGBA").tobytes())
    want = rgba(subprocess.run(["convert", picture, "-filter", "point", "-resize",
                                f"{size}x{size}!", "-depth", "8", "rgba:-"],
                               capture_output=True, check=True).stdout)
    bad = sum(a != b for a, b in zip(ours, want))
    if bad or len(ours) != len(want):
        failures.append(f"{path}: {bad} pixels unlike art/icon.xpm scaled to {size}")
    if size % width == 0:
        k = size // width
        uneven = sum(ours[y * size + x] != ours[(y - y % k) * size + x - x % k]
                     for y in range(size) for x in range(size))
        if uneven:
            failures.append(f"{path}: {uneven} pixels break the {k}x{k} squares")
    print(f"{size}x{size}: {size * size} pixels compared")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
