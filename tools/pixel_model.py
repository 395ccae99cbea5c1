#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A second, independent model of the viewer's pixel arithmetic in plain
Python doubles (no fused multiply-add), checked against morlinde-render on
random small pictures and random states: zoom ratio, offsets, image-area
size, every interpolation, smoothing and sharpening method, pass count and
colour and strength coefficients as the buttons accumulate them.

Each render runs twice, through the literal stages (MORLINDE_REFERENCE=1)
and through the fast path; both must give the model's bytes.

    tools/pixel_model.py RENDERER [TRIALS [SEED]]

Prints each differing state with its first differing pixels and ends with
"N passed, N failed"; exits 1 on any difference."""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile


def store_byte(v):
    if v < 0.0:
        return 0
    if v > 255.0:
        return 255
    return int(v)


# ---------------------------------------------------------------------------
# Colour model and statistics.

def rgb_to_yuv(r, g, b):
    r, g, b = float(r), float(g), float(b)
    return (store_byte(((0.299 * r + 0.587 * g) + 0.114 * b) + 0.5),
            store_byte(((-0.169 * r + -0.331 * g) + 0.5 * b) + 128.5),
            store_byte(((0.5 * r + -0.419 * g) + -0.081 * b) + 128.5))


def yuv_to_rgb(y, u, v):
    uu, vv, yy = float(u - 128), float(v - 128), float(y)
    return (store_byte((yy + 1.402 * vv) + 0.5),
            store_byte(((yy + -0.344 * uu) + -0.714 * vv) + 0.5),
            store_byte((yy + 1.772 * uu) + 0.5))


def deviations(src, w, h):
    yuv = [rgb_to_yuv(*p) for row in src for p in row]
    sums = [sum(p[i] for p in yuv) for i in range(3)]
    mean = [(s / w) / h for s in sums]
    squares = [0.0, 0.0, 0.0]
    for p in yuv:
        for i in range(3):
            d = p[i] - mean[i]
            squares[i] += d * d
    return [math.sqrt((q / w) / h) for q in squares]


# ---------------------------------------------------------------------------
# Interpolation weights.

def lanczos(x, a):
    if x >= a:
        return 0.0
    if x == 0:
        return 1.0
    px = math.pi * x
    return (math.sin(px) / px) * (math.sin(px / a) / (px / a))


SINC2 = [float("%.6f" % lanczos(i / 100.0, 2)) for i in range(400)]
SINC3 = [float("%.6f" % lanczos(i / 100.0, 3)) for i in range(400)]


def table(t, i):
    return t[i] if 0 <= i < 400 else 0.0


def piece(a3, a2, a1, a0, x):
    return ((((a3 * x) * x) * x + (a2 * x) * x) + a1 * x) + a0


PIECES = {  # (method, n): pieces for x <= 1, 2, 3
    (2, 4): [(3 / 2, -5 / 2, 0.0, 1.0), (-1 / 2, 5 / 2, -4.0, 2.0)],
    (2, 6): [(4 / 3, -7 / 3, 0.0, 1.0), (-7 / 12, 3.0, -59 / 12, 5 / 2), (1 / 12, -2 / 3, 7 / 4, -3 / 2)],
    (5, 4): [(1.0, -9 / 5, -1 / 5, 1.0), (-1 / 3, 9 / 5, -46 / 15, 8 / 5)],
    (5, 6): [(13 / 11, -453 / 209, -3 / 209, 1.0), (-6 / 11, 612 / 209, -1038 / 209, 540 / 209),
             (1 / 11, -159 / 209, 434 / 209, -384 / 209)],
}


def weight(method, n, x):
    if method == 1:
        return 1.0 - x
    if method == 3:
        return table(SINC2, int(x * 100.0))
    if method == 4:
        return table(SINC3, int(x * 100.0))
    for limit, p in enumerate(PIECES[(method, n)], start=1):
        if x <= limit:
            return piece(*p, x)
    return 0.0


INTERP = {"nearest": (0, 1), "bilinear": (1, 2), "bicubic4": (2, 4), "bicubic6": (2, 6), "lanczos4": (3, 4),
          "lanczos6": (4, 6), "spline4": (5, 4), "spline6": (5, 6)}
SMOOTH = {"none": (0, 1), "mean3": (1, 3), "mean5": (2, 5), "gauss3": (3, 3), "gauss5": (4, 5)}
SHARPEN = {"none": (0, 1), "all3": (5, 3), "all5": (6, 5), "alls5": (7, 5)}
BINOMIAL5 = [1, 4, 6, 4, 1]
WEIGHTED5 = [[-1, -3, -4, -3, -1], [-3, 0, 6, 0, -3], [-4, 6, 20, 6, -4], [-3, 0, 6, 0, -3], [-1, -3, -4, -3, -1]]


def smooth_weight(method, n, j, i):
    h = n // 2
    if method == 1:
        return 1.0 / 9.0
    if method == 2:
        return 0.04
    if method == 3:
        if i == h and j == h:
            return 0.25
        return 0.125 if (i == h) != (j == h) else 0.0625
    if method == 4:
        return BINOMIAL5[i] * BINOMIAL5[j] / 256.0
    return 1.0


def sharpen_weight(c, method, n, j, i):
    centre = i == n // 2 and j == n // 2
    if method == 5:
        return (c * 8.0) / 9.0 + 1.0 if centre else c / -9.0
    if method == 6:
        return (c * 24.0) / 25.0 + 1.0 if centre else c / -25.0
    if method == 7:
        return (c * 20.0) / 21.0 + 1.0 if centre else (c * WEIGHTED5[i][j]) / 21.0
    return 1.0


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


# ---------------------------------------------------------------------------
# The display run.

GREY = (128, 128, 128)


def render(src, w, h, st):
    ratio, dx, dy, width, height = st["ratio"], st["dx"], st["dy"], st["w"], st["h"]
    method, n = INTERP[st["interp"]]
    sigma = deviations(src, w, h)
    coefs = (st["cy"], st["cu"], st["cv"])
    shift = any(c != 0.0 for c in coefs)

    a = [[GREY] * width for _ in range(height)]
    for r in range(height):
        sy = (r * 100.0) / ratio - dy
        if not 0.0 <= sy < h:
            continue
        y0 = int(sy)
        rows = [clamp(y0 if method == 0 else y0 + k + 1 - n // 2, 0, h - 1) for k in range(n)]
        for c in range(width):
            sx = (c * 100.0) / ratio - dx
            if not 0.0 <= sx < w:
                continue
            x0 = int(sx)
            cols = [clamp(x0 if method == 0 else x0 + j + 1 - n // 2, 0, w - 1) for j in range(n)]
            if method == 0:
                p = src[rows[0]][cols[0]]
            else:
                s = [0.0, 0.0, 0.0]
                for k in range(n):
                    wy = weight(method, n, abs(float(y0 + k + 1 - n // 2) - sy))
                    for j in range(n):
                        wxy = weight(method, n, abs(float(x0 + j + 1 - n // 2) - sx)) * wy
                        q = src[rows[k]][cols[j]]
                        for i in range(3):
                            s[i] += float(q[i]) * wxy
                p = tuple(store_byte(v) for v in s)
            if shift:
                yuv = list(rgb_to_yuv(*p))
                for i in range(3):
                    if coefs[i] != 0.0:
                        yuv[i] = store_byte((float(yuv[i]) + coefs[i] * sigma[i]) + 0.5)
                p = yuv_to_rgb(*yuv)
            a[r][c] = p

    def filtered(a, n, wf):
        b = [[GREY] * width for _ in range(height)]
        for r in range(height):
            y = (r * 100.0) / ratio - dy
            if not 0.0 <= y < h:
                continue
            rows = [clamp(r - n // 2 + i, 0, height - 1) for i in range(n)]
            for c in range(width):
                x = (c * 100.0) / ratio - dx
                if not 0.0 <= x < w:
                    continue
                cols = [clamp(c - n // 2 + j, 0, width - 1) for j in range(n)]
                s = [0.0, 0.0, 0.0]
                for i in range(n):
                    for j in range(n):
                        wt = wf(j, i)
                        q = a[rows[i]][cols[j]]
                        for ch in range(3):
                            s[ch] += float(q[ch]) * wt
                b[r][c] = tuple(store_byte(v) for v in s)
        return b

    sm, sn = SMOOTH[st["smooth"]]
    for _ in range(st["passes"]):
        a = filtered(a, sn, lambda j, i: smooth_weight(sm, sn, j, i))
    ce = st["ce"]
    em, en = (0, 1) if st["sharpen"] == "none" or ce == 0.0 else SHARPEN[st["sharpen"]]
    return filtered(a, en, lambda j, i: sharpen_weight(ce, em, en, j, i))


# ---------------------------------------------------------------------------
# 24-bit BMP files.

def write_bmp(path, px, w, h):
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for r, g, b in px[y]:
            row += bytes((b, g, r))
        data += row + b"\0" * (stride - 3 * w)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def read_bmp(path):
    with open(path, "rb") as f:
        d = f.read()
    offset = struct.unpack_from("<I", d, 10)[0]
    w, h = struct.unpack_from("<ii", d, 18)
    bits = struct.unpack_from("<H", d, 28)[0]
    if bits != 24:
        raise ValueError("%s: %d bits per pixel" % (path, bits))
    stride = (w * 3 + 3) & ~3
    top_down = h < 0
    h = abs(h)
    px = []
    for y in range(h):
        base = offset + (y if top_down else h - 1 - y) * stride
        px.append([(d[base + 3 * x + 2], d[base + 3 * x + 1], d[base + 3 * x]) for x in range(w)])
    return px, w, h


# ---------------------------------------------------------------------------

def pressed(rng, start, steps):
    c = start
    for _ in range(rng.choice([0, 0, 1, 3, 7, 12])):
        c += rng.choice(steps)
    return c


def random_case(rng):
    w, h = rng.randint(1, 13), rng.randint(1, 11)
    palette = None if rng.random() < 0.6 else [0, 5, 128, 200, 255]
    src = [[tuple(rng.choice(palette) if palette else rng.randint(0, 255) for _ in range(3)) for _ in range(w)]
           for _ in range(h)]
    st = dict(ratio=rng.choice([100, 200, 300, 150, 187, 33, 50, 71, 1000, 99]),
              dx=rng.choice([0, 0, 1, -1, 2, -3]), dy=rng.choice([0, 0, 1, -2]),
              w=rng.randint(1, 24), h=rng.randint(1, 20),
              interp=rng.choice(list(INTERP)), smooth=rng.choice(list(SMOOTH)),
              passes=rng.choice([0, 1, 1, 2, 3]), sharpen=rng.choice(list(SHARPEN)),
              cy=pressed(rng, 0.0, [0.1, -0.1]), cu=pressed(rng, 0.0, [0.1, -0.1]),
              cv=pressed(rng, 0.0, [0.1, -0.1]), ce=pressed(rng, 1.0, [0.1, -0.1, 1.0, -1.0]))
    return src, w, h, st


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    renderer = sys.argv[1]
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    passed = failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        source, output = os.path.join(tmp, "in.bmp"), os.path.join(tmp, "out.bmp")
        for _ in range(trials):
            src, w, h, st = random_case(rng)
            expected = render(src, w, h, st)
            write_bmp(source, src, w, h)
            args = [renderer, "--ratio", str(st["ratio"]), "--dx", str(st["dx"]), "--dy", str(st["dy"]),
                    "--size", "%dx%d" % (st["w"], st["h"]), "--interp", st["interp"], "--smooth", st["smooth"],
                    "--passes", str(st["passes"]), "--sharpen", st["sharpen"], "--coef-y", repr(st["cy"]),
                    "--coef-u", repr(st["cu"]), "--coef-v", repr(st["cv"]), "--coef-e", repr(st["ce"]),
                    source, output]
            for path, extra in (("reference", {"MORLINDE_REFERENCE": "1"}), ("fast", {"MORLINDE_REFERENCE": "0"})):
                env = dict(os.environ, **extra)
                if os.path.exists(output):
                    os.remove(output)
                run = subprocess.run(args, env=env, capture_output=True, text=True)
                if run.returncode != 0:
                    print("%s path: renderer failed (%d): %s" % (path, run.returncode, run.stderr.strip()))
                    failed += 1
                    continue
                got, gw, gh = read_bmp(output)
                if (gw, gh) == (st["w"], st["h"]) and got == expected:
                    passed += 1
                    continue
                failed += 1
                diffs = ["(%d, %d) got %s, model %s" % (x, y, got[y][x], expected[y][x])
                         for y in range(min(gh, st["h"])) for x in range(min(gw, st["w"]))
                         if got[y][x] != expected[y][x]]
                print("%s path differs on a %dx%d picture with %s: %d pixel(s), %s"
                      % (path, w, h, st, len(diffs), "; ".join(diffs[:4])))
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
