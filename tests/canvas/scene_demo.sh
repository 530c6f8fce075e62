#!/usr/bin/env bash
# Shows the scene demo on a virtual X server of its own, grabs its window and
# compares it with the same page painted by a canvas without QML host; the two
# may differ only along antialiased edges (fewer than 1 % of the pixels off by
# more than 15 %). Then resizes the window (xdotool) and checks that a
# background picture still covers it. Usage: scene_demo.sh <scene_demo> [dir]
# (dir keeps the screenshots). Exit 77 (skipped) when a tool is missing, except under CI (a failure there).
set -euo pipefail

demo=$1
dir=${2:-}
for tool in Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; [ -n "${CI:-}" ] && exit 1; exit 77; }
done
if [ -z "${KL_SCENE_DEMO_DISPLAY:-}" ]; then
  exec env KL_SCENE_DEMO_DISPLAY=1 bash "$(dirname "$0")/../private_x.sh" "-screen 0 1600x1200x24" bash "$0" "$@"
fi
[ -n "$dir" ] || { dir=$(mktemp -d); trap 'rm -rf "$dir"' EXIT; }
export QT_QPA_PLATFORM=xcb

# start_demo LOG ARGS...: starts the demo and waits for its line "ready <id>".
start_demo() {
  local log=$1; shift
  "$demo" "$@" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    grep -q '^ready ' "$log" && break
    sleep 0.05
  done
  wid=$(awk '/^ready /{print $2; exit}' "$log")
  [ -n "$wid" ] || { echo "the demo did not start:"; cat "$log"; exit 1; }
}

# 1. the scene against a canvas without QML host
start_demo "$dir/plain.log" --background none --desktop "$dir/desktop.png"
for _ in $(seq 200); do grep -q '^desktop ' "$dir/plain.log" && break; sleep 0.05; done
sleep 0.5
import -window "$wid" "$dir/scene.png"
kill "$pid"; wait "$pid" 2>/dev/null || true
off=$(compare -metric AE -fuzz 15% "$dir/scene.png" "$dir/desktop.png" "$dir/difference.png" 2>&1 || true)
total=$(( 1200 * 800 ))
echo "pixels that differ: $off of $total"
[ "$off" -lt $(( total / 100 )) ] || { echo "the scene and the canvas differ"; exit 1; }

# 2. a centred background picture covers the window before and after a resize
start_demo "$dir/centred.log" --background centred
sleep 0.5
import -window "$wid" "$dir/centred-1200x800.png"
xdotool windowsize "$wid" 900 1100
sleep 1
import -window "$wid" "$dir/centred-900x1100.png"
kill "$pid"; wait "$pid" 2>/dev/null || true
for shot in "$dir/centred-1200x800.png" "$dir/centred-900x1100.png"; do
  size=$(identify -format '%wx%h' "$shot")
  # the picture has no white: no corner of the window may be white
  for corner in "0,0" "$(( ${size%x*} - 1 )),$(( ${size#*x} - 1 ))"; do
    colour=$(convert "$shot" -format "%[pixel:p{$corner}]" info:)
    [ "$colour" != "white" ] && [ "$colour" != "srgb(255,255,255)" ] \
      || { echo "$shot: corner $corner is not covered ($colour)"; exit 1; }
  done
  echo "$shot ($size) covered"
done
