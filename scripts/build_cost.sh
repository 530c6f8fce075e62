#!/usr/bin/env bash
# What a cold build of one configuration costs: a copy of the tree is
# configured and built in a scratch folder with an empty compiler cache of its own
# (the shared cache is never touched), then one product source is touched and
# rebuilt. Prints the wall time, the CPU time of the build (user + sys of every
# process it ran) and the sum of the step times from .ninja_log by kind.
#
#   scripts/build_cost.sh [--config test|release] [--rev <git revision>] [--jobs <n>]
#                         [--touch <source>] [--keep] [--scratch <folder>]
#                         [-- <extra cmake -D options>]
#   scripts/build_cost.sh --steps <build folder> [<ninja log>]
#
# --config names the configuration, with the options scripts/configure.sh gives
# it: test (the default: Debug, AddressSanitizer and UBSan, the tests) or release
# (RelWithDebInfo with the tests and the benchmarks);
# --rev measures a committed revision (git archive) instead of the working tree;
# --steps <build folder> only sums up the steps of an existing build's .ninja_log;
# --jobs defaults to KL_JOBS or every core; --touch names the product source
# touched for the incremental rebuild (canvas/Canvas.cpp); --keep leaves the
# scratch folder (build tree, .ninja_log, cache) for a closer look.
#
# The step times add up the time each step took while others ran beside it, so
# on a shared machine read them as proportions; the CPU time suffers less from
# sharing than the wall time. The machine's load is printed before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD

step_times() {  # step_times <build folder> [<ninja log>]
  # Step times by kind. Each edge appears once per output with the same times and
  # command hash; an edge counts once.
  awk -F '\t' -v build="$1/" '
    /^#/ { next }
    {
      key = $1 " " $2 " " $5
      if (key in seen) next
      seen[key] = 1
      out = $4; t = ($2 - $1) / 1000.0
      if (index(out, build) == 1) out = substr(out, length(build) + 1)
      if (out ~ /_autogen\/timestamp$/ || out ~ /_autogen\/mocs_compilation\.cpp$/ || out ~ /\.moc$/ || out ~ /(^|\/)moc_[^\/]*\.cpp$/ || out ~ /_moc\.stamp$/) {
        kind = (out ~ /^tests\//) ? "moc/autogen (tests)" : "moc/autogen (product)"
      } else if (out ~ /mocs_compilation\.cpp\.o$/) {
        kind = (out ~ /^tests\//) ? "moc compiles (tests)" : "moc compiles (product)"
      } else if (out ~ /cmake_pch\.hxx\.(gch|pch)$/) {
        kind = "precompiled headers"
      } else if (out ~ /\.o$/) {
        kind = (out ~ /^tests\//) ? "test objects" : (out ~ /^bench\// ? "bench objects" : "product objects")
      } else if (out ~ /^(bin|lib)\//) {
        kind = "links"
      } else {
        kind = "other"
      }
      sum[kind] += t; n[kind]++; total += t
    }
    END {
      printf "%-24s %6s %10s %8s\n", "step kind", "steps", "seconds", "share"
      for (k in sum) printf "%-24s %6d %10.1f %7.1f%%\n", k, n[k], sum[k], 100 * sum[k] / total | "sort"
      close("sort")
      printf "%-24s %6s %10.1f\n", "all steps", "", total
    }' "${2:-$1/.ninja_log}"
}

config=test
rev=''
jobs="${KL_JOBS:-$(nproc)}"
touch_source=canvas/Canvas.cpp
keep=0
scratch=''
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --config) config=$2; shift 2 ;;
    --rev) rev=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --touch) touch_source=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --scratch) scratch=$2; shift 2 ;;
    --steps) step_times "$2" "${3:-$2/.ninja_log}"; exit 0 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "build_cost: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ -z "$scratch" ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/kl-build-cost.XXXXXX")
else
  mkdir -p "$scratch"
fi
if [ "$keep" = 0 ]; then
  trap 'rm -rf "$scratch"' EXIT
fi
case "$config" in
  test)
    options=(-DCMAKE_BUILD_TYPE=Debug -DKL_SANITIZE=ON -DKL_BUILD_TESTS=ON -DKL_BUILD_BENCH=OFF
             -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  release)
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_SANITIZE=OFF -DKL_BUILD_TESTS=ON -DKL_BUILD_BENCH=ON
             -DKL_BUILD_SHOWCASES=OFF) ;;
  *) echo "build_cost: --config is test or release" >&2; exit 2 ;;
esac
src=$scratch/src
build=$src/build/$config
mkdir -p "$src"

# The sources as a fresh clone has them.
if [ -n "$rev" ]; then
  git -C "$tree" archive "$rev" | tar -x -C "$src"
  label="revision $(git -C "$tree" rev-parse --short "$rev")"
else
  git -C "$tree" ls-files -z --cached --others --exclude-standard \
    | (cd "$tree" && tar --null -T - -cf - 2>/dev/null) | tar -x -C "$src"
  label="working tree of $(git -C "$tree" rev-parse --short HEAD)"
  if ! git -C "$tree" diff --quiet HEAD; then label="$label (with changes)"; fi
fi

export CCACHE_DIR=$scratch/ccache
export CCACHE_MAXSIZE=20G
mkdir -p "$CCACHE_DIR"
ccache -z >/dev/null

echo "build_cost: $label, $config configuration, -j $jobs, scratch $scratch"
echo "load before: $(uptime)"

timed() {  # timed <label> <command...>: wall, user and sys seconds to $times
  local out=$scratch/time.$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$out" "$@"
  read -r wall user sys < "$out"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.1f", u + s }')
}

timed configure cmake -S "$src" -B "$build" -G Ninja "${options[@]}" "${extra[@]}" >"$scratch/configure.log"
echo "configure: wall ${wall} s, CPU ${cpu} s"

timed build cmake --build "$build" -j "$jobs" >"$scratch/build.log" 2>&1 || {
  tail -n 40 "$scratch/build.log"; echo "build_cost: the build failed" >&2; exit 1; }
build_wall=$wall build_user=$user build_sys=$sys build_cpu=$cpu
steps=$(grep -c '^\[' "$scratch/build.log" || true)
echo "cold build: wall ${build_wall} s, CPU ${build_cpu} s (user ${build_user} s, sys ${build_sys} s), ${steps} steps"
echo "load after build: $(uptime)"

cp "$build/.ninja_log" "$scratch/cold.ninja_log"
step_times "$build" "$scratch/cold.ninja_log"
ccache -s | grep -E '^ *(Hits|Misses|Uncacheable)' | sed 's/^ */ccache: /'

# One product source changed: what a developer waits for.
if [ -n "$touch_source" ]; then
  # A change that the compiler sees (the cache ignores comments and time stamps).
  echo "namespace { [[maybe_unused]] const int buildCostTouch = $RANDOM; }" >> "$src/$touch_source"
  timed incremental cmake --build "$build" -j "$jobs" >"$scratch/incremental.log" 2>&1
  isteps=$(grep -c '^\[' "$scratch/incremental.log" || true)
  echo "after touching $touch_source: wall ${wall} s, CPU ${cpu} s, ${isteps} steps"
fi
echo "load at the end: $(uptime)"
