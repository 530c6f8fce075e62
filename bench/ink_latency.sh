#!/usr/bin/env bash
# Ink on screen, end to end: on a private Xvfb (1920 x 1080) an XTest pointer draws
# strokes in KelpaLumo's lesson window and in Xournal++, and for every motion the
# time from the motion to the first changed pixel under the new pointer position
# in the X framebuffer (XGetImage) is taken (bench/ink/InkLatencyProbe.c).
# KelpaLumo runs twice, once with the software scene (the default) and once with
# the OpenGL scene (app.config "sceneRenderer": "opengl"), each through the real
# start-up and lesson window (bench/ink/InkLatencyHost.cpp), on an empty page and
# on a page of 10,000 strokes, with the pen (solid), the highlighter, the marker
# and pencil styles, the line and the rectangle tool; Xournal++ with its pen on a
# blank page. The programs take turns stroke by stroke, every stroke is undone
# after it, and each configuration gets <rounds> strokes of 42 motions (one motion
# every 8 ms after the last one showed, as a pen gives them).
#
#     bash bench/ink_latency.sh [rounds]          (default 5: 210 motions each)
#
# Targets: median <= 2 ms and p95 <= 8.3 ms (one 120 Hz frame) on both pages with
# the software scene, and a median at or below Xournal++'s. The machine's load is
# printed beside the figures. KL_BENCH_BUILT=1 skips the build (scripts/bench.sh
# has built it); KL_INK_SHOTS=<folder> keeps a screenshot after each first stroke;
# KL_INK_SCENE_ENV=1 chooses the scene through QT_QUICK_BACKEND
# instead of the setting (for builds that have no such setting).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-5}"
motions=42
build=build/release

if [ "${KL_BENCH_BUILT:-0}" != 1 ]; then
  bash scripts/install-deps.sh >/dev/null
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelpalumo-ccache}"
  bash scripts/configure.sh "$build" >/dev/null
  cmake --build "$build" -j "${KL_JOBS:-4}" --target ink_latency_host ink_latency_probe
fi
host="$PWD/$build/bin/ink_latency_host"
probe="$PWD/$build/bin/ink_latency_probe"
peer=1
if ! command -v xournalpp >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xournalpp >/dev/null || true
  fi
  command -v xournalpp >/dev/null || { echo "ink_latency: xournalpp is missing; Xournal++ is not measured"; peer=0; }
fi

work=$(mktemp -d /tmp/ink-latency.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display_number <"$work/display"
export DISPLAY=":$display_number"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER QT_QUICK_BACKEND
export QT_QPA_PLATFORM=xcb

QT_QPA_PLATFORM=offscreen "$host" --make-lesson "$work/ink.klp" 10000 >/dev/null

# Each program reads its commands from one FIFO and answers into another.
declare -A to from
start_host() {
  local scene=$1 home="$work/home-$1"
  mkdir -p "$home/run" "$home/.local/share/ink_latency_host"
  chmod 700 "$home/run"
  printf '{"sceneRenderer": "%s"}\n' "$scene" >"$home/.local/share/ink_latency_host/app.config"
  local backend=""
  [ "$scene" = software ] && backend=software
  mkfifo "$work/$scene.in" "$work/$scene.out"
  if [ "${KL_INK_SCENE_ENV:-0}" = 1 ]; then
    env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" QT_QUICK_BACKEND="$backend" \
        "$host" "$work/ink.klp" <"$work/$scene.in" >"$work/$scene.out" 2>"$work/$scene.log" &
  else
    env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        "$host" "$work/ink.klp" <"$work/$scene.in" >"$work/$scene.out" 2>"$work/$scene.log" &
  fi
  pids+=($!)
  exec {fd}>"$work/$scene.in"
  to[$scene]=$fd
  exec {fd}<"$work/$scene.out"
  from[$scene]=$fd
}
# ask <program> <command>: the answer line.
ask() {
  echo "$2" >&"${to[$1]}"
  local line
  read -r -t 60 -u "${from[$1]}" line || { echo "ink_latency: $1 did not answer '$2'" >&2; exit 1; }
  echo "$line"
}

mkfifo "$work/probe.in" "$work/probe.out"
"$probe" <"$work/probe.in" >"$work/probe.out" &
pids+=($!)
exec {probe_in}>"$work/probe.in"
exec {probe_out}<"$work/probe.out"
# stroke <config> <x> <y>: one timed stroke, its latencies appended to the config's file.
stroke() {
  echo "stroke $2 $3 8 0 $motions 8" >&"$probe_in"
  local line
  while read -r -t 120 -u "$probe_out" line; do
    case "$line" in
      latency_us*) echo "${line#latency_us }" | tr ' ' '\n' >>"$work/$1.us" ;;
      done) return 0 ;;
      *) echo "ink_latency: probe: $line" >&2; exit 1 ;;
    esac
  done
  echo "ink_latency: the probe did not finish a stroke" >&2
  exit 1
}
raise() {
  echo "raise $1" >&"$probe_in"
  local line
  read -r -t 10 -u "$probe_out" line
}

if [ "$peer" = 1 ]; then
  home="$work/home-xournalpp"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
      XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
      xournalpp >"$work/xournalpp.log" 2>&1 &
  pids+=($!)
  # (its main window, by title: the program has small helper windows of its class too)
  xournal_window=$(timeout 60 xdotool search --sync --onlyvisible --name 'Xournal\+\+' | head -1 || true)
  if [ -z "$xournal_window" ]; then
    echo "ink_latency: Xournal++ showed no window; not measured"
    peer=0
  else
    # Full screen like the lesson window (there is no window manager to maximise it).
    xdotool windowsize "$xournal_window" 1920 1080
    sleep 3
    raise "$xournal_window"
    sleep 0.5
    # The blank page in the window's picture.
    import -window root -depth 8 "$work/xournalpp.ppm"
    read -r page_x page_y page_w page_h < <(python3 - "$work/xournalpp.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
# binary PPM: P6 <w> <h> <max> then the pixels
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
pos += 1
w, h = int(fields[1]), int(fields[2])
pixels = data[pos:]
# The longest run of white pixels in a row is on the page (wider than any
# white panel beside it); the page goes down from there while the run's
# middle stays white or ruled.
best = (0, 0, 0)  # length, start, row
for y in range(h):
    row = pixels[y * w * 3:(y + 1) * w * 3]
    run = start = 0
    for x in range(w):
        if row[3 * x:3 * x + 3] == b"\xff\xff\xff":
            if run == 0:
                start = x
            run += 1
            if run > best[0]:
                best = (run, start, y)
        else:
            run = 0
length, x0, y0 = best
if length < 300:
    print("0 0 0 0")
else:
    middle = x0 + length // 2
    y1 = y0
    while y1 + 1 < h:
        r, g, b = pixels[(y1 + 1) * w * 3 + 3 * middle:(y1 + 1) * w * 3 + 3 * middle + 3]
        if min(r, g, b) < 120 and not (b > 150 and r < 200):
            break
        y1 += 1
    print(x0, y0, length, y1 - y0)
PY
)
    if [ "${page_w:-0}" -lt 300 ]; then
      echo "ink_latency: no blank page found in Xournal++'s window; not measured"
      peer=0
    fi
  fi
fi

# KelpaLumo after Xournal++, whose page is found while it is alone on the screen.
scenes=(software opengl)
tools=(solid highlighter marker pencil line rectangle)
declare -A window left top
for scene in "${scenes[@]}"; do
  start_host "$scene"
  for _ in $(seq 240); do
    answer=$(ask "$scene" where)
    [ "${answer%% *}" = canvas ] && break
    sleep 0.5
  done
  [ "${answer%% *}" = canvas ] || { echo "ink_latency: $scene: no lesson window"; cat "$work/$scene.log"; exit 1; }
  read -r _ "window[$scene]" "left[$scene]" "top[$scene]" _ _ <<<"$answer"
done

# The first stroke after a start meets one-time work (the start-up's last
# steps, first paints of each layer): each program draws one untimed first.
sleep 5
for scene in "${scenes[@]}"; do
  raise "${window[$scene]}"
  ask "$scene" "tool solid" >/dev/null
  stroke "warm-up" $(( ${left[$scene]} + 200 )) $(( ${top[$scene]} + 150 ))
  ask "$scene" undo >/dev/null
  ask "$scene" "tool select" >/dev/null
done
if [ "$peer" = 1 ]; then
  raise "$xournal_window"
  stroke "warm-up" $(( page_x + 60 )) $(( page_y + 80 ))
  xdotool key --window "$xournal_window" ctrl+z
fi
rm -f "$work/warm-up.us"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq 1 "$rounds"); do
  for scene in "${scenes[@]}"; do
    raise "${window[$scene]}"
    for page in 0 1; do
      ask "$scene" "page $page" >/dev/null
      # (the page switch's own frames first)
      sleep 1
      row=0
      for tool in "${tools[@]}"; do
        ask "$scene" "tool $tool" >/dev/null
        # Rows apart, so that a stroke never lands on the last one's ink.
        x=$(( ${left[$scene]} + 200 + (round % 3) * 40 ))
        y=$(( ${top[$scene]} + 150 + row * 110 + (round % 2) * 50 ))
        stroke "kelpalumo-$scene-page$page-$tool" "$x" "$y"
        [ -n "${KL_INK_SHOTS:-}" ] && [ "$round" = 1 ] && import -window root "$KL_INK_SHOTS/$scene-page$page-$tool.png"
        ask "$scene" undo >/dev/null
        row=$((row + 1))
      done
      ask "$scene" "tool select" >/dev/null
    done
  done
  if [ "$peer" = 1 ]; then
    raise "$xournal_window"
    [ -n "${KL_INK_SHOTS:-}" ] && [ "$round" = 1 ] && import -window root "$KL_INK_SHOTS/xournalpp-before.png"
    x=$(( page_x + 60 + (round % 3) * 30 ))
    y=$(( page_y + 80 + (round % 6) * 70 ))
    stroke "xournalpp-blank-pen" "$x" "$y"
    xdotool key --window "$xournal_window" ctrl+z
  fi
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "motion to first changed pixel, ms (median / p95 / max over the motions; $rounds strokes of $motions motions)"
echo "load average before: $load_before, after: $load_after ($(nproc) cores)"
python3 - "$work" <<'PY'
import glob, os, sys
work = sys.argv[1]
rows = {}
for path in sorted(glob.glob(os.path.join(work, "*.us"))):
    values = sorted(int(v) / 1000.0 for v in open(path).read().split())
    if not values:
        continue
    n = len(values)
    median = values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2
    p95 = values[min(n - 1, int(0.95 * n + 0.5) - 1)]
    rows[os.path.basename(path)[:-3]] = (median, p95, values[-1], n)
peer = rows.get("xournalpp-blank-pen")
for name, (median, p95, top, n) in rows.items():
    verdict = ""
    if name.startswith("kelpalumo-software"):
        met = median <= 2.0 and p95 <= 8.3 and (peer is None or median <= peer[0])
        verdict = "target met" if met else "TARGET MISSED"
    print(f"{name:42s} {median:7.2f} / {p95:7.2f} / {top:7.2f}  ({n} motions) {verdict}")
print("targets: software scene median <= 2 ms, p95 <= 8.3 ms, median <= Xournal++'s")
PY
for scene in "${scenes[@]}"; do ask "$scene" quit >/dev/null || true; done
