#!/usr/bin/env bash
# Runs a command on a virtual X server of its own with a window manager, as on a
# school desktop:
#   bash tests/ui/window_manager.sh openbox|openbox+xcompmgr "<Xvfb arguments>" command [arguments...]
# openbox manages the windows; with "+xcompmgr" a compositing manager composes
# them as well. The command starts once openbox has put up its check window
# (_NET_SUPPORTING_WM_CHECK on the root window) and, with xcompmgr, once it
# runs; the test itself waits for the compositing-manager selection. The
# command sees KL_TEST_WM (the set-up's name). Exits with the command's code.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: window_manager.sh openbox|openbox+xcompmgr \"<Xvfb arguments>\" command [arguments...]"; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${KL_WM_INNER:-}" ]; then
  exec env KL_WM_INNER=1 bash "$here/private_x.sh" "$2" bash "$0" "$@"
fi
setup=$1
shift 2
for tool in openbox xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 1; }
done
case $setup in
  openbox|openbox+xcompmgr) ;;
  *) echo "unknown set-up $setup"; exit 2 ;;
esac
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# openbox is ready once its check window is on the root window.
ready=
for _ in $(seq 400); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then ready=1; break; fi
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.025
done
[ -n "$ready" ] || { echo "openbox did not start"; exit 1; }
if [ "$setup" = openbox+xcompmgr ]; then
  command -v xcompmgr >/dev/null || { echo "xcompmgr is missing"; exit 1; }
  xcompmgr >/dev/null 2>&1 &
  pids+=($!)
fi
export KL_TEST_WM=$setup
set +e
"$@"
code=$?
set -e
exit "$code"
