#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real viewer on a display server and checks from outside that
# the screen shows the display run's pixels for the picture, every one
# equal: no scaling or smoothing by the toolkit or the compositor.
#   screen_pixels.sh MODE VIEWER RENDERER TOOL PICTURE
# MODE: x11 (Xvfb), x11-scale2 (Xvfb with the toolkit scaling by 2, where
# 100 % must still be one picture pixel per device pixel) or wayland
# (weston's headless compositor).  Exit 77 (skipped) where a tool is missing.
set -euo pipefail
mode="$1" viewer="$2" renderer="$3" tool="$4" picture="$5"

case "$mode" in
  x11 | x11-scale2) needed=(Xvfb xdotool) ; screen_w=1920 screen_h=1080 ;;
  wayland) needed=(weston weston-screenshooter) ; screen_w=1280 screen_h=800 ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
for t in "${needed[@]}"; do
  command -v "$t" >/dev/null || { echo "skipped: $t not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  set +e
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# What the window must show after a load with "全面" ticked: the fitted
# ratio, with the start-up modes, which are the renderer's defaults.  The
# image allowance is the logical screen less the tool bars (200 x 180),
# counted in device pixels.
scale=1
[[ "$mode" == x11-scale2 ]] && scale=2
read -r pic_w pic_h < <("$tool" size "$picture")
ratio_w=$(( (screen_w / scale - 200) * scale * 100 / pic_w ))
ratio_h=$(( (screen_h / scale - 180) * scale * 100 / pic_h ))
ratio=$(( ratio_w < ratio_h ? ratio_w : ratio_h ))
"$renderer" --ratio "$ratio" "$picture" "$work/expected.png"

unset QT_QPA_PLATFORM QT_SCALE_FACTOR
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
case "$mode" in
  x11 | x11-scale2)
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "${screen_w}x${screen_h}x24" 3>"$work/display" >"$work/server.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
    [[ -s "$work/display" ]] || { echo "Xvfb did not start:"; cat "$work/server.log"; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
    for _ in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
    grab() { QT_QPA_PLATFORM=xcb "$tool" grab "$1"; }
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$viewer" "$picture" >"$work/viewer.log" 2>&1 &
    pids+=($!)
    ;;
  wayland)
    # The pixman renderer, because the headless default draws nothing that
    # a screenshot could read; --debug lets weston-screenshooter in.
    weston --backend=headless-backend.so --use-pixman --debug --socket=morlinde-test \
      --width="$screen_w" --height="$screen_h" >"$work/server.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 100); do [[ -S "$XDG_RUNTIME_DIR/morlinde-test" ]] && break; sleep 0.1; done
    [[ -S "$XDG_RUNTIME_DIR/morlinde-test" ]] || { echo "weston did not start:"; cat "$work/server.log"; exit 1; }
    export WAYLAND_DISPLAY=morlinde-test
    grab() {
      rm -f "$work"/shots/*.png
      mkdir -p "$work/shots"
      (cd "$work/shots" && timeout 20 weston-screenshooter >/dev/null 2>&1) || return 1
      mv "$work"/shots/*.png "$1"
    }
    QT_QPA_PLATFORM=wayland "$viewer" "$picture" >"$work/viewer.log" 2>&1 &
    pids+=($!)
    ;;
esac
app=${pids[-1]}

# A wrong picture makes every search a long one, so the wait is by the clock.
deadline=$((SECONDS + 40))
while (( SECONDS < deadline )); do
  sleep 0.5
  if ! kill -0 "$app" 2>/dev/null; then
    if grep -q "Could not find the Qt platform plugin\|could not connect to display" "$work/viewer.log"; then
      echo "skipped: the viewer cannot use this display server here:"; cat "$work/viewer.log"; exit 77
    fi
    echo "the viewer ended:"; cat "$work/viewer.log"; exit 1
  fi
  grab "$work/screen.png" || continue
  if "$tool" find "$work/screen.png" "$work/expected.png" >"$work/find.log"; then
    cat "$work/find.log"
    exit 0
  fi
done
echo "ratio $ratio on a ${screen_w}x${screen_h} screen:"
cat "$work/find.log"
echo "the viewer said:"; cat "$work/viewer.log"
echo "the display server said:"; tail -n 20 "$work/server.log"
cp "$work/screen.png" "${TMPDIR:-/tmp}/morlinde-screen-$mode.png" 2>/dev/null && echo "screen kept in ${TMPDIR:-/tmp}/morlinde-screen-$mode.png"
exit 1
