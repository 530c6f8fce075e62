#!/bin/sh
# Makes rssnews/images/busy.gif, the busy indicator of the file browser and the
# news reader: twelve frames of a ring of dots turning, 64 x 32 px, 60 ms a frame.
# Needs ImageMagick. Run from resources/; the output is committed.
set -e
frames=""
tmp=$(mktemp -d)
for i in 0 1 2 3 4 5 6 7 8 9 10 11; do
  args=""
  for d in 0 1 2 3 4 5 6 7 8 9 10 11; do
    angle=$(echo "($d * 30) * 3.14159265 / 180" | bc -l)
    x=$(echo "32 + 11 * c($angle)" | bc -l)
    y=$(echo "16 + 11 * s($angle)" | bc -l)
    age=$(( (d - i + 12) % 12 ))
    shade=$(( 255 - age * 18 ))
    args="$args -fill \"rgb($shade,$shade,$shade)\" -draw \"circle $x,$y $(echo "$x + 2" | bc -l),$y\""
  done
  eval convert -size 64x32 xc:none $args "$tmp/f$i.png"
  frames="$frames $tmp/f$i.png"
done
convert -delay 6 -loop 0 -dispose previous $frames rssnews/images/busy.gif
rm -rf "$tmp"
