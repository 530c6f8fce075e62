#!/usr/bin/env bash
# Task cards moved on and off a board between undo steps, in the real program
# on a private Xvfb 1920 x 1080 (no window manager) with a fresh home, driven
# by xdotool, on a lesson written here as board_lesson writes one (a board of
# the four default columns with "Task 1" to "Task 3" in "To Do", on a
# 1280 x 720 page shown at 1.5):
#   1. "Task 2" edited on the board ("Edited"), dragged into "Verify" (a step
#      of its own), the drag undone: "Edited" lies in its slot in "To Do"
#      again, and the redo gives it back at the top of "Verify";
#   2. "Task 3" dragged off the board onto the page, duplicated from its hold
#      menu, the copy dragged into "In Progress" (where it shows at once),
#      the copy's drop undone and redone: the copy lies on the board again,
#      never also on the page;
#   3. "Task 3" moved on the page, then dragged into "Done", the drop undone:
#      it lies on the page where it was moved, and the redo puts it at the
#      top of "Done" with no frame of a selection left.
# After each, the lesson is saved and read: which column holds which card,
# and which cards lie on the page itself (each card once). Each step leaves
# a screenshot (kept when an output folder is given or the check fails).
#   bash tests/shapes/structured/card_undo_check.sh [KelpaLumo binary] [output folder]
# Needs Xvfb, xdotool, ImageMagick, unzip and python3; exit 77 (skipped)
# when a tool is missing, except under CI. Coordinates are for 1920 x 1080.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool import convert unzip python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_CARD_CHECK_DISPLAY:-}" ]; then
  exec env KL_CARD_CHECK_DISPLAY=1 bash "$here/../../private_x.sh" "-screen 0 1920x1080x24" bash "$0" "$@"
fi
app=${1:-$here/../../../build/test/bin/KelpaLumo}
out=${2:-}
own_out=
[ -n "$out" ] || { out=$(mktemp -d /tmp/card-check.XXXXXX); own_out=1; }
mkdir -p "$out"
home=$(mktemp -d /tmp/card-check-home.XXXXXX)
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
def card(k):
    return {"type": "task", "title": "Task %d" % k, "description": "<p>Step %d of the term project.</p>" % k,
            "priority": 0, "x": 0, "y": 0, "width": 200, "height": 120}
columns = [{"title": "To Do", "tasks": [card(k) for k in (1, 2, 3)]}]
columns += [{"title": title, "tasks": []} for title in ("In Progress", "Verify", "Done")]
board = {"type": "taskBoard", "x": 560, "y": 330, "width": 1000, "height": 560, "columns": columns}
doc = {"originalBoardWidth": 1280, "originalBoardHeight": 720, "currentPage": 0, "background": -1,
       "instruments": [], "pages": [{"shapes": [board], "instruments": [], "background": -1}]}
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("drawing.json", json.dumps(doc))
PY

. "$here/../../screen_check.sh"
# Undo and Redo on the command bar; two presses closer than the double-click
# time would be one double click, so each waits half a second first.
undo() { sleep 0.5; act "undo" xdotool mousemove 1743 1055 click 1; }
redo() { sleep 0.5; act "redo" xdotool mousemove 1803 1055 click 1; }
hold() { act "hold $1 $2" xdotool mousemove "$1" "$2" mousedown 1 sleep 1.5 mouseup 1; }
# expect WHAT LAYOUT: the saved lesson's cards, column by column and then the
# page's, as "To Do: Task 1 | In Progress: | ... | page: Task 3".
expect() {
  local got
  got=$(unzip -p "$lesson" drawing.json | python3 -c '
import json, sys
page = json.load(sys.stdin)["pages"][0]["shapes"]
parts = []
for shape in page:
    if shape.get("type") == "taskBoard":
        titles = ["To Do", "In Progress", "Verify", "Done"]
        for i, column in enumerate(shape["columns"]):
            title = column.get("title", titles[i] if i < len(titles) else "")
            parts.append("%s: %s" % (title, ", ".join(t.get("title", "") for t in column.get("tasks", []))))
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
# card_at X Y WHAT: the card's grey shows there (a column's white, or the
# page's, does not).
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
# no_frame: no selection handle (light green) on the screen.
no_frame() {
  local green
  green=$(convert "$out/$1.png" -fuzz 12% -fill black +opaque '#96FF96' -fill white -opaque '#96FF96' \
    -format '%[fx:mean*w*h]' info: | cut -d. -f1)
  [ "$green" -eq 0 ] || { echo "$1: a selection frame is shown ($green pixels)"; exit 1; }
}

# Where to take a card in "To Do" (its rows below "Add Task"), and points of
# the cards' grey below their text in the first and third slots of the
# other columns.
row2_y=448
progress_x=561 verify_x=933 done_x=1305 slot0_y=237 slot2_y=488

start
shot 01-start

# 1. Edited on the board, dragged into another column, the edit undone.
click 281 $row2_y                # selects the board
sleep 0.5
click 281 $row2_y                # opens "Task 2"
act "type" xdotool type --delay 50 "Edited"
click 1150 770                   # OK
shot 02-edited
drag 281 $row2_y 745 -250 25     # into "Verify"
shot 03-dragged
undo
shot 04-edit-undone
card_at 281 $row2_y "after the undo"
no_card_at $verify_x $slot0_y "after the undo"
save
expect "the drag undone" "To Do: Task 1, Edited, Task 3 | In Progress: | Verify: | Done: | page:"
redo
shot 05-edit-redone
card_at $verify_x $slot0_y "after the redo"
save
expect "the drag redone" "To Do: Task 1, Task 3 | In Progress: | Verify: Edited | Done: | page:"

# 2. Off the board, duplicated, the copy dropped onto the board, the
# duplication undone and redone.
drag 281 $row2_y 1473 -25 25     # "Task 3" onto the page, right of the board
shot 06-taken-out
hold 1790 430
shot 07-hold-menu
click 1825 758                   # "Duplicate"
shot 08-duplicated
drag 1741 488 -1088 -290 30      # the copy into "In Progress"
shot 09-copy-dropped
card_at $progress_x $slot0_y "the dropped copy"
save
expect "the copy dropped" "To Do: Task 1 | In Progress: Task 3 | Verify: Edited | Done: | page: Task 3"
undo
shot 10-duplication-undone
redo
shot 11-duplication-redone
save
expect "the duplication undone and redone" "To Do: Task 1 | In Progress: Task 3 | Verify: Edited | Done: | page: Task 3"

# 3. Moved on the page, dropped onto the board, the move undone.
click 1700 1000                  # nothing selected
drag 1780 440 50 200 20          # "Task 3" down the page
shot 12-moved
drag 1830 640 -430 -390 30       # into "Done"
shot 13-dropped
undo
shot 14-move-undone
no_card_at $done_x $slot0_y "after the drop's undo"
card_at 1830 640 "after the drop's undo"
save
expect "the drop undone" "To Do: Task 1 | In Progress: Task 3 | Verify: Edited | Done: | page: Task 3"

# The drop redone: "Task 3" lies at the top of "Done", and no frame of a
# selection is left.
redo
shot 15-drop-redone
card_at $done_x $slot0_y "after the drop's redo"
no_frame 15-drop-redone
save
expect "the drop redone" "To Do: Task 1 | In Progress: Task 3 | Verify: Edited | Done: Task 3 | page:"
passed=1
echo "card undo check passed"
