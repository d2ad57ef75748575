#!/usr/bin/env bash
# Builds a fuzz target with clang and the sanitizers in build-fuzz/ and runs it.
#   fuzz/run.sh [seconds] [target]  one fuzzing process for that long (default 60) on the
#                                   target: assembler (the default) or json
#   JOBS=6 fuzz/run.sh 600          six parallel processes sharing one corpus
# New inputs go to fuzz/corpus-run/ (json: fuzz/json_corpus-run/, not committed); the seeds in
# fuzz/corpus/ (json: fuzz/json_corpus/) are only read.
# A crash, a hang (10 s on one input) or more than 2 GB of memory stops the run with a
# non-zero status and leaves the input in build-fuzz/artifacts/.
set -euo pipefail

seconds="${1:-60}"
target="${2:-assembler}"
jobs="${JOBS:-1}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TARVIK_FUZZ_BUILD:-$root/build-fuzz}"
cxx="${CXX_FUZZ:-$(command -v clang++ || command -v clang++-14 || true)}"
if [[ -z "$cxx" ]]; then
  echo "fuzz/run.sh: clang++ not found (Debian: apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 2
fi

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_FUZZ=ON -DTARVIK_SANITIZE=ON \
  -DTARVIK_BUILD_TESTS=OFF >/dev/null
case "$target" in
  assembler) binary=tarvik_fuzz seeds="$root/fuzz/corpus" dict=(-dict="$root/fuzz/tarvik.dict") ;;
  json) binary=tarvik_json_fuzz seeds="$root/fuzz/json_corpus" dict=() ;;
  *) echo "fuzz/run.sh: no target $target (assembler or json)" >&2; exit 2 ;;
esac
cmake --build "$build" --target "$binary"

corpus="${seeds}-run"
artifacts="$build/artifacts"
mkdir -p "$corpus" "$artifacts"
log="$build/fuzz-$target.log"

options=(
  "${dict[@]}"
  -max_total_time="$seconds"
  -timeout=10
  -rss_limit_mb=2048
  -max_len=8192
  -print_final_stats=1
  -artifact_prefix="$artifacts/"
)
if (( jobs > 1 )); then options+=(-fork="$jobs"); fi

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"

set +e
"$build/fuzz/$binary" "${options[@]}" "$corpus" "$seeds" 2>&1 | tee "$log" |
  grep --line-buffered -E '^#[0-9]+.*(pulse|DONE|job:)|^Done|ERROR|SUMMARY|^INFO: exiting'
status="${PIPESTATUS[0]}"
set -e

# The total count: libFuzzer's final statistics in a single process, the last "#N" status line
# of the parent in fork mode (it adds up the executions of all its children).
if (( jobs > 1 )); then
  executions="$(sed -n 's/^#\([0-9][0-9]*\): .*/\1/p' "$log" | tail -n 1)"
else
  executions="$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)"
fi
echo "fuzz $target: ${executions:-unknown} executions in ${seconds} s with ${jobs} process(es), exit status ${status}; log: $log"
exit "$status"
