#!/usr/bin/env bash
# Replays the pages check under its own Xvfb (1280 x 800) with a fresh HOME and
# leaves screenshots in the output folder:
#   plus.png          the add-page offer after a left swipe on the last of five pages
#   added.png         after a tap on the plus (six pages, the new one shown)
#   turn-1..3.png     the animated page turn (page_turn_showcase, red page -> green)
#   bar.png           the page bar; delete.png its "Delete Page" question;
#   removed.png       after "Yes"; duplicated.png after the duplicate icon
#   dialog.png        the background dialog over three pictures, "Apply to all pages" set
#   page-3.png, page-1.png  two pages after OK
#   bash tests/mainwindow/pages_check.sh [build folder] [output folder]
# Needs Xvfb, xdotool, ImageMagick and python3. Coordinates are for 1280 x 800.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KL_PAGES_CHECK_DISPLAY:-}" ]; then
  exec env KL_PAGES_CHECK_DISPLAY=1 bash "$here/../private_x.sh" "-screen 0 1280x800x24" bash "$0" "$@"
fi
build=$(cd "${1:-$here/../../build/test}" && pwd)
out=${2:-$(mktemp -d /tmp/pages-check.XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/pages-check-work.XXXXXX)
home=$work/home
mkdir -p "$home/run" "$work/bin/backgrounds"
chmod 700 "$home/run"

# The program reads its backgrounds next to itself: run a copy from a folder of ours.
cp "$build/bin/KelpaLumo" "$work/bin/"
[ -d "$build/bin/languages" ] && cp -r "$build/bin/languages" "$work/bin/"
for i in 1 2 3; do
  convert -size 1600x1200 -seed $i plasma:fractal "$work/bin/backgrounds/bg-$i.jpg"
done

# Five pages of their own colours (red, green, blue, yellow, purple).
lesson() {
  python3 - "$1" "$2" <<'PY'
import json, sys, zipfile
cols = [0xFFE05050, 0xFF50C050, 0xFF5080E0, 0xFFE0C040, 0xFFB060D0]
s32 = lambda v: v - (1 << 32) if v >= (1 << 31) else v
doc = {"originalBoardWidth": 1280, "originalBoardHeight": 800, "currentPage": int(sys.argv[2]),
       "background": s32(0xFFFFFFFF), "instruments": [],
       "pages": [{"shapes": [], "instruments": [], "background": s32(c)} for c in cols]}
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("drawing.json", json.dumps(doc))
PY
}
lesson "$work/last.klp" 4
lesson "$work/first.klp" 0

export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run ASAN_OPTIONS=detect_leaks=0
app=
trap '[ -n "$app" ] && kill $app 2>/dev/null; rm -rf "$work"' EXIT
shot() { import -window root "$out/$1"; }
pixel() { import -window root -crop 1x1+100+100 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}'; }
swipe() { # from x $1 to x $2 within about 0.1 s
  xdotool mousemove "$1" 400 mousedown 1 sleep 0.05 mousemove $((($1 + $2) / 2)) 400 sleep 0.05 \
          mousemove "$2" 400 mouseup 1
}

# 1. The page turn, as a finished activity asks for it.
"$build/bin/page_turn_showcase" "$work/first.klp" 6000 >"$work/turn.log" 2>&1 &
app=$!
for _ in $(seq 1 300); do grep -q '^started' "$work/turn.log" && break; sleep 0.05; done
sleep 0.3; shot turn-1.png; sleep 0.6; shot turn-2.png; sleep 0.6; shot turn-3.png
kill $app; wait $app 2>/dev/null || true; app=

# 2. The lesson window on the last of five pages.
"$work/bin/KelpaLumo" "$work/last.klp" >"$work/app.log" 2>&1 &
app=$!
sleep 10
# A swipe while the program is still busy starting can be taken for a pan:
# swipe again until the offer (the page dimmed) shows.
for _ in 1 2 3 4 5; do
  swipe 900 400; sleep 0.7
  [ "$(pixel)" != "#B060D0" ] && break
  sleep 2
done
shot plus.png
xdotool mousemove 640 400 click 1; sleep 1; shot added.png
xdotool mousemove 640 725 click 1; sleep 1.5; shot bar.png
xdotool mousemove 230 177 click 1; sleep 1.5; shot delete.png      # remove the yellow page
xdotool mousemove 601 458 click 1; sleep 1.5; shot removed.png     # "Yes"
xdotool mousemove 230 361 click 1; sleep 1.5; shot duplicated.png  # duplicate the purple page
xdotool mousemove 800 300 mousedown 1 sleep 1.8 mouseup 1; sleep 1  # hold: the canvas menu
xdotool mousemove 854 327 click 1; sleep 2.5                       # "Background"
xdotool mousemove 665 461 click 1; sleep 0.5                       # "Apply to all pages"
xdotool mousemove 760 190 click 1; sleep 1; shot dialog.png        # the second picture
xdotool mousemove 772 543 click 1; sleep 1.5                       # OK
xdotool mousemove 112 85 click 1; sleep 1.5; shot page-3.png       # top row of the bar: page 3
swipe 500 1000; sleep 2; swipe 500 1000; sleep 2; shot page-1.png
echo "pictures in $out"
