#!/usr/bin/python3
# An outside decoder's reading of an image file, to compare the editor's with: prints
# "WIDTH HEIGHT" on one line, then every pixel as 8-bit red, green, blue and alpha, top
# row first. DECODER is magick (ImageMagick) or pillow.
import subprocess
import sys

path, decoder = sys.argv[1:]
if decoder == "pillow":
    from PIL import Image

    with Image.open(path) as im:
        size, pixels = im.size, im.convert("RGBA").tobytes()
elif decoder == "magick":
    size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path],
                          check=True, capture_output=True).stdout.split()
    pixels = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "RGBA:-"],
                            check=True, capture_output=True).stdout
else:
    sys.exit(f"unknown decoder {decoder}")
sys.stdout.buffer.write(b"%d %d\n" % (int(size[0]), int(size[1])) + pixels)
