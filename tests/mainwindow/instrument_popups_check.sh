#!/usr/bin/env bash
# The command bar's popups above the instruments, in the real program on a
# private Xvfb 1920 x 1080, driven by xdotool, twice: under openbox, and under
# openbox with xcompmgr's soft shadows (-c). A lesson with a stopwatch; each
# pass leaves its screenshots in the output folder, named openbox-... and
# xcompmgr-...:
#   01-start               the lesson, the stopwatch on the board
#   02-screen-popup        the screen category's popup open
#   03-stopwatch-dragged   the stopwatch dragged over it: the popup shows
#                          whole above it (its white icons as before)
#   04-tool-popup          the tool category's popup, over the stopwatch
#   05-traffic-light       its traffic light button tapped where the stopwatch
#                          lies under it: a traffic light opens (the stopwatch
#                          takes no tap)
#   06-traffic-dragged     the traffic light, opened after the popup, dragged
#                          over it: the popup shows whole above it
#   bash tests/mainwindow/instrument_popups_check.sh [KelpaLumo binary] [output folder]
# Every step waits on what it changes on the screen (screen_check.sh), never
# on the clock. Needs Xvfb, openbox, xcompmgr, xdotool, ImageMagick and
# python3; exit 77 (skipped) when a tool is missing, except under CI.
# Coordinates are for 1920 x 1080.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xcompmgr xdotool import convert python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
app=${1:-$here/../../build/test/bin/KelpaLumo}
out=${2:-}
own_out=
[ -n "$out" ] || { out=$(mktemp -d /tmp/instrument-popups-check.XXXXXX); own_out=1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ -z "${KL_INSTRUMENT_POPUPS_PASS:-}" ]; then
  code=0
  env KL_INSTRUMENT_POPUPS_PASS=openbox KL_X_WM=openbox \
    bash "$here/../private_x.sh" "-screen 0 1920x1080x24" bash "$0" "$app" "$out" || code=$?
  [ "$code" -eq 0 ] && { env KL_INSTRUMENT_POPUPS_PASS=xcompmgr KL_X_WM=openbox+xcompmgr KL_XCOMPMGR_OPTIONS=-c \
    bash "$here/../private_x.sh" "-screen 0 1920x1080x24" bash "$0" "$app" "$out" || code=$?; }
  if [ "$code" -eq 0 ]; then
    echo "instrument popups check passed under openbox and with xcompmgr -c; pictures in $out"
    [ -n "$own_out" ] && rm -rf "$out"
  else
    echo "screenshots kept in $out"
  fi
  exit "$code"
fi
pass=$KL_INSTRUMENT_POPUPS_PASS
home=$(mktemp -d /tmp/instrument-popups-home.XXXXXX)
mkdir -p "$home/run" && chmod 700 "$home/run"
app_pid=
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run \
       ASAN_OPTIONS=detect_leaks=0
lesson=$home/stopwatch.klp
python3 - "$lesson" <<'PY'
import json, sys, zipfile
doc = {"originalBoardWidth": 1920, "originalBoardHeight": 1080, "currentPage": 0, "background": -1,
       "instruments": [{"type": "stopwatch", "x": 300, "y": 300, "width": 500, "height": 170,
                        "display": "00:00.00"}],
       "pages": [{"shapes": [], "instruments": [], "background": -1}]}
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("drawing.json", json.dumps(doc))
PY

. "$here/../screen_check.sh"
named() { shot "$pass-$1"; }
failed() { named failed; echo "$pass: $1"; exit 1; }
# A digest of where the screen shows pure white within w x h at x y (inside a
# popup's panel, clear of its rounded corners): the popups' icons are white
# and their panel lets nothing beneath show pure white, so it stays the same
# while the popup lies above what moves beneath it, and changes when
# something covers it.
whites() {
  import -window root -crop "$3x$4+$1+$2" png:- 2>/dev/null \
    | convert - +repage -fill black +opaque white -depth 8 rgb:- | md5sum | cut -d' ' -f1
}
not_white() {
  local seen
  seen=$(pixel "$1" "$2")
  [ -n "$seen" ] && [ "$seen" != "#FFFFFF" ] || failed "$3 ($1, $2 shows ${seen:-nothing})"
}

start
named 01-start
# The stopwatch's panel starts at (300, 323); its digits at (537, 418).
not_white 537 418 "no stopwatch where the lesson placed it"

# 1. The screen category's popup (the button at 1035..1094 on the bar) opens
# above the bar, left edge at the button: 222 x 99, its panel 1051..1230 x
# 944..1002.
click 1065 1050
named 02-screen-popup
screen_icons=$(whites 1061 954 160 39)
# The stopwatch dragged by its digits until its panel's corner is at
# (935, 800): over the popup's left part, clear of the tool button.
drag 537 418 635 477 20
named 03-stopwatch-dragged
not_white 960 900 "the stopwatch did not come over the popup's place"
[ "$(whites 1061 954 160 39)" = "$screen_icons" ] || failed "the stopwatch covers the screen category's popup"

# 2. The tool category's popup (button 1155..1214): 342 x 219, its panel
# 1171..1470 x 824..1002, the traffic light's button second row, first column.
click 1185 1050
named 04-tool-popup
tool_icons=$(whites 1181 834 280 159)
click 1201 914
named 05-traffic-light
# The traffic light opens in the middle of the window (panel 848..1047 x 375..728).
not_white 948 560 "the tap did not reach the popup's traffic light button"
[ "$(whites 1181 834 280 159)" = "$tool_icons" ] || failed "the popup changed under the tap"
# The traffic light, opened after the popup, dragged by its housing beside
# the lamps over the popup's right part.
drag 870 600 402 275 20
named 06-traffic-dragged
not_white 1300 700 "the traffic light did not come over the popup"
[ "$(whites 1181 834 280 159)" = "$tool_icons" ] || failed "the traffic light covers the tool category's popup"
stop
echo "$pass: the popups lay above the stopwatch and the traffic light and took their taps"
