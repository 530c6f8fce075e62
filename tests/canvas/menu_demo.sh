#!/usr/bin/env bash
# Holds with real X input (xdotool) on a picture, a group of strokes and
# empty canvas of menu_demo, on a virtual X server of its own, and checks the
# menus it reports. Usage: menu_demo.sh <menu_demo binary> [shot folder]
# With a shot folder, the demo saves a picture of the window with each menu.
# Exit 77 (skipped) when Xvfb or xdotool is missing, except under CI (a failure there).
set -euo pipefail

demo=$1
shots=${2:-}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; [ -n "${CI:-}" ] && exit 1; exit 77; }
done
if [ -z "${KL_MENU_DEMO_DISPLAY:-}" ]; then
  exec env KL_MENU_DEMO_DISPLAY=1 bash "$(dirname "$0")/../private_x.sh" "-screen 0 1280x900x24" bash "$0" "$@"
fi

log=$(mktemp)
KL_MENU_DEMO_SHOTS="$shots" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software "$demo" >"$log" 2>/dev/null &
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
read -r _ ox oy < <(grep -m1 '^ready ' "$log")

# hold NAME X Y: a press at canvas point (X, Y) held until the menu shows, as
# a hand holds until it sees the menu.
menus=0
hold() {
  xdotool mousemove $((ox + $2)) $((oy + $3)) mousedown 1
  menus=$((menus + 1))
  wait_for '^menu ' "$menus"
  xdotool mouseup 1
  sleep 0.2
  # A press elsewhere closes it.
  xdotool mousemove $((ox + 520)) $((oy + 450)) click 1
  wait_for "^closed$" "$menus"
  sleep 0.3
}

hold picture 260 260
hold strokes 700 240
hold canvas 500 600

grep -E "^(menu|closed)" "$log"
grep -q '^menu .*Flip|Straighten|Crop.*Set as background|Clear annotation|Export|Print|Delete$' <(sed -n '/^menu /{p;q}' "$log") \
  || { echo "picture menu unexpected"; exit 1; }
sed -n '/^menu /p' "$log" | sed -n 2p | grep -q 'Ungroup|Pin to location' || { echo "group menu unexpected"; exit 1; }
sed -n '/^menu /p' "$log" | sed -n 3p | grep -qx 'menu Background|Paste|Lock screen|Minimize|Exit Kelpa' \
  || { echo "canvas menu unexpected"; exit 1; }
echo "menus ok"
