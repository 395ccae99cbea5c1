#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the seed corpus in fuzz/corpus/ (run by hand; the seeds are
# committed): tiny valid files of the five kinds in their common variants,
# from the sample picture through the renderer, libjpeg-turbo's and
# libtiff's tools, and a few hand-built PNG and BMP variants.  The TIFF
# layouts tiffcp cannot make (fax, CMYK, 16-bit, grey with alpha, palette,
# zstd, LZMA, WebP, orientation 6) were written once with libtiff and are
# kept as they are.
#   bash fuzz/make_seeds.sh   (after scripts/build.sh; needs libjpeg-turbo-progs)
set -euo pipefail
cd "$(dirname "$0")/.."
c=fuzz/corpus
mkdir -p $c/bmp $c/jpeg $c/tiff $c/gif $c/png
R=build/src/render/morlinde-render
for k in bmp:bmp jpg:jpeg tif:tiff gif:gif png:png; do
  $R --ratio 2 data/sample.png "$c/${k##*:}/base.${k%%:*}"
done
jpegtran -progressive $c/jpeg/base.jpg >$c/jpeg/prog.jpg
jpegtran -arithmetic $c/jpeg/base.jpg >$c/jpeg/arith.jpg
jpegtran -restart 1 $c/jpeg/base.jpg >$c/jpeg/restart.jpg
djpeg -bmp $c/jpeg/base.jpg >/tmp/morlinde-seed.bmp
cjpeg -grayscale /tmp/morlinde-seed.bmp >$c/jpeg/grey.jpg
cjpeg -sample 1x1 -quality 50 /tmp/morlinde-seed.bmp >$c/jpeg/s444.jpg
for v in lzw zip packbits jpeg; do tiffcp -c $v $c/tiff/base.tif $c/tiff/$v.tif; done
tiffcp -t -w 16 -l 16 $c/tiff/base.tif $c/tiff/tiled.tif
tiffcp -p separate $c/tiff/base.tif $c/tiff/separate.tif
python3 - "$c" <<'PY'
import struct, sys, zlib
c = sys.argv[1]
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
def png(w, h, depth, ctype, rows, extra=b''):
    raw = b''.join(b'\0' + r for r in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, 0)) + extra +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
pal = chunk(b'PLTE', bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])) + chunk(b'tRNS', bytes([0, 128]))
open(c + '/png/palette_trns.png', 'wb').write(png(6, 4, 2, 3, [bytes([0b00011011, 0b11100100])] * 4, pal))
rows = [b''.join(struct.pack('>HHHH', 1000 * x + 7, 30000 + y, 65535 - x * 999, 40000) for x in range(3)) for y in range(2)]
open(c + '/png/rgba16_gama.png', 'wb').write(png(3, 2, 16, 6, rows, chunk(b'gAMA', struct.pack('>I', 45455))))
open(c + '/png/grey1.png', 'wb').write(png(9, 3, 1, 0, [bytes([0b10101010 ^ y, 0b10000000]) for y in range(3)]))
def bmp(w, h, bpp, comp, palette, data):
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bpp, comp, len(data), 2835, 2835, len(palette) // 4, 0)
    off = 14 + 40 + len(palette)
    return b'BM' + struct.pack('<IHHI', off + len(data), 0, 0, off) + info + palette + data
palette = bytes([0, 0, 255, 0, 255, 0, 0, 0])
open(c + '/bmp/rle8.bmp', 'wb').write(bmp(4, 2, 8, 1, palette, bytes([4, 1, 0, 0, 2, 0, 2, 1, 0, 1])))
open(c + '/bmp/indexed4.bmp', 'wb').write(bmp(5, -2, 4, 0, palette, bytes([1, 1, 0, 0, 0x10, 0x10, 0x10, 0])))
PY
python3 fuzz/make_gif_seeds.py $c/gif
python3 - "$c" <<'PY'
import struct, sys
c = sys.argv[1]
base = open(c + '/jpeg/base.jpg', 'rb').read()
def segment(marker, body): return bytes([0xff, marker]) + struct.pack('>H', len(body) + 2) + body
# EXIF orientation 6 in a big-endian TIFF block, and a two-piece colour profile.
exif = b'Exif\0\0' + b'MM\0\x2a\0\0\0\x08' + b'\0\x01' + b'\x01\x12\0\x03\0\0\0\x01\0\x06\0\0' + b'\0\0\0\0'
profile = bytes(range(256)) * 2
icc = [segment(0xe2, b'ICC_PROFILE\0' + bytes([i + 1, 2]) + profile[i * 256:(i + 1) * 256]) for i in range(2)]
open(c + '/jpeg/exif_icc.jpg', 'wb').write(base[:2] + segment(0xe1, exif) + b''.join(icc) + base[2:])
PY
