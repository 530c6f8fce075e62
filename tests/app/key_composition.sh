#!/usr/bin/env bash
# Runs test_key_composition on a virtual X server of its own with a German
# keyboard map (dead acute, grave and circumflex keys; right Alt as the compose
# key), so that changing the map disturbs no other test on a shared X server. The server must not reset when
# setxkbmap, its last client, disconnects: a reset restores the default map.
# Usage: key_composition.sh <test binary> [test arguments]
# Exit 77 (skipped) when Xvfb, xdotool or setxkbmap is missing, except under CI.
set -euo pipefail

for tool in Xvfb xdotool setxkbmap; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
if [ -z "${KL_KEY_COMPOSITION_DISPLAY:-}" ]; then
  exec env KL_KEY_COMPOSITION_DISPLAY=1 bash "$(dirname "$0")/../private_x.sh" "-screen 0 1024x768x24 -noreset" bash "$0" "$@"
fi
setxkbmap -layout de -option compose:ralt
if ! setxkbmap -query | grep -q '^layout: *de$'; then
  echo "setxkbmap could not set the German keyboard map"
  exit 1
fi
QT_QPA_PLATFORM=xcb exec "$@"
