#!/usr/bin/env bash
# Installs what is missing, builds both configurations and runs the whole test
# suite on each under a virtual X server:
#   build/test     Debug with AddressSanitizer and UndefinedBehaviorSanitizer
#   build/release  optimised with debug information (RelWithDebInfo), the
#                  configuration scripts/run.sh gives users, with the tests and
#                  the benchmarks (scripts/bench.sh runs those)
# While the sanitizer suite runs, the release build gets only the CPU time the
# suite leaves idle (SCHED_IDLE through chrt, half the jobs): a test always
# comes first, so on a machine with few cores, or a new one whose compiler cache
# is empty, the build decides no test's verdict. Once the suite is over, what is
# left of the release build is built at normal priority with every job (so that
# other load on the machine cannot starve it), and then the release suite runs
# with nothing beside it.
# Arguments are handed to both ctest runs (for example -R test_web_server); a
# run that finds no test to run (a -R that matches nothing) fails.
# KL_JOBS limits build and test jobs (default: every core). Exits 1 when a
# build or a suite failed; both suites run either way. Prints the time of each
# step (and the CPU time of each build) with the machine's load average.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${KL_JOBS:-$(nproc)}"
load() { cut -d ' ' -f 1-3 /proc/loadavg; }
echo "test.sh: $jobs jobs, $(nproc) cores usable, load $(load)"
install_from=$(date +%s)
bash scripts/install-deps.sh
echo "install took $(( $(date +%s) - install_from )) s, load $(load)"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelpalumo-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
sanitizer=build/test
release=build/release
bash scripts/configure.sh "$sanitizer" >/dev/null
bash scripts/configure.sh "$release" >/dev/null

# The times from here on (after the install and the configure steps).
start=$(date +%s)
seconds() { echo $(( $(date +%s) - start )); }

# build <folder> <label> <ninja options...>: the build, with its wall and CPU time
# (user + sys of every process it ran) in <folder>/build.time
build() {
  local from=$(date +%s)
  /usr/bin/time -f '%e %U %S' -o "$1/build.time" cmake --build "$1" -- "${@:3}" || return 1
  read -r wall user sys < "$1/build.time"
  echo "$2 build took $(( $(date +%s) - from )) s (CPU $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }') s), done at $(seconds) s, load $(load)"
}
build "$sanitizer" sanitizer -j "$jobs"

release_log=$release/build.log
release_jobs=$(( jobs > 1 ? jobs / 2 : 1 ))
# In a process group of its own (setsid), so that the group can be stopped as a
# whole (ninja and its compilers) when the suite is over or the run is stopped.
echo "release build started beside the sanitizer suite (SCHED_IDLE, $release_jobs jobs)"
release_from=$(date +%s)
setsid chrt --idle 0 cmake --build "$release" -j "$release_jobs" >"$release_log" 2>&1 &
release_build=$!
stop_release_build() { kill -- -"$release_build" 2>/dev/null || true; }
trap stop_release_build EXIT
trap 'exit 130' INT TERM

failed=()
suite() {
  local build=$1 name=$2 from=$(date +%s)
  echo "$name suite started at $(seconds) s, load $(load)"
  if bash tests/private_x.sh "-screen 0 1920x1080x24" \
       ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "${@:3}"; then
    echo "$name suite passed in $(( $(date +%s) - from )) s, at $(seconds) s, load $(load)"
  else
    echo "$name suite FAILED in $(( $(date +%s) - from )) s, at $(seconds) s, load $(load)"
    failed+=("$name suite")
  fi
}
suite "$sanitizer" sanitizer "$@"

release_ok=1
if kill -0 "$release_build" 2>/dev/null; then
  # Not done beside the suite: stopped (ninja builds again only what it did not
  # finish) and built on at normal priority.
  stop_release_build
  wait "$release_build" || true
  trap - EXIT
  echo "release build: $(( $(date +%s) - release_from )) s beside the sanitizer suite, then on with $jobs jobs"
  build "$release" release -j "$jobs" >>"$release_log" 2>&1 || release_ok=0
  grep '^release build took' "$release_log" || true
elif wait "$release_build"; then
  trap - EXIT
  echo "release build took $(( $(date +%s) - release_from )) s beside the sanitizer suite, load $(load)"
else
  trap - EXIT
  release_ok=0
fi
if [ "$release_ok" = 1 ]; then
  suite "$release" release "$@"
else
  tail -50 "$release_log"
  echo "release build FAILED (whole log: $release_log)"
  failed+=("release build")
fi

echo "took $(seconds) s, load $(load)"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
