#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up and step latency as the user sees them, Morlinde against other viewers.

Times, under Xvfb, for Morlinde (with and without its read-ahead) and for
the other viewers installed here (feh, qimgv, eog, geeqie), on a folder of
6000 x 4000 JPEGs (about 4 MB each), one of 1600 x 1200 JPEGs, and a large
folder: the 1600 x 1200 ones among 50,000 other pictures (links to one
small picture, half of them before the first in name order, half after):

  start  from starting the viewer's process to its first picture on the
         screen (the viewer named the picture on its command line);
  rest   from the "next" key to the next picture's pixels on the screen,
         after the viewer has rested 2 s on the picture;
  flip   four steps 150 ms apart, from the first key to the fourth next
         picture on the screen.

Beside them, "qt-floor" (bench/qt_start_floor.cpp) is timed at start-up
only: the picture decoded as Morlinde decodes it and drawn in one bare Qt
widgets window, the toolkit's own share of any such program's start-up.

Every viewer gets the same 1920 x 1080 screen and starts on the first
picture.  The start-up is timed in each viewer's own first window, before
anything is done to it; then it gets the window size that Morlinde gives
itself for the folder, and the steps are timed from there.  Rounds interleave the
viewers (each round runs every viewer once on every folder, in an order that
turns from round to round), so a change in the machine's load falls on all
of them alike; absolute figures still depend on that load.  The table gives
the median, minimum and maximum of each viewer x folder x scenario.

The pictures are photo-like textures around a flat centre of a colour of
their own (bench/make_step_pictures.py); bench/step_probe.cpp presses the key
through XTest and watches the centre until its colour changes to the next
picture's.  For the start-up it watches the whole screen from just before
the viewer's process is started, looking again whenever anything is drawn,
until the first picture's centre is there whole.  A viewer that is not
installed is left out with a message; one that does not show the first
picture or answer its key in a folder is left out of that folder.

Run by hand, never by the tests or CI; it takes about 4 minutes a round:

    apt-get install xvfb xdotool python3-numpy python3-pil libx11-dev \\
        libxtst-dev libxdamage-dev feh qimgv eog geeqie
    bash scripts/build.sh               # the viewer and bench/step_probe
    python3 bench/step_latency_peers.py [--rounds 7] [--viewers morlinde,feh,...]

The pictures are made once into build/step-pictures/ (a few minutes).
PYTHON names the interpreter with numpy and PIL (default /usr/bin/python3).
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
MORLINDE = os.path.join(BUILD, "src", "shell", "morlinde")
PROBE = os.path.join(BUILD, "bench", "step_probe")
QT_FLOOR = os.path.join(BUILD, "bench", "qt_start_floor")
SCREEN = (1920, 1080)
PICTURES_PER_FOLDER = 12

FOLDERS = {
    "24MP": (6000, 4000),
    "2MP": (1600, 1200),
    "50k": "2MP",  # the 2MP pictures among LARGE_FOLDER_FILLERS others
}
LARGE_FOLDER_FILLERS = 50000

# Each viewer's command and its key for "next" (an X keysym name).  The
# peers' own slide shows stay off, as they are by default.
VIEWERS = {
    "morlinde": {"cmd": [MORLINDE, "{first}"], "key": "Next", "env": {}},
    "morlinde-noprefetch": {"cmd": [MORLINDE, "{first}"], "key": "Next",
                            "env": {"MORLINDE_NOPREFETCH": "1"}},
    "feh": {"cmd": ["feh", "--geometry", "{w}x{h}", "--scale-down", "--sort", "filename",
                    "--start-at", "{first}", "{folder}"], "key": "Right", "env": {}},
    "qimgv": {"cmd": ["qimgv", "{first}"], "key": "Right", "env": {}},
    "eog": {"cmd": ["eog", "{first}"], "key": "Right", "env": {}},
    "geeqie": {"cmd": ["geeqie", "{first}"], "key": "Next", "env": {}},
    # No viewer: the least any Qt widgets program does to show the picture
    # (bench/qt_start_floor.cpp), timed at start-up only and compared with
    # no aim, so that the table shows how much of Morlinde's start-up is the
    # toolkit's own.
    "qt-floor": {"cmd": [QT_FLOOR, "{first}"], "key": None, "env": {}, "start_only": True},
}

TARGETS = {  # Morlinde's aims, in milliseconds
    ("24MP", "rest"): 60,
    ("2MP", "rest"): 30,
    ("24MP", "flip"): 550,
}
# Morlinde's start-up aims, as a share of feh's; it should also start faster
# than every other peer.
START_AIMS = {"24MP": 0.7, "2MP": 0.9}
SCENARIOS = ("start", "rest", "flip")


def is_peer(name):
    return not name.startswith("morlinde") and not VIEWERS[name].get("start_only")


def say(text):
    print(text, flush=True)


def run(cmd, env=None, timeout=30):
    return subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)


def make_large_folder(folder, photos, python):
    """The photos of folder `photos` among LARGE_FOLDER_FILLERS links to one
    small grey picture, half named before them and half after; all links."""
    filler = os.path.join(BUILD, "step-pictures", "filler.jpg")
    if not os.path.exists(filler):
        out = run([python, "-c", "import sys; from PIL import Image; "
                   "Image.new('RGB', (160, 120), (128, 128, 128)).save(sys.argv[1], quality=90)",
                   filler])
        if out.returncode != 0:
            sys.exit(f"making {filler} failed:\n{out.stderr}")
    say(f"making {folder}: {LARGE_FOLDER_FILLERS} links and the {photos} pictures ...")
    staging = folder + ".part"
    shutil.rmtree(staging, ignore_errors=True)
    os.makedirs(staging)
    half = LARGE_FOLDER_FILLERS // 2
    for k in range(LARGE_FOLDER_FILLERS):
        name = f"a_fill_{k:05d}.jpg" if k < half else f"z_fill_{k - half:05d}.jpg"
        os.symlink(os.path.join("..", "filler.jpg"), os.path.join(staging, name))
    source = os.path.join(BUILD, "step-pictures", photos)
    with open(os.path.join(source, "colours.txt")) as f:
        listing = f.read()
    for line in listing.splitlines():
        picture = line.split()[0]
        os.symlink(os.path.join("..", photos, picture), os.path.join(staging, picture))
    # The listing outside the folder: it is no picture to step over.
    with open(os.path.join(staging, "..", os.path.basename(folder) + ".colours.txt"), "w") as f:
        f.write(listing)
    os.rename(staging, folder)


def make_pictures(python):
    """Writes the folders once; returns {folder: [(path, colour)]}."""
    made = {}
    for name, size in FOLDERS.items():
        folder = os.path.join(BUILD, "step-pictures", name)
        if isinstance(size, str):
            listing = folder + ".colours.txt"
            if not os.path.isdir(folder):
                make_large_folder(folder, size, python)
            made[name] = read_listing(folder, listing)
            continue
        w, h = size
        listing = os.path.join(folder, "colours.txt")
        if not os.path.exists(listing):
            say(f"making {PICTURES_PER_FOLDER} pictures of {w} x {h} in {folder} ...")
            out = run([python, os.path.join(ROOT, "bench", "make_step_pictures.py"), folder,
                       str(w), str(h), str(PICTURES_PER_FOLDER)], timeout=3600)
            if out.returncode != 0:
                sys.exit(f"making the pictures failed:\n{out.stderr}")
            with open(listing, "w") as f:
                f.write(out.stdout)
        made[name] = read_listing(folder, listing)
    return made


def read_listing(folder, listing):
    entries = []
    with open(listing) as f:
        for line in f:
            picture, colour = line.split()
            entries.append((os.path.join(folder, picture), colour))
    return entries


class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            sys.exit("Xvfb did not start")
        self.display = f":{number}"

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


class Session:
    """One viewer started on the first picture of one folder."""

    def __init__(self, name, setup, entries, size, env, log, start_timeout):
        self.name = name
        self.setup = setup
        self.entries = entries
        self.env = dict(env, **setup["env"])
        first, colour = entries[0]
        fields = {"first": first, "folder": os.path.dirname(first), "w": size[0], "h": size[1]}
        cmd = [part.format(**fields) for part in setup["cmd"]]
        # The probe watches the screen before the process exists, and is
        # alone with the viewer until the first picture is there.
        self.start_probe = subprocess.Popen(
            [PROBE, "appear", colour, str(start_timeout * 1000)], env=self.env,
            stdout=subprocess.PIPE, stderr=log, text=True)
        ready = self.start_probe.stdout.readline().strip() == "ready"
        self.started = time.monotonic()
        self.proc = subprocess.Popen(cmd, env=self.env, stdout=log, stderr=log,
                                     start_new_session=True)
        if not ready:
            self.start_probe.wait()
            self.start_probe = None
        self.window = None
        self.box = None

    def start_up(self):
        """Milliseconds from the process start to the first picture, or None."""
        if self.start_probe is None:
            return None
        seen = self.start_probe.stdout.readline().strip()
        self.start_probe.wait()
        self.start_probe = None
        return float(seen) - self.started * 1000 if seen else None

    def find_window(self, timeout):
        """The viewer's window id and size once it is shown, or None."""
        out = run([PROBE, "window", str(timeout * 1000)], env=self.env, timeout=timeout + 30)
        if out.returncode != 0 or self.proc.poll() is not None:
            return None
        wid, w, h = out.stdout.split()
        self.window = wid
        return int(w), int(h)

    def prepare(self, size):
        """Gives the window the common size (when asked) and the focus."""
        if size:
            run(["xdotool", "windowsize", self.window, str(size[0]), str(size[1])], env=self.env)
            run(["xdotool", "windowmove", self.window, "0", "0"], env=self.env)
        run(["xdotool", "windowfocus", self.window], env=self.env)
        run(["xdotool", "mousemove", str(SCREEN[0] - 1), str(SCREEN[1] - 1)], env=self.env)

    def wait_first(self, timeout_ms):
        out = run([PROBE, "find", self.entries[0][1], str(timeout_ms)], env=self.env,
                  timeout=timeout_ms / 1000 + 30)
        if out.returncode != 0:
            return False
        self.box = ",".join(out.stdout.split())
        return True

    def step(self, target, presses, gap_ms, timeout_ms):
        """Milliseconds from the first press to picture `target`, or None."""
        out = run([PROBE, "step", self.box, self.setup["key"], str(presses), str(gap_ms),
                   self.entries[target][1], str(timeout_ms)], env=self.env,
                  timeout=timeout_ms / 1000 + 30)
        if out.returncode != 0:
            # A viewer that drops key presses while it decodes stops short of
            # the picture asked for; that is a figure of its own to report.
            say(f"    {self.name}: {os.path.basename(self.entries[target][0])} not shown "
                f"{timeout_ms} ms after the first of {presses} presses")
            return None
        return float(out.stdout)

    def close(self):
        if self.start_probe is not None:
            self.start_probe.kill()
            self.start_probe.wait()
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()


def window_size(wid, env):
    out = run(["xdotool", "getwindowgeometry", wid], env=env)
    for line in out.stdout.splitlines():
        if "Geometry:" in line:
            w, h = line.split()[-1].split("x")
            return int(w), int(h)
    return None


def one_session(name, folder, entries, size, env, log, args, results):
    """Starts the viewer, rests and steps; records figures; False if it failed."""
    setup = VIEWERS[name]
    session = Session(name, setup, entries, size, env, log, args.start_timeout)
    try:
        start_up = session.start_up()
        if results is not None:
            results.setdefault((name, folder, "start"), []).append(start_up)
        if setup.get("start_only"):
            return start_up is not None
        found = session.find_window(args.start_timeout)
        if not found:
            say(f"  {name} ({folder}): no window appeared")
            return False
        session.prepare(None if name.startswith("morlinde") or name == "feh" else size)
        if not session.wait_first(args.start_timeout * 1000):
            say(f"  {name} ({folder}): the first picture never showed")
            return False
        if results is None:  # a warm-up: only check that the key steps
            time.sleep(args.rest_ms / 1000)
            if session.step(1, 1, 0, args.step_timeout) is None:
                say(f"  {name} ({folder}): the key {setup['key']} did not show the next picture")
                return False
            return True
        target = 0
        for _ in range(args.rest_steps):
            time.sleep(args.rest_ms / 1000)
            target += 1
            results.setdefault((name, folder, "rest"), []).append(
                session.step(target, 1, 0, args.step_timeout))
        time.sleep(args.rest_ms / 1000)
        target += args.flip
        results.setdefault((name, folder, "flip"), []).append(
            session.step(target, args.flip, args.gap_ms, args.step_timeout))
        return True
    finally:
        session.close()


def viewer_env(display, home):
    env = dict(os.environ)
    for key in list(env):
        if key.startswith("MORLINDE_") or key in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            del env[key]
    # A fresh home for the run: each peer starts from its own defaults, and
    # nothing of the user's settings or caches takes part.
    env.update({
        "DISPLAY": display, "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "memory",
    })
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


def print_table(results, viewers, folders):
    say("")
    say(f"{'viewer':<21}{'folder':<7}{'scenario':<9}{'median ms':>10}{'min':>9}{'max':>9}"
        f"{'n':>4}{'failed':>8}")
    medians = {}
    for folder in folders:
        for scenario in SCENARIOS:
            for name in viewers:
                figures = results.get((name, folder, scenario), [])
                good = [f for f in figures if f is not None]
                failed = len(figures) - len(good)
                if not good:
                    say(f"{name:<21}{folder:<7}{scenario:<9}{'-':>10}{'-':>9}{'-':>9}"
                        f"{0:>4}{failed:>8}")
                    continue
                median = statistics.median(good)
                medians[(name, folder, scenario)] = median
                say(f"{name:<21}{folder:<7}{scenario:<9}{median:>10.1f}{min(good):>9.1f}"
                    f"{max(good):>9.1f}{len(good):>4}{failed:>8}")
    say("(failed: the picture never showed within --start-timeout or --step-timeout)")
    say("")
    # The medians at a glance, a column for each folder and scenario.
    columns = [(f, s) for f in folders for s in SCENARIOS]
    say("median ms")
    say(f"{'viewer':<21}" + "".join(f"{f + ' ' + s:>12}" for f, s in columns))
    for name in viewers:
        cells = [medians.get((name, f, s)) for f, s in columns]
        say(f"{name:<21}" + "".join(f"{'-' if c is None else f'{c:.1f}':>12}" for c in cells))
    say("")
    for folder in folders:
        mine = medians.get(("morlinde", folder, "start"))
        if mine is None:
            continue
        peers = {n: m for (n, f, s), m in medians.items()
                 if f == folder and s == "start" and is_peer(n)}
        line = f"morlinde {folder} start: {mine:.1f} ms"
        feh = peers.get("feh")
        if feh is not None:
            line += f", {mine / feh:.2f} x feh's {feh:.1f} ms"
            share = START_AIMS.get(folder)
            if share is not None:
                verdict = "met" if mine <= share * feh else "NOT met"
                line += f" against the aim {share} x: {verdict}"
        if peers:
            best = min(peers, key=peers.get)
            line += (f"; fastest peer {best} {peers[best]:.1f} ms: "
                     f"{'faster than every peer' if mine < peers[best] else 'NOT the fastest'}")
        say(line)
    for (folder, scenario), aim in TARGETS.items():
        mine = medians.get(("morlinde", folder, scenario))
        if mine is None:
            continue
        peers = {n: m for (n, f, s), m in medians.items()
                 if f == folder and s == scenario and is_peer(n)}
        verdict = "met" if mine <= aim else "NOT met"
        line = f"morlinde {folder} {scenario}: {mine:.1f} ms against the aim {aim} ms: {verdict}"
        if peers:
            best = min(peers, key=peers.get)
            line += f"; fastest peer {best} {peers[best]:.1f} ms"
        say(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--rest-steps", type=int, default=3,
                        help="steps after a rest in each session (default 3)")
    parser.add_argument("--rest-ms", type=int, default=2000)
    parser.add_argument("--flip", type=int, default=4, help="steps of the fast flip")
    parser.add_argument("--gap-ms", type=int, default=150)
    parser.add_argument("--viewers", help="default: every viewer known")
    parser.add_argument("--folders", default=",".join(FOLDERS))
    parser.add_argument("--start-timeout", type=int, default=60, help="seconds")
    parser.add_argument("--step-timeout", type=int, default=60000, help="milliseconds")
    parser.add_argument("--log", default=os.path.join(BUILD, "step-latency-viewers.log"),
                        help="the viewers' own output")
    parser.add_argument("--morlinde-before", metavar="PROGRAM",
                        help="another build of Morlinde, timed alongside as morlinde-before")
    args = parser.parse_args()
    if args.morlinde_before:
        VIEWERS["morlinde-before"] = {"cmd": [os.path.abspath(args.morlinde_before), "{first}"],
                                      "key": "Next", "env": {}}
    if args.viewers is None:
        args.viewers = ",".join(VIEWERS)
    if 1 + args.rest_steps + args.flip > PICTURES_PER_FOLDER:
        sys.exit("too many steps for the folder")

    for tool, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool")):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install {package}")
    if not os.access(MORLINDE, os.X_OK):
        sys.exit(f"{MORLINDE} is missing: bash scripts/build.sh")
    if not os.access(PROBE, os.X_OK):
        sys.exit(f"{PROBE} is missing: apt-get install libx11-dev libxtst-dev, "
                 "then bash scripts/build.sh")
    python = os.environ.get("PYTHON", "/usr/bin/python3")
    check = run([python, "-c", "import numpy, PIL"])
    if check.returncode != 0:
        sys.exit(f"{python} lacks numpy or PIL: apt-get install python3-numpy python3-pil")

    folders = [f for f in args.folders.split(",") if f]
    viewers = []
    for name in args.viewers.split(","):
        if name not in VIEWERS:
            sys.exit(f"unknown viewer {name}; known: {', '.join(VIEWERS)}")
        program = VIEWERS[name]["cmd"][0]
        if os.sep not in program and not shutil.which(program):
            say(f"{name} is not installed (apt-get install {program}); left out")
            continue
        if os.sep in program and not os.access(program, os.X_OK):
            say(f"{name}: {program} is missing (bash scripts/build.sh); left out")
            continue
        viewers.append(name)

    entries = make_pictures(python)
    load = os.getloadavg()
    say(f"load average at the start: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} "
        f"on {os.cpu_count()} cores")

    xvfb = Xvfb()
    home = tempfile.mkdtemp(prefix="step-latency-home-")
    env = viewer_env(xvfb.display, home)
    results = {}
    try:
        with open(args.log, "w") as log:
            # Warm-up: the pictures into the page cache, each viewer's first
            # start (font and settings caches) out of the figures, Morlinde's
            # window size for the peers, and a check that every viewer shows
            # the first picture and steps on its key.
            sizes = {}
            for folder in folders:
                morlinde = Session("morlinde", VIEWERS["morlinde"], entries[folder], (0, 0), env,
                                   log, args.start_timeout)
                morlinde.start_up()
                morlinde.find_window(args.start_timeout)
                ok = morlinde.window is not None and morlinde.wait_first(args.start_timeout * 1000)
                # Read once the picture is shown: the window takes its size
                # from the picture.
                size = window_size(morlinde.window, env) if ok else None
                morlinde.close()
                if not ok:
                    sys.exit(f"Morlinde did not show {entries[folder][0][0]}; see {args.log}")
                sizes[folder] = size
                say(f"{folder}: every window {size[0]} x {size[1]}")
            # A viewer that fails in one folder (a large folder it cannot
            # step in, say) is left out of that folder only.
            left_out = set()
            for name in list(viewers):
                for folder in folders:
                    if not one_session(name, folder, entries[folder], sizes[folder], env, log,
                                       args, None):
                        say(f"{name} left out of {folder}")
                        left_out.add((name, folder))
                if all((name, folder) in left_out for folder in folders):
                    viewers.remove(name)
            for r in range(args.rounds):
                order = viewers[r % len(viewers):] + viewers[:r % len(viewers)]
                load = os.getloadavg()[0]
                say(f"round {r + 1}/{args.rounds} (load {load:.2f}): {' '.join(order)}")
                for folder in folders:
                    for name in order:
                        if (name, folder) not in left_out:
                            one_session(name, folder, entries[folder], sizes[folder], env, log,
                                        args, results)
    finally:
        xvfb.stop()
        shutil.rmtree(home, ignore_errors=True)

    load = os.getloadavg()
    say(f"load average at the end: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")
    print_table(results, viewers, folders)


if __name__ == "__main__":
    main()
