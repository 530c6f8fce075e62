#!/usr/bin/env bash
# Runs pinch_demo on a virtual X server of its own (1920 x 1080), takes a
# screenshot of the whole screen whenever the demo asks for one, and checks
# what its pinches did: the pinched stroke grew and turned by about 30 degrees
# in one undo step; a pinch on empty canvas left the view alone outside split
# screen and zoomed it in split screen; fingers that met left the scale finite
# and within its bounds. Usage: pinch_demo.sh <pinch_demo binary> [shot folder]
# Exit 77 (skipped) when Xvfb or ImageMagick is missing, except under CI.
set -euo pipefail

demo=$1
shots=${2:-}
for tool in Xvfb import; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_PINCH_DEMO_DISPLAY:-}" ]; then
  exec env KL_PINCH_DEMO_DISPLAY=1 bash "$(dirname "$0")/../private_x.sh" "-screen 0 1920x1080x24" bash "$0" "$@"
fi
keep=1
[ -n "$shots" ] || { shots=$(mktemp -d); keep=; }
mkdir -p "$shots"
log=$(mktemp)
trap 'rm -f "$log"; [ -n "$keep" ] || rm -rf "$shots"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
QT_QPA_PLATFORM=xcb "$demo" "$shots" >"$log" 2>/dev/null &
pid=$!
# Shots are taken for as long as the demo runs: it bounds each of its own
# waits (a shot, the fingers' end) and ends by itself.
taken=0
while :; do
  running=1
  kill -0 "$pid" 2>/dev/null || running=
  while read -r name; do
    [ -e "$shots/$name.png" ] && continue
    import -window root "$shots/$name.tmp.png" && mv "$shots/$name.tmp.png" "$shots/$name.png"
    taken=$((taken + 1))
  done < <(awk '/^shot /{print $2}' "$log")
  [ -n "$running" ] || break
  sleep 0.05
done
status=0
wait "$pid" || status=$?
cat "$log"
if [ "$status" != 0 ] || ! grep -q "^done$" "$log"; then echo "the demo did not finish (exit $status)"; exit 1; fi

python3 - "$log" <<'PY'
import math, sys
lines = open(sys.argv[1]).read().split("\n")
strokes = [list(map(float, l.split()[1:])) for l in lines if l.startswith("stroke ")]
views = [float(l.split()[1]) for l in lines if l.startswith("view ")]
history = [int(l.split()[1]) for l in lines if l.startswith("history ")]
fail = []
(w0, h0, a0), (w1, h1, a1) = strokes[0], strokes[1]
if not 1.8 < w1 / w0 < 3.2:
    fail.append(f"the pinched stroke's width went from {w0} to {w1} (about 2.5 times expected)")
if not 18 < a1 - a0 < 32:
    fail.append(f"the pinched stroke turned from {a0} to {a1} degrees (about 25 expected: the steps within the move threshold only start the pinch)")
if history[1] != 1:
    fail.append(f"{history[1]} undo steps after the pinch, 1 expected")
if views[2] != 1.0:
    fail.append(f"a pinch outside split screen changed the view scale to {views[2]}")
if not 1.8 < views[3] <= 20:
    fail.append(f"the split-screen pinch gave the view scale {views[3]} (about 3 expected)")
if not (math.isfinite(views[4]) and 0.05 <= views[4] <= 20):
    fail.append(f"fingers that met left the view scale at {views[4]}")
if strokes[2:] and strokes[-1] != strokes[1]:
    fail.append("a pinch on empty canvas changed the stroke")
print("\n".join(fail) if fail else "pinches as expected")
sys.exit(1 if fail else 0)
PY
echo "screenshots taken: $taken${keep:+ (in $shots)}"
