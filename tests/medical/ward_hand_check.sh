#!/usr/bin/env bash
# A record added by hand to a ward table at the schedule's bound, and the
# add undone and redone, in the program itself, in the health edition
# (installation.ini with edition=health beside a copy of the program), under
# openbox (KL_X_WM=openbox+xcompmgr for a compositing desktop) on a private
# 1280x800 X server, driven with xdotool; python3-hl7's mllp_send sends an
# A01 (127.0.0.1) right after each step, whose answer waits for the program
# to have done the step. A check to replay by hand, not a case of the suite:
#
#   bash tests/medical/ward_hand_check.sh [program] [output folder]
#
#   added    the table of 99,999 rows sorted by name, its new-record button,
#            "Aaberg Hand" typed as the name, Add; an A01 sent right after
#            (added.png: the new record in the first row)
#   undone   the command bar's Undo, an A01 sent right after (undone.png:
#            the first row as before the add)
#   redone   Redo, an A01 sent right after (redone.png)
#   saved    Home, Save: the lesson holds 100,003 rows, sorted by name
# It prints each answer with the seconds from the send to the answer, and ok
# or FAILED for each step; the screenshots stay in the output folder. The
# waits for the program's window and between taps are fixed pauses for a
# person to replay; the listener's port, the answers and the saved file are
# waited on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KL_WARD_HAND_DISPLAY:-}" ]; then
  exec env KL_WARD_HAND_DISPLAY=1 KL_X_WM="${KL_X_WM:-openbox}" bash "$here/../private_x.sh" "-screen 0 1280x800x24" bash "$0" "$@"
fi
program=$(realpath "${1:-$here/../../build/release/bin/KelpaLumo}")
out=${2:-$(mktemp -d /tmp/ward-hand-check.XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/ward-hand-check-work.XXXXXX)
app_pid=
trap '[ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT
port=27713
rows=99999
failed=0

mkdir -p "$work/bin"
cp "$program" "$work/bin/"
for entry in "$(dirname "$program")"/*; do
  [ -e "$work/bin/$(basename "$entry")" ] || ln -s "$entry" "$work/bin/"
done
printf 'edition=health\n' >"$work/bin/installation.ini"

# The lesson: one ward table of $rows admitted patients, sorted by name.
python3 - "$work" "$rows" <<'PY'
import json, os, random, sys, zipfile
work, rows = sys.argv[1], int(sys.argv[2])
random.seed(101)
surnames = ["Smith", "Müller", "García", "Nowak", "Rossi", "Dubois", "Jensen", "Kowalski", "Novák", "Horvat",
            "Silva", "Murphy", "Virtanen", "Papadopoulos", "Öztürk", "Ivanova", "Andersson", "Costa"]
given = ["Anna", "Jonas", "Émile", "Sofia", "Luka", "Maja", "Noah", "Zoë", "Mateo", "Ingrid", "Kai", "Léa"]
patients, records = [], []
for i in range(rows):
    pid = "P%06d" % i
    patients.append({"patientId": pid, "record": {
        "patientId": pid, "patientName": "%s %s" % (random.choice(surnames), random.choice(given)),
        "roomNumber": "W%d-%03d" % (random.randint(1, 40), random.randint(0, 999)),
        "bedNumber": random.choice("ABCD"), "admissionDate": "2024-01-%02d" % random.randint(1, 28),
        "patientIsAdmitted": True}})
    records.append(pid)
patients.sort(key=lambda p: p["patientId"])
white = 0xFFFFFFFF - (1 << 32)
table = {"type": "grid", "x": 640, "y": 350, "width": 1000, "height": 400, "sortedColumn": 1,
         "medicalSchedule": {"customColumns": [], "patients": patients, "records": records}}
drawing = {"originalBoardWidth": 1280, "originalBoardHeight": 800, "currentPage": 0, "background": white,
           "instruments": [], "pages": [{"shapes": [table], "instruments": [], "background": white}]}
with zipfile.ZipFile(os.path.join(work, "hand.klp"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("drawing.json", json.dumps(drawing))
PY

verdict() { # verdict <what> <command...>
  local what=$1; shift
  if "$@"; then echo "ok      $what"; else echo "FAILED  $what"; failed=1; fi
}
shot() { import -window root "$out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
listening() { ss -ltn | grep -q "127.0.0.1:$port "; }
wait_for() { # wait_for <seconds> <command...>
  local until=$((SECONDS + $1)); shift
  while ! "$@"; do [ "$SECONDS" -lt "$until" ] || return 1; sleep 0.2; done
}
admit() { # admit <control> <patient id>: prints the MSA and the seconds it took
  /usr/bin/python3 - "$port" "$@" <<'PY'
import subprocess, sys, tempfile, time
port, control, pid = sys.argv[1:4]
text = ("MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^A01^ADT_A01|%s|P|2.4\rEVN|A01|20240105082900\r"
        "PID|1||%s||Aaberg^Zoe||19700312|F\rPV1|1|I|W3^7^B" % (control, pid))
with tempfile.NamedTemporaryFile("wb", suffix=".mllp") as stream:
    stream.write(b"\x0b" + text.encode() + b"\x1c\r")
    stream.flush()
    start = time.monotonic()
    answer = subprocess.run(["/usr/bin/python3", "/usr/bin/mllp_send", "-p", port, "-f", stream.name, "127.0.0.1"],
                            capture_output=True, timeout=120).stdout.decode(errors="replace")
    took = time.monotonic() - start
msa = next((line.strip("\x1c\n ") for line in answer.split("\r") if line.startswith("MSA")), "no answer")
print("%s in %.2f s" % (msa, took))
PY
}
saved_rows() { # saved_rows <lesson> <rows> <sorted column>
  python3 - "$@" <<'PY'
import json, sys, zipfile
table = json.loads(zipfile.ZipFile(sys.argv[1]).read("drawing.json"))["pages"][0]["shapes"][0]
sys.exit(0 if len(table["medicalSchedule"]["records"]) == int(sys.argv[2])
         and table.get("sortedColumn") == int(sys.argv[3]) else 1)
PY
}

home=$work/home
mkdir -p "$home/run"; chmod 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb \
  "$work/bin/KelpaLumo" "$work/hand.klp" >>"$out/program.log" 2>&1 &
app_pid=$!
sleep 15
# The table's header band and buttons on this screen: the columns are 1000 / 7
# wide from x 140, the band at y 150 to 205, the HL7 button above the corner.
click 640 177 0.7
click 190 130
click 650 329 0.3; xdotool key ctrl+a type "$port"; click 556 412
verdict "the listener listens on 127.0.0.1:$port" wait_for 30 listening

# --- The new-record button, the form, Add --------------------------------------
click 140 130 2
click 680 106 0.5
xdotool type "Aaberg Hand"
sleep 0.5
# The on-screen keyboard closed, which lies over the form's buttons.
click 1258 537 1
click 862 762 0
answer=$(admit ADD-1 N000001)
echo "        A01 sent right after Add: $answer"
verdict "it was answered AA" grep -q '^MSA|AA|ADD-1' <<<"$answer"
sleep 1
shot added

# --- Undo and redo -------------------------------------------------------------
click 1103 776 0
answer=$(admit UNDO-2 N000002)
echo "        A01 sent right after Undo: $answer"
verdict "it was answered AA" grep -q '^MSA|AA|UNDO-2' <<<"$answer"
sleep 1
shot undone
click 1163 776 0
answer=$(admit REDO-3 N000003)
echo "        A01 sent right after Redo: $answer"
verdict "it was answered AA" grep -q '^MSA|AA|REDO-3' <<<"$answer"
sleep 1
shot redone

# --- Home, Save ----------------------------------------------------------------
click 1249 775
click 1044 694 2
verdict "Save wrote $((rows + 4)) rows sorted by name" \
  wait_for 120 saved_rows "$work/hand.klp" "$((rows + 4))" 1
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=
echo "screenshots in $out"
exit "$failed"
