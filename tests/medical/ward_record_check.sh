#!/usr/bin/env bash
# The ward table's row menu and record form while the hospital system changes
# the rows, in the program itself (the health edition: installation.ini with
# edition=health beside a copy of the program), under openbox on a private
# Xvfb 1280 x 800 (tests/private_x.sh; KL_X_WM=openbox+xcompmgr for a
# compositing desktop), driven with xdotool, with python3-hl7's mllp_send as
# the sender on 127.0.0.1. A check to replay by hand:
#
#   bash tests/medical/ward_record_check.sh [KelpaLumo binary] [output folder]
#
# The lesson: Ann Lee (12/A) and Bo Park (12/B), patients with an id, and
# Cy Dunn in 12/C, a bed's row without one; the table's listener is started
# through its connection dialog.
#   1. a hold on Bo's row opens the row menu; an A03 discharges Ann, the row
#      above; the menu's record item opens Bo's form (menu-after-discharge.png)
#   2. notes typed in Bo's form; an A03 discharges Bo: the form says so at its
#      top and offers "Keep with the record" and "Discard"
#      (form-after-discharge.png); Keep
#   3. a hold on Cy's row, the record item, notes typed; an A01 without
#      patient id admits Dee Fox to 12/C: the form says the bed was given to a
#      new record and offers "Apply to the new record" (form-after-bed.png);
#      Apply: Dee's row shows the notes (bed-applied.png)
#   4. Home, Save: the saved lesson holds Bo's notes with his record (no row),
#      Dee's row with the notes, Ann without notes
#   5. a hold on Dee's row; an A03 without patient id discharges 12/C; the
#      menu's doctor item says the patient left and changes nothing
#      (menu-patient-left.png)
# Every step waits for what it makes show (a pixel, the sender's answer, which
# the program gives once the table applied the message, the saved file)
# before the next; each wait gives up after 60 s. Needs Xvfb,
# openbox, xdotool, ImageMagick and python3-hl7 (/usr/bin/python3). Exit 77
# (skipped) when a tool is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 77; }
done
[ -x /usr/bin/mllp_send ] || { echo "python3-hl7's mllp_send is missing"; exit 77; }
if [ -z "${KL_WARD_CHECK_DISPLAY:-}" ]; then
  exec env KL_WARD_CHECK_DISPLAY=1 KL_X_WM="${KL_X_WM:-openbox}" bash "$here/../private_x.sh" "-screen 0 1280x800x24" bash "$0" "$@"
fi
program=$(realpath "${1:-$here/../../build/release/bin/KelpaLumo}")
out=${2:-$(mktemp -d /tmp/ward-record-check.XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/ward-record-check-work.XXXXXX)
app_pid=
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT

mkdir -p "$work/bin"
cp "$program" "$work/bin/"
for entry in "$(dirname "$program")"/*; do
  [ -e "$work/bin/$(basename "$entry")" ] || ln -s "$entry" "$work/bin/"
done
printf 'edition=health\n' >"$work/bin/installation.ini"
python3 - "$work" <<'PY'
import json, os, sys, zipfile
white = 0xFFFFFFFF - (1 << 32)
def patient(pid, name, bed):
    return {"patientId": pid, "record": {"patientName": name, "patientId": pid, "roomNumber": "12", "bedNumber": bed,
            "admissionDate": "2024-01-10", "patientIsAdmitted": True}}
bed = {"patientName": "Cy Dunn", "roomNumber": "12", "bedNumber": "C", "admissionDate": "2024-01-11",
       "patientIsAdmitted": True}
schedule = {"patients": [patient("P100", "Ann Lee", "A"), patient("P200", "Bo Park", "B")],
            "records": ["P100", "P200", bed]}
table = {"type": "grid", "x": 640, "y": 350, "width": 1000, "height": 400, "medicalSchedule": schedule}
doc = {"originalBoardWidth": 1280, "originalBoardHeight": 800, "currentPage": 0, "background": white,
       "instruments": [], "pages": [{"shapes": [table], "instruments": [], "background": white}]}
with zipfile.ZipFile(os.path.join(sys.argv[1], "ward.klp"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("drawing.json", json.dumps(doc))
PY
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

limit=60
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1; }
count() { import -window root -crop "$3x$4+$1+$2" -depth 8 txt:- 2>/dev/null | grep -c "$5" || true; }
shot() { import -window root "$out/$1"; }
alive() { kill -0 "$app_pid" 2>/dev/null || { echo "the program ended"; exit 1; }; }
fail() { shot failed.png; echo "FAILED  $1 (failed.png)"; exit 1; }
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
await_line() { # file text what
  local deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    grep -qF "$2" "$1" 2>/dev/null && return 0
    alive; sleep 0.05
  done
  fail "$(basename "$1") never said \"$2\": $3"
}
screen_sum() { import -window root -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
# Until two grabs in a row are alike.
settle() {
  local previous current deadline=$((SECONDS + limit))
  previous=$(screen_sum)
  while [ "$SECONDS" -lt "$deadline" ]; do
    current=$(screen_sum)
    [ "$current" = "$previous" ] && return 0
    previous=$current
  done
  fail "the screen never held still after: $1"
}
ok() { echo "ok      $1"; }
# A tap, then a pause longer than a double tap's, so that the next tap is one
# of its own.
tap() { xdotool mousemove "$1" "$2" click 1; sleep 0.7; }
# A hold on x y until the canvas has seen it, then the row menu around it.
holds=0
hold() {
  holds=$((holds + 1))
  xdotool mousemove "$1" "$2" mousedown 1
  local deadline=$((SECONDS + limit))
  until [ "$(grep -c 'hold at' "$work/app.log" || true)" -ge "$holds" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the hold at $1 $2 was not seen"
    alive; sleep 0.05
  done
  xdotool mouseup 1
  await "$(($1 + 100))" "$(($2 + 188))" "$menu" "the row menu of the hold at $1 $2"
  settle "the row menu"
}
# send EVENT CONTROL PATIENT-ID|- FAMILY^GIVEN BED: prints the answer's MSA
send() {
  /usr/bin/python3 - "$port" "$@" <<'PY'
import subprocess, sys, tempfile
port, event, control, pid, name, bed = sys.argv[1:7]
pid = "" if pid == "-" else pid
pv1 = [""] * 45
pv1[0], pv1[1], pv1[2], pv1[3] = "PV1", "1", "I", "W3^12^%s" % bed
text = ("MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^%s^ADT_%s|%s|P|2.4\rEVN|%s|20240105082900\r"
        "PID|1||%s||%s\r" % (event, event, control, event, pid, name)) + "|".join(pv1)
with tempfile.NamedTemporaryFile("wb", suffix=".mllp") as stream:
    stream.write(b"\x0b" + text.encode() + b"\x1c\r")
    stream.flush()
    answer = subprocess.run(["/usr/bin/python3", "/usr/bin/mllp_send", "-p", port, "-f", stream.name, "127.0.0.1"],
                            capture_output=True, timeout=30).stdout.decode(errors="replace")
print(next((line.strip() for line in answer.split("\r") if line.strip().startswith("MSA")), "no answer"))
PY
}
sent() { # event control patient-id name bed: fails unless answered AA
  local answer
  answer=$(send "$@")
  [ "$answer" = "MSA|AA|$2" ] || fail "$1 $2 was answered: $answer"
}
# The record form over the table: its panel, the on-screen keyboard that
# opens with it (closed by its button), the notes box, the notice at its top.
panel='#565656' keyboard='#6A6A6A' notice='#7A2E26' menu='#00A7C9' white='#FFFFFF'
form_open() {
  await 300 600 "$panel" "the record form"
  await 900 580 "$keyboard" "the on-screen keyboard beside the form"
  tap 1258 537
  await 900 580 '!'"$keyboard" "the on-screen keyboard closed"
  tap 680 420
  settle "the record form"
}
type_notes() { # text: typed into the notes box, until its white text shows
  xdotool type "$1"
  await_count 404 358 300 20 "$white" 40 "the notes typed"
}
form_closed() { await 300 600 '!'"$panel" "$1"; settle "$1"; }
saved_record() { # python expression on s, the saved schedule, that must hold
  python3 - "$work/ward.klp" "$1" <<'PY'
import json, sys, zipfile
s = json.loads(zipfile.ZipFile(sys.argv[1]).read("drawing.json"))["pages"][0]["shapes"][0]["medicalSchedule"]
patients = {p["patientId"]: p["record"] for p in s["patients"]}
rows = [patients.get(r) if isinstance(r, str) else r for r in s["records"]]
sys.exit(0 if eval(sys.argv[2]) else 1)
PY
}

home=$work/home
mkdir -p "$home/run"
chmod 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
  XDG_RUNTIME_DIR=$home/run ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb \
  QT_LOGGING_RULES="${QT_LOGGING_RULES:+$QT_LOGGING_RULES;}kelpalumo.canvas.gestures.debug=true" \
  "$work/bin/KelpaLumo" "$work/ward.klp" >"$work/app.log" 2>&1 &
app_pid=$!
await 1103 775 '#383838' "the command bar"
await 640 242 "$white" "the ward table"
settle "the lesson"

# The listener, through the table's connection dialog.
tap 640 470
await 108 112 '#96FF96' "the table's selection handles"
tap 190 130
await 600 395 "$panel" "the connection dialog"
settle "the connection dialog"
xdotool mousemove 650 329 click --repeat 3 1
xdotool key ctrl+a type "$port"
tap 556 412
await 600 395 "$white" "the connection dialog closed by Start"
deadline=$((SECONDS + limit))
until ss -ltn | grep -q "127.0.0.1:$port "; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the listener never listened on $port"
  sleep 0.1
done
settle "the listener"
ok "the listener listens on 127.0.0.1:$port"

# 1. The row menu across the discharge of the row above.
hold 640 317
sent A03 C1 P100 Lee^Ann A
settle "Ann's discharge"
tap 739 466
form_open
shot menu-after-discharge.png
ok "the row menu held on Bo opened a record form after Ann's discharge (whose: the next step)"

# 2. Bo's form across his discharge.
type_notes "Fasting from midnight"
sent A03 C2 P200 Park^Bo B
await 300 60 "$notice" "the form's notice of the discharge"
settle "Bo's discharge"
shot form-after-discharge.png
tap 795 762
form_closed "Bo's form closed by Keep"
ok "the form was Bo's and said at its top that he was discharged; Keep"

# 3. Cy's form across an admission without patient id to his bed.
hold 640 242
tap 739 391
form_open
type_notes "Turn every 2 hours"
sent A01 C3 - Fox^Dee C
await 300 60 "$notice" "the form's notice of the bed's new record"
settle "Dee's admission"
shot form-after-bed.png
tap 784 762
form_closed "Cy's form closed by Apply"
await_count 858 230 130 25 '#54657E' 30 "the notes in Dee's row"
shot bed-applied.png
ok "the form said the bed was given to a new record; Apply: Dee's row has the notes"

# 4. Home, Save.
before=$(stat -c '%y %s %i' "$work/ward.klp")
tap 1249 775
await 1044 694 '!'"$white" "Home's menu"
tap 1044 694
deadline=$((SECONDS + limit))
until [ "$(stat -c '%y %s %i' "$work/ward.klp")" != "$before" ] && unzip -tq "$work/ward.klp" >/dev/null 2>&1; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the lesson was not saved"
  alive; sleep 0.1
done
saved_record 'patients["P200"].get("notesPlain") == "Fasting from midnight" and not patients["P200"].get("patientIsAdmitted")' \
  || fail "the saved lesson has not Bo's notes with his record"
saved_record 'patients["P100"].get("notesPlain", "") == "" and [r.get("patientName") for r in rows] == ["Dee Fox"] and rows[0].get("notesPlain") == "Turn every 2 hours"' \
  || fail "the saved lesson's rows are not Dee's alone, with the notes"
settle "the save"
ok "saved: Bo's notes with his record, Dee's row with hers, Ann without"

# 5. The row menu whose own patient leaves.
hold 640 242
sent A03 C4 - Fox^Dee C
settle "Dee's discharge"
tap 739 292
await 520 276 '#9C9C9C' "the message that the patient left"
settle "the message"
shot menu-patient-left.png
tap 617 453
await 520 276 '!#9C9C9C' "the message closed"
ok "the menu's doctor item said the patient left"

kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
echo "the row menu and the record form follow their patient across the hospital's messages; pictures in $out"
