#!/usr/bin/env bash
# Replays the text-box check as a user would, on a private Xvfb 1920 x 1080
# (no window manager) with a fresh home: a new lesson, the text tool, a tap on
# the page, "grüße" on the built-in keyboard's German layout and "мир" on its
# Bulgarian one (clicked key by key with xdotool), "мир" made bold and set in
# Andika from the format bar, the keyboard closed, the lesson saved; then
# checks text0.html (valid UTF-8, both words) and fonts/family_files.json
# (Andika), reopens the lesson in a second process and compares the page.
#   bash tests/shapes/ink/text_check.sh [KelpaLumo binary] [output folder]
# The key positions are those of this screen size and the keyboard's first
# placement below a box tapped at (500, 300).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KL_TEXT_CHECK_DISPLAY:-}" ]; then
  exec env KL_TEXT_CHECK_DISPLAY=1 bash "$here/../../private_x.sh" "-screen 0 1920x1080x24" bash "$0" "$@"
fi
app=${1:-$here/../../../build/test/bin/KelpaLumo}
out=${2:-$(mktemp -d /tmp/text-check.XXXXXX)}
mkdir -p "$out"
home=$(mktemp -d /tmp/text-check-home.XXXXXX)
mkdir -p "$home/run" && chmod 700 "$home/run"
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run \
       ASAN_OPTIONS=detect_leaks=0

start() { "$app" "$@" >>"$out/app.log" 2>&1 & app_pid=$!; sleep "${WAIT:-8}"; }
click() { for p in "$@"; do xdotool mousemove "${p%,*}" "${p#*,}" click 1; sleep 0.5; done; }
shot() { import -window root "$out/$1.png"; }

start
click 777,543                 # start screen: new lesson
sleep 4
click 736,1055 500,300        # text tool, tap on the page
sleep 3
click 617,579 582,495         # keyboard: language key, "Deutsch"
click 698,496 651,454 970,454 862,538 605,454 767,579   # g r ü ß e, space
click 617,579 590,477         # language key, "български"
click 847,537 808,455 638,455 # м и р
click 878,255                 # bold (the word at the cursor)
xdotool mousemove 600 252 click --repeat 3 1; sleep 0.5
xdotool key ctrl+a; xdotool type --delay 80 Andika; xdotool key Return; sleep 1
shot editing
click 1086,368                # close the keyboard: the edit ends
sleep 1
click 1888,1055 1684,973      # home, save
sleep 2
click 936,268
xdotool type --delay 50 "$out/lesson.klp"
click 1303,758                # the dialog's Save
sleep 3
shot first
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=

unzip -p "$out/lesson.klp" text0.html >"$out/text0.html"
iconv -f utf-8 -t utf-8 "$out/text0.html" >/dev/null
grep -q 'grüße' "$out/text0.html"
grep -q 'font-weight:600[^>]*>мир' "$out/text0.html"   # bold
unzip -p "$out/lesson.klp" fonts/family_files.json | grep -q '"Andika"'

start "$out/lesson.klp"
shot second
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=
# The page above the command bar (the home popup may still be open in the first).
convert "$out/first.png" -crop 1920x900+0+0 +repage "$out/first-page.png"
convert "$out/second.png" -crop 1920x900+0+0 +repage "$out/second-page.png"
diff=$(compare -metric AE "$out/first-page.png" "$out/second-page.png" "$out/diff.png" 2>&1 || true)
echo "pixels of the page that differ after reopening: $diff"
[ "$diff" = 0 ]
echo "text check passed; pictures in $out"
