#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks what `cmake --install` put under a prefix: the two programs, and
desktop files that point at each other and at them.  The validators look at
each file's form; this looks at what they cannot know: that the entry starts
an installed program with one file, offers the kinds the loader reads, names
icons that exist at the size their folder claims, and that the metainfo's
release is this tree's own and it names no made-up address.  Last, both
installed programs tell this tree's version without a display, and the installed renderer runs
from its new place and draws what the built one draws.

    check_install_tree.py PREFIX APP_ID VERSION SOURCE_DIR BUILT_RENDERER
"""
import configparser
import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PROGRAMS = ("morlinde", "morlinde-render")
# The kinds the loader reads, by the types a desktop gives their files.
KINDS = {"image/bmp", "image/jpeg", "image/tiff", "image/gif", "image/png", "image/webp", "image/avif", "image/heif", "image/heic", "image/jxl"}
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_programs(prefix):
    for name in PROGRAMS:
        path = prefix / "bin" / name
        check(path.is_file() and path.stat().st_mode & 0o111, f"bin/{name} is not an installed program")


def check_entry(prefix, app_id):
    path = prefix / "share" / "applications" / f"{app_id}.desktop"
    if not check(path.is_file(), f"no desktop entry at {path}"):
        return
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    entry = parser["Desktop Entry"]
    exec_words = entry.get("Exec", "").split()
    check(exec_words[:1] and exec_words[0] in PROGRAMS and (prefix / "bin" / exec_words[0]).is_file(),
          f"Exec= does not start an installed program: {exec_words}")
    # The viewer opens exactly one path: one local file, no URL, no list.
    check(exec_words[1:] == ["%f"], f"Exec= must pass one file as %f, has {exec_words[1:]}")
    check(entry.get("TryExec") == (exec_words or [None])[0], "TryExec= names another program than Exec=")
    check(entry.get("Icon") == app_id, f"Icon= is {entry.get('Icon')!r}, not the id {app_id}")
    kinds = {k for k in entry.get("MimeType", "").split(";") if k}
    check(kinds == KINDS, f"MimeType= offers {sorted(kinds)}, the loader reads {sorted(KINDS)}")
    for key in ("Name", "Comment"):
        check(entry.get(key) and entry.get(f"{key}[ja]"), f"{key}= lacks its English or Japanese text")


def check_icons(prefix, app_id):
    hicolor = prefix / "share" / "icons" / "hicolor"
    for size in ICON_SIZES:
        path = hicolor / f"{size}x{size}" / "apps" / f"{app_id}.png"
        if check(path.is_file(), f"no {size}x{size} icon at {path}"):
            got = png_size(path)
            check(got == (size, size), f"{path.name} in {size}x{size} is a PNG of {got}")
    svg = hicolor / "scalable" / "apps" / f"{app_id}.svg"
    if check(svg.is_file(), f"no scalable icon at {svg}"):
        root = ET.parse(svg).getroot()
        check(root.tag == "{http://www.w3.org/2000/svg}svg" and root.get("viewBox"),
              "the scalable icon is not an SVG with a viewBox")


def check_metainfo(prefix, app_id, version):
    path = prefix / "share" / "metainfo" / f"{app_id}.metainfo.xml"
    if not check(path.is_file(), f"no metainfo at {path}"):
        return
    root = ET.parse(path).getroot()
    check(root.findtext("id") == app_id, f"metainfo id is {root.findtext('id')!r}")
    releases = root.findall("releases/release")
    check(releases and releases[0].get("version") == version,
          f"the newest release in the metainfo is not the project's version {version}")
    binaries = {b.text for b in root.findall("provides/binary")}
    check(binaries == set(PROGRAMS), f"metainfo provides {sorted(binaries)}")
    # The project has no published home yet, so the metainfo may name no web
    # address at all: a made-up one would send software centres to nowhere.
    addresses = [e.text.strip() for e in root.iter() if e.text and "://" in e.text]
    check(not addresses, f"the metainfo names addresses the project does not have: {addresses}")


def check_versions(prefix, version):
    # No display to connect to: --version is answered before the toolkit starts.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    for name in PROGRAMS:
        run = subprocess.run([str(prefix / "bin" / name), "--version"], capture_output=True, text=True, env=env)
        check(run.returncode == 0 and run.stdout.startswith(f"{name} {version} ("),
              f"{name} --version said {run.stdout.strip()!r} ({run.returncode}), not version {version}")


def check_renderer_runs(prefix, source, built):
    sample = source / "data" / "sample.png"
    with tempfile.TemporaryDirectory() as tmp:
        outputs = []
        for renderer in (prefix / "bin" / "morlinde-render", pathlib.Path(built)):
            out = pathlib.Path(tmp) / f"{len(outputs)}.png"
            run = subprocess.run([str(renderer), "--ratio", "37", "--interp", "lanczos6", str(sample), str(out)],
                                 capture_output=True, text=True)
            if not check(run.returncode == 0, f"{renderer} failed ({run.returncode}): {run.stderr.strip()}"):
                return
            outputs.append(out.read_bytes())
        check(outputs[0] == outputs[1], "the installed renderer draws other bytes than the built one")


def main():
    prefix, app_id, version, source, built = sys.argv[1:6]
    prefix, source = pathlib.Path(prefix), pathlib.Path(source)
    check_programs(prefix)
    check_entry(prefix, app_id)
    check_icons(prefix, app_id)
    check_metainfo(prefix, app_id, version)
    check_versions(prefix, version)
    check_renderer_runs(prefix, source, built)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print(f"install tree under {prefix}: programs, entry, {len(ICON_SIZES)} icon sizes and svg, metainfo, versions, renderer")


if __name__ == "__main__":
    main()
