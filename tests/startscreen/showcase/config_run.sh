#!/usr/bin/env bash
# Runs the settings dialog showcase on Xvfb with a private home folder and
# leaves its screenshots in the output folder; then prints app.config and
# task_template.html of that home and checks that no token and no PIN
# reached the file.
#   bash tests/startscreen/showcase/config_run.sh [build folder] [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build/test}
out=${2:-$(mktemp -d /tmp/config-showcase.XXXXXX)}
home=$(mktemp -d /tmp/config-showcase-home.XXXXXX)
mkdir -p "$home/run" && chmod 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
XDG_RUNTIME_DIR=$home/run QT_QUICK_BACKEND=software ASAN_OPTIONS=detect_leaks=0 \
  bash "$here/../../private_x.sh" "-screen 0 1920x1080x24" "$build/bin/config_showcase" "$out"
config=$(find "$home" -name app.config | head -1)
template=$(find "$home" -name task_template.html | head -1)
python3 -m json.tool "$config"
echo "--- $template"
cat "$template"
if grep -q -e showcase-access-token -e showcase-refresh-token -e 2468 "$config" "$template"; then
  echo "a secret reached the files" >&2
  exit 1
fi
if grep -q $'\xe2\x80\xa9' "$template"; then
  echo "the template holds paragraph separators" >&2
  exit 1
fi
echo "screenshots in $out"
