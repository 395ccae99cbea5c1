#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws Morlinde's application icon: a framed landscape under a magnifying
lens whose glass shows the picture's pixels blown up, for a viewer that zooms
to the exact pixel.  Writes the scalable SVG and the hicolor PNGs under
data/icons/hicolor/ and is run by hand after a change to the artwork
(needs rsvg-convert, Debian's librsvg2-bin):

    python3 tools/make_icons.py

At 24 pixels and below the lens would be a smudge, so those sizes are drawn
from a plainer variant: the landscape alone, with heavier shapes."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

APP_ID = "io.github.morlinde.Morlinde"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SMALL_UP_TO = 24

ROOT = pathlib.Path(__file__).resolve().parent.parent
HICOLOR = ROOT / "data" / "icons" / "hicolor"

# The artwork is drawn on a 256 x 256 canvas.
TILE = "#24406b"
TILE_LIGHT = "#3f78b0"
SKY_TOP = "#7fc4ee"
SKY_BOTTOM = "#e6f4fc"
SUN = "#ffc640"
HILL_BACK = "#6aa86a"
HILL_FRONT = "#2e6e43"
FRAME = "#ffffff"
LENS_RIM = "#f2f2f2"
HANDLE = "#1b2a40"

# The pixels seen through the lens: the sky meeting a hill, one colour a cell.
LENS_CELLS = (
    (SKY_TOP, SKY_TOP, "#a9d7f2", SUN),
    ("#a9d7f2", "#c8e6f7", HILL_BACK, HILL_BACK),
    ("#c8e6f7", HILL_BACK, HILL_BACK, HILL_FRONT),
    (HILL_BACK, HILL_FRONT, HILL_FRONT, HILL_FRONT),
)


def defs():
    return f"""  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{TILE_LIGHT}"/>
      <stop offset="1" stop-color="{TILE}"/>
    </linearGradient>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{SKY_TOP}"/>
      <stop offset="1" stop-color="{SKY_BOTTOM}"/>
    </linearGradient>
  </defs>
"""


def landscape(x, y, w, h, frame, sun_r, clip_id):
    """The framed picture: sky, sun and two hills inside a white border."""
    def px(fx):
        return x + fx * w

    def py(fy):
        return y + fy * h

    return f"""  <clipPath id="{clip_id}">
    <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{frame / 2}"/>
  </clipPath>
  <rect x="{x - frame}" y="{y - frame}" width="{w + 2 * frame}" height="{h + 2 * frame}" rx="{frame * 1.5}" fill="{FRAME}"/>
  <g clip-path="url(#{clip_id})">
    <rect x="{x}" y="{y}" width="{w}" height="{h}" fill="url(#sky)"/>
    <circle cx="{px(0.72)}" cy="{py(0.3)}" r="{sun_r}" fill="{SUN}"/>
    <path d="M{px(-0.05)},{py(1.05)} L{px(-0.05)},{py(0.62)} L{px(0.3)},{py(0.36)} L{px(0.62)},{py(0.7)} L{px(0.82)},{py(0.55)} L{px(1.05)},{py(0.72)} L{px(1.05)},{py(1.05)} Z" fill="{HILL_BACK}"/>
    <path d="M{px(-0.05)},{py(1.05)} L{px(-0.05)},{py(0.86)} L{px(0.22)},{py(0.7)} L{px(0.5)},{py(0.9)} L{px(0.78)},{py(0.76)} L{px(1.05)},{py(0.92)} L{px(1.05)},{py(1.05)} Z" fill="{HILL_FRONT}"/>
  </g>
"""


def lens(cx, cy, r):
    """A magnifying lens whose glass shows a grid of enlarged pixels."""
    n = len(LENS_CELLS)
    side = 2 * r / n
    cells = []
    for row, colours in enumerate(LENS_CELLS):
        for col, colour in enumerate(colours):
            cells.append(
                f'    <rect x="{cx - r + col * side:.2f}" y="{cy - r + row * side:.2f}" '
                f'width="{side + 0.5:.2f}" height="{side + 0.5:.2f}" fill="{colour}"/>')
    grid = "\n".join(cells)
    hx, hy = cx + r * 0.72, cy + r * 0.72
    return f"""  <line x1="{hx}" y1="{hy}" x2="{hx + r * 0.78}" y2="{hy + r * 0.78}" stroke="{HANDLE}" stroke-width="{r * 0.42}" stroke-linecap="round"/>
  <clipPath id="glass">
    <circle cx="{cx}" cy="{cy}" r="{r}"/>
  </clipPath>
  <g clip-path="url(#glass)">
{grid}
  </g>
  <circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="{HANDLE}" stroke-width="{r * 0.3}"/>
  <circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="{LENS_RIM}" stroke-width="{r * 0.16}"/>
"""


def svg(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
            + defs()
            + '  <rect x="8" y="8" width="240" height="240" rx="44" fill="url(#tile)"/>\n'
            + body
            + "</svg>\n")


def full_icon():
    return svg(landscape(36, 48, 164, 124, 9, 15, "picture") + lens(178, 170, 42))


def small_icon():
    return svg(landscape(40, 56, 176, 144, 16, 24, "picture"))


def render(svg_path, size, out):
    subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                    "--output", str(out), str(svg_path)], check=True)


def main():
    if shutil.which("rsvg-convert") is None:
        sys.exit("make_icons.py: rsvg-convert is missing (apt-get install librsvg2-bin)")
    scalable = HICOLOR / "scalable" / "apps" / f"{APP_ID}.svg"
    scalable.parent.mkdir(parents=True, exist_ok=True)
    scalable.write_text(full_icon(), encoding="utf-8")
    with tempfile.TemporaryDirectory() as tmp:
        small = pathlib.Path(tmp) / "small.svg"
        small.write_text(small_icon(), encoding="utf-8")
        for size in SIZES:
            out = HICOLOR / f"{size}x{size}" / "apps" / f"{APP_ID}.png"
            out.parent.mkdir(parents=True, exist_ok=True)
            render(small if size <= SMALL_UP_TO else scalable, size, out)
            print(out.relative_to(ROOT))
    print(scalable.relative_to(ROOT))


if __name__ == "__main__":
    main()
