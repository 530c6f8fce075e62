#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (tests/private_x.sh) with a
# school desktop's window manager: openbox, and the xcompmgr compositor on top
# of it. The command starts once openbox has taken the screen (the root
# window names its check window in _NET_SUPPORTING_WM_CHECK).
#   bash tests/window_manager_x.sh "<Xvfb arguments>" command [arguments...]
# Exits with the command's code; 77 (skipped) when openbox, xcompmgr or xprop
# is missing, except under CI, where a missing tool fails.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: window_manager_x.sh \"<Xvfb arguments>\" command [arguments...]"; exit 2; }
for tool in Xvfb openbox xcompmgr xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_WINDOW_MANAGER_X:-}" ]; then
  exec env KL_WINDOW_MANAGER_X=1 bash "$(dirname "$0")/private_x.sh" "$1" bash "$0" "$@"
fi
shift
wm= compositor=
# A private configuration folder: openbox writes nothing into the caller's.
wmhome=$(mktemp -d /tmp/window-manager-x.XXXXXX)
trap '[ -n "$compositor" ] && kill "$compositor" 2>/dev/null; [ -n "$wm" ] && kill "$wm" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$wmhome"' EXIT
XDG_CONFIG_HOME=$wmhome XDG_CACHE_HOME=$wmhome openbox --sm-disable >/dev/null 2>&1 &
wm=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  kill -0 "$wm" 2>/dev/null || { echo "openbox did not start"; exit 1; }
  sleep 0.05
done
xcompmgr >/dev/null 2>&1 &
compositor=$!
# xcompmgr composes once it owns the compositing manager selection.
cm_owned() {
  python3 - <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
owner = x.XGetSelectionOwner(display, x.XInternAtom(display, b"_NET_WM_CM_S0", 0))
x.XCloseDisplay(display)
sys.exit(0 if owner else 1)
PY
}
until cm_owned; do
  kill -0 "$compositor" 2>/dev/null || { echo "xcompmgr did not start"; exit 1; }
  sleep 0.05
done
set +e
"$@"
code=$?
set -e
exit "$code"
