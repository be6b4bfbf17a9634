#!/bin/sh
# Writes tests/data/bmp/: BMP files as people's image tools write them (GIMP, ImageMagick,
# GraphicsMagick, netpbm, Pillow, ffmpeg), each run as a user would, from three small
# pictures with odd sizes, many colours, bright pink and transparent parts; and
# tests/data/bmp/oracles.txt, which says for each file which outside decoder the tests compare
# the editor's reading with (or none), and whether the file declares alpha. The files are committed,
# so the tests need none of these tools but the decoders (ImageMagick, Pillow).
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out="$top/tests/data/bmp"
"$top/scripts/setup.sh" --corpus-tools >/dev/null
im=/usr/bin/convert          # ImageMagick itself, whatever else is on PATH
python=/usr/bin/python3      # Debian's, which has Pillow
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pictures: rgb (15x9, opaque, a pink column), rgba (15x9, transparent, half and
# faint parts), many (37x23, every pixel its own colour).
"$python" - "$work" <<'PY'
import sys
from PIL import Image
d = sys.argv[1]
rgb = Image.new("RGB", (15, 9))
rgba = Image.new("RGBA", (15, 9))
for y in range(9):
    for x in range(15):
        c = (x * 17, 255 - y * 28, (x * y * 7) % 256)
        rgb.putpixel((x, y), (255, 0, 255) if x == 2 else c)
        a = 0 if x < 3 else 100 if x < 6 else 200 if x < 9 else 255
        rgba.putpixel((x, y), c + (a,))
many = Image.new("RGB", (37, 23))
for y in range(23):
    for x in range(37):
        many.putpixel((x, y), ((x * 7) % 256, (y * 11) % 256, (x * y * 3 + 40) % 256))
rgb.save(f"{d}/rgb.png")
rgba.save(f"{d}/rgba.png")
many.save(f"{d}/many.png")
PY

oracles="$out/oracles.txt"
echo "# file, the decoder its reading is compared with, whether it declares alpha" >"$oracles"
# add FILE DECODER ALPHA: one line of oracles.txt.
add() { echo "$1 $2 $3" >>"$oracles"; }

# GIMP 2.10 in batch mode: file-bmp-save is the export dialog with its defaults (colour
# space written, so a version 5 header); file-bmp-save2 sets RLE, colour space and format.
gimp_save() { # PICTURE OUT SCHEME-BEFORE-SAVE SAVE-CALL
   gimp -i -b "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$work/$1\" \"$1\")))
                      (layer (car (gimp-image-get-active-layer image))))
                  $3
                  (set! layer (car (gimp-image-get-active-layer image)))
                  $4)" -b '(gimp-quit 0)' >/dev/null 2>&1
   [ -s "$out/$2" ] || { echo "GIMP wrote no $2" >&2; exit 1; }
}
save() { echo "(file-bmp-save RUN-NONINTERACTIVE image layer \"$out/$1\" \"$1\")"; }
save2() { echo "(file-bmp-save2 RUN-NONINTERACTIVE image layer \"$out/$1\" \"$1\" $2 $3 $4)"; }
gimp_save rgb.png gimp-default.bmp "" "$(save gimp-default.bmp)"
gimp_save rgba.png gimp-default-alpha.bmp "" "$(save gimp-default-alpha.bmp)"
gimp_save many.png gimp-565.bmp "" "$(save2 gimp-565.bmp 0 1 0)"
gimp_save many.png gimp-555.bmp "" "$(save2 gimp-555.bmp 0 1 2)"
gimp_save rgba.png gimp-5551.bmp "" "$(save2 gimp-5551.bmp 0 1 1)"
gimp_save many.png gimp-x888.bmp "" "$(save2 gimp-x888.bmp 0 1 5)"
gimp_save rgba.png gimp-a888.bmp "" "$(save2 gimp-a888.bmp 0 1 4)"
gimp_save many.png gimp-888-no-colour-space.bmp "" "$(save2 gimp-888-no-colour-space.bmp 0 0 3)"
index="(gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE"
gimp_save many.png gimp-indexed.bmp "$index 255 FALSE FALSE \"\")" \
   "$(save gimp-indexed.bmp)"
gimp_save many.png gimp-indexed-rle8.bmp "$index 200 FALSE FALSE \"\")" \
   "$(save2 gimp-indexed-rle8.bmp 1 1 3)"
gimp_save rgb.png gimp-indexed-rle4.bmp "$index 16 FALSE FALSE \"\")" \
   "$(save2 gimp-indexed-rle4.bmp 1 1 3)"
gimp_save rgb.png gimp-indexed-1bit.bmp "$index 2 FALSE FALSE \"\")" \
   "$(save gimp-indexed-1bit.bmp)"
for f in default 565 555 x888 888-no-colour-space indexed indexed-rle8 indexed-rle4 \
   indexed-1bit; do
   add "gimp-$f.bmp" magick no
done
for f in default-alpha 5551 a888; do add "gimp-$f.bmp" magick yes; done

# ImageMagick 6: its default (a version 5 header), BMP3:, a palette picture (RLE8 of its
# own choosing), RLE at odd and even widths, the 16-bit subtypes, and alpha.
"$im" "$work/rgb.png" "$out/im-default.bmp"
"$im" "$work/rgba.png" "$out/im-default-alpha.bmp"
"$im" "$work/many.png" BMP3:"$out/im-bmp3.bmp"
"$im" "$work/many.png" -colors 200 -type Palette BMP3:"$out/im-palette.bmp"
"$im" "$work/rgb.png" -colors 100 -type Palette -compress RLE BMP3:"$out/im-rle8-odd.bmp"
"$im" "$work/rgb.png" -background white -extent 16x9 -colors 100 -type Palette \
   -compress RLE BMP3:"$out/im-rle8-even.bmp"
"$im" "$work/rgb.png" -colors 12 -type Palette -compress RLE BMP3:"$out/im-rle-few-colours-odd.bmp"
"$im" "$work/rgb.png" -background white -extent 16x9 -colors 12 -type Palette \
   -compress RLE BMP3:"$out/im-rle-few-colours-even.bmp"
"$im" "$work/many.png" -define bmp:subtype=RGB565 "$out/im-565.bmp"
"$im" "$work/many.png" -define bmp:subtype=RGB555 "$out/im-555.bmp"
"$im" "$work/rgba.png" -define bmp:subtype=ARGB4444 "$out/im-argb4444.bmp"
"$im" "$work/rgba.png" -define bmp:subtype=ARGB1555 "$out/im-argb1555.bmp"
"$im" "$work/rgba.png" -define bmp:format=bmp4 "$out/im-bmp4-alpha.bmp"
for f in default bmp3 palette rle8-odd rle8-even rle-few-colours-odd \
   rle-few-colours-even 565 555; do
   add "im-$f.bmp" magick no
done
for f in default-alpha argb1555 bmp4-alpha; do add "im-$f.bmp" magick yes; done
# ImageMagick 6 reads 4-bit channels without widening them (15 as 240, not 255), and
# Pillow does not read them: no outside decoder to compare with, so it is only read.
add im-argb4444.bmp none yes

# GraphicsMagick's default (a version 4 header).
gm convert "$work/rgb.png" "$out/gm-default.bmp"
gm convert "$work/rgba.png" "$out/gm-default-alpha.bmp"
add gm-default.bmp magick no
add gm-default-alpha.bmp magick yes

# netpbm: ppmtobmp's Windows and OS/2 files, 24-bit and with a palette.
pngtopnm "$work/many.png" >"$work/many.ppm" 2>/dev/null
pnmquant 16 "$work/many.ppm" >"$work/few.ppm" 2>/dev/null
ppmtobmp "$work/many.ppm" >"$out/netpbm-24bit.bmp" 2>/dev/null
ppmtobmp "$work/few.ppm" >"$out/netpbm-palette.bmp" 2>/dev/null
ppmtobmp -os2 "$work/many.ppm" >"$out/netpbm-os2-24bit.bmp" 2>/dev/null
ppmtobmp -os2 "$work/few.ppm" >"$out/netpbm-os2-palette.bmp" 2>/dev/null
for f in 24bit palette os2-24bit os2-palette; do add "netpbm-$f.bmp" magick no; done

# Pillow: each mode it saves as BMP.
"$python" - "$work" "$out" <<'PY'
import sys
from PIL import Image
d, out = sys.argv[1:]
many, rgba = Image.open(f"{d}/many.png"), Image.open(f"{d}/rgba.png")
many.save(f"{out}/pillow-rgb.bmp")
rgba.save(f"{out}/pillow-rgba.bmp")
many.quantize(200).save(f"{out}/pillow-palette.bmp")
many.convert("L").save(f"{out}/pillow-grey.bmp")
many.convert("1").save(f"{out}/pillow-1bit.bmp")
PY
for f in rgb rgba palette grey 1bit; do add "pillow-$f.bmp" pillow no; done

# ffmpeg's BMP encoder at each pixel format it writes.
for fmt in bgr24 bgra rgb565 rgb555 pal8; do
   ffmpeg -loglevel error -y -i "$work/many.png" -pix_fmt $fmt "$out/ffmpeg-$fmt.bmp"
   add "ffmpeg-$fmt.bmp" magick no
done

ls "$out" | wc -l
