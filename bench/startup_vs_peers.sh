#!/usr/bin/env bash
# Start-up against the peers a teacher would pick instead: starts KelpaLumo, Xournal++
# and OpenBoard alternately under one Xvfb (1920 x 1080), each from a fresh home
# folder, times the first map of each program's main window (and of KelpaLumo's
# splash) from the X server's MapNotify events (bench/startup/MapWatch.c), reads the
# resident memory one second later and prints the medians and the ratios
# KelpaLumo / Xournal++.
#
#     bash bench/startup_vs_peers.sh [runs]        (default 8 runs of each program)
#
# Targets: KelpaLumo's start screen maps no later than Xournal++'s window (ratio
# <= 1.0), its splash within 0.15 s, resident memory <= 150 MiB. Exit status 1 when
# a target is missed or a program never showed its window.
# KL_BENCH_BUILT=1 skips the installation and the build (scripts/bench.sh has done both).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-8}"
build=build/release

if [ "${KL_BENCH_BUILT:-0}" != 1 ]; then
  bash scripts/install-deps.sh --bench-peers
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelpalumo-ccache}"
  bash scripts/configure.sh "$build" >/dev/null
  cmake --build "$build" -j "${KL_JOBS:-$(nproc)}" --target KelpaLumo Whirlo startup_map_watch
else
  bash scripts/install-deps.sh --bench-peers >/dev/null
fi
watch="$PWD/$build/bin/startup_map_watch"
kelpalumo="$PWD/$build/bin/KelpaLumo"

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# One X server for every start; it tells its display number once it listens.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
     3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 display_number <"$work/display"
export DISPLAY=":$display_number"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
export QT_QPA_PLATFORM=xcb

# Runs one start of a program from a fresh home; appends "splash window rss" to its file.
start_once() {
  local name=$1; shift
  local home
  home=$(mktemp -d "$work/home.XXXXXX")
  mkdir -m 700 "$home/run"
  local line
  line=$(env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
             XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
             "$watch" --timeout 60 -- "$@" 2>>"$work/$name.stderr" </dev/null) || true
  rm -rf "$home"
  echo "$name: $line"
  local splash window rss
  splash=$(sed -n 's/.*splash_ms=\([0-9-]*\).*/\1/p' <<<"$line")
  window=$(sed -n 's/.*window_ms=\([0-9-]*\).*/\1/p' <<<"$line")
  rss=$(sed -n 's/.*rss_kib=\([0-9-]*\).*/\1/p' <<<"$line")
  echo "${splash:--} ${window:--} ${rss:--}" >>"$work/$name.runs"
}

for ((i = 1; i <= runs; ++i)); do
  start_once kelpalumo "$kelpalumo"
  start_once xournalpp xournalpp
  start_once openboard OpenBoard
done

# The median of column $2 of file $1 ("-" when a run had no value there: missing).
median() {
  awk -v c="$2" '$c != "-" { print $c }' "$1" | sort -n | awk '
    { v[NR] = $1 }
    END { if (NR == 0) { print "-"; exit }
          if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
missing() { awk '$2 == "-"' "$1" | wc -l; }

k_splash=$(median "$work/kelpalumo.runs" 1)
k_window=$(median "$work/kelpalumo.runs" 2)
k_rss=$(median "$work/kelpalumo.runs" 3)
x_window=$(median "$work/xournalpp.runs" 2)
x_rss=$(median "$work/xournalpp.runs" 3)
o_window=$(median "$work/openboard.runs" 2)
o_rss=$(median "$work/openboard.runs" 3)

secs() { [ "$1" = - ] && echo - || awk -v v="$1" 'BEGIN { printf "%.2f s", v / 1000 }'; }
mib() { [ "$1" = - ] && echo - || awk -v v="$1" 'BEGIN { printf "%.0f MiB", v / 1024 }'; }
ratio() { { [ "$1" = - ] || [ "$2" = - ]; } && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "medians of $runs alternating starts (Xvfb 1920x1080, fresh home each, X map events):"
printf '  %-10s splash %-7s window %-7s resident %s\n' KelpaLumo "$(secs "$k_splash")" "$(secs "$k_window")" "$(mib "$k_rss")"
printf '  %-10s %-14s window %-7s resident %s\n' Xournal++ "" "$(secs "$x_window")" "$(mib "$x_rss")"
printf '  %-10s %-14s window %-7s resident %s\n' OpenBoard "" "$(secs "$o_window")" "$(mib "$o_rss")"
window_ratio=$(ratio "$k_window" "$x_window")
rss_ratio=$(ratio "$k_rss" "$x_rss")
echo "  KelpaLumo / Xournal++: window $window_ratio (target <= 1.0), resident $rss_ratio;" \
     "KelpaLumo / OpenBoard: window $(ratio "$k_window" "$o_window")"
echo "  targets: splash $(secs "$k_splash") (<= 0.15 s), resident $(mib "$k_rss") (<= 150 MiB)"

failed=0
for name in kelpalumo xournalpp openboard; do
  n=$(missing "$work/$name.runs")
  if [ "$n" -gt 0 ]; then
    echo "  $name: $n of $runs starts showed no window (stderr: $(tail -n 1 "$work/$name.stderr" 2>/dev/null))"
    failed=1
  fi
done
awk -v r="$window_ratio" -v s="$k_splash" -v m="$k_rss" 'BEGIN {
  exit !(r != "-" && r <= 1.0 && s != "-" && s <= 150 && m != "-" && m <= 150 * 1024) }' || failed=1
exit "$failed"
