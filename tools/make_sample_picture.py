#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws data/sample.png, the picture the viewer opens when none is given:
a small landscape with smooth gradients, hard edges and fine detail, so that
every zoom, smoothing and sharpening mode shows a visible difference."""
import math
import pathlib
import struct
import zlib

W, H = 640, 480


def pixel(x, y):
    horizon = 300 + 25 * math.sin(x / 70.0) + 12 * math.sin(x / 23.0)
    if (x - 470) ** 2 + (y - 110) ** 2 < 45 ** 2:
        return (255, 226, 120)  # sun
    if y < horizon:
        t = y / horizon
        r = int(70 + 120 * t)
        g = int(130 + 90 * t)
        b = int(230 - 20 * t)
        return (r, g, b)
    t = (y - horizon) / (H - horizon)
    stripe = 18 if (int(x / 8) + int(y / 8)) % 2 == 0 and y > 420 else 0
    r = int(40 + 60 * t) + stripe
    g = int(120 + 70 * (1 - t)) + stripe
    b = int(50 + 30 * t) + stripe
    return (r, g, b)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = bytearray()
    for y in range(H):
        rows.append(0)
        for x in range(W):
            rows.extend(pixel(x, y))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    out = pathlib.Path(__file__).resolve().parent.parent / "data" / "sample.png"
    out.write_bytes(png)


if __name__ == "__main__":
    main()
