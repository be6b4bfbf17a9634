#!/bin/sh
# Writes the BMP seed corpus (tests/fuzz/corpus/): every image of gfx/ and a small
# sample of every variant the library reads, written by ImageMagick where it can, and by
# rewriting its output for the two it cannot write (RLE4, top-down rows). The window
# tests also use the ImageMagick files ("im-*") as well-formed images from an outside
# encoder. (ImageMagick's own BMP3 bit-field files carry no masks, so the bit-field
# samples are made from its 24-bit file too.) Needs imagemagick and python3; the corpus is committed, so CI needs neither.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out="$top/tests/fuzz/corpus"
mkdir -p "$out"
cp "$top"/gfx/*/*.bmp "$out/"

# A small picture with pink (not drawn) in it: a 15 x 10 gradient (odd rows need
# padding) with a pink band; no wider than a cell, so the pointer never covers it.
src=$(mktemp --suffix=.png)
trap 'rm -f "$src"' EXIT
convert -size 15x10 gradient:orange-navy -fill magenta -draw "rectangle 0,0 2,9" \
   -fill yellow -draw "rectangle 8,3 12,6" "$src"

im() { convert "$src" "$@"; }
im -monochrome BMP3:"$out/im-1bit.bmp"
im -colors 16 -type Palette -compress None BMP3:"$out/im-4bit.bmp"
im -colors 64 -type Palette -compress None BMP3:"$out/im-8bit.bmp"
# ImageMagick's RLE8 writer pads odd rows with one more pixel, which runs outside the
# picture: the library would write past the row, so the check refuses it. Its sample is
# one column wider; the odd one stays in the corpus as a refused input.
im -background white -extent 16x10 -colors 64 -type Palette -compress RLE \
   BMP3:"$out/im-8bit-rle8.bmp"
im -colors 64 -type Palette -compress RLE BMP3:"$out/refused-im-8bit-rle8-odd-width.bmp"
im -type TrueColor BMP3:"$out/im-24bit.bmp"
im -alpha set -define bmp3:alpha=true BMP3:"$out/im-32bit.bmp"
im -type TrueColor BMP2:"$out/im-os2-24bit.bmp"
im -colors 16 -type Palette BMP2:"$out/im-os2-4bit.bmp"
im -colors 64 -type Palette BMP2:"$out/im-os2-8bit.bmp"

python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]

def parts(name):
    b = open(f"{out}/{name}", "rb").read()
    off = struct.unpack_from("<I", b, 10)[0]
    w, h, _, bits = struct.unpack_from("<iiHH", b, 18)
    return b, off, w, h, bits

def write(name, head, pixels):
    head = bytearray(head)
    struct.pack_into("<I", head, 2, len(head) + len(pixels))
    open(f"{out}/{name}", "wb").write(bytes(head) + bytes(pixels))

# Bit fields: the 24-bit picture as 5-6-5, 5-5-5 and 8-8-8, masks after the header.
b, off, w, h, bits = parts("im-24bit.bmp")
row24 = (w * 24 + 31) // 32 * 4
for name, depth, masks, pack in [
        ("bitfields565.bmp", 16, (0xF800, 0x7E0, 0x1F),
         lambda r, g, b: struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b >> 3)),
        ("bitfields555.bmp", 16, (0x7C00, 0x3E0, 0x1F),
         lambda r, g, b: struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)),
        ("bitfields888.bmp", 32, (0xFF0000, 0xFF00, 0xFF),
         lambda r, g, b: struct.pack("<I", r << 16 | g << 8 | b))]:
    pixels = bytearray()
    for y in range(h):
        line = bytearray()
        for x in range(w):
            p = off + y * row24 + 3 * x
            line += pack(b[p + 2], b[p + 1], b[p])
        pixels += line + bytes(-len(line) % 4)
    head = bytearray(b[:54])
    struct.pack_into("<I", head, 10, 66)
    struct.pack_into("<H", head, 28, depth)
    struct.pack_into("<I", head, 30, 3)
    struct.pack_into("<I", head, 34, len(pixels))
    write(name, head + struct.pack("<III", *masks), pixels)

# Top-down rows: the same pixels, rows reversed, height negated.
for src, dst in [("im-24bit.bmp", "topdown-24bit.bmp"),
                 ("bitfields565.bmp", "topdown-bitfields565.bmp")]:
    b, off, w, h, bits = parts(src)
    off = 66 if src.startswith("bitfields") else off
    row = (w * bits + 31) // 32 * 4
    rows = [b[off + y * row: off + (y + 1) * row] for y in range(h)]
    head = bytearray(b[:off])
    struct.pack_into("<i", head, 22, -h)
    write(dst, head, b"".join(reversed(rows)))

# RLE4 from the 4-bit file: per row, runs of equal pixel pairs and absolute runs.
b, off, w, h, bits = parts("im-4bit.bmp")
row = (w * 4 + 31) // 32 * 4
stream = bytearray()
for y in range(h):
    r = b[off + y * row: off + (y + 1) * row]
    px = [(r[i // 2] >> (4 * (1 - i % 2))) & 15 for i in range(w)]
    x = 0
    while x < w:
        n = 1
        while x + n < w and n < 255 and px[x + n] == px[x]:
            n += 1
        if n >= 3 or w - x < 3:
            stream += bytes([n, px[x] << 4 | px[x]])
        else:  # absolute run of the next (up to 8) pixels
            n = min(8, w - x)
            nib = px[x:x + n] + [0] * (-n % 4)
            stream += bytes([0, n]) + bytes(nib[i] << 4 | nib[i + 1] for i in range(0, len(nib), 2))
        x += n
    stream += b"\0\0"
stream[-1] = 1  # the last end of row becomes the end of the picture
head = bytearray(b[:off])
struct.pack_into("<I", head, 30, 2)
struct.pack_into("<I", head, 34, len(stream))
write("rle4.bmp", head, stream)
PY
ls "$out"
