#!/usr/bin/env bash
# Installs what is missing, builds KelpaLumo (optimised, with debug info) and starts it.
# Arguments are handed to KelpaLumo (for example the path of a lesson to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/release
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelpalumo-ccache}"
# The release folder as scripts/test.sh and scripts/bench.sh configure it; only the
# programs are built here.
bash scripts/configure.sh "$build" >/dev/null
cmake --build "$build" --target KelpaLumo Whirlo
exec "$build/bin/KelpaLumo" "$@"
