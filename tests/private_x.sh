#!/usr/bin/env bash
# Runs a command on a virtual X server of its own and stops the server after.
#   bash tests/private_x.sh "<Xvfb arguments>" command [arguments...]
# The server picks a free display number itself (-displayfd claims it through
# its lock file), so checks running side by side never land on one another's
# display, as xvfb-run -a can when two pick the same number at once. The
# server listens on its local socket only and asks for no authorization.
# It never resets (-noreset): by default an X server resets whenever its last
# client leaves, and a client that connects during the reset cannot open the
# display, which a check of short clients (xdotool, import) starting a
# program, or tests side by side on one display, meet at random.
#
# KL_X_WM puts a school desktop's window manager on the display first:
#   KL_X_WM=openbox             openbox manages the windows
#   KL_X_WM=openbox+xcompmgr    openbox, and xcompmgr composites the screen
# KL_XCOMPMGR_OPTIONS adds options to xcompmgr's command line, such as -c for the
# soft shadows under windows that a school's desktop may have.
# KL_X_MONITORS="1280x800+1280+0 1280x800+0+0" gives the display monitors, each
# WIDTHxHEIGHT+X+Y on the desktop, the first the primary one (here on the right):
# a nested X server (Xephyr, in windows on the virtual one, which must be large
# enough to hold them) shows them as Xinerama heads, without RandR, so that Qt
# takes each for a screen; the window manager and the command run on it.
# The command starts only once each has taken the display: openbox when it has
# named itself on the root window (_NET_SUPPORTING_WM_CHECK), xcompmgr when it
# owns the compositing manager selection (_NET_WM_CM_S0).
# Exits with the command's code, 1 when the server or the window manager does
# not come up.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: private_x.sh \"<Xvfb arguments>\" command [arguments...]"; exit 2; }
server_args=$1
shift
command -v Xvfb >/dev/null || { echo "Xvfb is missing"; exit 1; }
fdfile=$(mktemp /tmp/private-x.XXXXXX)
# shellcheck disable=SC2086 # the server arguments are a word list
Xvfb -displayfd 3 -nolisten tcp -noreset $server_args 3>"$fdfile" >/dev/null 2>&1 &
xvfb=$!
helpers=()
stop_all() {
  local pid
  for pid in "${helpers[@]}" "$xvfb"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "$fdfile"
}
trap stop_all EXIT
# Each wait for the server or a window manager gives up after 60 s (a hang).
limit=60
number=
deadline=$((SECONDS + limit))
while [ "$SECONDS" -lt "$deadline" ]; do
  # The number is written in one piece with a newline once the server is ready.
  if [ "$(wc -l <"$fdfile")" -ge 1 ]; then number=$(head -1 "$fdfile" | tr -dc 0-9); break; fi
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
[ -n "$number" ] || { echo "Xvfb did not start"; exit 1; }
unset XAUTHORITY
export DISPLAY=:$number
if [ -n "${KL_X_MONITORS:-}" ]; then
  command -v Xephyr >/dev/null || { echo "Xephyr is missing"; exit 1; }
  nested_args=(+xinerama -extension RANDR)
  for monitor in $KL_X_MONITORS; do
    [[ $monitor =~ ^([0-9]+x[0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || { echo "KL_X_MONITORS: $monitor is not WIDTHxHEIGHT+X+Y"; exit 2; }
    nested_args+=(-origin "${BASH_REMATCH[2]},${BASH_REMATCH[3]}" -screen "${BASH_REMATCH[1]}")
  done
  nestedfd=$(mktemp /tmp/private-x.XXXXXX)
  Xephyr -displayfd 3 -nolisten tcp -noreset "${nested_args[@]}" 3>"$nestedfd" >/dev/null 2>&1 &
  helpers+=("$!")
  nested=
  deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ "$(wc -l <"$nestedfd")" -ge 1 ]; then nested=$(head -1 "$nestedfd" | tr -dc 0-9); break; fi
    kill -0 "${helpers[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$nestedfd"
  [ -n "$nested" ] || { echo "Xephyr did not start"; exit 1; }
  export DISPLAY=:$nested
fi

# Whether the window manager on the display has named itself: the root's
# _NET_SUPPORTING_WM_CHECK window carries the same property pointing to itself.
wm_ready() {
  local root child
  root=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
  child=${root##* }
  case "$child" in 0x*) ;; *) return 1 ;; esac
  [ "$(xprop -id "$child" _NET_SUPPORTING_WM_CHECK 2>/dev/null)" = "$root" ]
}
# Whether a compositing manager owns the display's selection (no command line
# tool reads a selection's owner; libX11 does).
compositor_ready() {
  python3 - <<'PY'
import ctypes, ctypes.util, sys
x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
owner = x.XGetSelectionOwner(display, x.XInternAtom(display, b"_NET_WM_CM_S0", 0))
x.XCloseDisplay(display)
sys.exit(0 if owner else 1)
PY
}
# Starts a helper on the display and waits until the check says it has taken it.
start_helper() {
  local name=$1 check=$2
  shift 2
  command -v "$1" >/dev/null || { echo "$1 is missing"; exit 1; }
  "$@" >/dev/null 2>&1 &
  local pid=$!
  helpers+=("$pid")
  local deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$check" && return 0
    kill -0 "$pid" 2>/dev/null || { echo "$name stopped before it took the display"; exit 1; }
    sleep 0.05
  done
  echo "$name did not take the display"
  exit 1
}
case "${KL_X_WM:-}" in
  "") ;;
  openbox) start_helper openbox wm_ready openbox --sm-disable ;;
  openbox+xcompmgr)
    start_helper openbox wm_ready openbox --sm-disable
    # shellcheck disable=SC2086 # the options are a word list
    start_helper xcompmgr compositor_ready xcompmgr ${KL_XCOMPMGR_OPTIONS:-} ;;
  *) echo "KL_X_WM: unknown window manager $KL_X_WM (openbox or openbox+xcompmgr)"; exit 2 ;;
esac
set +e
"$@"
code=$?
set -e
exit "$code"
