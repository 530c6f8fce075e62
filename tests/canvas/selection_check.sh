#!/usr/bin/env bash
# A selection of two strokes moved by one of them, in the real program on a
# private Xvfb 1920 x 1080 under a window manager (KL_X_WM: openbox, the
# default, or openbox+xcompmgr), driven by xdotool as a teacher does it:
#   1. strokes A and B drawn apart with "draw_pencil", the pen put away;
#   2. a rubber band over both;
#   3. A dragged 400 px down: B goes with it, held and let go;
#   4. the lesson saved: both moved;
#   5. one undo from the command bar takes both back, one redo moves both.
# Then the stacking order through the history: strokes C to F drawn, A
# dragged alone (it goes on top), the lesson saved, every step undone (the
# board shows none of the strokes) and redone (each stroke where it was), and
# saved again: the shapes keep their order.
# Each step leaves a screenshot (kept when an output folder is given or the
# check fails):
#   01-drawn.png 02-banded.png 03-dragging.png 04-dragged.png 05-deselected.png
#   06-undone.png 07-redone.png 08-six.png 09-undone-all.png 10-redone-all.png
#   bash tests/canvas/selection_check.sh [KelpaLumo binary] [output folder]
# Needs Xvfb, openbox (xcompmgr), xdotool, ImageMagick and python3; exit 77
# (skipped) when a tool is missing, except under CI. Coordinates are for
# 1920 x 1080.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool import convert python3 openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_SELECTION_CHECK_DISPLAY:-}" ]; then
  exec env KL_SELECTION_CHECK_DISPLAY=1 KL_X_WM="${KL_X_WM:-openbox}" \
    bash "$here/../private_x.sh" "-screen 0 1920x1080x24" bash "$0" "$@"
fi
app=${1:-$here/../../build/test/bin/KelpaLumo}
out=${2:-}
own_out=
[ -n "$out" ] || { out=$(mktemp -d /tmp/selection-check.XXXXXX); own_out=1; }
mkdir -p "$out"
home=$(mktemp -d /tmp/selection-check-home.XXXXXX)
mkdir -p "$home/run" && chmod 700 "$home/run"
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run \
       ASAN_OPTIONS=detect_leaks=0
lesson=$out/lesson.klp
echo "window manager: $KL_X_WM"

# Waiting: the check waits on what it looks for, never on the clock (each
# wait gives up after 60 s, a hang); the sleeps inside the xdotool commands
# pace the input itself, as a hand does. Pictures are read from the
# program's window as the X server keeps it: xcompmgr may go on showing a
# window's earlier frames on the screen while the window holds the new ones.
# The screenshots show the screen.
limit=60
window() {
  local id
  id=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*$' || true)
  [ -n "$id" ] && [ "$id" != 0x0 ] && xwininfo -id "$id" >/dev/null 2>&1 && echo "$id"
}
grab() { local id; id=$(window) && timeout 10 import -window "$id" "$@" 2>/dev/null; }
window_sum() { grab -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
pixel() { grab -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1; }
# Until two grabs in a row are alike.
settle() {
  local previous current deadline=$((SECONDS + limit))
  previous=$(window_sum)
  while [ "$SECONDS" -lt "$deadline" ]; do
    current=$(window_sum)
    [ "$current" = "$previous" ] && return 0
    previous=$current
  done
  echo "the window never held still"; exit 1
}
# act WHAT COMMAND...: gives the input, then waits until the window shows a
# change and holds still again.
act() {
  local what=$1 before deadline=$((SECONDS + limit))
  shift
  before=$(window_sum)
  "$@"
  while [ "$(window_sum)" = "$before" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "nothing changed in the window after: $what"; shot stuck; exit 1; }
  done
  settle
}
start() {
  "$app" "$lesson" >>"$out/app.log" 2>&1 &
  app_pid=$!
  local deadline=$((SECONDS + limit))
  until [ "$(pixel 1000 1075)" = "#383838" ]; do
    kill -0 "$app_pid" 2>/dev/null || { echo "the program ended at start:"; tail -20 "$out/app.log"; exit 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "the command bar never showed"; exit 1; }
    sleep 0.1
  done
  settle
}
stop() { kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=; }
# shot NAME: the screen, and the window as the checks read it.
shot() {
  shot_name=$1
  import -window root "$out/$1.png"
  grab "$out/.$1-window.png" || true
}
click() { act "click $1 $2" xdotool mousemove "$1" "$2" click 1; }
# press X Y N: N presses of a command bar button, half a second apart (two
# closer ones would be a double click); the window settles between them.
press() {
  local i last=0 wait_ns
  for i in $(seq 1 "$3"); do
    wait_ns=$((last + 500000000 - $(date +%s%N)))
    [ "$wait_ns" -le 0 ] || sleep "$(printf '0.%09d' "$wait_ns")"
    last=$(date +%s%N)
    xdotool mousemove "$1" "$2" click 1
    settle
  done
}
# stroke X Y: 30 moves of (12, 3) with a saw-tooth of 30 px on top, so
# from (X, Y) to about (X + 360, Y + 120).
stroke() {
  local steps=() i
  for i in $(seq 1 30); do
    steps+=(mousemove $(($1 + 12 * i)) $(($2 + 3 * i + (i % 6) * 6)) sleep 0.02)
  done
  act "stroke $1 $2" xdotool mousemove "$1" "$2" mousedown 1 "${steps[@]}" mouseup 1
}
# drag X Y DX DY N: a straight drag in N steps; drag_hold leaves the button
# down at the end.
drag_moves() {
  local i
  for i in $(seq 1 "$5"); do
    echo mousemove $(($1 + $3 * i / $5)) $(($2 + $4 * i / $5)) sleep 0.03
  done
}
drag() {
  # shellcheck disable=SC2046
  act "drag $1 $2" xdotool mousemove "$1" "$2" mousedown 1 sleep 0.05 $(drag_moves "$@") sleep 0.1 mouseup 1
}
drag_hold() {
  # shellcheck disable=SC2046
  act "drag $1 $2" xdotool mousemove "$1" "$2" mousedown 1 sleep 0.05 $(drag_moves "$@")
}
save() {
  local before deadline
  before=$(stat -c '%y %s %i' "$lesson")
  click 1888 1055
  xdotool mousemove 1685 973 click 1
  deadline=$((SECONDS + limit))
  until [ "$(stat -c '%y %s %i' "$lesson")" != "$before" ] && unzip -tq "$lesson" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "the lesson was not saved"; exit 1; }
    sleep 0.1
  done
  settle
}
drawing() { unzip -p "$lesson" drawing.json; }
# ink X Y W H: dark pixels of the last shot's window picture in the rectangle.
ink() {
  convert "$out/.$shot_name-window.png" -crop "$3x$4+$1+$2" +repage -colorspace gray -threshold 50% \
    -negate -format '%[fx:mean*w*h]' info: | cut -d. -f1
}
fail=0
# expect WHAT RECT more|none: a stroke's ink in the middle of its rectangle
# (where its selection frame does not run), or none in the whole rectangle.
expect() {
  local what=$1 kind=$6 seen
  if [ "$kind" = more ]; then
    seen=$(ink $(($2 + 60)) $(($3 + 20)) $(($4 - 120)) $(($5 - 40)))
    [ "${seen:-0}" -ge 150 ] && { echo "$shot_name: $what shows ($seen px)"; return 0; }
  else
    seen=$(ink "$2" "$3" "$4" "$5")
    [ "${seen:-0}" -le 20 ] && { echo "$shot_name: $what is empty"; return 0; }
  fi
  echo "$shot_name: $what: $seen px of ink, expected $kind"
  fail=1
}
python3 - "$lesson" <<'PY'
import json, sys, zipfile
doc = {"originalBoardWidth": 1920, "originalBoardHeight": 1080, "currentPage": 0,
       "background": -1, "instruments": [],
       "pages": [{"shapes": [], "instruments": [], "background": -1}]}
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("drawing.json", json.dumps(doc))
PY

# Where the strokes lie: A from (200, 300), B from (1000, 300), each about
# 360 x 120; dragged 400 down; A dragged 200 up again; C to F from (50, 100),
# (520, 100), (990, 100) and (1460, 100).
a_at=(190 290 380 140) b_at=(990 290 380 140)
a_moved=(190 690 380 140) b_moved=(990 690 380 140)
a_up=(190 490 380 140)
c_at=(40 90 380 140) d_at=(510 90 380 140) e_at=(980 90 380 140) f_at=(1450 90 380 140)
declare -A place=([a_at]="A's first place" [a_moved]="A's place 400 px down" [a_up]="A's last place"
                  [b_at]="B's first place" [b_moved]="B's last place"
                  [c_at]="C" [d_at]="D" [e_at]="E" [f_at]="F")

# 1. Two strokes, and the pen put away (the same pen again: no tool).
start
click 525 1027                # the popup zone of "draw"
click 542 975                 # "draw_pencil"
stroke 200 300
stroke 1000 300
click 542 975                 # the pencil off
click 758 938                 # close the popup
shot 01-drawn

# 2. A rubber band over both: both get handles.
drag 100 150 1400 450 30
shot 02-banded

# 3. A dragged by a point of its own: B moves with it while held and after.
drag_hold 380 363 0 400 20
shot 03-dragging
expect "B, held, where it was" "${b_at[@]}" none
expect "B, held, where it is dragged" "${b_moved[@]}" more
act "release" xdotool mouseup 1
shot 04-dragged
expect "A where it was" "${a_at[@]}" none
expect "B where it was" "${b_at[@]}" none
expect "A moved" "${a_moved[@]}" more
expect "B moved" "${b_moved[@]}" more
click 1800 600                # deselect: nothing but the strokes shows
shot 05-deselected
expect "A where it was" "${a_at[@]}" none
expect "B where it was" "${b_at[@]}" none
expect "A moved" "${a_moved[@]}" more
expect "B moved" "${b_moved[@]}" more

# 4. Saved: both strokes moved.
save
drawing >"$out/moved.json"
python3 - "$out/moved.json" <<'PY' || fail=1
import json, sys
shapes = json.load(open(sys.argv[1]))["pages"][0]["shapes"]
tops = [s["y"] - s["height"] / 2 for s in shapes]
print("saved strokes' tops:", ["%.0f" % t for t in tops])
if len(shapes) != 2 or not all(t > 600 for t in tops):
    print("the saved lesson does not have both strokes moved"); sys.exit(1)
PY

# 5. One undo, one redo (the command bar's buttons).
press 1743 1055 1
shot 06-undone
expect "A back" "${a_at[@]}" more
expect "B back" "${b_at[@]}" more
expect "A's moved place" "${a_moved[@]}" none
expect "B's moved place" "${b_moved[@]}" none
press 1803 1055 1
shot 07-redone
expect "A moved again" "${a_moved[@]}" more
expect "B moved again" "${b_moved[@]}" more
expect "A's first place" "${a_at[@]}" none
expect "B's first place" "${b_at[@]}" none

# 6. The stacking order: four strokes more, A dragged alone on top of them.
# (110 px apart: strokes closer than 60 px within 7 s make a group)
click 1800 600
click 525 1027
click 542 975
stroke 50 100
stroke 520 100
stroke 990 100
stroke 1460 100
click 542 975
click 758 938
drag 380 763 0 -200 20
click 1800 600
shot 08-six
save
drawing >"$out/before.json"
press 1743 1055 8
shot 09-undone-all
for at in a_at a_moved a_up b_at b_moved c_at d_at e_at f_at; do
  declare -n rect=$at
  expect "all undone, ${place[$at]}" "${rect[@]}" none
done
press 1803 1055 8
shot 10-redone-all
for at in a_up b_moved c_at d_at e_at f_at; do
  declare -n rect=$at
  expect "all redone, ${place[$at]}" "${rect[@]}" more
done
for at in a_at a_moved b_at; do
  declare -n rect=$at
  expect "all redone, ${place[$at]}" "${rect[@]}" none
done
save
drawing >"$out/after.json"
stop
python3 - "$out/before.json" "$out/after.json" <<'PY' || fail=1
import json, sys
before, after = (json.load(open(p))["pages"][0]["shapes"] for p in sys.argv[1:3])
place = lambda shapes: [(round(s["x"]), round(s["y"])) for s in shapes]
print("stacking order before undo all:", place(before))
print("stacking order after redo all: ", place(after))
if len(before) != 6:
    print("expected six strokes"); sys.exit(1)
if place(before) != place(after):
    print("undo all and redo all changed the stacking order"); sys.exit(1)
PY

if [ -n "$own_out" ] && [ "$fail" = 0 ]; then
  rm -rf "$out"
else
  echo "pictures in $out"
fi
exit $fail
