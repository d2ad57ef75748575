#!/usr/bin/env bash
# Installs what is missing (tests/install_deps.sh), builds TARVIK with warnings as errors and
# runs every test (the layout check of clang-format among them), runs clang-tidy with the
# checks of .clang-tidy, builds it again under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test once more, then fuzzes it for a minute. Any compiler warning, failing test,
# sanitizer report or fuzzing finding makes the script fail.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tests/install_deps.sh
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
  if [[ "$preset" == werror ]]; then
    echo "== clang-tidy over src/ and tests/"
    bash tests/clang_tidy.sh build-werror
  fi
done
echo "== fuzz: one-minute smoke run under ASan/UBSan"
bash tests/fuzz_smoke.sh
echo "== all tests passed"
