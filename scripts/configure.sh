#!/usr/bin/env bash
# Configures one of the project's two build folders with the options that every
# script uses for it, so that no script's run reconfigures (and rebuilds) what
# another built:
#   build/test     Debug, AddressSanitizer and UndefinedBehaviorSanitizer,
#                  tests on, benchmarks off (scripts/test.sh), compiled with
#                  Clang (which compiles the instrumented code in about half the
#                  time GCC takes)
#   build/release  RelWithDebInfo, tests and benchmarks on, the showcases of
#                  the test folders left out of the default build: the
#                  configuration of scripts/run.sh (which builds only the
#                  programs), scripts/bench.sh and scripts/test.sh
#   bash scripts/configure.sh build/test|build/release
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  build/test)
    options=(-DCMAKE_BUILD_TYPE=Debug -DKL_SANITIZE=ON -DKL_BUILD_TESTS=ON -DKL_BUILD_BENCH=OFF
             -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  build/release)
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_SANITIZE=OFF -DKL_BUILD_TESTS=ON -DKL_BUILD_BENCH=ON
             -DKL_BUILD_SHOWCASES=OFF) ;;
  *) echo "usage: configure.sh build/test|build/release" >&2; exit 2 ;;
esac
# A folder configured with another compiler (build/test before it moved to
# Clang) starts afresh: CMake would reset its cache itself and lose the other
# options on the way.
compiler=$(printf '%s\n' "${options[@]}" | sed -n 's/^-DCMAKE_CXX_COMPILER=//p')
cache=$1/CMakeCache.txt
if [ -n "$compiler" ] && [ -f "$cache" ] &&
   ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$compiler\$" "$cache"; then
  echo "configure.sh: $1 was configured with another compiler; configuring it afresh" >&2
  rm -rf "$cache" "$1/CMakeFiles"
fi
exec cmake -S . -B "$1" -G Ninja "${options[@]}"
