#!/usr/bin/env bash
# The sports field's own buttons in the program itself, in the sport edition
# (installation.ini with edition=sport beside a copy of the program), under
# openbox on a private Xvfb 1280 x 800 (tests/private_x.sh with KL_X_WM),
# driven with xdotool as a teacher does:
#   1. the "sport" button of the command bar, OK in the game settings: the
#      field fills the board between its two team rosters, clear of the
#      command bar;
#   2. the field's button strip shows above it, on the board, without the
#      field being selected: settings, snapshot, reset, solid and dotted
#      annotation, wipe, colours, animation, and full screen at the right;
#   3. a long press on the grass leaves nothing behind (an empty menu once
#      stayed there as a dark dot);
#   4. a tap on the strip's animation button opens the formation animation;
#   5. a formation is recorded: the time line stepped to 3, a player dragged;
#      stepped back to 0 the player stands at its start again, stepped on to
#      3 it stands where it was dragged.
# Then a lesson saved while fields filled the whole board (a soccer field
# over 1280 x 740, its players on their start places there, home player 10
# elsewhere in a key frame at 3, a play button beside it), opened:
#   6. the field is fitted as a new one is: its strip lies where the new
#      field's did, its players stand where a new field has them;
#   7. the strip's animation button opens the animation; at 3 player 10
#      stands where the key frame puts it on the fitted field;
#   8. player 7 dragged with the mouse lands where it is let go (its disc
#      moves as far as the pointer did), and the formation keeps it there:
#      back at 0 it stands at its start, at 3 again where it was let go;
#   9. the play button starts the activity; a long press on the grass offers
#      "Stop activity", whose tap stops it.
# Screenshots in the output folder:
#   field-inserted.png   the field as inserted, its button strip above it
#   long-press.png       after a long press on the grass: nothing left there
#   animation-strip.png  the animation strip, opened from the field's strip
#   formation-at-3.png   the player dragged with the time line at 3
#   formation-at-0.png   the time line back at 0, the player at its start
#   old-field-opened.png the old lesson's field, fitted, its strip on the board
#   old-field-at-3.png   its key frame at 3, player 10 moved
#   old-field-dragged.png player 7 dragged with the mouse at 3
#   hold-stop-activity.png a long press on the grass during the activity
#   activity-stopped.png after "Stop activity"
#   bash tests/sports/field_buttons_check.sh [KelpaLumo binary] [output folder]
# Every step waits for what the screen shows before the next; each wait gives
# up after 60 s. The sleeps inside the xdotool input pace it as a hand does.
# Needs Xvfb, openbox, xdotool, ImageMagick and python3.
# Exit 77 (skipped) when a tool is missing, except under CI.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool import python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_FIELD_CHECK_DISPLAY:-}" ]; then
  exec env KL_FIELD_CHECK_DISPLAY=1 KL_X_WM=openbox bash "$here/../private_x.sh" "-screen 0 1280x800x24" bash "$0" "$@"
fi
program=$(realpath "${1:-$here/../../build/test/bin/KelpaLumo}")
out=${2:-$(mktemp -d /tmp/field-check.XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/field-check-work.XXXXXX)
app_pid=
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT

# The program reads installation.ini beside itself: a copy of it in a folder
# of its own (the libraries come by their absolute run path), with what lies
# beside the original.
mkdir -p "$work/bin"
cp "$program" "$work/bin/"
for entry in "$(dirname "$program")"/*; do
  [ -e "$work/bin/$(basename "$entry")" ] || ln -s "$entry" "$work/bin/"
done
printf 'edition=sport\n' >"$work/bin/installation.ini"
home=$work/home
mkdir -p "$home/run"
chmod 700 "$home/run"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run ASAN_OPTIONS=detect_leaks=0 \
       QT_QPA_PLATFORM=xcb \
       QT_LOGGING_RULES="${QT_LOGGING_RULES:+$QT_LOGGING_RULES;}kelpalumo.canvas.gestures.debug=true"
lesson=$work/empty.klp old_lesson=$work/old-field.klp
python3 - "$lesson" "$old_lesson" <<'PY'
import json, sys, zipfile
def s32(v): return v - (1 << 32) if v >= 1 << 31 else v
white = s32(0xFFFFFFFF)
def write(path, shapes):
    doc = {"originalBoardWidth": 1280, "originalBoardHeight": 800, "currentPage": 0,
           "background": white, "instruments": [],
           "pages": [{"shapes": shapes, "instruments": [], "background": white}]}
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("drawing.json", json.dumps(doc))
write(sys.argv[1], [])
# The field as the sport button inserted it then: over the board less the
# command bar's 60 px, pinned, the players placed on it as on any field.
w, h = 1280, 740
guest = [(0, -0.87), (-0.6, -0.6), (-0.2, -0.65), (0.2, -0.65), (0.6, -0.6), (-0.6, -0.35),
         (-0.2, -0.4), (0.2, -0.4), (0.6, -0.35), (-0.2, -0.15), (0.2, -0.15)]
field = {"type": "sportsField", "x": w / 2, "y": h / 2, "width": w, "height": h, "pinned": True,
         "sport": 8, "homeTeamName": "Home", "guestTeamName": "Guests",
         "homeKeeperShirtColor": s32(0xFF801010), "homePlayerShirtColor": s32(0xFFD02020),
         "guestKeeperShirtColor": s32(0xFF102080), "guestPlayerShirtColor": s32(0xFF2040D0)}
shapes = [field]
for i, (x, y) in enumerate(guest + [(x, -y) for x, y in guest]):
    shapes.append({"type": "sportPlayer", "x": w / 2 + x * w / 2, "y": h / 2 + y * h / 2,
                   "width": 48, "height": 48, "number": i % 11 + 1, "shirtColor": white})
shapes.append({"type": "sportBall", "x": w / 2, "y": h / 2, "width": 48, "height": 48, "sport": 8})
refs = list(range(1, 23))
field["shapeRefs"] = [23] + refs
ten = shapes[11 + 10]  # home player 10: 300 px left and 230 px down at time 3
field["animationFrames"] = [
    {"time": 0, "positions": [{"shapeRef": r, "x": shapes[r]["x"], "y": shapes[r]["y"]} for r in refs + [23]]},
    {"time": 3, "positions": [{"shapeRef": 21, "x": ten["x"] - 300, "y": ten["y"] + 230}]}]
shapes.append({"type": "playButton", "x": 150, "y": 680, "width": 180, "height": 70})
write(sys.argv[2], shapes)
PY

limit=60
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1; }
shot() { import -window root "$out/$1"; }
# Waits until the pixel at x y is the colour, or is not it with "!".
await() {
  local x=$1 y=$2 want=$3 seen deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    seen=$(pixel "$x" "$y")
    if [ "${want#!}" != "$want" ]; then [ -n "$seen" ] && [ "$seen" != "${want#!}" ] && return 0
    else [ "$seen" = "$want" ] && return 0; fi
    kill -0 "$app_pid" 2>/dev/null || { echo "the program ended"; exit 1; }
    sleep 0.1
  done
  shot failed.png
  echo "($x, $y) stayed $seen, not $want (failed.png): $4"
  exit 1
}
# Waits until the program's output holds a line with the text.
await_output() {
  local deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    grep -qF "$1" "$work/app.log" && return 0
    kill -0 "$app_pid" 2>/dev/null || { echo "the program ended"; exit 1; }
    sleep 0.05
  done
  shot failed.png
  echo "the program never said \"$1\" (failed.png): $2"
  exit 1
}
screen_sum() { import -window root -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
# Gives the input, then waits until the screen changes and holds still.
act() {
  local what=$1 before previous current deadline=$((SECONDS + limit))
  shift
  before=$(screen_sum)
  "$@"
  while [ "$(screen_sum)" = "$before" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { shot failed.png; echo "nothing changed on the screen after: $what"; exit 1; }
  done
  previous=$(screen_sum)
  while [ "$SECONDS" -lt "$deadline" ]; do
    current=$(screen_sum)
    [ "$current" = "$previous" ] && return 0
    previous=$current
  done
  echo "the screen never held still after: $what"; exit 1
}
# The centre of the red (home) disc within 28 px of x y, to a tenth of a
# pixel: "x y", or "none".
disc_centre() {
  import -window root -crop "57x57+$(($1 - 28))+$(($2 - 28))" -depth 8 rgb:- 2>/dev/null | python3 -c '
import sys
x0, y0 = int(sys.argv[1]) - 28, int(sys.argv[2]) - 28
data = sys.stdin.buffer.read()
n = sx = sy = 0
for i in range(0, len(data) - 2, 3):
    if data[i] > 150 and data[i + 1] < 90 and data[i + 2] < 90:
        n += 1; sx += x0 + (i // 3) % 57; sy += y0 + (i // 3) // 57
print("%.1f %.1f" % (sx / n, sy / n) if n > 200 else "none")' "$1" "$2"
}
# Fails unless the disc found near x y has its centre within `within` px of
# cx cy.
await_disc() {
  local x=$1 y=$2 cx=$3 cy=$4 within=$5 seen deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    seen=$(disc_centre "$x" "$y")
    [ "$seen" != none ] && python3 -c 'import sys; a = list(map(float, sys.argv[1:5])); sys.exit(abs(a[0] - a[2]) > float(sys.argv[5]) or abs(a[1] - a[3]) > float(sys.argv[5]))' $seen "$cx" "$cy" "$within" && return 0
    sleep 0.1
  done
  shot failed.png
  echo "the disc near ($x, $y) is centred at ${seen:-none}, not within $within px of ($cx, $cy) (failed.png): $6"
  exit 1
}
glide() { # x0 y0 x1 y1: the pointer held down in 15 steps
  xdotool mousemove "$1" "$2" mousedown 1
  for i in $(seq 1 15); do
    xdotool mousemove $(($1 + ($3 - $1) * i / 15)) $(($2 + ($4 - $2) * i / 15)); sleep 0.04
  done
  xdotool mouseup 1
}

grass='#3C8D2F'
bar='#383838'
ring='#A0A0A4'
icon='#808080'
# The field's strip: the ring of each of its eight buttons (35 px apart), the
# arrows of the full-screen button, the animation button's arrow.
strip_y=19 first_ring=382 fullscreen=(872 8) animation=(641 19)
# The grass the finger holds (the hold's progress ring fills around it).
held=(470 410)
# Player 7 of the lower team, on its disc (left of the number), and where it
# is dragged to; the animation strip's time line and its step buttons.
player=(574 505) dragged=(530 630) timeline=(616 340) back=(575 423) next=(657 423)

# Waits until the screen holds still.
settle() {
  local previous current deadline=$((SECONDS + limit))
  previous=$(screen_sum)
  while [ "$SECONDS" -lt "$deadline" ]; do
    current=$(screen_sum)
    [ "$current" = "$previous" ] && return 0
    previous=$current
  done
  echo "the screen never held still after: $1"; exit 1
}

# 1. The field, from the command bar's "sport" button and the game settings' OK.
"$work/bin/KelpaLumo" "$lesson" >"$work/app.log" 2>&1 &
app_pid=$!
await 1103 775 "$bar" "the command bar"
await 700 300 '#FFFFFF' "the empty board"
xdotool mousemove 537 775 click 1
await 600 580 '#565656' "the game settings"
xdotool mousemove 916 624 click 1
await "${held[@]}" "$grass" "the field on the board"

# 2. Its button strip, on the board above the field, the field not selected.
for i in 0 1 2 3 4 5 6 7; do
  await $((first_ring + 35 * i)) "$strip_y" "$ring" "strip button $((i + 1)) above the field"
done
await "${fullscreen[@]}" "$icon" "the full-screen button at the strip's right"
await "${animation[@]}" "$icon" "the animation button"
await "${player[@]}" '!'"$grass" "the players on the field"
settle "the field's insertion"
shot field-inserted.png

# 3. A long press on the grass: held until the program says the hold fired
# (its progress ring shows for less than half a second, and a loaded machine
# may draw no frame of it), then let go.
xdotool mousemove "${held[@]}" mousedown 1
await_output "hold at" "the hold on the grass"
xdotool mouseup 1
settle "the long press"
# Nothing stays where the finger was (an empty menu's panel showed as a
# dark dot there, and stayed over other pages and dialogs).
for dx in 0 5 9 14; do
  seen=$(pixel $((held[0] + dx)) $((held[1] + dx)))
  [ "$seen" = "$grass" ] || { shot failed.png; echo "($((held[0] + dx)), $((held[1] + dx))) is $seen after the long press, not the grass"; exit 1; }
done
[ "$(pixel "${animation[@]}")" = "$icon" ] || { shot failed.png; echo "the strip changed after the long press"; exit 1; }
shot long-press.png

# 4. The animation strip, from a tap on the field's animation button.
xdotool mousemove "${animation[@]}" click 1
await "${timeline[@]}" '#008AB8' "the animation strip's time line"
settle "the animation strip"
shot animation-strip.png

# 5. A formation: at time 3 the player goes elsewhere.
for _ in 1 2 3; do act "the step to the next time" xdotool mousemove "${next[@]}" click 1; done
act "the drag of the player" glide "${player[@]}" "${dragged[@]}"
await "${dragged[@]}" '!'"$grass" "the player where it was dragged"
await "${player[@]}" "$grass" "the player gone from its start"
shot formation-at-3.png
for _ in 1 2 3; do act "the step to the previous time" xdotool mousemove "${back[@]}" click 1; done
await "${player[@]}" '!'"$grass" "the player back at its start at time 0"
await "${dragged[@]}" "$grass" "the dragged place empty at time 0"
shot formation-at-0.png
for _ in 1 2 3; do act "the step to the next time" xdotool mousemove "${next[@]}" click 1; done
await "${dragged[@]}" '!'"$grass" "the player where it was dragged, at time 3 again"
await "${player[@]}" "$grass" "its start empty at time 3 again"

# 6. The old lesson, in the program started again: its field fitted as a new
# one, 519 x 669 from (380.5, 38.5), the strip where the new field's was.
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
"$work/bin/KelpaLumo" "$old_lesson" >"$work/app.log" 2>&1 &
app_pid=$!
await 1103 775 "$bar" "the command bar"
await "${held[@]}" "$grass" "the old field on the board"
for i in 0 1 2 3 4 5 6 7; do
  await $((first_ring + 35 * i)) "$strip_y" "$ring" "the old field's strip button $((i + 1)) on the board"
done
await "${fullscreen[@]}" "$icon" "the old field's full-screen button"
# Home player 7 on (-0.2, 0.4) of the fitted frame, as on a new field.
seven=(588.1 506.9)
await_disc 588 507 "${seven[@]}" 2 "home player 7 kept its place on the field"
settle "the old lesson's opening"
shot old-field-opened.png

# 7. The animation from the strip; at 3, player 10 on the fitted frame's
# (0.1656, 0.8858), where the key frame put it on the old one.
xdotool mousemove "${animation[@]}" click 1
await "${timeline[@]}" '#008AB8' "the old field's animation strip"
for _ in 1 2 3; do act "the step to the next time" xdotool mousemove "${next[@]}" click 1; done
await_disc 466 631 466.5 631.1 3 "home player 10 where the key frame at 3 puts it"
shot old-field-at-3.png

# 8. Player 7 dragged with the mouse at 3, from the left of its number by
# (172, 133): its disc lands that far from where it stood.
act "the mouse drag of player 7" glide 574 505 746 638
await_disc 760 640 760.1 639.9 2 "player 7 where it was let go"
shot old-field-dragged.png
for _ in 1 2 3; do act "the step to the previous time" xdotool mousemove "${back[@]}" click 1; done
await_disc 588 507 "${seven[@]}" 2 "player 7 at its start at time 0"
for _ in 1 2 3; do act "the step to the next time" xdotool mousemove "${next[@]}" click 1; done
await_disc 760 640 760.1 639.9 2 "player 7 where it was let go, at time 3 again"
xdotool mousemove "${animation[@]}" click 1
await "${timeline[@]}" '!#008AB8' "the animation strip closed"

# 9. The activity: the play button turns red; a long press on the grass
# offers "Stop activity" (the menu at the press), whose tap ends it.
play=(110 690) grass_held=(760 400) stop_item=(815 427)
act "the tap on the play button" xdotool mousemove "${play[@]}" click 1
await "${play[@]}" '#E53935' "the activity running"
xdotool mousemove "${grass_held[@]}" mousedown 1
await_output "hold at ${grass_held[0]} ${grass_held[1]}" "the hold on the grass during the activity"
xdotool mouseup 1
await "${stop_item[@]}" '!'"$grass" "the hold menu at the press"
settle "the hold menu"
shot hold-stop-activity.png
act "the tap on \"Stop activity\"" xdotool mousemove "${stop_item[@]}" click 1
await "${play[@]}" '#34C759' "the activity stopped"
await "${stop_item[@]}" "$grass" "the hold menu gone"
shot activity-stopped.png
echo "the field's button strip on the board, the animation opened from it, a formation recorded; an old lesson's field fitted with its strip usable, a mouse drag landing where let go, \"Stop activity\" from a hold on the grass; pictures in $out"
