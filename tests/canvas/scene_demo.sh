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

# The check waits on the demo's lines, never on the clock: "ready <id>" once
# its window shows, "shown <w>x<h>" whenever the X server holds the window's
# pixels of the scene laid out at a new size, "desktop <w>x<h>" once the
# comparison picture is written. Each wait gives up after 60 s (a hang).
limit=60
# wait_line LOG PATTERN: until the log holds a line matching PATTERN.
wait_line() {
  local deadline=$((SECONDS + limit))
  until grep -q -E "$2" "$1"; do
    kill -0 "$pid" 2>/dev/null || { echo "the demo ended before '$2':"; cat "$1"; exit 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "waited in vain for '$2':"; cat "$1"; kill "$pid"; exit 1; }
    sleep 0.05
  done
}

# start_demo LOG ARGS...: starts the demo and waits for its line "ready <id>".
start_demo() {
  local log=$1; shift
  "$demo" "$@" >"$log" 2>&1 &
  pid=$!
  wait_line "$log" '^ready '
  wid=$(awk '/^ready /{print $2; exit}' "$log")
}

# 1. the scene against a canvas without QML host
start_demo "$dir/plain.log" --background none --desktop "$dir/desktop.png"
wait_line "$dir/plain.log" '^desktop 1200x800$'
wait_line "$dir/plain.log" '^shown 1200x800$'
import -window "$wid" "$dir/scene.png"
kill "$pid"; wait "$pid" 2>/dev/null || true
off=$(compare -metric AE -fuzz 15% "$dir/scene.png" "$dir/desktop.png" "$dir/difference.png" 2>&1 || true)
total=$(( 1200 * 800 ))
echo "pixels that differ: $off of $total"
[ "$off" -lt $(( total / 100 )) ] || { echo "the scene and the canvas differ"; exit 1; }

# 2. a centred background picture covers the window before and after a resize
start_demo "$dir/centred.log" --background centred
wait_line "$dir/centred.log" '^shown 1200x800$'
import -window "$wid" "$dir/centred-1200x800.png"
xdotool windowsize "$wid" 900 1100
wait_line "$dir/centred.log" '^shown 900x1100$'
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
