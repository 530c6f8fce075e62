#!/usr/bin/env bash
# A task board given back by undo all and redo all, in the real program on a
# private Xvfb 1920 x 1080 under a window manager (KL_X_WM: openbox, the
# default, or openbox+xcompmgr; KL_XCOMPMGR_OPTIONS=-c for its soft shadows),
# with a fresh home, driven by xdotool as a teacher does it, on a board of
# three columns, To Do: Task 1, Task 2, Task 3 | Doing: Task 4 | Done: Task 5:
#   1. "Task 3" dragged off the board onto the page;
#   2. duplicated from its hold menu, the copy dragged into "Doing";
#   3. "Task 3" copied from its hold menu, pasted (Ctrl+V), the paste
#      dragged into "Done";
#   4. "Task 1" dragged from "To Do" into "Doing";
#   5. "Task 2" edited on the board: a tap selects the board, the next opens
#      the editor, "Edited" typed and OK pressed.
# Each is one step (seven in all). The lesson is saved and read after them;
# then every step is undone, one more undo changes nothing, and the lesson
# holds the board it began with, nothing on the page, the screen showing
# "Task 3" in its column and no selection frame; then every step is redone
# and the lesson holds what the five gestures made. Along the way the screen
# shows a card that an undo put back in its column without a selection frame,
# and "Task 3" on the page over the board after "Task 2"'s edit. Each step
# leaves a screenshot (kept when an output folder is given or the check
# fails).
#   bash tests/shapes/structured/board_undo_check.sh [KelpaLumo binary] [output folder]
# Needs Xvfb, openbox (xcompmgr), xdotool, xprop, xwininfo, ImageMagick, unzip
# and python3; exit 77 (skipped) when a tool is missing, except under CI.
# Coordinates are for 1920 x 1080.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools=(Xvfb xdotool xprop xwininfo import convert unzip python3 openbox)
[ "${KL_X_WM:-openbox}" = openbox+xcompmgr ] && tools+=(xcompmgr)
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_BOARD_CHECK_DISPLAY:-}" ]; then
  exec env KL_BOARD_CHECK_DISPLAY=1 KL_X_WM="${KL_X_WM:-openbox}" \
    bash "$here/../../private_x.sh" "-screen 0 1920x1080x24" bash "$0" "$@"
fi
app=${1:-$here/../../../build/test/bin/KelpaLumo}
out=${2:-}
own_out=
[ -n "$out" ] || { out=$(mktemp -d /tmp/board-undo-check.XXXXXX); own_out=1; }
mkdir -p "$out"
home=$(mktemp -d /tmp/board-undo-check-home.XXXXXX)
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
echo "window manager: $KL_X_WM ${KL_XCOMPMGR_OPTIONS:-}"

# Waiting: the check waits on what it looks for, never on the clock: the
# window showing a change after an input and then holding still, the saved
# lesson on disk (each wait gives up after `limit` seconds, a hang). The
# sleeps inside the xdotool commands pace the input itself (the speed of a
# drag, a hold), as a hand does. The window is read as the X server keeps it
# (a compositor may go on showing its earlier frames on the screen for a
# while); the screenshots show the screen.
limit=120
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
  echo "the window never held still"; shot unsettled; exit 1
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
# shot NAME: the screen, and the window as the checks read it.
shot() {
  shot_name=$1
  import -window root "$out/$1.png"
  grab "$out/.$1-window.png" || true
}
click() { act "click $1 $2" xdotool mousemove "$1" "$2" click 1; }
# drag X Y DX DY N: a straight drag in N steps.
drag() {
  local steps=() i
  for i in $(seq 1 "$5"); do
    steps+=(mousemove $(($1 + $3 * i / $5)) $(($2 + $4 * i / $5)) sleep 0.03)
  done
  act "drag $1 $2" xdotool mousemove "$1" "$2" mousedown 1 sleep 0.05 "${steps[@]}" sleep 0.1 mouseup 1
}
hold() { act "hold $1 $2" xdotool mousemove "$1" "$2" mousedown 1 sleep 1.5 mouseup 1; }
# Undo and Redo on the command bar. Presses land by turns 12 px apart in the
# button: two presses at one spot closer than the double-click time would be
# one double click, and the check does not wait on the clock for them.
turn=0
spot() { turn=$((1 - turn)); echo $(($1 - 6 + 12 * turn)); }
undo() { act "undo" xdotool mousemove "$(spot 1743)" 1055 click 1; }
redo() { act "redo" xdotool mousemove "$(spot 1803)" 1055 click 1; }
# home, save (then waits until the lesson on disk is a new, whole file); the
# home popup closes by itself when Save is chosen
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
# expect WHAT LAYOUT: the saved lesson's cards, column by column and then the
# page's, as "To Do: Task 1 | Doing: | Done: Task 5 | page: Task 3".
expect() {
  local got
  got=$(unzip -p "$lesson" drawing.json | python3 -c '
import json, sys
page = json.load(sys.stdin)["pages"][0]["shapes"]
parts = []
for shape in page:
    if shape.get("type") == "taskBoard":
        for column in shape["columns"]:
            parts.append("%s: %s" % (column.get("title", ""), ", ".join(t.get("title", "") for t in column.get("tasks", []))))
parts.append("page: " + ", ".join(s.get("title", "") for s in page if s.get("type") == "task"))
print(" | ".join(p.rstrip() for p in parts))')
  if [ "$got" != "$2" ]; then
    echo "$1: the lesson holds"
    echo "  $got"
    echo "not"
    echo "  $2"
    exit 1
  fi
  echo "$1: $got"
}
# card_at X Y WHAT: the card's grey shows there in the window (a column's
# white, or the page's, does not); no_card_at: it does not.
card_at() {
  local colour
  colour=$(pixel "$1" "$2")
  [ "$colour" = "#808080" ] || { echo "$3: no card at $1,$2 ($colour)"; exit 1; }
}
no_card_at() {
  local colour
  colour=$(pixel "$1" "$2")
  [ "$colour" != "#808080" ] || { echo "$3: a card at $1,$2"; exit 1; }
}
# no_frame NAME: no selection handle (light green) in the window of shot NAME.
no_frame() {
  local green
  green=$(convert "$out/.$1-window.png" -fuzz 12% -fill black +opaque '#96FF96' -fill white -opaque '#96FF96' \
    -format '%[fx:mean*w*h]' info: | cut -d. -f1)
  [ "$green" -eq 0 ] || { echo "$1: a selection frame is shown ($green pixels)"; exit 1; }
  echo "$1: no selection frame"
}

python3 - "$lesson" <<'PY'
import json, sys, zipfile
def card(k):
    return {"type": "task", "title": "Task %d" % k, "description": "<p>Step %d of the term project.</p>" % k,
            "priority": 0, "x": 0, "y": 0, "width": 200, "height": 120}
columns = [{"title": "To Do", "tasks": [card(k) for k in (1, 2, 3)]},
           {"title": "Doing", "tasks": [card(4)]}, {"title": "Done", "tasks": [card(5)]}]
board = {"type": "taskBoard", "x": 560, "y": 330, "width": 1000, "height": 560, "columns": columns}
doc = {"originalBoardWidth": 1280, "originalBoardHeight": 720, "currentPage": 0, "background": -1,
       "instruments": [], "pages": [{"shapes": [board], "instruments": [], "background": -1}]}
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("drawing.json", json.dumps(doc))
PY

# The board on the screen: 1500 x 840 from (90, 75), three columns 497 wide;
# card k of a column has its centre at y 200 + 125 k ("To Do" below its "Add
# Task" button, one slot lower); the centres of the columns' bodies.
todo_x=343 doing_x=840 done_x=1337
slot_y() { echo $((200 + 125 * $1)); }
# Below a card's text, where it shows only its grey.
foot_y() { echo $((237 + 125 * $1)); }
first="To Do: Task 1, Task 2, Task 3 | Doing: Task 4 | Done: Task 5 | page:"
last="To Do: Edited | Doing: Task 4, Task 3, Task 1 | Done: Task 5, Task 3 | page: Task 3"

start
shot 01-start
save
expect "at the start" "$first"

# 1. "Task 3" off the board onto the page, right of the board.
drag $todo_x "$(slot_y 3)" 1417 -175 25
shot 02-taken-out
# 2. Duplicated from its hold menu (held where the menu fits below and
# right of the press), the copy (32 px lower right, on top) into "Doing".
hold 1690 420
shot 03-hold-menu
click 1725 748                   # "Duplicate"
shot 04-duplicated
drag 1722 452 -882 -202 30       # the copy into "Doing", below "Task 4"
shot 05-copy-dropped
card_at $doing_x "$(foot_y 1)" "the copy in Doing"
# 3. Copied from its hold menu, pasted (20 px lower right), the paste into
# "Done", below "Task 5".
hold 1690 420
shot 06-hold-menu
click 1725 834                   # "Copy"
act "paste" xdotool key ctrl+v
shot 07-pasted
drag 1710 440 -373 -190 30
shot 08-paste-dropped
card_at $done_x "$(foot_y 1)" "the paste in Done"
# 4. "Task 1" from "To Do" into "Doing", below the copy.
drag $todo_x "$(slot_y 1)" 497 125 25
shot 09-moved
card_at $doing_x "$(foot_y 2)" "Task 1 in Doing"
# 5. "Task 2" (now first in "To Do") edited.
click $todo_x "$(slot_y 1)"      # selects the board
click $todo_x "$(slot_y 1)"      # opens "Task 2"
act "type" xdotool type --delay 50 "Edited"
click 1150 770                   # OK
shot 10-edited
# "Task 3" still lies on the page over the board's right edge.
card_at 1560 420 "Task 3 over the board after the edit"
save
expect "after the gestures" "$last"

# Every step undone; the sixth undo puts "Task 1" back in "To Do", with no
# selection frame.
for k in 1 2 3 4 5 6; do
  undo
done
shot 11-six-undone
card_at $todo_x "$(foot_y 1)" "Task 1 back in To Do"
no_frame 11-six-undone
undo
shot 12-undone-all
# Once more: nothing changes (the lesson saved after it is the first).
xdotool mousemove "$(spot 1743)" 1055 click 1
save
shot 13-undone-all-saved
expect "after undoing all" "$first"
card_at $todo_x "$(foot_y 3)" "Task 3 back in To Do"
no_card_at 1760 420 "the page after undoing all"
no_frame 12-undone-all

for k in 1 2 3 4 5 6 7; do
  redo
done
shot 14-redone-all
save
expect "after redoing all" "$last"
card_at $doing_x "$(foot_y 2)" "Task 1 in Doing after redoing all"
card_at $done_x "$(foot_y 1)" "the paste in Done after redoing all"
passed=1
echo "board undo check passed"
