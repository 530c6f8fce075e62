#!/usr/bin/env bash
# Runs the file browser's cloud showcase on Xvfb with a private home folder
# (no real settings, keyring or browser profile touched) and leaves its
# pictures in the output folder: for google and onedrive, <drive>-consent.png
# (Chromium's view of the sign-in page's answer), <drive>-folders.png (Load
# File after the tap on the account), <drive>-chosen.png (the lesson tapped)
# and <drive>-lesson.png (the lesson window with the downloaded lesson).
#   bash tests/files/showcase/browser_cloud_run.sh [build folder] [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build/test}
out=${2:-$(mktemp -d /tmp/browser-cloud-showcase.XXXXXX)}
home=$(mktemp -d /tmp/browser-cloud-showcase-home.XXXXXX)
mkdir -p "$home/run" && chmod 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb KL_TEST_SOURCE_DIR=$here/.. \
ASAN_OPTIONS=detect_leaks=0 \
  bash "$here/../../private_x.sh" "-screen 0 1920x1080x24" "$build/bin/browser_cloud_showcase" "$out"
echo "pictures in $out"
