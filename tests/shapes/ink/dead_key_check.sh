#!/usr/bin/env bash
# Replays the dead-key check as a user would, on a private Xvfb 1920 x 1080 (no
# window manager) with a fresh home and a German X keyboard map: a new lesson,
# the text tool, a tap on the page, then "a ´e ^o `A " typed on the X keyboard
# (xdotool, as a hardware keyboard types), and two more accented letters on the
# on-screen keyboard: with the built-in keyboard its q and w keys, with the
# system keyboard (onboard, under its own D-Bus session) its ´ e ^ o keys. The
# edit is ended, the lesson saved, and text0.html must be UTF-8 holding the
# composed letters.
#   bash tests/shapes/ink/dead_key_check.sh builtin|system [KelpaLumo binary] [output folder]
# The positions are those of this screen size, a box tapped at (500, 300) and
# onboard's first placement at the top left.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# -noreset: the keyboard map set below must outlast setxkbmap, the only client.
if [ -z "${KL_DEAD_KEY_CHECK_DISPLAY:-}" ]; then
  exec env KL_DEAD_KEY_CHECK_DISPLAY=1 bash "$here/../../private_x.sh" "-screen 0 1920x1080x24 -noreset" bash "$0" "$@"
fi
mode=${1:?builtin or system}
app=${2:-$here/../../../build/test/bin/KelpaLumo}
out=${3:-$(mktemp -d /tmp/dead-key-check.XXXXXX)}
mkdir -p "$out"
home=$(mktemp -d /tmp/dead-key-check-home.XXXXXX)
mkdir -p "$home/run" && chmod 700 "$home/run"
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run \
       ASAN_OPTIONS=detect_leaks=0
setxkbmap -layout de
setxkbmap -query | grep -q '^layout: *de$'
runner=
if [ "$mode" = system ]; then
    mkdir -p "$home/.local/share/KelpaLumo"
    echo '{"systemKeyboard": true}' >"$home/.local/share/KelpaLumo/app.config"
    runner=dbus-run-session   # onboard needs a session bus
fi

click() { for p in "$@"; do xdotool mousemove "${p%,*}" "${p#*,}" click 1; sleep 0.5; done; }
$runner "$app" >>"$out/app.log" 2>&1 &
app_pid=$!
sleep 8
click 777,543                 # start screen: new lesson
sleep 4
click 736,1055 500,300        # text tool, tap on the page
sleep 3
xdotool key --delay 60 a dead_acute e dead_circumflex o dead_grave A space
sleep 1
if [ "$mode" = system ]; then
    click 628,74 276,114 124,74 530,114   # onboard: ´ e ^ o
    expected='aéôÀ éô'
    click 1092,230                        # the format bar's close button ends the edit
else
    click 518,455 568,455                 # built-in keyboard: q w
    expected='aéôÀ qw'
    click 1086,368                        # closing the keyboard ends the edit
fi
import -window root "$out/typed.png"
sleep 1
click 1888,1055 1684,973      # home, save
sleep 2
click 936,268
xdotool type --delay 50 "$out/lesson.klp"
click 1303,758                # the dialog's Save
sleep 3
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=

unzip -p "$out/lesson.klp" text0.html >"$out/text0.html"
iconv -f utf-8 -t utf-8 "$out/text0.html" >/dev/null
grep -q "$expected" "$out/text0.html"
echo "dead key check ($mode) passed: \"$expected\"; pictures in $out"
