#!/usr/bin/env bash
# Runs the cloud drive showcase with a private home folder (no real
# settings, keyring or browser profile touched) and leaves its pictures in
# the output folder: confirmation.png (Chromium's view of the sign-in
# confirmation page) and thumbnail.png.
#   bash tests/files/showcase/run.sh [build folder] [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build/test}
out=${2:-$(mktemp -d /tmp/cloud-showcase.XXXXXX)}
home=$(mktemp -d /tmp/cloud-showcase-home.XXXXXX)
mkdir -p "$home/run" && chmod 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=offscreen KL_TEST_SOURCE_DIR=$here/.. \
ASAN_OPTIONS=detect_leaks=0 \
  "$build/bin/cloud_showcase" "$out"
echo "pictures in $out"
