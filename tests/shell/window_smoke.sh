#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real viewer with a picture on a virtual X server and checks from
# outside that a window with the expected caption appears.
# Exit 77 (skipped) where Xvfb or xdotool is missing.
set -euo pipefail
viewer="$1"
picture="$2"
expected="${MORLINDE_EXPECTED_CAPTION:?}"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done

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

# The server picks a free display itself and tells us which, so that tests
# running at the same time never share or fight over one.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 1 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM

# Only start the viewer once a client really gets through to the server: on
# a busy machine the first connection has been seen to fail.
for _ in $(seq 1 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.2
done

# Waits for the window; fails early when the viewer has ended.
find_window() {
  for _ in $(seq 1 150); do
    for w in $(xdotool search --name "Morlinde" 2>/dev/null); do
      if [[ "$(xdotool getwindowname "$w")" == "$expected" ]]; then
        echo "found window $w on $DISPLAY: $expected"
        return 0
      fi
    done
    kill -0 "$app" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

for attempt in 1 2 3; do
  # MORLINDE_RUN_UNDER: the emulator of a 32-bit build on a kernel that runs
  # no 32-bit program.
  ${MORLINDE_RUN_UNDER:-} "$viewer" "$picture" >"$work/viewer.log" 2>&1 &
  app=$!
  if find_window; then exit 0; fi
  # A viewer that could not reach the display is started again; any other
  # failure is the viewer's own.
  grep -q "could not connect to display" "$work/viewer.log" || break
  wait "$app" 2>/dev/null || true
  app=""
  sleep 0.5
done
echo "no window captioned \"$expected\"; the viewer said:"
cat "$work/viewer.log"
echo "the X server said:"
cat "$work/xvfb.log"
exit 1
