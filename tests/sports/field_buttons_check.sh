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
# Screenshots in the output folder:
#   field-inserted.png   the field as inserted, its button strip above it
#   long-press.png       after a long press on the grass: nothing left there
#   animation-strip.png  the animation strip, opened from the field's strip
#   formation-at-3.png   the player dragged with the time line at 3
#   formation-at-0.png   the time line back at 0, the player at its start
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
lesson=$work/empty.klp
python3 - "$lesson" <<'PY'
import json, sys, zipfile
white = 0xFFFFFFFF - (1 << 32)
doc = {"originalBoardWidth": 1280, "originalBoardHeight": 800, "currentPage": 0,
       "background": white, "instruments": [],
       "pages": [{"shapes": [], "instruments": [], "background": white}]}
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("drawing.json", json.dumps(doc))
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
echo "the field's button strip on the board, the animation opened from it, a formation recorded; pictures in $out"
