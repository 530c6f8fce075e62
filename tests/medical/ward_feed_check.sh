#!/usr/bin/env bash
# The ward table fed by a real MLLP peer (python3-hl7's mllp_send, run by
# Debian's python, to 127.0.0.1) in the program itself, in the health edition
# (installation.ini with edition=health beside a copy of the program), under
# openbox (KL_X_WM=openbox+xcompmgr for a compositing desktop) on a private
# 1280x800 X server, driven with xdotool. A check to replay by hand, not a
# case of the suite:
#
#   bash tests/medical/ward_feed_check.sh [program] [output folder]
#
#   admission  the table's HL7 button, port 27711, Start; an A01 for Ann Lee in
#              12/A; Home, close: "Document Modified" asks (admission-asks.png),
#              Save writes the admission into the lesson
#   undo       a lesson holding that admission, the listener started; the row
#              held, the record's notes typed in its form; an A08 (another
#              doctor and admission date) arrives while the form is open and
#              the form follows it (undo-form.png); Edit; an A02 moves the
#              patient to 14/B; Undo takes back the notes only (undo-after.png);
#              Home, Save
#   kept       a lesson whose ward schedule holds more rows than a ward can,
#              with an attached picture and its thumbnail, and a picture
#              beside the table (kept-notice.png); the table's three buttons
#              each tell why they do nothing (kept-row.png, kept-hl7.png,
#              kept-column.png), the picture is moved, Home, Save: the saved
#              drawing.json holds the schedule's text byte for byte and the
#              pictures its record names are the file's own
# It prints what each step found (ok or FAILED) and leaves the screenshots in
# the output folder. The waits are fixed pauses for a person to replay; the
# listener's port and the saved files are waited on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KL_WARD_CHECK_DISPLAY:-}" ]; then
  exec env KL_WARD_CHECK_DISPLAY=1 KL_X_WM="${KL_X_WM:-openbox}" bash "$here/../private_x.sh" "-screen 0 1280x800x24" bash "$0" "$@"
fi
program=$(realpath "${1:-$here/../../build/release/bin/KelpaLumo}")
out=${2:-$(mktemp -d /tmp/ward-feed-check.XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/ward-feed-check-work.XXXXXX)
app_pid=
trap '[ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT
port=27711
failed=0

mkdir -p "$work/bin"
cp "$program" "$work/bin/"
for entry in "$(dirname "$program")"/*; do
  [ -e "$work/bin/$(basename "$entry")" ] || ln -s "$entry" "$work/bin/"
done
printf 'edition=health\n' >"$work/bin/installation.ini"

# The lessons: an empty ward table, and one whose schedule is kept as stored.
convert -size 64x48 xc:darkcyan "$work/scan.png"
convert -size 40x30 xc:red "$work/thumb.png"
convert -size 30x20 xc:darkgreen "$work/leaf.png"
python3 - "$work" <<'PY'
import json, os, sys, zipfile
work = sys.argv[1]
white = 0xFFFFFFFF - (1 << 32)
def drawing(shapes):
    return {"originalBoardWidth": 1280, "originalBoardHeight": 800, "currentPage": 0, "background": white,
            "instruments": [], "pages": [{"shapes": shapes, "instruments": [], "background": white}]}
table = {"type": "grid", "x": 640, "y": 350, "width": 1000, "height": 400, "medicalSchedule": "@"}
with zipfile.ZipFile(os.path.join(work, "ward.klp"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("drawing.json", json.dumps(drawing([table])).replace('"@"', '{"patients":[],"records":[]}'))
admitted = {"patientId": "P100", "record": {"patientName": "Ann Lee", "patientId": "P100", "roomNumber": "12",
            "bedNumber": "A", "admissionDate": "2024-01-10", "patientIsAdmitted": True}}
with zipfile.ZipFile(os.path.join(work, "admitted.klp"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("drawing.json", json.dumps(drawing([table])).replace(
        '"@"', json.dumps({"patients": [admitted], "records": ["P100"]})))
record = {"patientId": "P", "record": {"patientName": "Ann Lee", "patientId": "P", "admissionDate": "2024-01-10",
          "patientIsAdmitted": True, "attachments": [{"name": "scan.png", "thumbnail": "image1.png",
          "shape": {"type": "image", "x": 0, "y": 0, "width": 64, "height": 48, "image": "image0.png"}}]}}
# One row more than a ward holds; the picture beside the table is numbered
# apart from the attachment, which a save numbers first unless it spares them.
schedule = json.dumps({"customColumns": [{"name": "Visit", "type": 3}], "patients": [record],
                       "records": ["P"] * 100001}, separators=(",", ":"))
open(os.path.join(work, "kept-schedule.json"), "w").write(schedule)
picture = {"type": "image", "x": 1000, "y": 620, "width": 120, "height": 90, "image": "image7.png"}
with zipfile.ZipFile(os.path.join(work, "kept.klp"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("drawing.json", json.dumps(drawing([picture, table]), indent=4).replace('"@"', schedule))
    z.write(os.path.join(work, "scan.png"), "image0.png")
    z.write(os.path.join(work, "thumb.png"), "image1.png")
    z.write(os.path.join(work, "leaf.png"), "image7.png")
PY
cp "$work/kept.klp" "$work/kept-as-written.klp"

verdict() { # verdict <what> <command...>
  local what=$1; shift
  if "$@"; then echo "ok      $what"; else echo "FAILED  $what"; failed=1; fi
}
shot() { import -window root "$out/$1.png"; }
start() { # start <lesson>: a private home each, the program's own window
  local home=$work/home-$RANDOM
  mkdir -p "$home/run"; chmod 700 "$home/run"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb \
    "$work/bin/KelpaLumo" "$1" >>"$out/program.log" 2>&1 &
  app_pid=$!
  sleep 5
}
stop() {
  [ -n "$app_pid" ] || return 0
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
hold() { xdotool mousemove "$1" "$2" mousedown 1; sleep 1.5; xdotool mouseup 1; sleep 0.8; }
listening() { ss -ltn | grep -q "127.0.0.1:$port "; }
wait_for() { # wait_for <seconds> <command...>
  local until=$((SECONDS + $1)); shift
  while ! "$@"; do [ "$SECONDS" -lt "$until" ] || return 1; sleep 0.2; done
}
send() { # send <event> <control> <room> <bed> [doctor] [admitted]: prints the MSA
  /usr/bin/python3 - "$port" "$@" <<'PY'
import subprocess, sys, tempfile
port, event, control, room, bed = sys.argv[1:6]
doctor = sys.argv[6] if len(sys.argv) > 6 else ""
admitted = sys.argv[7] if len(sys.argv) > 7 else ""
structure = "ADT_A01" if event == "A08" else "ADT_" + event
pv1 = [""] * 45
pv1[0], pv1[1], pv1[2], pv1[3], pv1[7], pv1[44] = "PV1", "1", "I", "W3^%s^%s" % (room, bed), doctor, admitted
text = ("MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^%s^%s|%s|P|2.4\rEVN|%s|20240105082900\r"
        "PID|1||P100||Lee^Ann\r" % (event, structure, control, event)) + "|".join(pv1)
with tempfile.NamedTemporaryFile("wb", suffix=".mllp") as stream:
    stream.write(b"\x0b" + text.encode() + b"\x1c\r")
    stream.flush()
    answer = subprocess.run(["/usr/bin/python3", "/usr/bin/mllp_send", "-p", port, "-f", stream.name, "127.0.0.1"],
                            capture_output=True, timeout=30).stdout.decode(errors="replace")
print(next((line for line in answer.split("\r") if line.startswith("MSA")), "no answer"))
PY
}
record_of() { # record_of <lesson> <python expression on r, the first record>
  python3 - "$1" "$2" <<'PY'
import json, sys, zipfile
schedule = json.loads(zipfile.ZipFile(sys.argv[1]).read("drawing.json"))["pages"][0]["shapes"][0]["medicalSchedule"]
r = schedule["patients"][0]["record"] if schedule.get("patients") else {}
sys.exit(0 if eval(sys.argv[2]) else 1)
PY
}
# The controls on this screen: the table's buttons above its top left corner,
# Home's menu (save, close) over the command bar's right end.
select_table() { click 640 177 0.7; }
start_listener() { select_table; click 190 130; click 650 329 0.3; xdotool key ctrl+a type "$port"; click 556 412; }
home_save() { click 1249 775; click 1044 694 2; }

# --- An admission asks on close and is saved ---------------------------------
start "$work/ward.klp"
start_listener
verdict "the listener listens on 127.0.0.1:$port" wait_for 10 listening
echo "        A01: $(send A01 C1 12 A D01^House^Greg 20240110)"
sleep 1
click 1249 775
click 1164 694 1.5
shot admission-asks
click 533 437 2
verdict "close asked and Save wrote the admission" wait_for 10 record_of "$work/ward.klp" \
  'r.get("patientName") == "Ann Lee" and r.get("roomNumber") == "12" and r.get("admissionDate") == "2024-01-10"'
stop

# --- Undo leaves what the hospital sent --------------------------------------
# A lesson of its own holding Ann Lee's admission, 12/A since 2024-01-10.
start "$work/admitted.klp"
start_listener
verdict "the listener listens again" wait_for 10 listening
hold 640 242
click 739 391 1.5 # the record's form
click 1258 537 0.5 # the on-screen keyboard away
click 680 420 0.3
xdotool type "Fasting from midnight"
echo "        A08 while the form is open: $(send A08 C2 12 A D02^Wilson^James 20240202)"
sleep 1
shot undo-form
click 871 762 1.2 # Edit
echo "        A02 after the edit: $(send A02 C3 14 B)"
sleep 1
click 1103 775 # Undo
shot undo-after
home_save
verdict "after undo: no notes, the A02's room and the A08's date" wait_for 10 record_of "$work/admitted.klp" \
  'r.get("notesPlain", "") == "" and r.get("roomNumber") == "14" and r.get("bedNumber") == "B" and r.get("admissionDate") == "2024-02-02"'
stop

# --- A schedule too large to show stays whole --------------------------------
start "$work/kept.klp"
shot kept-notice
click 626 551 0.7 # OK
select_table
click 155 130 1.2; shot kept-row; click 617 453 0.7
click 190 130 1.2; shot kept-hl7; click 617 461 0.7
click 225 130 1.2; shot kept-column; click 617 453 0.7
verdict "the listener did not start on it" bash -c "! ss -ltn | grep -q '127.0.0.1:$port '"
click 1000 620 0.5
xdotool mousemove 1000 620 mousedown 1 mousemove 980 640 sleep 0.2 mousemove 960 650 sleep 0.2 mouseup 1
sleep 0.7
home_save
verdict "the table took nothing and Save wrote the lesson" wait_for 10 bash -c "! cmp -s '$work/kept.klp' '$work/kept-as-written.klp'"
stop
verdict "saved: the schedule's text and its pictures as the file held them" python3 - "$work" <<'PY'
import os, sys, zipfile
work = sys.argv[1]
written = zipfile.ZipFile(os.path.join(work, "kept-as-written.klp"))
saved = zipfile.ZipFile(os.path.join(work, "kept.klp"))
kept = open(os.path.join(work, "kept-schedule.json"), "rb").read()
# Saved at all: the moved picture changed drawing.json.
same = saved.read("drawing.json") != written.read("drawing.json") and kept in saved.read("drawing.json") and all(saved.read(n) == written.read(n) for n in ("image0.png", "image1.png"))
leaf = written.read("image7.png")
moved = [n for n in saved.namelist() if n.startswith("image") and saved.read(n) == leaf]
print("        saved entries:", " ".join(sorted(saved.namelist())), "| the moved picture in", " ".join(moved))
sys.exit(0 if same and moved and not set(moved) & {"image0.png", "image1.png"} else 1)
PY
echo "screenshots and the program's log in $out"
exit "$failed"
