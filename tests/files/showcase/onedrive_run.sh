#!/usr/bin/env bash
# Runs the OneDrive showcase with a private home folder (no real settings,
# keyring or browser profile touched) and leaves its pictures in the output
# folder: onedrive-confirmation.png (Chromium's view of the sign-in
# confirmation page) and icons.png (the icons of a folder listed through the
# cloud adapter).
#   bash tests/files/showcase/onedrive_run.sh [build folder] [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build/test}
out=${2:-$(mktemp -d /tmp/onedrive-showcase.XXXXXX)}
home=$(mktemp -d /tmp/onedrive-showcase-home.XXXXXX)
mkdir -p "$home/run" && chmod 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=offscreen KL_TEST_SOURCE_DIR=$here/.. \
ASAN_OPTIONS=detect_leaks=0 \
  "$build/bin/onedrive_showcase" "$out"
echo "pictures in $out"
