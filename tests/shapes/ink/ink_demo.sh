#!/usr/bin/env bash
# Writes a handwritten word with real X pointer drags (xdotool) into ink_demo
# on a virtual X server of its own, keeps the recorded trace, renders it in all
# five line styles, saves it as calligraphic strokes in a lesson drawn on a
# 1920 x 1080 canvas, reopens the lesson in a second process on a 1280 x 720
# canvas and checks that the strokes paint the same pixels.
# Usage: ink_demo.sh <ink_demo binary> <output folder>
# Exit 77 (skipped) when Xvfb or xdotool is missing, except under CI.
set -euo pipefail

demo=$1
out=$2
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_INK_DEMO_DISPLAY:-}" ]; then
  exec env KL_INK_DEMO_DISPLAY=1 bash "$(dirname "$0")/../../private_x.sh" "-screen 0 1024x768x24" bash "$0" "$@"
fi
mkdir -p "$out"
trace="$out/handwritten_word.txt"

log=$(mktemp)
QT_QPA_PLATFORM=xcb "$demo" record "$trace" >"$log" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$log"' EXIT

# wait_for PATTERN [COUNT]: until the log holds COUNT lines matching, while the
# demo runs (60 s at most: a hang).
wait_for() {
  local pattern=$1 count=${2:-1} deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ "$(grep -c -E "$pattern" "$log" || true)" -ge "$count" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "timed out waiting for '$pattern' (x$count); log:"
  cat "$log"
  exit 1
}

wait_for '^ready '
wid=$(awk '/^ready /{print $2; exit}' "$log")

# drag X0 Y0 X1 Y1 ...: one stroke through the points, in small steps.
strokes=0
drag() {
  local x=$1 y=$2
  shift 2
  xdotool mousemove --window "$wid" "$x" "$y" mousedown 1
  while [ $# -ge 2 ]; do
    local nx=$1 ny=$2
    shift 2
    for i in 1 2 3 4 5 6; do
      xdotool mousemove --window "$wid" $((x + (nx - x) * i / 6)) $((y + (ny - y) * i / 6))
    done
    x=$nx
    y=$ny
  done
  xdotool mouseup 1
  strokes=$((strokes + 1))
  wait_for '^stroke ' "$strokes"
}

# "ink": the i's stem and dot, the n's arch, the k's stem and its two arms.
drag 100 160 104 200 108 260 110 300
drag 106 110 108 112
drag 170 300 172 230 180 200 205 190 230 205 238 240 240 300
drag 300 80 302 180 304 300
drag 360 180 330 230 306 245
drag 318 238 350 270 380 300

kill "$pid"
wait "$pid" 2>/dev/null || true
trap 'rm -f "$log"' EXIT
[ "$(grep -c '^stroke$' "$trace")" -eq 6 ] || { echo "trace has not six strokes"; exit 1; }

"$demo" render "$trace" "$out/word"
QT_QPA_PLATFORM=offscreen "$demo" save "$trace" "$out/word.klp" 1920x1080
QT_QPA_PLATFORM=offscreen "$demo" open "$out/word.klp" 1280x720 "$out/reopened.png"
"$demo" compare "$out/word.klp.png" "$out/reopened.png"
