#!/usr/bin/env bash
# Draws on the desktop in the program itself on X, as a teacher does, under openbox
# (tests/private_x.sh, 1280 x 800 a monitor), twice: on one monitor, and on the right
# one of two with the lesson there (KL_X_MONITORS), and leaves screenshots in the
# output folder, each named one-... or two-...:
#   pen.png          desktop mode with the pen on: the grey desktop, the lesson's
#                    calculator and stopwatch above it, the tool bar at the right
#   taps.png         a stroke of ink, 7 x 8 = tapped on the calculator (56) and the
#                    stopwatch started with the pen on: it runs
#   style.png        the style popup open over the stopwatch, switched to FILL with
#                    a tap on its LINE/FILL switch (the stopwatch beneath takes none)
#   composited.png   xcompmgr -c started during the mode: the same, not darkened,
#                    9 x 8 = tapped (72), the popup switched back to LINE over the
#                    stopwatch (composited-style.png)
#   question.png     the camera's question over the ink, which stays visible
#   uncomposited.png xcompmgr stopped while the question was up: its clear top margin
#                    shows the desktop (not black) ...
#   asked.png        ... and where it was once Copy to Clipboard closed it, the
#                    desktop and ink drawn there since; 6 x 7 = (42), nothing black
#   lesson.png       the mode left: the lesson again
#   bash tests/mainwindow/desktop_check.sh [build folder] [output folder]
# Every step waits on what it changes on the screen (a pixel, an area that changes,
# the drawing surface's window of the kind the compositor needs), never on the clock.
# Needs Xvfb, Xephyr, openbox, xcompmgr, xdotool, xwininfo, ImageMagick and python3.
# Exit 77 (skipped) when a tool is missing, except under CI.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool xwininfo import python3 openbox xcompmgr Xephyr; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
build=$(cd "${1:-$here/../../build/test}" && pwd)
out=${2:-$(mktemp -d /tmp/desktop-check.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ -z "${KL_DESKTOP_CHECK_PASS:-}" ]; then
  env KL_DESKTOP_CHECK_PASS=one KL_X_WM=openbox \
    bash "$here/../private_x.sh" "-screen 0 1280x800x24" bash "$0" "$build" "$out"
  env KL_DESKTOP_CHECK_PASS=two KL_X_WM=openbox "KL_X_MONITORS=1280x800+1280+0 1280x800+0+0" \
    bash "$here/../private_x.sh" "-screen 0 2600x900x24" bash "$0" "$build" "$out"
  echo "drawn on the desktop on one monitor and on the second of two; pictures in $out"
  exit 0
fi
pass=$KL_DESKTOP_CHECK_PASS
# the lesson's monitor starts at dx (the primary one, the right one of two)
dx=0
[ "$pass" = two ] && dx=1280
work=$(mktemp -d /tmp/desktop-check-work.XXXXXX)
home=$work/home
mkdir -p "$home/run"
chmod 700 "$home/run"
lesson=$work/instruments.klp
python3 - "$lesson" <<'PY'
import json, sys, zipfile
doc = {"originalBoardWidth": 1280, "originalBoardHeight": 800, "currentPage": 0, "background": -1,
       "instruments": [{"type": "calculator", "x": 120, "y": 100, "width": 300, "height": 420,
                        "scientific": False, "display": 0},
                       {"type": "stopwatch", "x": 600, "y": 250, "width": 500, "height": 170,
                        "display": "00:00.00"}],
       "pages": [{"shapes": [], "instruments": [], "background": -1}]}
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("drawing.json", json.dumps(doc))
PY

export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run ASAN_OPTIONS=detect_leaks=0
app='' compositor=''
trap '[ -n "$compositor" ] && kill $compositor 2>/dev/null; [ -n "$app" ] && kill $app 2>/dev/null; rm -rf "$work"' EXIT
# The X library, for the root window's colour and the compositor's selection.
xlib() {
  python3 - "$@" <<'PY'
import ctypes, ctypes.util, sys
x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
x.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if sys.argv[1] == "root":
    root = x.XDefaultRootWindow(d)
    x.XSetWindowBackground(d, root, int(sys.argv[2], 16))
    x.XClearWindow(d, root)
    ok = True
else:
    ok = bool(x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_WM_CM_S0", 0)))
x.XCloseDisplay(d)
sys.exit(0 if ok else 1)
PY
}
# The screen's pixel at x y of the lesson's monitor.
pixel() {
  timeout 10 import -window root -crop "1x1+$((dx + $1))+$2" -depth 8 txt:- 2>/dev/null | tail -1 | grep -o '#[0-9A-F]\{6\}' || true
}
# A digest of the screen's w x h at x y of the lesson's monitor.
area() {
  timeout 10 import -window root -crop "$3x$4+$((dx + $1))+$2" -depth 8 rgb:- 2>/dev/null | md5sum | cut -c1-32
}
failed() {
  import -window root "$out/$pass-failed.png"
  echo "$pass: $1 ($pass-failed.png)"; exit 1
}
# Whether the colour is the one wanted: one of a list "#A|#B", not it with "!",
# or "dark" (the ink: each of red, green and blue below 0x40).
is() {
  local seen=$1 want=$2
  [ -n "$seen" ] || return 1
  case "$want" in
    dark) [[ $seen =~ ^#[0-3].[0-3].[0-3].$ ]] ;;
    !*) [ "$seen" != "${want#!}" ] ;;
    *) [[ "|$want|" == *"|$seen|"* ]] ;;
  esac
}
# Waits (up to 60 s) until the pixel at x y is as wanted.
await() {
  local x=$1 y=$2 want=$3 seen
  for _ in $(seq 600); do
    seen=$(pixel "$x" "$y")
    is "$seen" "$want" && return 0
    kill -0 "$app" 2>/dev/null || { echo "the program ended"; exit 1; }
    sleep 0.1
  done
  failed "($x, $y) stayed $seen, not $want"
}
# Waits (up to 30 s) until the area w x h at x y is no longer as its digest was.
changes() {
  local before=$5
  for _ in $(seq 300); do
    [ "$(area "$1" "$2" "$3" "$4")" != "$before" ] && return 0
    sleep 0.1
  done
  failed "the area $3 x $4 at ($1, $2) did not change: $6"
}
tap() { xdotool mousemove $((dx + $1)) "$2" click 1; }
# A tap whose change shows in the area w x h at x y: it waits for it.
tap_changing() {
  local x=$1 y=$2 before
  shift 2
  before=$(area "$@")
  tap "$x" "$y"
  changes "$@" "$before" "the tap at ($x, $y) changed nothing there"
}
# Waits (up to 30 s) until the area w x h at x y holds still: alike twice running
# (a popup that slides in has come to rest).
rests() {
  local before now
  before=$(area "$@")
  for _ in $(seq 300); do
    sleep 0.1
    now=$(area "$@")
    [ "$now" = "$before" ] && return 0
    before=$now
  done
  failed "the area $3 x $4 at ($1, $2) did not come to rest"
}
shot() { import -window root "$out/$pass-$1"; }
# The drawing surface's window: the one the program shows over the whole lesson's
# monitor that no window manager frames (xwininfo's id, or nothing).
surface() {
  local id info
  for id in $(xwininfo -root -children 2>/dev/null | grep -o "^ *0x[0-9a-f]* [^ ]*.* 1280x800+$dx+0 " | grep -o '0x[0-9a-f]*'); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    case "$info" in *"Map State: IsViewable"*) ;; *) continue ;; esac
    case "$info" in *"Override Redirect State: yes"*) echo "$id"; return ;; esac
  done
}
# Waits (up to 60 s) until the surface's window has the depth a compositor that
# runs (32: translucent) or none (24: opaque, over a picture of the desktop)
# needs: it has followed the compositor.
surface_kind() {
  local id
  for _ in $(seq 600); do
    id=$(surface)
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "Depth: $1\$" && return 0
    kill -0 "$app" 2>/dev/null || { echo "the program ended"; exit 1; }
    sleep 0.1
  done
  failed "the drawing surface did not become a window of depth $1"
}
# Waits (up to 60 s) until the surface covers its whole area again: it leaves a
# place out of its shape while it takes the desktop there afresh (where a
# window of the program was).
surface_whole() {
  local id
  for _ in $(seq 600); do
    id=$(surface)
    [ -n "$id" ] && xwininfo -shape -id "$id" 2>/dev/null | grep -q "No window shape defined" && return 0
    sleep 0.1
  done
  failed "the drawing surface left a place out"
}
# (the desktop's grey, or under the surface that takes the pen's input, which
# lays an all but transparent black over it, one step darker)
desk='#808080|#7F7F7F' white='#FFFFFF'
# The calculator's display, the stopwatch's digits, and a point of the stroke: where
# it began, the one point a busy program cannot merge away (X's motion events
# between come to it as one when it falls behind).
display=(130 160 300 75) digits=(700 335 270 70) ink=(500 660)
# Keys of the calculator.
declare -A key=([7]="166 342" [8]="242 342" [9]="318 342" [6]="318 406" [X]="394 342" ['=']="394 534")
# A digit, X, another digit and = each show in the display (a new number after
# the last result), and the stopwatch goes on counting.
usable() {
  local shown
  # shellcheck disable=SC2086 # x and y
  tap_changing ${key[$2]} "${display[@]}"
  # shellcheck disable=SC2086
  tap ${key[X]}                        # (the display keeps the number)
  # shellcheck disable=SC2086
  tap_changing ${key[$3]} "${display[@]}"
  # shellcheck disable=SC2086
  tap_changing ${key['=']} "${display[@]}"
  shown=$(area "${digits[@]}")
  changes "${digits[@]}" "$shown" "the stopwatch does not run on screen ($1)"
  await "${ink[@]}" dark
  await 700 720 "$desk"                # the desktop, neither black nor darkened
}
# The style popup opens left of the tool bar, over the stopwatch; its LINE/FILL
# switch (over the stopwatch's running digits) takes a tap: its knob goes to the
# other end (white there for LINE). Its close button takes it away.
panel=''
style_popup() {
  panel=$(pixel 1060 340)                # the stopwatch's panel (darker composited)
  tap 1254 393                           # the tool bar's style button
  await 1060 340 '!'"$panel"             # the popup's panel over it
  await 882 370 "$2"                     # the switch as it was
  tap 858 370
  await 882 370 "$3"
  shot "$1"
}
close_style_popup() {
  tap 1195 317
  await 1060 340 "$panel"                # the stopwatch's panel again
}
# Whether the compositor owns its selection (up to 30 s), or with "!" no longer does.
compositing() {
  for _ in $(seq 300); do
    if [ "$1" = on ]; then xlib cm && return 0; else xlib cm || return 0; fi
    sleep 0.1
  done
  failed "the compositor is not $1"
}

xlib root 808080
"$build/bin/KelpaLumo" "$lesson" >>"$work/app.log" 2>&1 &
app=$!
await 700 600 "$white"                 # the lesson's page
await 400 200 '!'"$white"              # its calculator
# 1. The screen category's desktop button, then the pen.
tap 746 775                            # the screen category
await 883 693 '!'"$white"              # its popup, sliding in
rests 840 660 90 70
tap 883 693                            # its desktop button
await 700 720 "$desk"
await 1240 320 dark                    # the tool bar at the right
tap 1254 349
await 1240 340 '!#383838'              # the pen's button drawn on
surface_kind 24                        # the surface, over a picture of the desktop
await 700 300 '#565656'                # the stopwatch, a free window again
shot pen.png
xdotool mousemove $((dx + 500)) 660 mousedown 1
for x in $(seq 500 20 1100); do xdotool mousemove $((dx + x)) $((650 + x / 20 % 2 * 10)); done
xdotool mouseup 1
await "${ink[@]}" dark
tap_changing 952 452 "${digits[@]}"    # the stopwatch's Start
usable "with the pen on" 7 8           # 56
shot taps.png
style_popup style.png "$white" '!'"$white"                # LINE to FILL
close_style_popup

# 2. A compositor comes during the mode: the surface follows it.
xcompmgr -c >/dev/null 2>&1 &
compositor=$!
compositing on
surface_kind 32
usable "with a compositor that came" 9 8   # 72
shot composited.png
style_popup composited-style.png '!'"$white" "$white"    # FILL to LINE
close_style_popup

# 3. The camera's question, above the ink, which stays; the compositor goes while
# it is up: the surface follows, and neither the question's clear top margin nor,
# once Copy to Clipboard has closed it, the place where it was shows anything but
# the desktop (and the ink).
tap 1254 540
await 550 321 '#1CABB2'                # its Save in File button
await "${ink[@]}" dark
shot question.png
kill $compositor; wait $compositor 2>/dev/null || true; compositor=
compositing off
surface_kind 24
await 550 321 '#1CABB2'                # the question, still up
await 540 270 "$desk"                  # its clear top margin
shot uncomposited.png
tap 616 370
await 550 321 "$desk"                  # where the question was (left of the
await 520 445 "$desk"                  # stopwatch, which it partly covered)
surface_whole
xdotool mousemove $((dx + 510)) 340 mousedown 1
for x in $(seq 510 10 590); do xdotool mousemove $((dx + x)) $((330 + x / 10 % 2 * 10)); done
xdotool mouseup 1
await 510 340 dark                     # ink where the question was
usable "with the compositor gone" 6 7      # 42
shot asked.png

# 4. The mode left with the tool bar's desktop button: the lesson again.
tap 1254 584
await 700 720 "$white"
shot lesson.png
kill $app; wait $app 2>/dev/null || true; app=
echo "$pass: instruments and the style popup usable above the ink, with a compositor that came and went"
