#!/usr/bin/env bash
# The start screen with water ripples in the program itself, under openbox and
# xcompmgr (tests/private_x.sh with KL_X_WM, 1280 x 800), before and after a lesson,
# as a teacher meets it: water ripples set, the program started, "+", then the
# home popup's Close. Leaves screenshots in the output folder:
#   start.png    the start screen at start (blue behind the two icons)
#   lesson.png   the new lesson's window
#   after.png    the start screen after the lesson was closed (the same blue)
#   ripples.png  after a drag across it: ripples over the blue
#   bash tests/startscreen/water_check.sh [build folder] [output folder]
# Every step waits for what the program's window shows before the next. Exit 77
# (skipped) when a tool is missing, except under CI.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool import python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_WATER_CHECK_DISPLAY:-}" ]; then
  exec env KL_WATER_CHECK_DISPLAY=1 KL_X_WM=openbox+xcompmgr bash "$here/../private_x.sh" "-screen 0 1280x800x24" bash "$0" "$@"
fi
build=$(cd "${1:-$here/../../build/test}" && pwd)
out=${2:-$(mktemp -d /tmp/water-check.XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/water-check-work.XXXXXX)
home=$work/home
mkdir -p "$home/run" "$home/.local/share/KelpaLumo"
chmod 700 "$home/run"
# The settings dialog's "Water ripples on start screen", as saved at exit.
echo '{"startScreenWater": true, "lessonsImported": true}' >"$home/.local/share/KelpaLumo/app.config"

export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run ASAN_OPTIONS=detect_leaks=0
app=
trap '[ -n "$app" ] && kill $app 2>/dev/null; rm -rf "$work"' EXIT
# The colours at the points given (x y x y ...) of the program's window (the
# active one, full screen at 0,0), "#RRGGBB " each, from one grab of the
# window as the X server keeps it: xcompmgr now and then goes on showing a
# freshly mapped window's first frames and takes no more damage from it until
# it is restacked, while the window itself holds the right pixels. Empty while
# no window of the program is active. The screenshots show the screen.
colours_at() {
  local window format=
  window=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*$' || true)
  # (the active one may name a window that has gone, for a moment after the
  # program ended, and import waits on such a window instead of failing)
  [ -n "$window" ] && [ "$window" != 0x0 ] && xwininfo -id "$window" >/dev/null 2>&1 || return 0
  while [ $# -ge 2 ]; do format+="#%[hex:p{$1,$2}] "; shift 2; done
  timeout 30 import -window "$window" -depth 8 miff:- 2>/dev/null \
    | convert - -depth 8 -format "$format" info: 2>/dev/null || true
}
pixel() { colours_at "$1" "$2" | tr -d ' '; }
# The background behind the icons, at four places away from them.
colours() { colours_at 640 120 160 400 1120 700 640 700; }
# Blue: in every colour given, the blue channel leads and is not dark.
blue() { python3 -c '
import sys
rgb = [tuple(int(c[i:i + 2], 16) for i in (1, 3, 5)) for c in sys.argv[1:]]
sys.exit(0 if rgb and all(b >= 60 and b > r and b >= g for r, g, b in rgb) else 1)
' "$@"; }
# Waits for the command to succeed (120 s at most: a hang).
await() {
  local deadline=$((SECONDS + 120))
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" && return 0
    kill -0 "$app" 2>/dev/null || { echo "the program ended"; exit 1; }
    sleep 0.1
  done
  import -window root "$out/failed.png"
  echo "waited in vain for: $* (failed.png; the background shows $(colours))"; exit 1
}
steady() { local a; a=$(colours); blue $a && [ "$a" = "$(colours)" ]; }
page_white() { [ "$(pixel 640 300)" = "#FFFFFF" ]; }
like_start() { [ "$(colours)" = "$start" ]; }

"$build/bin/KelpaLumo" >"$work/app.log" 2>&1 &
app=$!
await steady
start=$(colours)
echo "start screen: $start"
import -window root "$out/start.png"

xdotool mousemove 490 400 click 1        # "+"
await page_white
import -window root "$out/lesson.png"
xdotool mousemove 1250 775 click 1       # home
popup() { local p; p=$(pixel 1130 668); [ -n "$p" ] && [ "$p" != "#FFFFFF" ]; }
await popup
xdotool mousemove 1165 693 click 1       # the popup's Close
await like_start
echo "after the lesson: $(colours)"
import -window root "$out/after.png"

calm=$(pixel 700 300)
rippled() { local p; p=$(pixel 700 300); [ -n "$p" ] && [ "$p" != "$calm" ]; }
xdotool mousemove 300 200 mousedown 1 mousemove 500 250 mousemove 700 300 mousemove 900 350 mouseup 1
await rippled
import -window root "$out/ripples.png"
kill $app; wait $app 2>/dev/null || true; app=
echo "the start screen stayed blue; pictures in $out"
