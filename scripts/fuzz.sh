#!/usr/bin/env bash
# Builds and runs the fuzz targets of fuzz/ with Debian's clang: libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, each input in a heap block
# of exactly its size (fuzz/FuzzSupport.h), so that a read one byte past its
# end shows.
#
#   bash scripts/fuzz.sh                  builds the targets
#   bash scripts/fuzz.sh --smoke [RUNS]
#                                         builds them and runs each RUNS inputs
#                                         (default 20000, a few seconds) from its
#                                         seed corpus with a fixed seed; what it
#                                         finds goes to a temporary folder
#   bash scripts/fuzz.sh --core BUILD ...  takes the rest of the program from the
#                                         KelpaLumoCore of BUILD, a build made
#                                         with clang (the sanitizer build,
#                                         build/test), instead of building one
#   bash scripts/fuzz.sh --run SECONDS [--jobs N] [TARGET...]
#                                         a campaign: each target (all by
#                                         default) for SECONDS, N at a time
#                                         (default 1); the corpus grows in
#                                         build/fuzz/corpus/TARGET (seeded from
#                                         fuzz/corpus/TARGET), findings land in
#                                         build/fuzz/artifacts/TARGET, the log in
#                                         build/fuzz/TARGET.log
#
# The targets compile the code they test (app/JsonText.cpp, document/RawJson.cpp,
# the ward schedule's text reader and writer) instrumented into themselves; the
# rest of the program, and QJsonDocument and load() that they compare with,
# come from a KelpaLumoCore without sanitizers built in build/fuzz/core (the
# options of build/release, so the compiler cache serves it), or with --core
# from that of a clang build already made (the ctest entry of the sanitizer
# build takes its own library, so that CI builds no third one).
#
# A finding aborts with the input in build/fuzz/artifacts (or the smoke run's
# folder, named in the output); every input that ever failed becomes a case of
# the ordinary test suite. Without clang or libFuzzer the script skips (77),
# and fails under CI (env CI set): scripts/install-deps.sh installs them.
# KL_JOBS limits the build's jobs (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=build/fuzz
targets=(json_reader string_writer schedule_text)

mode=build
seconds=5
runs=20000
jobs=1
core=''
chosen=()
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) mode=smoke; if [[ "${2:-}" =~ ^[0-9]+$ ]]; then runs=$2; shift; fi ;;
    --run) mode=run; seconds=${2:?--run needs the seconds per target}; shift ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift ;;
    --core) core=${2:?--core needs a build folder}; shift ;;
    -*) echo "fuzz: unknown option $1" >&2; exit 2 ;;
    *) chosen+=("$1") ;;
  esac
  shift
done
[ ${#chosen[@]} -gt 0 ] && targets=("${chosen[@]}")

missing() {
  echo "fuzz: $1" >&2
  if [ -n "${CI:-}" ]; then
    echo "fuzz: under CI a missing fuzzing toolchain fails (bash scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
  exit 77
}
command -v clang++ >/dev/null || missing "clang++ is missing (Debian packages clang, libclang-rt-14-dev)"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '#include <cstdint>\n#include <cstddef>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n' \
  >"$probe/probe.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>"$probe/log" \
  || missing "clang++ cannot link libFuzzer with the sanitizers: $(head -3 "$probe/log")"

mkdir -p "$out"
if [ -n "$core" ]; then
  # The targets, their corpora and findings go beside that build.
  out=$(cd "$core" && pwd)/fuzz
  mkdir -p "$out"
  # A clang build's library (with its sanitizers, whose run-times the targets
  # bring): what the targets do not test comes from there.
  core_lib=$(cd "$core" && pwd)/lib
  [ -f "$core_lib/libKelpaLumoCore.so" ] || { echo "fuzz: no $core_lib/libKelpaLumoCore.so" >&2; exit 1; }
else
  # The core library without sanitizers, for what the targets do not test.
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelpalumo-ccache}"
  cmake -S . -B "$out/core" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_SANITIZE=OFF \
    -DKL_BUILD_TESTS=OFF -DKL_BUILD_BENCH=OFF >"$out/core.log" 2>&1 \
    || { tail -20 "$out/core.log"; echo "fuzz: configuring $out/core failed" >&2; exit 1; }
  cmake --build "$out/core" --target KelpaLumoCore -j "${KL_JOBS:-3}" >>"$out/core.log" 2>&1 \
    || { tail -30 "$out/core.log"; echo "fuzz: building $out/core failed" >&2; exit 1; }
  core_lib=$root/$out/core/lib
fi

sources_of() {
  case "$1" in
    json_reader) echo fuzz/json_reader.cpp app/JsonText.cpp document/RawJson.cpp ;;
    string_writer) echo fuzz/string_writer.cpp app/JsonText.cpp ;;
    schedule_text) echo fuzz/schedule_text.cpp app/JsonText.cpp medical/MedicalScheduleReader.cpp \
                        medical/MedicalScheduleText.cpp ;;
    *) echo "fuzz: no target $1 (${targets[*]})" >&2; exit 2 ;;
  esac
}

# The library's own definitions, as its sources get them.
defines=(-DQT_NO_CAST_FROM_BYTEARRAY -DQT_USE_QSTRINGBUILDER -DQT_MESSAGELOGCONTEXT)
read -r -a qt_flags <<<"$(pkg-config --cflags Qt5Core Qt5Gui Qt5Widgets)"
read -r -a qt_libs <<<"$(pkg-config --libs Qt5Core Qt5Gui Qt5Widgets)"
mkdir -p "$out/bin"
for target in "${targets[@]}"; do
  read -r -a sources <<<"$(sources_of "$target")"
  binary=$out/bin/$target
  # Built again when a source, a header of the folders it reads or the
  # library is newer.
  if [ -x "$binary" ] && [ -z "$(find "${sources[@]}" fuzz app document medical "$core_lib/libKelpaLumoCore.so" \
                                   -newer "$binary" \( -name '*.h' -o -name '*.cpp' -o -name '*.so' \) -print -quit)" ]; then
    continue
  fi
  echo "fuzz: building $target"
  clang++ -std=c++17 -g -O1 -fno-omit-frame-pointer -fPIC \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    "${defines[@]}" -I. -Ifuzz "${qt_flags[@]}" "${sources[@]}" -o "$binary" \
    -L"$core_lib" -lKelpaLumoCore -Wl,-rpath,"$core_lib" "${qt_libs[@]}"
done

# Options of every run: the schedule's keys for the readers, leaks not
# counted (Qt keeps caches to the end), a finding kept where it can be found.
options_of() {
  local target=$1
  echo -rss_limit_mb=4096 -detect_leaks=0 -print_final_stats=1
  [ "$target" != string_writer ] && echo -dict=fuzz/schedule.dict
  return 0
}
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=0"

case "$mode" in
  build)
    echo "fuzz: built ${targets[*]} in $out/bin" ;;
  smoke)
    failed=0
    for target in "${targets[@]}"; do
      work=$(mktemp -d "$probe/$target.XXXX")
      mkdir -p "$work/found"
      read -r -a options <<<"$(options_of "$target")"
      # The same inputs every time (a fixed seed and number of runs): the
      # suite's verdict is the code's, never the machine's speed or luck;
      # campaigns (--run) look further.
      if "$out/bin/$target" "${options[@]}" -seed=1 -runs="$runs" -artifact_prefix="$work/" \
           "$work/found" "fuzz/corpus/$target" >"$work/log" 2>&1; then
        echo "fuzz: $target: $(grep -E '^Done [0-9]+ runs' "$work/log" || tail -1 "$work/log")"
      else
        tail -60 "$work/log"
        mkdir -p "$out/artifacts/$target"
        cp -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$out/artifacts/$target/" 2>/dev/null || true
        echo "fuzz: $target FAILED (its input kept in $out/artifacts/$target)"
        failed=1
      fi
    done
    exit $failed ;;
  run)
    mkdir -p "$out/artifacts"
    run_one() {
      local target=$1
      mkdir -p "$out/corpus/$target" "$out/artifacts/$target"
      local options
      read -r -a options <<<"$(options_of "$target")"
      "$out/bin/$target" "${options[@]}" -max_total_time="$seconds" -artifact_prefix="$out/artifacts/$target/" \
        "$out/corpus/$target" "fuzz/corpus/$target" >"$out/$target.log" 2>&1
    }
    commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
    [ -n "$(git status --porcelain -- app document medical fuzz 2>/dev/null)" ] && commit="$commit (with changes)"
    pids=()
    names=()
    status=0
    for target in "${targets[@]}"; do
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || status=1; done
      run_one "$target" &
      pids+=($!)
      names+=("$target")
    done
    for i in "${!pids[@]}"; do wait "${pids[$i]}" || status=1; done
    for target in "${names[@]}"; do
      echo "fuzz: $target on $commit: $(grep -E '^Done [0-9]+ runs' "$out/$target.log" || echo 'stopped, see the log') \
($(ls "$out/corpus/$target" | wc -l) inputs in its corpus, $(ls "$out/artifacts/$target" | wc -l) findings)"
    done
    exit $status ;;
esac
