#!/usr/bin/env bash
# Runs actions_demo on a virtual X server: exports, prints, deletes a shape
# and turns the page during its fade, saves; then a second process reads the
# lesson back, and pdftoppm renders the exported and printed PDFs.
# Usage: actions_demo.sh <actions_demo binary> [folder to keep the files in]
# Exit 77 (skipped) when Xvfb or pdftoppm is missing, except under CI (a failure there).
set -euo pipefail

demo=$1
keep=${2:-}
for tool in Xvfb pdftoppm; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; [ -n "${CI:-}" ] && exit 1; exit 77; }
done
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

bash "$(dirname "$0")/../private_x.sh" "-screen 0 1280x900x24" env QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
  "$demo" write "$folder" 2>/dev/null | tee "$folder/log.txt"
grep -qx 'fading 1' "$folder/log.txt" || { echo "the deleted shape did not fade"; exit 1; }
grep -qx 'after page change: fading 0, shapes 1' "$folder/log.txt" || { echo "the fading shape stayed"; exit 1; }
grep -qx 'exported kelpa_1.png' "$folder/log.txt" || { echo "no PNG export"; exit 1; }
grep -qx 'exported kelpa_1.pdf' "$folder/log.txt" || { echo "no PDF export"; exit 1; }

# A second process: the deleted picture is not in the saved lesson.
QT_QPA_PLATFORM=offscreen "$demo" read "$folder/lesson.klp" 2>/dev/null | tee "$folder/read.txt"
grep -qx 'shapes 1' "$folder/read.txt" || { echo "the reopened lesson holds the deleted shape"; exit 1; }

pdftoppm -png -r 30 "$folder/kelpa_1.pdf" "$folder/export"
pdftoppm -png -r 30 -singlefile "$folder/printed.pdf" "$folder/printed"
ls "$folder"/export-*.png "$folder/printed.png" >/dev/null
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "$folder"/*.png "$keep"/
fi
echo "actions ok"
