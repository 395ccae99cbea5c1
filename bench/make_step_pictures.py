#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a folder of photo-like JPEGs for the step-latency benchmark.

    make_step_pictures.py FOLDER WIDTH HEIGHT COUNT

Picture k (step_00.jpg, step_01.jpg, ...) has a flat centre, 60 % of each
side, in colour k of step_colours(COUNT); the frame around it is a grey-brown
texture of large shapes and fine grain, so the JPEG costs a camera photo's
decode (about 4 MB at 6000 x 4000).  The centre is what the probe watches: a
flat colour survives any viewer's scaling, and the texture's low saturation
keeps it from ever passing for one of the centre colours.

Prints one line per picture: its name and centre colour as R,G,B.
Needs python3-numpy and python3-pil.
"""

import colorsys
import os
import sys

import numpy as np
from PIL import Image

QUALITY = 90


def step_colours(count):
    """COUNT saturated colours, neighbours far apart in hue and in value."""
    colours = []
    for k in range(count):
        hue = (k * 7 % count) / count
        value = 0.95 if k % 2 == 0 else 0.7
        r, g, b = colorsys.hsv_to_rgb(hue, 1.0, value)
        colours.append((round(r * 255), round(g * 255), round(b * 255)))
    return colours


def smooth_field(rng, width, height, cells_x, cells_y):
    """Random values on a coarse grid, resized smoothly to the full size."""
    coarse = rng.random((cells_y, cells_x), dtype=np.float32)
    img = Image.fromarray(coarse, mode="F").resize((width, height), Image.BICUBIC)
    return np.asarray(img, dtype=np.float32)


def texture(rng, width, height):
    """Grey-brown tones with shapes at three scales and a camera's grain."""
    lum = (0.5 * smooth_field(rng, width, height, 12, 8)
           + 0.3 * smooth_field(rng, width, height, 120, 80)
           + 0.2 * smooth_field(rng, width, height, 1200, 800))
    lum = 40.0 + 150.0 * lum
    warm = 12.0 * smooth_field(rng, width, height, 30, 20)
    rgb = np.empty((height, width, 3), dtype=np.float32)
    rgb[..., 0] = lum + warm
    rgb[..., 1] = lum + 0.5 * warm
    rgb[..., 2] = lum - 0.3 * warm
    grain = rng.normal(0.0, 4.5, (height, width)).astype(np.float32)
    rgb += grain[..., None]
    return np.clip(rgb, 0, 255).astype(np.uint8)


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    folder, width, height, count = argv[1], int(argv[2]), int(argv[3]), int(argv[4])
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(width * 7919 + height)
    x0, x1 = width // 5, width - width // 5
    y0, y1 = height // 5, height - height // 5
    for k, colour in enumerate(step_colours(count)):
        pixels = texture(rng, width, height)
        pixels[y0:y1, x0:x1] = colour
        name = f"step_{k:02d}.jpg"
        Image.fromarray(pixels, mode="RGB").save(os.path.join(folder, name), quality=QUALITY)
        print(f"{name} {colour[0]},{colour[1]},{colour[2]}", flush=True)


if __name__ == "__main__":
    main(sys.argv)
