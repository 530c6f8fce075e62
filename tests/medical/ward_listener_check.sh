#!/usr/bin/env bash
# The ward tables' HL7 listeners in the program itself, under openbox on a
# private Xvfb 1280 x 800 (tests/private_x.sh with KL_X_WM), driven with
# xdotool, with python3-hl7's MLLP client as the sender (tests/hl7/mllp_hold.py,
# 127.0.0.1 only). A check to replay by hand:
#
#   bash tests/medical/ward_listener_check.sh [KelpaLumo binary] [output folder]
#
# In the health edition (installation.ini with edition=health beside a copy of
# the program), a lesson of two pages with a ward table each:
#   1. page 1's table Starts on a free port: its connection button turns amber;
#   2. page 2's table Starts on the same port: its button turns red, and the
#      connection dialog says in red that the port cannot be opened;
#   3. back on page 1, python3-hl7 connects and holds the connection: the
#      button turns green with no tap; an admission is answered AA and shows
#      a row whose Visit column holds its descriptions one a line; an
#      admission naming no patient is answered AE and the program's log says
#      so; the sender goes: the button is amber again, with no tap;
# and in the combined edition (edition=health,sport), a ward table beside a
# team roster:
#   4. the selected roster shows no ward buttons, the ward table its three;
#   5. a hold on a roster row opens the canvas's menu, not the ward record's.
# Screenshots in the output folder:
#   first-listening.png   page 1's table listening (amber)
#   second-red.png        page 2's table on the same port (red)
#   second-dialog.png     page 2's connection dialog with the port's problem
#   connected.png         page 1 with the sender connected (green), the row
#   sender-gone.png       page 1 after the sender closed (amber)
#   roster-selected.png   the roster selected: only its full-screen button
#   ward-selected.png     the ward table selected: its three buttons
#   roster-hold.png       the canvas's menu after a hold on a roster row
# Every step waits for what the screen shows before the next; each wait gives
# up after 60 s. Needs Xvfb, openbox, xdotool, ImageMagick and python3-hl7
# (/usr/bin/python3). Exit 77 (skipped) when a tool is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 77; }
done
/usr/bin/python3 -c 'import hl7.client' 2>/dev/null || { echo "python3-hl7 is missing"; exit 77; }
if [ -z "${KL_WARD_CHECK_DISPLAY:-}" ]; then
  exec env KL_WARD_CHECK_DISPLAY=1 KL_X_WM=openbox bash "$here/../private_x.sh" "-screen 0 1280x800x24" bash "$0" "$@"
fi
program=$(realpath "${1:-$here/../../build/release/bin/KelpaLumo}")
out=${2:-$(mktemp -d /tmp/ward-check.XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/ward-check-work.XXXXXX)
app_pid='' sender_pid=''
trap '[ -n "$sender_pid" ] && kill "$sender_pid" 2>/dev/null; [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT

# The program reads installation.ini beside itself: a copy of it in a folder
# of its own, with what lies beside the original.
mkdir -p "$work/bin"
cp "$program" "$work/bin/"
for entry in "$(dirname "$program")"/*; do
  [ -e "$work/bin/$(basename "$entry")" ] || ln -s "$entry" "$work/bin/"
done

python3 - "$work" <<'PY'
import json, os, sys, zipfile
work = sys.argv[1]
white = 0xFFFFFFFF - (1 << 32)
def grid(x, y, w, h, schedule=None, title=None):
    g = {"type": "grid", "x": x, "y": y, "width": w, "height": h}
    if schedule is not None:
        g["medicalSchedule"] = schedule
    if title is not None:
        g["title"] = title
    return g
def lesson(name, pages):
    doc = {"originalBoardWidth": 1280, "originalBoardHeight": 800, "currentPage": 0,
           "background": white, "instruments": [],
           "pages": [{"shapes": shapes, "instruments": [], "background": white} for shapes in pages]}
    with zipfile.ZipFile(os.path.join(work, name + ".klp"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("drawing.json", json.dumps(doc))
# A custom column of the "Patient Visit" segment (type 3).
ward = {"patients": [], "records": [], "customColumns": [{"name": "Visit", "type": 3}]}
lesson("two-wards", [[grid(640, 360, 900, 400, ward)], [grid(640, 360, 900, 400, ward)]])
lesson("ward-roster", [[grid(400, 360, 560, 400, {"patients": [], "records": []}),
                        grid(1000, 360, 400, 500, title="Lions")]])
msh = "MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^A01^ADT_A01|{}|P|2.4\rEVN|A01|20240105082900\r"
with open(os.path.join(work, "admission.hl7"), "w") as f:
    f.write(msh.format("ADM-1") + "PID|1||100234^^^HOSP^MR||Doe^John||19700312|M\rPV1|1|I|W1^201^A")
with open(os.path.join(work, "no-patient.hl7"), "w") as f:
    f.write(msh.format("NOPID-5") + "PV1|1|I")
PY
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

limit=60
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1; }
# How many pixels of the colour the w x h box at x y holds.
count() { import -window root -crop "$3x$4+$1+$2" -depth 8 txt:- 2>/dev/null | grep -c "$5" || true; }
shot() { import -window root "$out/$1"; }
alive() { kill -0 "$app_pid" 2>/dev/null || { echo "the program ended"; exit 1; }; }
fail() { shot failed.png; echo "$1 (failed.png)"; exit 1; }
# Waits until the pixel at x y is the colour, or is not it with "!".
await() {
  local x=$1 y=$2 want=$3 seen deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    seen=$(pixel "$x" "$y")
    if [ "${want#!}" != "$want" ]; then [ -n "$seen" ] && [ "$seen" != "${want#!}" ] && return 0
    else [ "$seen" = "$want" ] && return 0; fi
    alive; sleep 0.1
  done
  fail "($x, $y) stayed $seen, not $want: $4"
}
# Waits until the box at x y, w x h, holds at least n pixels of the colour.
await_count() {
  local deadline=$((SECONDS + limit)) seen
  while [ "$SECONDS" -lt "$deadline" ]; do
    seen=$(count "$1" "$2" "$3" "$4" "$5")
    [ "$seen" -ge "$6" ] && return 0
    alive; sleep 0.1
  done
  fail "the box $3x$4+$1+$2 holds $seen pixels of $5, not $6: $7"
}
# Waits until the file holds a line with the text.
await_line() {
  local deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    grep -qF "$2" "$1" 2>/dev/null && return 0
    alive; sleep 0.05
  done
  fail "$(basename "$1") never said \"$2\": $3"
}
screen_sum() { import -window root -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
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
start() { # edition lesson
  printf 'edition=%s\n' "$1" >"$work/bin/installation.ini"
  home=$work/home-${1/,/-}
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run ASAN_OPTIONS=detect_leaks=0 \
    QT_QPA_PLATFORM=xcb \
    QT_LOGGING_RULES="${QT_LOGGING_RULES:+$QT_LOGGING_RULES;}kelpalumo.canvas.gestures.debug=true" \
    "$work/bin/KelpaLumo" "$work/$2.klp" >"$work/app-${1/,/-}.log" 2>&1 &
  app_pid=$!
  await 1103 775 '#383838' "the command bar"
}
# A tap, then a pause longer than a double tap's, so that the next tap is one
# of its own.
tap() { xdotool mousemove "$1" "$2" click 1; sleep 0.7; }
stop() { kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=; }

white='#FFFFFF' panel='#565656' problem='#FF6B5E'
gray='#808080' amber='#F9A602' red='#FF3B30' green='#39FF14'
# The ward table (900 x 400 in the middle of the board), its connection
# button above its top left corner (the box around it), the dialog's port
# field and Start button.
table=(680 450) button=(241 141) button_box=(226 126 30 30)
port_field=(650 329) start_button=(556 412) dialog_inside=(600 395)
# The page dots, the page bar they open and its two thumbnails.
dots=(620 660) bar_inside=(150 500) thumbnails=(86 236)
icon_is() { await_count "${button_box[@]}" "$1" 50 "$2"; }
turn_to() { # page: turns to it through the page bar
  tap "${dots[$1 - 1]}" 724
  await "${bar_inside[@]}" '#383838' "the page bar"
  tap 112 "${thumbnails[$1 - 1]}"
  await "${dots[$1 - 1]}" 724 '#6464FF' "page $1's dot"
  tap "${dots[$1 - 1]}" 724
  await "${bar_inside[@]}" "$white" "the page bar closed"
  settle "the turn to page $1"
}
listen() { # page: selects the page's table and Starts its listener on the port
  tap "${table[@]}"
  icon_is "$gray" "the connection button of page $1's table"
  tap "${button[@]}"
  await "${dialog_inside[@]}" "$panel" "page $1's connection dialog"
  settle "page $1's connection dialog"
  xdotool mousemove "${port_field[@]}" click --repeat 3 1
  xdotool key ctrl+a type "$port"
  tap "${start_button[@]}"
  await "${dialog_inside[@]}" "$white" "page $1's dialog closed by Start"
}

# 1. Page 1's table listens.
start health two-wards
await "${table[@]}" "$white" "the ward table"
listen 1
icon_is "$amber" "page 1's table listening"
settle "page 1's listener"
shot first-listening.png

# 2. Page 2's table on the same port cannot bind: red, and its dialog says why.
turn_to 2
listen 2
icon_is "$red" "page 2's table, whose port page 1's table holds"
settle "page 2's listener"
shot second-red.png
tap "${button[@]}"
await_count 498 300 240 140 "$problem" 300 "the port's problem in page 2's dialog"
settle "page 2's dialog"
shot second-dialog.png
xdotool key Escape
await "${dialog_inside[@]}" "$white" "page 2's dialog closed"

# 3. Back on page 1, a sender connects, sends two admissions, holds, goes.
turn_to 1
tap "${table[@]}"
icon_is "$amber" "page 1's table still listening"
settle "page 1's table selected"
mkfifo "$work/sender.in"
/usr/bin/python3 "$here/../hl7/mllp_hold.py" "$port" "$work/admission.hl7" "$work/no-patient.hl7" \
  <"$work/sender.in" >"$work/sender.out" 2>&1 &
sender_pid=$!
exec 3>"$work/sender.in"
await_line "$work/sender.out" holding "the sender's two messages"
icon_is "$green" "page 1's table with its sender connected, not tapped"
grep -qx 'MSA|AA|ADM-1' "$work/sender.out" || fail "the admission was answered $(sed -n 2p "$work/sender.out")"
grep -qx 'MSA|AE|NOPID-5|No patient is named in the message' "$work/sender.out" \
  || fail "the admission naming no patient was answered $(sed -n 3p "$work/sender.out")"
# The row's Visit cell: its first line of text ("Patient class:"; "Point of
# care" begins the third line, what connected.png shows).
await_count 980 218 105 18 '#54657E' 30 "the admission's row"
settle "the admission's row"
shot connected.png
exec 3>&-
await_line "$work/sender.out" closed "the sender's end"
wait "$sender_pid" || true
sender_pid=
icon_is "$amber" "page 1's table once the sender is gone, not tapped"
settle "the sender's end"
shot sender-gone.png
stop
log=$(ls "$work"/home-health/.local/share/KelpaLumo/Logs/log_*.txt)
grep -F "NOPID-5" "$log" | grep -qF "AE - No patient is named in the message" \
  || fail "the log says nothing of the AE: $(grep -F NOPID-5 "$log" || true)"

# 4. The combined edition: a roster shows its own controls, a ward table its own.
roster=(1000 400) roster_row=(1000 470) ward=(400 400)
start health,sport ward-roster
await 1000 120 '!'"$white" "the roster's heading"
tap "${roster[@]}"
await 1232 72 '!'"$white" "the roster's selection handles"
settle "the roster selected"
seen=$(count 800 75 120 30 "$gray")
[ "$seen" -eq 0 ] || fail "the selected roster shows ward buttons ($seen gray pixels above its corner)"
shot roster-selected.png
tap "${ward[@]}"
await_count 120 126 170 30 "$gray" 150 "the ward table's three buttons"
settle "the ward table selected"
shot ward-selected.png

# 5. A hold on a roster row: the canvas's menu, not the ward record's.
tap "${roster[@]}"
settle "the roster selected again"
xdotool mousemove "${roster_row[@]}" mousedown 1
await_line "$work/app-health-sport.log" "hold at" "the hold on the roster row"
xdotool mouseup 1
await 1020 570 "$panel" "the canvas's menu beside the held row"
settle "the hold on the roster row"
seen=$(count 1000 470 200 200 '#00A7C9')
[ "$seen" -eq 0 ] || fail "the ward record's menu opened on the roster ($seen pixels of it)"
shot roster-hold.png
stop
echo "a second table on a taken port is red and says why; the sender's coming and going shows at once; an admission naming no patient is answered AE and logged; the roster keeps its own controls and menu; pictures in $out"
