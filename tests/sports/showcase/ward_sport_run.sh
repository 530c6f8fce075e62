#!/usr/bin/env bash
# Drives ward_sport_showcase on the current X display (with a window manager
# already running) and takes screen shots:
#   bash tests/sports/showcase/ward_sport_run.sh <build dir> <shots dir>
# sport-gray/green/red/own.png: a roster row dragged over the grass, over
# another home player, over a guest and over the member's own player
# (edition=sport); ward.png: the ward schedule with all its columns
# (edition=health,sport); record-size-list.png: the record dialog's format bar
# with its size list open (edition=health); record-typed.txt: where text typed
# after one click on the name box landed.
set -euo pipefail
build=$1
shots=$2
mkdir -p "$shots"
bin=$build/bin/ward_sport_showcase
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

start() { # <edition> <mode>
  printf 'edition=%s\n' "$1" >"$work/installation.ini"
  : >"$work/out.txt"
  QT_QUICK_BACKEND=software "$bin" "$work" "$2" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
}
point() { # <name> -> "x y"
  for _ in $(seq 100); do
    if grep -q "^POINT $1 " "$work/out.txt"; then grep "^POINT $1 " "$work/out.txt" | tail -1 | cut -d' ' -f3-; return; fi
    sleep 0.1
  done
  echo "no point $1" >&2; cat "$work/err.txt" >&2; exit 1
}
glide() { # <x y> <x y>: the pointer in 12 steps
  read -r x0 y0 <<<"$1"; read -r x1 y1 <<<"$2"
  for i in $(seq 1 12); do
    xdotool mousemove $((x0 + (x1 - x0) * i / 12)) $((y0 + (y1 - y0) * i / 12)); sleep 0.03
  done
}
stop() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=; }

# The substitution drag.
start sport sport
bench=$(point bench); grass=$(point grass); mate=$(point mate); guest=$(point guest); own=$(point own)
sleep 1
read -r bx by <<<"$bench"
xdotool mousemove "$bx" "$by" mousedown 1
glide "$bench" "$grass"; sleep 0.4; import -window root "$shots/sport-gray.png"
glide "$grass" "$mate"; sleep 0.4; import -window root "$shots/sport-green.png"
glide "$mate" "$guest"; sleep 0.4; import -window root "$shots/sport-red.png"
xdotool mouseup 1
sleep 0.5
onfield=$(point onfield); read -r ox oy <<<"$onfield"
xdotool mousemove "$ox" "$oy" mousedown 1
glide "$onfield" "$own"; sleep 0.4; import -window root "$shots/sport-own.png"
xdotool mouseup 1
sleep 0.5
stop

# The ward schedule in the combined edition.
start health,sport ward
sleep 2; import -window root "$shots/ward.png"
stop

# The record dialog: the format bar while the size list is open, and where
# typing lands after one click on the name box.
start health record
notes=$(point notes); name=$(point name)
sleep 1
# (left of centre: the keyboard shown for the room field lies right of it)
read -r nx ny <<<"$notes"; xdotool mousemove $((nx - 200)) "$ny" click 1
size=$(point size); read -r sx sy <<<"$size"
sleep 0.5; xdotool mousemove "$sx" "$sy" click 1
sleep 0.8; import -window root "$shots/record-size-list.png"
xdotool key Escape; sleep 0.3
read -r mx my <<<"$name"; xdotool mousemove "$mx" "$my" click 1
sleep 0.5; import -window root "$shots/record-name-tapped.png"
sleep 0.5; xdotool type --delay 80 "Ada"
sleep 0.5; import -window root "$shots/record-typed.png"
grep '^TEXTS' "$work/out.txt" | tail -1 >"$shots/record-typed.txt" || true
stop
echo done
