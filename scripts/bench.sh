#!/usr/bin/env bash
# Installs what is missing, builds the release configuration with the benchmarks
# (build/release, RelWithDebInfo) and runs every benchmark in turn (the programs bench/ adds, then the
# scripts bench/*.sh); each prints its figures beside
# its target. Arguments name the benchmarks to run (default: all that bench/ adds).
# A failing benchmark is reported and the others still run; the summary at the end
# lists each with its result, and the exit status is 1 when one failed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/release
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelpalumo-ccache}"
# The release folder as scripts/run.sh and scripts/test.sh configure it
# (RelWithDebInfo: the optimisation users get).
bash scripts/configure.sh "$build" >/dev/null
# KL_JOBS limits the build jobs (default: every core).
cmake --build "$build" -j "${KL_JOBS:-$(nproc)}"

if [ $# -gt 0 ]; then
  benches=("$@")
else
  mapfile -t benches < "$build/benches.txt"
  # benchmarks that are scripts (bench/<name>.sh), such as the start-up against its peers
  for script in bench/*.sh; do
    benches+=("$(basename "$script" .sh)")
  done
fi
# bench_hl7_codec measures node-hl7-client beside the codec: npm installs it into
# a folder of the benchmarks' own, once. Without npm access the benchmark says so
# and still compares with python3-hl7.
node_dir="$(pwd)/$build/bench-node"
export KL_BENCH_NODE_DIR="$node_dir"
wants_node=0
for bench in "${benches[@]}"; do
  [ "$bench" = bench_hl7_codec ] && wants_node=1
done
if [ "$wants_node" -eq 1 ] && [ ! -d "$node_dir/node_modules/node-hl7-client" ]; then
  if command -v npm >/dev/null; then
    mkdir -p "$node_dir"
    timeout 180 npm install --prefix "$node_dir" --no-audit --no-fund node-hl7-client@3.2.0 \
      >"$node_dir/npm.log" 2>&1 \
      || echo "bench: npm could not install node-hl7-client (see $node_dir/npm.log)"
  else
    echo "bench: npm is missing; node-hl7-client is not measured"
  fi
fi

# Widgets are painted off screen; the benchmarks need no display.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

summary=()
failures=0
for bench in "${benches[@]}"; do
  echo "== $bench"
  start=$(date +%s)
  if [ -f "bench/$bench.sh" ]; then
    command=(env KL_BENCH_BUILT=1 bash "bench/$bench.sh")
  else
    command=("$build/bin/$bench")
  fi
  if "${command[@]}"; then
    result="ran"
  else
    result="FAILED (exit status $?)"
    failures=$((failures + 1))
  fi
  summary+=("$(printf '%-28s %s in %d s' "$bench" "$result" $(( $(date +%s) - start )))")
  echo
done

echo "== summary"
printf '%s\n' "${summary[@]}"
echo "$(( ${#benches[@]} - failures )) passed, $failures failed"
[ "$failures" -eq 0 ]
