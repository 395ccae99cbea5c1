#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/screenshot.png, the picture of the viewer shown in the README and
# in the AppStream metainfo: builds the viewer, starts it on the sample
# picture on a virtual X server of its own, waits for its caption and takes
# the window.  Needs no desktop; run by hand after a change to the window.
#
#   bash scripts/screenshot.sh [OUTPUT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/screenshot.png}"
MORLINDE_WITH_SCREENSHOT=1 bash "$root/scripts/install-deps.sh"
if [[ ! -f "$root/build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$root/build" --target morlinde >/dev/null
viewer="$root/build/src/shell/morlinde"
bits=$(getconf LONG_BIT)
caption="Morlinde($bits) sample.png (640x480)"

work=$(mktemp -d)
server=""
app=""
cleanup() {
  set +e
  if [[ -n "$app" ]]; then kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; fi
  if [[ -n "$server" ]]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A screen of a common laptop size, so that the fitted picture and the window
# come out as a user sees them.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 1 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR
for _ in $(seq 1 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.2
done

"$viewer" "$root/data/sample.png" >"$work/viewer.log" 2>&1 &
app=$!
window=""
for _ in $(seq 1 150); do
  for w in $(xdotool search --name "Morlinde" 2>/dev/null); do
    if [[ "$(xdotool getwindowname "$w")" == "$caption" ]]; then window=$w; fi
  done
  [[ -n "$window" ]] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.2
done
if [[ -z "$window" ]]; then
  echo "no window captioned \"$caption\"; the viewer said:" >&2
  cat "$work/viewer.log" >&2
  exit 1
fi
# The caption is composed before the picture is painted: give the paint a
# moment to reach the server.
sleep 1
mkdir -p "$(dirname "$out")"
# -strip keeps the file free of capture times, so an unchanged window gives
# an unchanged file.
import -window "$window" -strip "$out"
echo "$out: $(identify -format '%wx%h' "$out")"
