#!/usr/bin/env bash
# Drags a page in the page bar of the program itself on X, as a teacher does,
# under openbox and xcompmgr (tests/private_x.sh with KL_X_WM, 1280 x 800), saves the
# lesson with the home popup's Save, checks the file, opens it again and
# leaves screenshots in the output folder:
#   bar-before.png   the page bar of a lesson of three pages (red, green, blue)
#   dragging.png     page 2 dragged over the top of page 1 (the drop line shows)
#   bar-after.png    after letting go: green, red, blue, three pages
#   reopened.png     the saved lesson opened again, its page bar in the new order
#   bash tests/mainwindow/page_drag_check.sh [build folder] [output folder]
# Every step waits for what the program's window shows (or the file) before the next.
# Needs Xvfb, openbox, xcompmgr, xdotool, ImageMagick and python3.
# Exit 77 (skipped) when a tool is missing, except under CI.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool import python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_PAGE_DRAG_CHECK_DISPLAY:-}" ]; then
  exec env KL_PAGE_DRAG_CHECK_DISPLAY=1 KL_X_WM=openbox+xcompmgr bash "$here/../private_x.sh" "-screen 0 1280x800x24" bash "$0" "$@"
fi
build=$(cd "${1:-$here/../../build/test}" && pwd)
out=${2:-$(mktemp -d /tmp/page-drag-check.XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/page-drag-check-work.XXXXXX)
home=$work/home
mkdir -p "$home/run"
chmod 700 "$home/run"
lesson=$work/three.klp
python3 - "$lesson" <<'PY'
import json, sys, zipfile
cols = [0xFFE05050, 0xFF50C050, 0xFF5080E0]
s32 = lambda v: v - (1 << 32) if v >= (1 << 31) else v
doc = {"originalBoardWidth": 1280, "originalBoardHeight": 800, "currentPage": 0,
       "background": s32(0xFFFFFFFF), "instruments": [],
       "pages": [{"shapes": [], "instruments": [], "background": s32(c)} for c in cols]}
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("drawing.json", json.dumps(doc))
PY

export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run ASAN_OPTIONS=detect_leaks=0
app=
trap '[ -n "$app" ] && kill $app 2>/dev/null; rm -rf "$work"' EXIT
red='#E05050' green='#50C050' blue='#5080E0'
# The pixel at x y of the program's window (the active one, full screen at 0,0),
# as the X server keeps it for the window: xcompmgr now and then goes on showing
# a freshly mapped window's first frames and takes no more damage from it until
# it is restacked, while the window itself holds the right pixels. The
# screenshots show the screen.
pixel() {
  local window
  window=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*$' || true)
  # (the active one may name a window that has gone, for a moment after the
  # program ended, and import waits on such a window instead of failing)
  [ -n "$window" ] && [ "$window" != 0x0 ] && xwininfo -id "$window" >/dev/null 2>&1 || return 0
  timeout 10 import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | tail -1 | grep -o '#[0-9A-F]\{6\}' || true
}
# Waits (up to 60 s) until the pixel at x y is the colour, or is not it with "!".
await() {
  local x=$1 y=$2 want=$3 seen
  for _ in $(seq 600); do
    seen=$(pixel "$x" "$y")
    if [ "${want#!}" != "$want" ]; then [ -n "$seen" ] && [ "$seen" != "${want#!}" ] && return 0
    else [ "$seen" = "$want" ] && return 0; fi
    kill -0 "$app" 2>/dev/null || { echo "the program ended"; exit 1; }
    sleep 0.1
  done
  import -window root "$out/failed.png"
  echo "($x, $y) stayed $seen, not $want (failed.png)"; exit 1
}
shot() { import -window root "$out/$1"; }
# Unselected thumbnails of the bar, rows 1 to 3, at (112, 85 / 237 / 389).
row_y=(85 237 389)
start() {
  "$build/bin/KelpaLumo" "$lesson" >>"$work/app.log" 2>&1 &
  app=$!
  await 700 300 "$1"                      # the page is on the board
  xdotool mousemove 640 725 click 1       # the page bullets open the bar
  await 112 "${row_y[2]}" "$2"            # its third thumbnail is drawn
}

# 1. The lesson and its page bar.
start "$red" "$blue"
await 112 "${row_y[1]}" "$green"
shot bar-before.png

# 2. Page 2 taken by its thumbnail and dragged over the top of page 1: the
# list view arms the drag at the first move and starts it past the drag
# distance; the drop line then shows at the top of page 1.
xdotool mousemove 112 237 mousedown 1
# Motion events that queue up while the program is busy reach it as one:
# the pointer goes on moving over the top of page 1 until the drag shows.
for i in $(seq 300); do
  xdotool mousemove 112 $((40 + i % 2 * 2))
  [ "$(pixel 240 9)" = '#FFFFFF' ] && break
  sleep 0.1
done
await 240 9 '#FFFFFF'
shot dragging.png
xdotool mouseup 1
await 112 "${row_y[1]}" "$red"
await 112 "${row_y[2]}" "$blue"
shot bar-after.png

# 3. Saved in place with the home popup's Save.
before=$(stat -c %Y.%s "$lesson")
# (the board's colour where the popup shows, read before the tap: read
# after it, the popup may already be there)
board=$(pixel 1130 668)
xdotool mousemove 1250 775 click 1
await 1130 668 '!'"$board"
xdotool mousemove 1045 693 click 1
for _ in $(seq 600); do [ "$(stat -c %Y.%s "$lesson")" != "$before" ] && break; sleep 0.1; done
python3 - "$lesson" <<'PY'
import json, sys, zipfile
pages = json.loads(zipfile.ZipFile(sys.argv[1]).read("drawing.json"))["pages"]
colours = ["#%06X" % (p["background"] & 0xFFFFFF) for p in pages]
print("saved pages:", " ".join(colours))
assert colours == ["#50C050", "#E05050", "#5080E0"], colours
PY
kill $app; wait $app 2>/dev/null || true; app=

# 4. Opened again: the same three pages in the new order.
start "$green" "$blue"   # the page shown when it was saved
await 112 "${row_y[1]}" "$red"
shot reopened.png
kill $app; wait $app 2>/dev/null || true; app=
echo "page order kept; pictures in $out"
