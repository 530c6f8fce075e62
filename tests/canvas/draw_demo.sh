#!/usr/bin/env bash
# Draws two strokes with real X pointer input (xdotool) on draw_demo, once in
# each pen style (solid, calligraphic, marker, pencil), and checks that each
# stroke became its own shape of that style and that ink shows.
# Usage: draw_demo.sh <draw_demo binary> [shot folder]
# Exit 77 (skipped) when Xvfb or xdotool is missing, except under CI.
set -euo pipefail

demo=$1
shots=${2:-}
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_DRAW_DEMO_DISPLAY:-}" ]; then
  exec env KL_DRAW_DEMO_DISPLAY=1 bash "$(dirname "$0")/../private_x.sh" "-screen 0 1024x768x24" bash "$0" "$@"
fi

# wait_line LOG PATTERN: until the log holds a line matching PATTERN, while the
# demo runs; false after 60 s (a hang).
wait_line() {
  local deadline=$((SECONDS + 60))
  until grep -q "$2" "$1"; do
    kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

fail=0
for style in 0 1 2 3; do
  log=$(mktemp)
  args=(--pen="$style")
  [ -n "$shots" ] && args+=(--shot "$shots/draw_style_$style.png")
  QT_QPA_PLATFORM=xcb "$demo" "${args[@]}" >"$log" &
  pid=$!
  wait_line "$log" '^ready ' || true
  wid=$(awk '/^ready /{print $2; exit}' "$log")
  [ -n "$wid" ] || { echo "style $style: the demo did not start"; cat "$log"; kill "$pid" || true; exit 1; }

  # Two strokes: a wave across the top half and a diagonal below it.
  steps=()
  for i in $(seq 0 40); do
    steps+=(mousemove --window "$wid" $((100 + 15 * i)) $((200 + (i % 8) * 8)) sleep 0.01)
  done
  xdotool mousemove --window "$wid" 100 200 mousedown 1 "${steps[@]}" mouseup 1
  sleep 0.2
  steps=()
  for i in $(seq 0 30); do
    steps+=(mousemove --window "$wid" $((200 + 12 * i)) $((450 + 6 * i)) sleep 0.01)
  done
  xdotool mousemove --window "$wid" 200 450 mousedown 1 "${steps[@]}" mouseup 1

  # The demo quits by itself once it has counted the ink of its second stroke.
  wait_line "$log" '^inked ' || kill "$pid" 2>/dev/null || true
  wait "$pid" || true
  adds=$(grep -c "^added scribble $style " "$log" || true)
  inked=$(awk '/^inked /{print $2}' "$log")
  if [ "$adds" != 2 ] || [ -z "$inked" ] || [ "$inked" -lt 500 ]; then
    echo "style $style: expected two strokes with ink; log:"
    cat "$log"
    fail=1
  else
    echo "style $style: $(grep '^added' "$log" | tr '\n' ';') inked $inked"
  fi
  rm -f "$log"
done
exit $fail
