#!/usr/bin/env bash
# Installs what is missing, builds KelpaLumo (optimised, with debug info) and starts it.
# Arguments are handed to KelpaLumo (for example the path of a lesson to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/release
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelpalumo-ccache}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_SANITIZE=OFF \
      -DKL_BUILD_TESTS=OFF -DKL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target KelpaLumo Whirlo
exec "$build/bin/KelpaLumo" "$@"
