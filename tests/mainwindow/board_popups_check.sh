#!/usr/bin/env bash
# The board's popups near the command bar and the on-screen keyboard of the
# board's editors, in the real program on a private Xvfb 1920 x 1080 under
# openbox, with a fresh home, driven by xdotool, on a lesson written here (a
# task board whose lower part lies behind the command bar and a task card on
# the page beside it, on a 1280 x 720 page shown at 1.5):
#   1. a hold on the board, on the card and on the empty page just above the
#      bar: each menu ends right above the bar, which shows as it did;
#   2. the card opened in its editor and a column added: each keyboard's two
#      shift keys show their arrow (the screenshots 05 and 06 are to be
#      looked at; the check reads the arrow's green on the keys).
# Each step leaves a screenshot (kept when an output folder is given or the
# check fails).
#   bash tests/mainwindow/board_popups_check.sh [KelpaLumo binary] [output folder]
# Needs Xvfb, openbox, xdotool, ImageMagick and python3; exit 77 (skipped)
# when a tool is missing, except under CI. Coordinates are for 1920 x 1080.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool import convert python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_POPUPS_CHECK_DISPLAY:-}" ]; then
  exec env KL_POPUPS_CHECK_DISPLAY=1 KL_X_WM=openbox bash "$here/../private_x.sh" "-screen 0 1920x1080x24" \
    bash "$0" "$@"
fi
app=${1:-$here/../../build/test/bin/KelpaLumo}
out=${2:-}
own_out=
[ -n "$out" ] || { out=$(mktemp -d /tmp/popups-check.XXXXXX); own_out=1; }
mkdir -p "$out"
home=$(mktemp -d /tmp/popups-check-home.XXXXXX)
mkdir -p "$home/run" && chmod 700 "$home/run"
app_pid=
passed=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$home"
  if [ -n "$own_out" ]; then
    if [ -n "$passed" ]; then rm -rf "$out"; else echo "screenshots kept in $out"; fi
  fi
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run \
       ASAN_OPTIONS=detect_leaks=0
lesson=$out/lesson.klp
python3 - "$lesson" <<'PY'
import json, sys, zipfile
def card(k, x=0, y=0):
    return {"type": "task", "title": "Task %d" % k, "description": "<p>Step %d.</p>" % k,
            "priority": 0, "x": x, "y": y, "width": 200, "height": 120}
columns = [{"title": "To Do", "tasks": [card(1)]}, {"title": "Done", "tasks": []}]
board = {"type": "taskBoard", "x": 420, "y": 525, "width": 700, "height": 300, "columns": columns}
doc = {"originalBoardWidth": 1280, "originalBoardHeight": 720, "currentPage": 0, "background": -1,
       "instruments": [], "pages": [{"shapes": [board, card(2, 1100, 640)], "instruments": [],
                                     "background": -1}]}
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("drawing.json", json.dumps(doc))
PY

. "$here/../screen_check.sh"
start
shot 01-start
# The command bar's band, as it shows before any popup.
bar_sum() { import -window root -crop 1920x60+0+1020 -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
bar_before=$(bar_sum)
hold() { act "hold $1 $2" xdotool mousemove "$1" "$2" mousedown 1 sleep 1.5 mouseup 1; }
# held NAME X Y: held at X,Y just above the bar, a menu shows there and ends
# right above the bar (its dark panel on the last row above it), and the bar
# shows as before; a press elsewhere closes it.
held() {
  hold "$2" "$3"
  shot "$1"
  [ "$(bar_sum)" = "$bar_before" ] || { echo "$1: the menu lies over the command bar"; exit 1; }
  local colour
  colour=$(pixel $(($2 + 20)) 1019)
  case "$colour" in
    \#[0-7]?[0-7]?[0-7]?) ;;
    *) echo "$1: no menu right above the bar at $(($2 + 20)),1019 ($colour)"; exit 1 ;;
  esac
  click 1000 150
}
held 02-board-menu 300 1000
held 03-card-menu 1650 1000
held 04-page-menu 1300 1000
# green NAME: how many pixels of the screenshot show the green of an active
# shift key's arrow (at the start of a sentence both keys show it).
green() {
  convert "$out/$1.png" -fuzz 5% -fill black +opaque '#80C342' -fill white -opaque '#80C342' \
    -format '%[fx:mean*w*h]' info: | cut -d. -f1
}
arrows() {
  local count
  count=$(green "$1")
  [ "$count" -ge 40 ] || { echo "$1: no green arrows on the shift keys ($count pixels)"; exit 1; }
  echo "$1: $count pixels of the shift keys' green arrows"
}
[ "$(green 04-page-menu)" -eq 0 ] || { echo "green on the screen before any keyboard"; exit 1; }

# 2. The card's editor: a tap selects the card, its edit button opens it; the
# summary (all selected as it opens) cleared, a sentence starts.
click 1650 950
shot 05-card-selected
click 1515 851
act "clear the summary" xdotool key BackSpace
shot 06-card-editor
arrows 06-card-editor
click 1219 771                   # Close
# 3. A new column's name: the board selected, its "Add Column" pressed.
click 300 950
shot 07-board-selected
click 890 982
shot 08-column-name
arrows 08-column-name
passed=1
echo "board popups check passed"
