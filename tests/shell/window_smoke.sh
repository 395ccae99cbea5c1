#!/usr/bin/env bash
# Starts the real viewer with a picture under a virtual X server and checks
# from outside that a window with the expected caption appears.
# Exit 77 (skipped) where Xvfb or xdotool is missing.
set -euo pipefail
viewer="$1"
picture="$2"
expected="${MORLINDE_EXPECTED_CAPTION:?}"
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
export MORLINDE_VIEWER="$viewer" MORLINDE_PICTURE="$picture" MORLINDE_CAPTION="$expected"
unset QT_QPA_PLATFORM
xvfb-run -a -s '-screen 0 1920x1080x24' bash -c '
  "$MORLINDE_VIEWER" "$MORLINDE_PICTURE" 2>/dev/null &
  viewer=$!
  found=""
  for _ in $(seq 1 100); do
    for w in $(xdotool search --name "Morlinde" 2>/dev/null); do
      if [[ "$(xdotool getwindowname "$w")" == "$MORLINDE_CAPTION" ]]; then found=$w; break 2; fi
    done
    sleep 0.2
  done
  kill "$viewer" 2>/dev/null || true
  wait "$viewer" 2>/dev/null || true
  if [[ -z "$found" ]]; then echo "no window captioned \"$MORLINDE_CAPTION\""; exit 1; fi
  echo "found window $found: $MORLINDE_CAPTION"
'
