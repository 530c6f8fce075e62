#!/usr/bin/env bash
# Shows the navigation trees and the file view on a folder of lessons and
# photos under a virtual X server, with the safety library forced on over a
# password-protected archive of pictures, and leaves screenshots in the output
# folder: names.png (0.3 s after start), thumbnails.png (3 s), clicked.png
# (after a click on a row of the quick-access tree) and clicked2.png (after a
# click on a row of the folder tree).
#   bash tests/files/showcase/fileview_run.sh [build folder] [output folder]
# Needs Xvfb, xdotool, ImageMagick and zip.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KL_FILEVIEW_DISPLAY:-}" ]; then
  exec env KL_FILEVIEW_DISPLAY=1 bash "$here/../../private_x.sh" "-screen 0 1400x860x24" bash "$0" "$@"
fi
build=${1:-$here/../../../build/test}
out=${2:-$(mktemp -d /tmp/fileview-showcase.XXXXXX)}
work=$(mktemp -d /tmp/fileview-showcase-work.XXXXXX)
home=$work/home
mkdir -p "$home/run" "$work/folder" "$work/library/safetyLibrary/signs" "$work/library/safetyLibrary/plans"
chmod 700 "$home/run"

# Photos: fractal landscapes of camera size; lessons: written by the program.
for i in 1 2 3 4 5 6; do
  convert -size 2400x1600 -seed $i plasma:fractal -blur 0x2 "$work/folder/photo-$i.jpg"
done
for i in 1 2 3; do
  convert -size 640x480 -seed $((i + 10)) plasma:fractal "$work/library/safetyLibrary/signs/sign-$i.png"
done
convert -size 800x600 -seed 20 plasma:fractal "$work/library/safetyLibrary/plans/floor.jpg"
echo "not a picture" > "$work/library/safetyLibrary/signs/notes.pdf"
(cd "$work/library" && zip -q -r -P showcase-pass "$work/library.zip" .)

export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run ASAN_OPTIONS=detect_leaks=0
QT_QPA_PLATFORM=offscreen "$build/bin/file_view_showcase" --lessons "$work/folder" 12

trap 'rm -rf "$work"' EXIT
"$build/bin/file_view_showcase" "$work/folder" "$work/library.zip" showcase-pass &
app=$!
sleep 0.3
import -window root "$out/names.png"
sleep 2.7
import -window root "$out/thumbnails.png"
# A row of the quick-access tree (left column, second row), then the drive row of
# the folder tree below it (which also opens it).
xdotool mousemove 120 83 click 1
sleep 0.5
import -window root "$out/clicked.png"
xdotool mousemove 120 460 click 1
sleep 0.5
import -window root "$out/clicked2.png"
kill $app
echo "pictures in $out"
