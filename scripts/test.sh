#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs the whole test suite under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/test
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelpalumo-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKL_SANITIZE=ON \
      -DKL_BUILD_TESTS=ON -DKL_BUILD_BENCH=OFF >/dev/null
# KL_JOBS limits build and test jobs (default: every core).
jobs="${KL_JOBS:-$(nproc)}"
start=$(date +%s)
cmake --build "$build" -j "$jobs"
echo "build took $(( $(date +%s) - start )) s"
bash tests/private_x.sh "-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
