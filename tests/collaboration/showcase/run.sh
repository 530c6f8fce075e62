#!/usr/bin/env bash
# Runs the account dialogs showcase on Xvfb with a private home folder (no real
# settings, keyring or log touched) against the fake account service and call
# relay on 127.0.0.1, and leaves its pictures and ss.txt in the output folder:
# login-keyboard.png (keys tapped on the on-screen keyboard),
# register-short-password.png, contact-list.png, accept-question.png,
# accepted.png, delete-question.png, deleted.png and logged-out.png.
#   bash tests/collaboration/showcase/run.sh [build folder] [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build/test}
out=${2:-$(mktemp -d /tmp/accounts-showcase.XXXXXX)}
home=$(mktemp -d /tmp/accounts-showcase-home.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" && chmod 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb KL_TEST_SOURCE_DIR=$here/.. KL_BIN_DIR=$build/bin \
QT_IM_MODULE=qtvirtualkeyboard QT_VIRTUALKEYBOARD_LAYOUT_PATH=:/keyboard/layouts \
ASAN_OPTIONS=detect_leaks=0 \
  bash "$here/../../private_x.sh" "-screen 0 1920x1080x24" "$build/bin/accounts_showcase" "$out"
echo "pictures in $out"
