#!/usr/bin/env bash
# Installs what is missing, builds both configurations and runs the whole test
# suite on each under a virtual X server:
#   build/test     Debug with AddressSanitizer and UndefinedBehaviorSanitizer
#   build/release  optimised with debug information (RelWithDebInfo), the
#                  configuration scripts/run.sh gives users, with the tests and
#                  the benchmarks (scripts/bench.sh runs those)
# The release build runs at a lower priority while the sanitizer suite runs, so
# the cores the tests leave idle (waiting on peers, displays and timers) build it.
# Arguments are handed to both ctest runs (for example -R test_web_server).
# KL_JOBS limits build and test jobs (default: every core). Exits 1 when a
# build or a suite failed; both suites run either way.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelpalumo-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
jobs="${KL_JOBS:-$(nproc)}"
sanitizer=build/test
release=build/release
bash scripts/configure.sh "$sanitizer" >/dev/null
bash scripts/configure.sh "$release" >/dev/null

start=$(date +%s)
seconds() { echo $(( $(date +%s) - start )); }
cmake --build "$sanitizer" -j "$jobs"
echo "sanitizer build took $(seconds) s"

release_log=$release/build.log
# In a process group of its own (setsid), so that a run that is stopped ends
# the whole release build (ninja and its compilers) and leaves nothing behind.
setsid nice -n 10 cmake --build "$release" -j "$jobs" >"$release_log" 2>&1 &
release_build=$!
stop_release_build() { kill -- -"$release_build" 2>/dev/null || true; }
trap stop_release_build EXIT
trap 'exit 130' INT TERM

failed=()
suite() {
  local build=$1 name=$2
  if bash tests/private_x.sh "-screen 0 1920x1080x24" \
       ctest --test-dir "$build" --output-on-failure -j "$jobs" "${@:3}"; then
    echo "$name suite passed at $(seconds) s"
  else
    echo "$name suite FAILED at $(seconds) s"
    failed+=("$name suite")
  fi
}
suite "$sanitizer" sanitizer "$@"

if wait "$release_build"; then
  trap - EXIT
  echo "release build done at $(seconds) s"
  suite "$release" release "$@"
else
  trap - EXIT
  tail -50 "$release_log"
  echo "release build FAILED (whole log: $release_log)"
  failed+=("release build")
fi

echo "took $(seconds) s"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
