#!/usr/bin/env bash
# How long a ward table's HL7 listener lives, in the program itself: the
# health edition (installation.ini with edition=health beside a copy of the
# program), openbox on a private Xvfb 1920 x 1080 (KL_X_WM=openbox+xcompmgr
# for a compositing desktop), driven with xdotool, python3-hl7's mllp_send
# (Debian's python) sending to 127.0.0.1. A check to replay by hand:
#
#   bash tests/medical/ward_close_check.sh [KelpaLumo binary] [output folder]
#
# A lesson with two empty ward tables, A above B:
#   1. A Starts on a free port (amber); an admission is answered AA and shows;
#   2. A is deleted through the canvas's hold menu: once it is gone its port
#      is closed, an admission to it is refused, and the log says why;
#   3. B Starts on that port (amber, not red); an admission is answered AA
#      and shows in B;
#   4. Undo gives A back with its row, not listening (gray); its Start works
#      on another port (amber) and an admission to it is answered AA;
#   5. Home, close: "Document Modified" asks; an admission sent while it asks
#      is answered AA; Save, and at once two more admissions to B, one on a
#      connection made before Save, one on a new one: the lesson file holds
#      every admission answered AA (A's two, B's), and the two after Save are
#      answered AE, refused or closed with no answer unless the file holds
#      them; both ports close;
#   6. the saved lesson opened again, B Starts, Home, close (nothing to save,
#      no question): an admission sent at once, while the start screen fades
#      in, is answered AE, refused or closed, never AA; the file stays as it
#      was, and the log says why the listeners stopped.
# Screenshots in the output folder: a-listening, a-hold-menu, a-deleted,
# b-listening, a-back, a-started-again, close-asks, start-screen,
# unmodified-listening, unmodified-closed. Every step waits for what it
# makes: a pixel, the port on or off, an answer, a rewritten file; each wait
# gives up after `limit` seconds. Needs Xvfb, openbox, xdotool, ImageMagick,
# ss and python3-hl7. Exit 77 (skipped) when a tool is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool import ss; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 77; }
done
/usr/bin/python3 -c 'import hl7.client' 2>/dev/null || { echo "python3-hl7 is missing"; exit 77; }
if [ -z "${KL_WARD_CHECK_DISPLAY:-}" ]; then
  exec env KL_WARD_CHECK_DISPLAY=1 KL_X_WM="${KL_X_WM:-openbox}" bash "$here/../private_x.sh" "-screen 0 1920x1080x24" \
    bash "$0" "$@"
fi
program=$(realpath "${1:-$here/../../build/release/bin/KelpaLumo}")
out=${2:-$(mktemp -d /tmp/ward-close-check.XXXXXX)}
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d /tmp/ward-close-check-work.XXXXXX)
app_pid='' sender_pid=''
trap '[ -n "$sender_pid" ] && kill "$sender_pid" 2>/dev/null; [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT
limit=60
source "$here/../screen_check.sh"

# The program reads installation.ini beside itself: a copy of it in a folder
# of its own, with what lies beside the original (the splash program too).
mkdir -p "$work/bin"
cp "$program" "$work/bin/"
for entry in "$(dirname "$program")"/*; do
  [ -e "$work/bin/$(basename "$entry")" ] || ln -s "$entry" "$work/bin/"
done
printf 'edition=health\n' >"$work/bin/installation.ini"
# shellcheck disable=SC2034 # the program screen_check.sh starts
app=$work/bin/KelpaLumo
lesson=$work/ward.klp
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/home/run QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

/usr/bin/python3 - "$lesson" <<'PY'
import json, sys, zipfile
white = 0xFFFFFFFF - (1 << 32)
def table(y):
    return {"type": "grid", "x": 700, "y": y, "width": 1100, "height": 330,
            "medicalSchedule": {"patients": [], "records": []}}
doc = {"originalBoardWidth": 1920, "originalBoardHeight": 1080, "currentPage": 0, "background": white,
       "instruments": [], "pages": [{"shapes": [table(260), table(700)], "instruments": [], "background": white}]}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("drawing.json", json.dumps(doc))
PY
free_port() { /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port)
other_port=$(free_port)
while [ "$other_port" = "$port" ]; do other_port=$(free_port); done

fail() { shot failed; echo "FAILED: $1 (failed.png)"; exit 1; }
alive() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended"; }
# Waits until `command...` succeeds.
await() { # await <what> <command...>
  local what=$1 deadline=$((SECONDS + limit))
  shift
  until "$@"; do
    alive
    [ "$SECONDS" -lt "$deadline" ] || fail "never: $what"
    sleep 0.1
  done
}
listening_on() { ss -Hltn "sport = :$1" | grep -q .; }
closed_on() { ! listening_on "$1"; }
pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }
# How many pixels of the colour the w x h box at x y holds.
count() { import -window root -crop "$3x$4+$1+$2" -depth 8 txt:- 2>/dev/null | grep -c "$5" || true; }
holds() { [ "$(count "$1" "$2" "$3" "$4" "$5")" -ge "$6" ]; }
# An A01 for patient <id> in bed <bed> of room 12 with control ID <control>
# to <port>: prints the answer's MSA segment, "refused" or "no answer".
send() { # send <port> <control> <id> <bed>
  /usr/bin/python3 - "$@" <<'PY'
import subprocess, sys, tempfile
port, control, patient, bed = sys.argv[1:5]
text = ("MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^A01^ADT_A01|%s|P|2.4\rEVN|A01|20240105082900\r"
        "PID|1||%s||Lee^Ann\rPV1|1|I|W3^12^%s" % (control, patient, bed))
with tempfile.NamedTemporaryFile("wb", suffix=".mllp") as stream:
    stream.write(b"\x0b" + text.encode() + b"\x1c\r")
    stream.flush()
    run = subprocess.run(["/usr/bin/python3", "/usr/bin/mllp_send", "-p", port, "-f", stream.name, "127.0.0.1"],
                         capture_output=True, timeout=60)
answer = run.stdout.decode(errors="replace")
msa = next((line.strip("\x1c\r\n ") for line in answer.split("\r") if line.startswith("MSA")), None)
print(msa or ("refused" if b"ConnectionRefusedError" in run.stderr else "no answer"))
PY
}
# A sender that connects to <port> at once, prints "connected", and sends
# the A01 <control> <id> <bed> once a line comes on its standard input:
# prints the answer's MSA segment, or "closed" when the connection closes
# with none.
held_sender() { # held_sender <port> <control> <id> <bed>
  /usr/bin/python3 -c '
import sys
from hl7.client import MLLPClient
port, control, patient, bed = sys.argv[1:5]
text = ("MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^A01^ADT_A01|%s|P|2.4\rEVN|A01|20240105082900\r"
        "PID|1||%s||Lee^Ann\rPV1|1|I|W3^12^%s" % (control, patient, bed))
with MLLPClient("127.0.0.1", int(port)) as client:
    print("connected", flush=True)
    sys.stdin.readline()
    try:
        raw = client.send_message(text)
    except OSError:
        raw = b""
    answer = raw.decode("utf-8", "replace").strip("\x0b\x1c\r").split("\r")
    print(next((s for s in answer if s.startswith("MSA")), "no MSA" if raw else "closed"), flush=True)
' "$@"
}
# The patient ids of the ward schedule of table <n> (0: A, the upper one,
# 1: B) in the lesson file, one a line.
patients_in() { # patients_in <file> <n>
  /usr/bin/python3 - "$1" "$2" <<'PY'
import json, sys, zipfile
shapes = json.loads(zipfile.ZipFile(sys.argv[1]).read("drawing.json"))["pages"][0]["shapes"]
tables = sorted((s for s in shapes if s.get("type") == "grid"), key=lambda s: s["y"])
schedule = tables[int(sys.argv[2])]["medicalSchedule"]
print("\n".join(sorted(p["patientId"] for p in schedule.get("patients", []))))
PY
}

white='#FFFFFF' panel='#565656' title='#3D3D3D' heading='#53657D' row_text='#54657E'
gray='#808080' amber='#F9A602'
# The tables (1100 x 330, centred at (700, 260) and (700, 700)): a point
# inside each, its connection button above its top left corner and the box
# around that button, the box of its first row. A hold on A's heading band
# (no row: the canvas's menu opens there) and that menu's Delete.
a_inside=(700 330) a_button=(200 75) a_box=(185 60 30 30) a_row=(150 150 1100 75)
b_inside=(700 770) b_button=(200 515) b_box=(185 500 30 30) b_row=(150 590 1100 75)
a_heading=(900 120) menu_box=(900 120 140 560) menu_delete=(938 662)
# The connection dialog: a point inside it (white board behind it), its port
# field and Start.
dialog_inside=(1060 470) port_field=(969 468) start_button=(876 551)
# Home and its Close item; the close's question (its dark title bar) and its
# Save; undo.
home=(1888 1055) close_item=(1804 973) ask_box=(760 420 400 240) ask_save=(853 577) undo=(1742 1055)
tap() { xdotool mousemove "$1" "$2" click 1; sleep 0.7; }
button_shows() { # button_shows <box x y w h> <colour> <what>
  await "$6" holds "$1" "$2" "$3" "$4" "$5" 50
}
# Starts the selected table's listener (a second tap on a selected table
# would be one on its cell).
start_listener() { # start_listener <button x y> <port>
  tap "$1" "$2"
  await "the connection dialog" pixel_is "${dialog_inside[@]}" "$panel"
  settle
  xdotool mousemove "${port_field[@]}" click --repeat 3 1
  xdotool key ctrl+a type "$3"
  tap "${start_button[@]}"
  await "the connection dialog closed" pixel_is "${dialog_inside[@]}" "$white"
}
answer_is() { # answer_is <what> <answer> <want>
  [ "$2" = "$3" ] || fail "$1 was answered \"$2\", not \"$3\""
}
# not_aa <what> <answer>: an AE, the connection refused or closed with no
# answer (the sender asks again), never AA
not_aa() {
  case $2 in
    "MSA|AE|"* | refused | closed) ;;
    *) fail "$1 was answered \"$2\", not AE, refused or closed" ;;
  esac
}
saved_since() { # saved_since <stat before>: the lesson on disk is a new, whole file
  [ "$(stat -c '%y %s %i' "$lesson")" != "$1" ] && unzip -tq "$lesson" >/dev/null 2>&1
}
home_close() {
  tap "${home[@]}"
  await "Home's menu" holds 1780 950 50 50 "$panel" 500
  xdotool mousemove "${close_item[@]}" click 1
}
# How many lines of the program's logs (one a start) hold the text.
log_count() { cat "$HOME"/.local/share/KelpaLumo/Logs/log_*.txt 2>/dev/null | grep -cF "$1" || true; }
log_says() { [ "$(log_count "$1")" -ge "${2:-1}" ]; }
closing='The lesson of the ward table is closing'


# 1. A listens; an admission shows in it.
start
tap "${a_inside[@]}"
start_listener "${a_button[@]}" "$port"
await "A's listener on port $port" listening_on "$port"
button_shows "${a_box[@]}" "$amber" "A's button amber"
answer_is "the first admission to A" "$(send "$port" ADM-1 P1 1)" "MSA|AA|ADM-1"
await "the admission's row in A" holds "${a_row[@]}" "$row_text" 30
settle
shot a-listening
echo "ok      A listens on $port; ADM-1 answered AA and shown"

# 2. A deleted through the canvas's hold menu: its port closes.
xdotool mousemove "${a_heading[@]}" mousedown 1
await "the canvas's menu after the hold on A" holds "${menu_box[@]}" "$panel" 20000
xdotool mouseup 1
settle
shot a-hold-menu
tap "${menu_delete[@]}"
await "A gone from the page" pixel_is 300 120 "$white"
await "port $port closed once A is gone" closed_on "$port"
answer_is "an admission to deleted A" "$(send "$port" ADM-X PX 9)" refused
await "the log line of A's stop" log_says "HL7 listener on port $port stopped: The ward table was taken off the lesson"
settle
shot a-deleted
echo "ok      A deleted: port $port closed, an admission to it refused, the log says why"

# 3. B Starts on that port.
tap "${b_inside[@]}"
start_listener "${b_button[@]}" "$port"
await "B's listener on port $port" listening_on "$port"
button_shows "${b_box[@]}" "$amber" "B's button amber on A's former port"
answer_is "an admission to B" "$(send "$port" ADM-2 P2 2)" "MSA|AA|ADM-2"
await "the admission's row in B" holds "${b_row[@]}" "$row_text" 30
settle
shot b-listening
echo "ok      B Started on port $port; ADM-2 answered AA and shown"

# 4. Undo gives A back, with its row, not listening; its Start works.
tap "${undo[@]}"
await "A back on the page" pixel_is 300 120 "$heading"
await "A's row back" holds "${a_row[@]}" "$row_text" 30
tap "${a_inside[@]}"
button_shows "${a_box[@]}" "$gray" "A's button gray (not listening) once given back"
settle
shot a-back
start_listener "${a_button[@]}" "$other_port"
await "A's listener on port $other_port" listening_on "$other_port"
button_shows "${a_box[@]}" "$amber" "A's button amber on port $other_port"
answer_is "an admission to A given back" "$(send "$other_port" ADM-3 P3 3)" "MSA|AA|ADM-3"
settle
shot a-started-again
echo "ok      undo gave A back gray; it Started on port $other_port, ADM-3 answered AA"

# 5. Close with Save; an admission while the question asks, one at once
#    after Save.
home_close
await "the close's question" holds "${ask_box[@]}" "$title" 5000
answer_is "an admission while the close asks" "$(send "$port" ADM-4 P4 4)" "MSA|AA|ADM-4"
settle
shot close-asks
mkfifo "$work/held.in"
held_sender "$port" ADM-5 P5 5 <"$work/held.in" >"$work/held.out" 2>&1 &
sender_pid=$!
exec 3>"$work/held.in"
await "the held sender connected" grep -qx connected "$work/held.out"
before=$(stat -c '%y %s %i' "$lesson")
xdotool mousemove "${ask_save[@]}" click 1
echo >&3
late=$(send "$port" ADM-6 P6 6)
exec 3>&-
await "the held sender's answer" bash -c "[ \$(wc -l <'$work/held.out') -ge 2 ]"
wait "$sender_pid" || true
sender_pid=
held=$(sed -n 2p "$work/held.out")
await "the lesson saved by the close" saved_since "$before"
in_a=$(patients_in "$lesson" 0 | tr '\n' ' ') in_b=$(patients_in "$lesson" 1 | tr '\n' ' ')
[ "$in_a" = "P1 P3 " ] || fail "A's saved schedule holds: $in_a"
want="P2 P4 "
case $held in
  "MSA|AA|ADM-5") want+="P5 " ;;
  *) not_aa "ADM-5, sent at once after Save on a connection made before" "$held" ;;
esac
case $late in
  "MSA|AA|ADM-6") want+="P6 " ;;
  *) not_aa "ADM-6, sent at once after Save" "$late" ;;
esac
[ "$in_b" = "$want" ] || fail "ADM-5 was answered \"$held\", ADM-6 \"$late\", and B's saved schedule holds \"$in_b\", not \"$want\""
await "port $port closed after the close" closed_on "$port"
await "port $other_port closed after the close" closed_on "$other_port"
for p in "$port" "$other_port"; do
  log_says "HL7 listener on port $p stopped: $closing" || fail "the log says nothing of port $p's stop"
done
settle
shot start-screen
echo "ok      close with Save: ADM-4 (while asked) saved; at once after Save ADM-5 (connected before): $held, ADM-6: $late; saved A: $in_a, B: $in_b; both ports closed, the log says why"

# 6. The saved lesson again, unmodified: B Starts, Home, close (no
#    question); an admission at once is not answered AA.
stop
start
tap "${b_inside[@]}"
start_listener "${b_button[@]}" "$port"
await "B's listener on port $port again" listening_on "$port"
button_shows "${b_box[@]}" "$amber" "B's button amber in the lesson opened again"
settle
shot unmodified-listening
kept=$(md5sum <"$lesson")
home_close
late=$(send "$port" ADM-7 P7 7)
not_aa "ADM-7, sent as the unmodified lesson closes" "$late"
await "port $port closed after the close" closed_on "$port"
settle
shot unmodified-closed
alive
[ "$(md5sum <"$lesson")" = "$kept" ] || fail "the unmodified lesson's file changed"
log_says "HL7 listener on port $port stopped: $closing" 2 || fail "the log says nothing of the second close's stop"
echo "ok      unmodified close: ADM-7 answered $late; the file stayed as it was, the log says why"
stop
echo "all steps passed; screenshots in $out"
