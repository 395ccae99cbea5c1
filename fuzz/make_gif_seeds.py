# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the hand-built GIF seeds (interlaced, offsets, local maps, transparency,
# animation, odd screens) into the folder given; run by fuzz/make_seeds.sh.
import struct, os, sys
out = sys.argv[1]
def lzw(pixels, mcs):
    clear = 1 << mcs; codes = []; since = clear - 2
    for p in pixels:
        if since == clear - 2: codes.append(clear); since = 0
        codes.append(p); since += 1
    codes.append(clear + 1)
    bits = 0; acc = 0; data = bytearray()
    for c in codes:
        acc |= c << bits; bits += mcs + 1
        while bits >= 8: data.append(acc & 255); acc >>= 8; bits -= 8
    if bits: data.append(acc)
    blocks = bytearray()
    for i in range(0, len(data), 255): blocks += bytes([len(data[i:i+255])]) + data[i:i+255]
    return bytes([mcs]) + bytes(blocks) + b'\0'
def pal(n, s=0): return b''.join(bytes([(i*67+s)%256, (i*151+40)%256, (i*23+9)%256]) for i in range(n))
def frame(l, t, w, h, inter=False, local=None, trans=-1, mcs=3, n=8):
    f = b''
    if trans >= 0: f += b'\x21\xf9\x04\x01\x00\x00' + bytes([trans]) + b'\0'
    flags = (0x40 if inter else 0) | ((0x80 | 2) if local else 0)
    f += b',' + struct.pack('<HHHHB', l, t, w, h, flags) + (pal(8, 5) if local else b'')
    return f + lzw([(x*3+y) % n for y in range(h) for x in range(w)], mcs)
def gif(w, h, frames, gpal=True, bg=0):
    return b'GIF89a' + struct.pack('<HHBBB', w, h, (0xf2 if gpal else 0x70), bg, 0) + (pal(8) if gpal else b'') + b''.join(frames) + b';'
seeds = {
 'interlaced': gif(9, 11, [frame(0, 0, 9, 11, inter=True)]),
 'offset_bg': gif(12, 10, [frame(2, 3, 5, 4)], bg=3),
 'transparent_local': gif(12, 10, [frame(1, 1, 6, 6, local=True, trans=2)]),
 'no_global_past_map': gif(7, 5, [frame(0, 0, 7, 5, local=True, n=12, mcs=4)], gpal=False),
 'animated': gif(6, 6, [frame(0, 0, 6, 6), frame(1, 1, 3, 3, trans=0), frame(0, 0, 2, 2)]),
 'overhang': gif(6, 6, [frame(3, 2, 8, 9, inter=True)]),
 'zero_screen': gif(0, 0, [frame(1, 1, 4, 3)]),
}
for k, v in seeds.items(): open(os.path.join(out, k + '.gif'), 'wb').write(v)
