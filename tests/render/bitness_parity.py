#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The 32-bit renderer against the 64-bit one over a table of cases: every
interpolation method at several ratios and offsets, every smoothing and
sharpening mode and pass count, colour and strength coefficients as the
buttons leave them, typed sizes and the whole picture, pictures read from
and written to all five kinds.  Each case is rendered by both programs
through the literal stages (MORLINDE_REFERENCE=1), the fast path, and the
fast path with the baseline kernels (MORLINDE_NOVECTOR=1); every output
file must be equal byte for byte between the two builds, and the paths of
each build must agree.

    tests/render/bitness_parity.py RENDER64 RENDER32 [PREFIX]

PREFIX is a command line the 32-bit program runs under, such as the
emulator where the kernel runs no 32-bit program ("qemu-i386-static").  Prints each difference and ends
with "N cases, N pairs of files equal, N differ"; exits 1 on any
difference."""
import os
import random
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from pixel_model import write_bmp  # noqa: E402

INTERP = ["nearest", "bilinear", "bicubic4", "bicubic6", "lanczos4", "lanczos6", "spline4", "spline6"]
SMOOTH = ["none", "mean3", "mean5", "gauss3", "gauss5"]
SHARPEN = ["none", "all3", "all5", "alls5"]
RATIOS = [23, 100, 163, 850]
OFFSETS = [(0, 0), (-7, 5), (3, -11), (-40, -30)]


def pressed(start, presses, low, high):
    """A coefficient after button presses: each step added in double
    precision, the sum then held to the limits, as the window does."""
    c = start
    for step, count in presses:
        for _ in range(count):
            c = min(high, max(low, c + step))
    return c


# (brightness, blueness, redness, sharpness) as sequences of presses leave them.
COEFFICIENTS = [
    (0.0, 0.0, 0.0, 1.0),
    (pressed(0.0, [(0.1, 7)], -3.0, 3.0), pressed(0.0, [(-0.1, 3)], -3.0, 3.0),
     pressed(0.0, [(0.1, 12)], -3.0, 3.0), pressed(1.0, [(1.0, 2), (0.1, 3)], -3.0, 20.0)),
    # Ten fine softer steps leave about 1.4e-16, which still sharpens.
    (pressed(0.0, [(-0.1, 31)], -3.0, 3.0), pressed(0.0, [(0.1, 5)], -3.0, 3.0),
     pressed(0.0, [(-0.1, 9)], -3.0, 3.0), pressed(1.0, [(-0.1, 10)], -3.0, 20.0)),
    (pressed(0.0, [(0.1, 3)], -3.0, 3.0), pressed(0.0, [(-0.1, 14)], -3.0, 3.0),
     pressed(0.0, [(0.1, 30)], -3.0, 3.0), pressed(1.0, [(-1.0, 1)], -3.0, 20.0)),
]


def source_pictures(tmp, render64):
    """Two BMP pictures (noise, which reaches every clamp, and a ramp, whose
    sums stay in range where truncation shows the last bit), and the ramp
    written by the 64-bit renderer as PNG, JPEG, TIFF and GIF, so that both
    builds decode the very same files of every kind."""
    rng = random.Random(7)
    noise = [[tuple(rng.randrange(256) for _ in range(3)) for _ in range(53)] for _ in range(41)]
    ramp = [[((x * 7 + y * 5) % 200 + rng.randrange(24), (x * 3 + y * 11) % 230 + rng.randrange(24),
              (x * 13 + y * 2) % 180 + rng.randrange(24)) for x in range(64)] for y in range(48)]
    pictures = [os.path.join(tmp, "noise.bmp"), os.path.join(tmp, "ramp.bmp")]
    write_bmp(pictures[0], noise, 53, 41)
    write_bmp(pictures[1], ramp, 64, 48)
    for ext in ("png", "jpg", "tif", "gif"):
        path = os.path.join(tmp, "ramp." + ext)
        subprocess.run([render64, "--smooth", "none", "--sharpen", "none", pictures[1], path], check=True,
                       capture_output=True)
        pictures.append(path)
    return pictures


def cases(pictures):
    table = []
    for m, interp in enumerate(INTERP):
        for k, ratio in enumerate(RATIOS):
            i = m * len(RATIOS) + k
            dx, dy = OFFSETS[(m + 3 * k) % len(OFFSETS)]
            cy, cu, cv, ce = COEFFICIENTS[(m + k) % len(COEFFICIENTS)]
            table.append(dict(
                source=pictures[i % len(pictures)], output="bmp" if i % 4 else ["png", "jpg", "tif", "gif"][i // 4 % 4],
                args=["--ratio", str(ratio), "--dx", str(dx), "--dy", str(dy), "--size", "120x90",
                      "--interp", interp, "--smooth", SMOOTH[(m + k) % len(SMOOTH)],
                      "--passes", str(1 + (m + 2 * k) % 5), "--sharpen", SHARPEN[(m + 2 * k) % len(SHARPEN)],
                      "--coef-y", repr(cy), "--coef-u", repr(cu), "--coef-v", repr(cv), "--coef-e", repr(ce)]))
    # The whole picture at the ratio, as the whole-picture save makes it.
    for ratio, interp in ((250, "lanczos6"), (37, "spline6"), (1000, "bicubic4")):
        table.append(dict(source=pictures[1], output="bmp",
                          args=["--ratio", str(ratio), "--interp", interp, "--smooth", "gauss5", "--passes", "2"]))
    return table


PATHS = {
    "reference": {"MORLINDE_REFERENCE": "1"},
    "fast": {"MORLINDE_REFERENCE": "0"},
    "baseline": {"MORLINDE_REFERENCE": "0", "MORLINDE_NOVECTOR": "1"},
}


def render(program, prefix, case, output, path):
    env = dict(os.environ, **PATHS[path])
    command = prefix + [program] + case["args"] + [case["source"], output]
    run = subprocess.run(command, env=env, capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), run.returncode, run.stderr.strip()))
    with open(output, "rb") as f:
        return f.read()


def first_difference(a, b):
    if len(a) != len(b):
        return "%d bytes against %d" % (len(a), len(b))
    k = next(i for i in range(len(a)) if a[i] != b[i])
    return "byte %d: %d against %d" % (k, a[k], b[k])


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    render64, render32 = sys.argv[1], sys.argv[2]
    prefix32 = shlex.split(sys.argv[3]) if len(sys.argv) == 4 else []
    equal = differ = 0
    with tempfile.TemporaryDirectory() as tmp:
        table = cases(source_pictures(tmp, render64))
        for number, case in enumerate(table):
            files = {}
            for build, program, prefix in (("64-bit", render64, []), ("32-bit", render32, prefix32)):
                for path in PATHS:
                    out = os.path.join(tmp, "%d-%s-%s.%s" % (number, build, path, case["output"]))
                    files[build, path] = render(program, prefix, case, out, path)
            pairs = [(("64-bit", path), ("32-bit", path)) for path in PATHS]
            pairs += [((build, "reference"), (build, path)) for build in ("64-bit", "32-bit") for path in PATHS
                      if path != "reference"]
            for a, b in pairs:
                if files[a] == files[b]:
                    equal += 1
                    continue
                differ += 1
                print("%s %s and %s %s differ on %s -> .%s %s: %s" % (
                    a[0], a[1], b[0], b[1], os.path.basename(case["source"]), case["output"], " ".join(case["args"]),
                    first_difference(files[a], files[b])))
    print("%d cases, %d pairs of files equal, %d differ" % (len(table), equal, differ))
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
