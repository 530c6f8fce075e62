#!/usr/bin/env bash
# Drives gesture_demo with real X pointer input (xdotool) on a virtual X
# server of its own and checks the gestures it logs: press and hold, drag,
# double click, double tap. Usage: gesture_demo.sh <gesture_demo binary> [shot.png]
# With a shot file, the demo grabs itself when the hold ring is half full.
# KL_GESTURE_DEMO_XSHOT=file also takes a shot of the X screen mid-hold.
# Exit 77 (skipped) when Xvfb or xdotool is missing, except under CI (a failure there).
set -euo pipefail

demo=$1
shot=${2:-}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; [ -n "${CI:-}" ] && exit 1; exit 77; }
done
if [ -z "${KL_GESTURE_DEMO_DISPLAY:-}" ]; then
  exec env KL_GESTURE_DEMO_DISPLAY=1 bash "$(dirname "$0")/../private_x.sh" "-screen 0 1024x768x24" bash "$0" "$@"
fi

log=$(mktemp)
args=()
[ -n "$shot" ] && args=(--shot "$shot" --shot-at 50)
QT_QPA_PLATFORM=xcb "$demo" "${args[@]}" >"$log" &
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
move() { xdotool mousemove --window "$wid" "$1" "$2"; }

# Press and hold on the green picture (centre 400,150) for 0.9 s.
move 400 150
xdotool mousedown 1
if [ -n "${KL_GESTURE_DEMO_XSHOT:-}" ]; then
  # A shot of the whole X screen while the ring fills (ImageMagick).
  sleep 0.3
  import -window root "$KL_GESTURE_DEMO_XSHOT"
fi
wait_for '^holdDone$'
xdotool mouseup 1
wait_for '^allTouchesEnded$' 1

# Drag the blue picture (centre 640,150) by (100, 120) in small steps.
steps=()
for i in $(seq 1 10); do
  steps+=(mousemove --window "$wid" $((640 + 10 * i)) $((150 + 12 * i)) sleep 0.02)
done
xdotool mousemove --window "$wid" 640 150 mousedown 1 "${steps[@]}" mouseup 1
wait_for '^allTouchesEnded$' 2

# Double click on the red picture (centre 160,150): the window's own
# double-click handler, as on the canvas.
xdotool mousemove --window "$wid" 160 150 click --repeat 2 --delay 120 1
wait_for '^doubleClick ' 1
wait_for '^allTouchesEnded$' 4

# Two quick clicks 30 px apart on the green picture: too far apart for a
# double click, but a double tap of the recognizer (same shape).
xdotool mousemove --window "$wid" 385 150 click 1 mousemove --window "$wid" 415 150 click 1
wait_for '^doubleTap ' 1

fail=0
expect() {
  grep -q -E "$1" "$log" || { echo "missing: $1"; fail=1; }
}
refuse() {
  ! grep -q -E "$1" "$log" || { echo "unexpected: $1"; fail=1; }
}
expect '^holdStart 400 150$'
expect '^hold green 400 150$'
refuse '^tap green 400 150'
expect '^pan started blue '
expect '^pan finished blue 740 270 centre 740 270$'
refuse '^tap blue'
expect '^tap red 160 150$'
expect '^doubleClick red 160 150$'
expect '^tap green 385 150$'
expect '^doubleTap green 415 150$'
if [ -n "$shot" ]; then
  wait_for "^shot "
  [ -s "$shot" ] || { echo "no screenshot written"; fail=1; }
fi
echo "--- gestures logged:"
cat "$log"
exit $fail
