#!/usr/bin/env bash
# Hostile ward schedules opened in the program itself, in the health edition
# (installation.ini with edition=health beside a copy of the program), under
# openbox on a private X server. A check to replay by hand (it writes lessons of
# up to 256 MB of text and takes a few minutes), not a case of the suite:
#
#   bash tests/medical/hostile_lessons_check.sh [program] [output folder]
#
# Each lesson holds one ward table whose schedule is one of:
#   empty         an empty schedule, the baseline
#   uaf-sex       an escaped patientSex, an escaped key, then a number where
#                 admissionDate's text belongs
#   uaf-date      the same with the two keys the other way round
#   uaf-31mb      the first with 31 MB of random letters in the escaped string
#   rows-16m      16 M rows of random three-letter ids (no patients)
#   rows-64m      64 M rows of "x" (256 MB of text)
#   rows-64m-padded  the same with 5 MB of random letters beside the table, so
#                 that the package stays within the reader's ratio limit
#   bom-key       a record whose last key is U+FEFF followed by patientName
# For each it prints whether the program is still running once its screen has
# held still (or how it ended), the crash reports it wrote, its peak resident
# memory (VmHWM) and the growth over the empty lesson, what it logged about the
# schedule, and leaves a screenshot <name>.png in the output folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KL_HOSTILE_CHECK_DISPLAY:-}" ]; then
  exec env KL_HOSTILE_CHECK_DISPLAY=1 KL_X_WM=openbox bash "$here/../private_x.sh" "-screen 0 1280x800x24" bash "$0" "$@"
fi
program=$(realpath "${1:-$here/../../build/release/bin/KelpaLumo}")
out=${2:-$(mktemp -d /tmp/hostile-check.XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/hostile-check-work.XXXXXX)
app_pid=
trap '[ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT

mkdir -p "$work/bin"
cp "$program" "$work/bin/"
for entry in "$(dirname "$program")"/*; do
  [ -e "$work/bin/$(basename "$entry")" ] || ln -s "$entry" "$work/bin/"
done
printf 'edition=health\n' >"$work/bin/installation.ini"

# The lessons.
python3 - "$work" <<'PY'
import json, os, sys, zipfile
work = sys.argv[1]
white = 0xFFFFFFFF - (1 << 32)
def lesson(name, schedule, pad=None):
    # The padding comes first: the package reader weighs what it unpacked
    # against what it read so far.
    head = json.dumps({**({"padding": "#"} if pad else {}), "originalBoardWidth": 1280, "originalBoardHeight": 800, "currentPage": 0,
                       "background": white, "instruments": [],
                       "pages": [{"shapes": [{"type": "grid", "x": 640, "y": 300, "width": 900,
                                               "height": 400, "medicalSchedule": "@"}],
                                  "instruments": [], "background": white}]}).encode()
    if pad:
        head = head.replace(b'"#"', b'"' + pad + b'"')
    before, after = head.split(b'"@"')
    with zipfile.ZipFile(os.path.join(work, name + ".klp"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("drawing.json", before + schedule + after)
def letters(n):
    return os.urandom(n).translate(bytes(ord('a') + b % 26 for b in range(256)))
def rows(n, width):
    # n rows of random ids of the width: "abc",
    step = width + 3
    buf = bytearray(b'"' * (step * n))
    text = letters(width * n)
    for k in range(width):
        buf[1 + k::step] = text[k::width]
    buf[step - 1::step] = b',' * n
    return bytes(buf[:-1])
lesson("empty", b'{"patients":[],"records":[]}')
lesson("uaf-sex", rb'{"patients":[{"patientId":"1","record":{"patientSex":"m\u0061le","x\u0041":1,"admissionDate":5}}],"records":["1"]}')
lesson("uaf-date", rb'{"patients":[{"patientId":"1","record":{"admissionDate":"m\u0061le","x\u0041":1,"patientSex":5}}],"records":["1"]}')
lesson("uaf-31mb", rb'{"patients":[{"patientId":"1","record":{"patientSex":"m\u0061' + letters(31 << 20)
       + rb'","x\u0041":1,"admissionDate":5}}],"records":["1"]}')
lesson("rows-16m", b'{"patients":[],"records":[' + rows(16 << 20, 3) + b']}')
x_rows = b'{"patients":[],"records":[' + b'"x",' * ((64 << 20) - 1) + b'"x"]}'
lesson("rows-64m", x_rows)
# The same within the package reader's ratio limit: random letters in a key
# that nothing reads pad the package out.
lesson("rows-64m-padded", x_rows, pad=letters(5 << 20))
lesson("bom-key", b'{"patients":[{"patientId":"1","record":{"patientName":"Alice",'
       b'"\xef\xbb\xbfpatientName":"Mallory"}}],"records":["1"]}')
PY

limit=${KL_HOSTILE_LIMIT:-600}
screen_sum() { import -window root -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
hwm_kib() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

baseline=
printf '%-15s %9s  %-22s %7s %9s %9s  %s\n' lesson package outcome crashes "peak MiB" "over MiB" "what it said"
for name in empty uaf-sex uaf-date uaf-31mb rows-16m rows-64m rows-64m-padded bom-key; do
  home=$work/home-$name
  mkdir -p "$home/run"; chmod 700 "$home/run"
  log=$out/$name.log
  # A private home each; the program's own window, not a test platform.
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb \
    "$work/bin/KelpaLumo" "$work/$name.klp" >"$log" 2>&1 &
  app_pid=$!
  from=$SECONDS
  # Running until it rested for 3 s (its screen unchanged and its processor
  # time grown by less than a tenth of what it could), or ended.
  outcome=
  previous=$(screen_sum) still_from=$SECONDS peak=0 busy=$(ticks "$app_pid")
  while :; do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid" && code=0 || code=$?
      outcome="ended ($code) at $((SECONDS - from)) s"
      break
    fi
    now=$(hwm_kib "$app_pid"); [ "${now:-0}" -gt "$peak" ] && peak=$now
    current=$(screen_sum)
    spent=$(ticks "$app_pid")
    if [ "$current" != "$previous" ] || [ $((spent - busy)) -gt 2 ]; then still_from=$SECONDS; fi
    previous=$current busy=$spent
    if [ $((SECONDS - still_from)) -ge 3 ] && [ $((SECONDS - from)) -ge 3 ]; then
      outcome="running, still at $((SECONDS - from)) s"
      break
    fi
    if [ $((SECONDS - from)) -ge "$limit" ]; then outcome="no rest in $limit s"; break; fi
    sleep 0.2
  done
  import -window root "$out/$name.png"
  if kill -0 "$app_pid" 2>/dev/null; then
    now=$(hwm_kib "$app_pid"); [ "${now:-0}" -gt "$peak" ] && peak=$now
    kill -9 "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  app_pid=
  crashes=$(find "$home/.local/share/KelpaLumo/Logs" -type f -newer "$work/$name.klp" 2>/dev/null \
              | grep -ci crash || true)
  [ -z "$baseline" ] && baseline=$peak
  said=$(grep -i -m 2 -E 'schedule|ERROR|AddressSanitizer|fault' "$log" | tr '\n' ' ' | cut -c1-160 || true)
  printf '%-15s %8sK  %-22s %7s %9s %9s  %s\n' "$name" "$(( $(stat -c %s "$work/$name.klp") / 1024 ))" \
    "$outcome" "$crashes" "$((peak / 1024))" "$(( (peak - baseline) / 1024 ))" "$said"
  rm -rf "$home"
done
echo "screenshots and logs in $out"
