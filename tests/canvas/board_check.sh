#!/usr/bin/env bash
# Replays the board check as a user would, in the real program on a private
# Xvfb 1920 x 1080 (no window manager) with a fresh home, driven by xdotool:
#   1. two strokes drawn and saved, then set to the marker and pencil styles
#      (no button makes those) and the lesson reopened;
#   2. strokes drawn with "draw_pencil" (solid), "draw_pen" (calligraphic) and
#      "draw_marker" (highlighter);
#   3. a tap selects the solid stroke, a drag moves it, its bottom-right
#      corner handle turns it;
#   4. a rubber band selects the calligraphic and highlighter strokes, and a
#      shake of one of them groups them; the same finger drags the group on;
#   5. the lesson is saved (before.json), every step undone from the command
#      bar, every step redone, and saved again (after.json).
# Each step leaves a screenshot (kept when an output folder is given or the
# check fails); the check fails unless the two saved lessons
# are equal key for key and the grouped strokes show ink where they lie.
# X has no touch here: pinches are checked in-process (pinch_demo.sh).
#   bash tests/canvas/board_check.sh [KelpaLumo binary] [output folder]
# Needs Xvfb, xdotool, ImageMagick and python3. Coordinates are for 1920 x 1080.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool import python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_BOARD_CHECK_DISPLAY:-}" ]; then
  exec env KL_BOARD_CHECK_DISPLAY=1 bash "$here/../private_x.sh" "-screen 0 1920x1080x24" bash "$0" "$@"
fi
app=${1:-$here/../../build/test/bin/KelpaLumo}
out=${2:-}
own_out=
[ -n "$out" ] || { out=$(mktemp -d /tmp/board-check.XXXXXX); own_out=1; }
mkdir -p "$out"
home=$(mktemp -d /tmp/board-check-home.XXXXXX)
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

. "$here/../screen_check.sh"
# press X Y N: N presses of the button at X Y (a press that finds nothing
# left to undo or redo does nothing). Two presses on one button closer than
# the double-click time would be one double click, so each comes half a
# second after the one before (input pacing); the screen settles between
# them. The save that follows waits until the file is written, so every
# press has been handled by then.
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
# stroke X Y DX DY N: N moves of (DX, DY) with a saw-tooth of 30 px on top.
stroke() {
  local steps=() i
  for i in $(seq 1 "$5"); do
    steps+=(mousemove $(($1 + $3 * i)) $(($2 + $4 * i + (i % 6) * 6)) sleep 0.02)
  done
  act "stroke $1 $2" xdotool mousemove "$1" "$2" mousedown 1 "${steps[@]}" mouseup 1
}
draw_popup() { click 525 1027; }   # the popup zone of "draw"
drawing() { unzip -p "$lesson" drawing.json; }
# ink_in X Y W H: pixels of the last shot in the rectangle that are not near white.
ink_in() {
  convert "$out/$shot_name.png" -crop "$3x$4+$1+$2" +repage -colorspace gray -threshold 92% \
    -negate -format '%[fx:mean*w*h]' info: | cut -d. -f1
}
python3 - "$lesson" <<'PY'
import json, sys, zipfile
doc = {"originalBoardWidth": 1920, "originalBoardHeight": 1080, "currentPage": 0,
       "background": -1, "instruments": [],
       "pages": [{"shapes": [], "instruments": [], "background": -1}]}
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("drawing.json", json.dumps(doc))
PY

# 1. Two strokes for the marker and pencil styles.
start
draw_popup
click 542 975                 # "draw_pencil"
stroke 150 700 12 3 30
stroke 900 700 12 3 30
save
stop
python3 - "$lesson" <<'PY'
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    entries = {n: z.read(n) for n in z.namelist()}
doc = json.loads(entries["drawing.json"])
shapes = doc["pages"][0]["shapes"]
assert len(shapes) == 2, shapes
shapes[0]["lineStyle"], shapes[1]["lineStyle"] = 2, 3   # marker, pencil
entries["drawing.json"] = json.dumps(doc).encode()
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for n, data in entries.items():
        z.writestr(n, data)
PY

# 2. Solid, calligraphic and highlighter strokes.
start
shot 01-reopened
draw_popup
click 542 975                 # "draw_pencil": solid
stroke 150 150 12 3 30
click 603 975                 # "draw_pen": calligraphic
stroke 700 150 12 3 30
click 661 975                 # "draw_marker": highlighter
stroke 1250 150 12 3 30
shot 02-strokes
click 661 975                 # the highlighter off: no tool
click 758 938                 # close the popup

# 3. Tap, drag, turn.
click 270 204
shot 03-tapped
drag 270 204 100 350 20
shot 04-dragged
# The selection frame as drawn: the bounding box of its green handles. Where
# the stroke's own points fell under load decides its frame, so the corner
# handle is found on the screen, not assumed.
read -r fw fh fx fy < <(convert "$out/04-dragged.png" -fuzz 12% -fill black +opaque '#96FF96' \
  -fill white -opaque '#96FF96' -format '%@\n' info: | tr 'x+' '  ')
[ -n "$fy" ] || { echo "no selection frame after the drag"; exit 1; }
arc=$(python3 -c "
import math
cx, cy = $fx + $fw / 2, $fy + $fh / 2
hx, hy = $fx + $fw - 5, $fy + $fh - 5
r, a0 = math.hypot(hx - cx, hy - cy), math.atan2(hy - cy, hx - cx)
print(' '.join('mousemove %d %d sleep 0.03' % (cx + r * math.cos(a0 + math.radians(35) * i / 20),
                                               cy + r * math.sin(a0 + math.radians(35) * i / 20))
               for i in range(1, 21)))")
# shellcheck disable=SC2086
act "turn" xdotool mousemove $((fx + fw - 5)) $((fy + fh - 5)) mousedown 1 sleep 0.05 $arc sleep 0.1 mouseup 1
shot 05-turned

# 4. Rubber band over two strokes, shake them into a group, drag it down.
drag 650 100 1100 240 30
shot 06-lassoed
steps=()
for i in $(seq 1 10); do steps+=(mousemove $((857 + (i % 2) * 70)) 207 sleep 0.08); done
for i in $(seq 1 15); do steps+=(mousemove 857 $((207 + 20 * i)) sleep 0.04); done
act "shake" xdotool mousemove 857 207 mousedown 1 sleep 0.05 "${steps[@]}" sleep 0.1 mouseup 1
shot_name=07-grouped
shot $shot_name
# The two strokes now lie 300 px lower, inside the group's frame.
grouped_ink=$(ink_in 650 400 1000 200)
click 1700 900
shot_name=08-deselected
shot $shot_name
resting_ink=$(ink_in 650 400 1000 200)

# 5. Save, undo all, redo all, save.
save
drawing >"$out/before.json"
press 1743 1055 8
shot 09-undone
press 1803 1055 8
shot 10-redone
save
drawing >"$out/after.json"
stop

fail=0
python3 - "$out/before.json" "$out/after.json" <<'PY' || fail=1
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:3])
def diff(a, b, path=""):
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            if k not in a or k not in b:
                yield f"{path}/{k}: only in {'after' if k not in a else 'before'}"
            else:
                yield from diff(a[k], b[k], f"{path}/{k}")
    elif isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            yield f"{path}: {len(a)} items before, {len(b)} after"
        for i, (x, y) in enumerate(zip(a, b)):
            yield from diff(x, y, f"{path}[{i}]")
    elif a != b:
        yield f"{path}: {a!r} before, {b!r} after"
d = list(diff(a, b))
shapes = a["pages"][0]["shapes"]
kinds = sorted((s["type"], s.get("lineStyle", -1), len(s.get("children", []))) for s in shapes)
print("shapes before the undos:", kinds)
expected = sorted([("scribble", 0, 0), ("scribble", 2, 0), ("scribble", 3, 0), ("container", -1, 2)])
if kinds != expected:
    print("expected", expected); sys.exit(1)
# The solid stroke was drawn at y 150..270, dragged 350 down and turned.
solid = next(s for s in shapes if s["type"] == "scribble" and s["lineStyle"] == 0)
print("solid stroke: top %.0f, angle %.1f" % (solid["y"], solid["angle"]))
if not (solid["y"] > 400 and 10 < solid["angle"] < 60):
    print("the solid stroke was not moved and turned"); sys.exit(1)
group = next(s for s in shapes if s["type"] == "container")
left, top = group["x"] - group["width"] / 2, group["y"] - group["height"] / 2
for c in group["children"]:
    inside = left <= c["x"] and top <= c["y"] and c["x"] + c["width"] <= left + group["width"] \
        and c["y"] + c["height"] <= top + group["height"]
    print("grouped stroke at (%.0f, %.0f), inside its group's frame: %s" % (c["x"], c["y"], inside))
    if not inside or c["y"] < 400:
        print("the grouped strokes did not move with their group"); sys.exit(1)
print("\n".join(d) if d else "the lesson after undo all and redo all equals the one before, key for key")
sys.exit(1 if d else 0)
PY
echo "ink of the group after the shake: $grouped_ink px selected, $resting_ink px resting"
if [ "${grouped_ink:-0}" -lt 300 ] || [ "${resting_ink:-0}" -lt 300 ]; then
  echo "the grouped strokes do not show"
  fail=1
fi
if [ -n "$own_out" ] && [ "$fail" = 0 ]; then
  rm -rf "$out"
else
  echo "pictures in $out"
fi
exit $fail
