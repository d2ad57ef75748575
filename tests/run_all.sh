#!/usr/bin/env bash
# Builds TARVIK with warnings as errors and runs every test, then builds it again under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test once more. Any
# compiler warning, failing test or sanitizer report makes the script fail.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="$(nproc 2>/dev/null || echo 2)"

# The sanitizer settings also live in the asan preset; they are exported here as well so
# that a tree configured by hand behaves the same.
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

for preset in werror asan; do
  echo "== $preset: configure, build, test"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== fuzz: one-minute smoke run under ASan/UBSan"
bash tests/fuzz_smoke.sh
echo "== all tests passed"
