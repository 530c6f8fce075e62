#!/usr/bin/env bash
# Resident memory (VmRSS) of KelpaLumo on a private Xvfb (1920 x 1080), through the
# real start-up and windows (bench/ink/InkLatencyHost.cpp), for the software scene
# (the default), the software scene without the GL driver (QT_XCB_GL_INTEGRATION=
# none) and the OpenGL scene (app.config "sceneRenderer": "opengl"):
#   - the start screen, then an empty lesson opened from it with its "new" button,
#     then three lessons opened and closed in turn (each read while it shows and
#     after it closed to the start screen);
#   - an empty lesson and one with a page of 10,000 strokes from the command line,
#     that page shown (what the page adds: its strokes and the tiles that show them);
#   - a lesson opened from the command line showing a page of 10,000 strokes, then
#     a page with a 1000-page PDF (bench/ink/make_pdf.py);
#   - a lesson with that PDF alone (no strokes), showing an empty page, then the PDF;
# beside Xournal++ in the same run, under openbox: its blank window (against the start
# screen and the empty lesson) and the same PDF, with the ratios.
#
#     bash bench/lesson_memory.sh
#
# Targets (software scene): an empty lesson <= 100 MB, the start screen <= 100 MiB,
# a page of 10,000 strokes <= 40 MB beyond its tiles, the PDF lesson <= Xournal++
# with the same PDF (the lesson with the PDF alone; the one with the strokes as
# well is shown beside it). KL_BENCH_BUILT=1 skips the build; KL_INK_HOST=<program> measures
# another build's ink_latency_host (an earlier one, for before and after);
# KL_MEMORY_SCENES="software" measures fewer scenes; KL_INK_SCENE_ENV=1 chooses the
# scene through QT_QUICK_BACKEND instead of the setting (for builds that have no
# such setting).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release

if [ "${KL_BENCH_BUILT:-0}" != 1 ]; then
  bash scripts/install-deps.sh >/dev/null
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelpalumo-ccache}"
  bash scripts/configure.sh "$build" >/dev/null
  cmake --build "$build" -j "${KL_JOBS:-4}" --target ink_latency_host
fi
host="${KL_INK_HOST:-$PWD/$build/bin/ink_latency_host}"
peer=1
command -v xournalpp >/dev/null || { echo "lesson_memory: xournalpp is missing; Xournal++ is not measured"; peer=0; }

work=$(mktemp -d /tmp/lesson-memory.XXXXXX)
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
# A school desktop has a window manager.
if command -v openbox >/dev/null; then
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
fi
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER QT_QUICK_BACKEND
export QT_QPA_PLATFORM=xcb

python3 bench/ink/make_pdf.py "$work/handout.pdf" 1000
QT_QPA_PLATFORM=offscreen "$host" --make-lesson "$work/full.klp" 10000 "$work/handout.pdf" >/dev/null
QT_QPA_PLATFORM=offscreen "$host" --make-lesson "$work/empty.klp" 0 >/dev/null
QT_QPA_PLATFORM=offscreen "$host" --make-lesson "$work/strokes.klp" 10000 >/dev/null
QT_QPA_PLATFORM=offscreen "$host" --make-lesson "$work/pdf.klp" 0 "$work/handout.pdf" >/dev/null

# run <name> <scene> [lesson]: starts the host; its FIFOs become fds to[name], from[name].
declare -A to from
run() {
  local name=$1 scene=$2 home="$work/home-$1"
  shift 2
  mkdir -p "$home/run" "$home/.local/share/ink_latency_host"
  chmod 700 "$home/run"
  local renderer=$scene backend=software gl=""
  case "$scene" in
    software-nogl) renderer=software; gl=none ;;
    opengl) backend="" ;;
  esac
  printf '{"sceneRenderer": "%s"}\n' "$renderer" >"$home/.local/share/ink_latency_host/app.config"
  local env=(HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config"
             XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache")
  [ -n "$gl" ] && env+=(QT_XCB_GL_INTEGRATION="$gl")
  [ "${KL_INK_SCENE_ENV:-0}" = 1 ] && env+=(QT_QUICK_BACKEND="$backend")
  mkfifo "$work/$name.in" "$work/$name.out"
  env "${env[@]}" "$host" "$@" <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.log" &
  pids+=($!)
  local fd
  exec {fd}>"$work/$name.in"
  to[$name]=$fd
  exec {fd}<"$work/$name.out"
  from[$name]=$fd
}
ask() {
  echo "$2" >&"${to[$1]}"
  local line
  read -r -t 120 -u "${from[$1]}" line || { echo "lesson_memory: $1 did not answer '$2'" >&2; tail "$work/$1.log" >&2; exit 1; }
  echo "$line"
}
# wait_for <name> <start|canvas>: until "where" answers so.
wait_for() {
  local answer _
  for _ in $(seq 240); do
    answer=$(ask "$1" where)
    [ "${answer%% *}" = "$2" ] && return 0
    sleep 0.5
  done
  echo "lesson_memory: $1 never showed its $2" >&2
  exit 1
}
mib() { awk '{ printf "%.0f", $2 / 1024 }' <<<"$1"; }

results=()
declare -A measured
for scene in ${KL_MEMORY_SCENES:-software software-nogl opengl}; do
  name="start-$scene"
  run "$name" "$scene"
  wait_for "$name" start
  sleep 3
  start=$(mib "$(ask "$name" rss)")
  line="$scene: start screen $start MB"
  for i in 1 2 3; do
    ask "$name" new >/dev/null
    wait_for "$name" canvas
    # the opening fade and the start screen's close
    sleep 3
    lesson=$(mib "$(ask "$name" rss)")
    [ "$i" = 1 ] && first=$lesson
    ask "$name" close >/dev/null
    wait_for "$name" start
    sleep 3
    closed=$(mib "$(ask "$name" rss)")
    line+="; lesson $i: $lesson MB, closed: $closed MB"
  done
  ask "$name" quit >/dev/null
  results+=("$line")
  results+=("$scene: empty lesson $first MB, $((first - start)) MB above the start screen")
  measured[$scene-start]=$start
  measured[$scene-empty]=$first

  # What a page of 10,000 strokes adds: the same lesson with and without it.
  name="empty-$scene"
  run "$name" "$scene" "$work/empty.klp"
  wait_for "$name" canvas
  sleep 3
  plain=$(mib "$(ask "$name" rss)")
  ask "$name" quit >/dev/null
  name="strokes-$scene"
  run "$name" "$scene" "$work/strokes.klp"
  wait_for "$name" canvas
  sleep 3
  loaded=$(mib "$(ask "$name" rss)")
  ask "$name" "page 1" >/dev/null
  sleep 4
  inked=$(mib "$(ask "$name" rss)")
  read -r _ tiles _ <<<"$(ask "$name" layers)"
  ask "$name" quit >/dev/null
  results+=("$scene: a 10,000-stroke page adds $((inked - plain)) MB once shown ($plain MB without it; $loaded MB with it loaded while the empty page shows, $inked MB while it shows; its tiles $((tiles / 1024)) MB, so $((inked - plain - tiles / 1024)) MB beyond them)")
  measured[$scene-strokes]=$((inked - plain - tiles / 1024))

  name="full-$scene"
  run "$name" "$scene" "$work/full.klp"
  wait_for "$name" canvas
  sleep 3
  empty=$(mib "$(ask "$name" rss)")
  ask "$name" "page 1" >/dev/null
  sleep 4
  strokes=$(mib "$(ask "$name" rss)")
  ask "$name" "page 2" >/dev/null
  sleep 5
  pdf=$(mib "$(ask "$name" rss)")
  ask "$name" quit >/dev/null
  results+=("$scene: lesson from the command line: empty page $empty MB, 10,000-stroke page $strokes MB ($(printf '%+d' $((strokes - empty)))), then the 1000-page PDF $pdf MB")
  measured[$scene-pdf]=$pdf

  name="pdf-$scene"
  run "$name" "$scene" "$work/pdf.klp"
  wait_for "$name" canvas
  sleep 3
  empty=$(mib "$(ask "$name" rss)")
  ask "$name" "page 2" >/dev/null
  sleep 5
  alone=$(mib "$(ask "$name" rss)")
  ask "$name" quit >/dev/null
  results+=("$scene: lesson with the 1000-page PDF alone: empty page $empty MB, then the PDF $alone MB ($(printf '%+d' $((alone - empty))))")
  measured[$scene-pdf-alone]=$alone
done

# xournal <name> [file]: Xournal++'s resident memory once its window has shown.
xournal() {
  local home="$work/home-xournalpp-$1"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
      XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
      xournalpp "${@:2}" >"$work/xournalpp-$1.log" 2>&1 &
  local xpid=$!
  pids+=($xpid)
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name 'Xournal\+\+' | head -1 || true)
  if [ -z "$window" ]; then
    echo 0
  else
    xdotool windowsize "$window" 1920 1080
    sleep 8
    awk '/VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$xpid/status"
  fi
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

if [ "$peer" = 1 ]; then
  blank=$(xournal blank)
  pdfpeer=$(xournal pdf "$work/handout.pdf")
  results+=("Xournal++ blank window: $blank MB; showing the 1000-page PDF: $pdfpeer MB")
  for scene in ${KL_MEMORY_SCENES:-software software-nogl opengl}; do
    results+=("$scene / Xournal++: start screen $(ratio "${measured[$scene-start]}" "$blank"), empty lesson $(ratio "${measured[$scene-empty]}" "$blank"), PDF lesson $(ratio "${measured[$scene-pdf-alone]}" "$pdfpeer") (with the strokes page too $(ratio "${measured[$scene-pdf]}" "$pdfpeer"))")
  done
fi

echo "resident memory (VmRSS), load average $(cut -d' ' -f1-3 /proc/loadavg), $host"
printf '%s\n' "${results[@]}"
echo "targets (software scene): empty lesson <= 100 MB, start screen <= 100 MiB, 10,000 strokes <= 40 MB beyond their tiles, PDF lesson (the PDF alone) <= Xournal++ with the same PDF"
