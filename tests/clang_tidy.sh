#!/usr/bin/env bash
# Runs clang-tidy-14, with the checks that .clang-tidy names, over every source file of src/
# and tests/, in parallel; any finding fails. BUILD_DIR is a configured build tree (its
# compile_commands.json says how each file is compiled).
#   bash tests/clang_tidy.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:?usage: tests/clang_tidy.sh BUILD_DIR}"
tidy="$(command -v clang-tidy-14 || command -v clang-tidy || true)"
if [[ -z "$tidy" ]]; then
  echo "clang-tidy is missing"
  [[ "${TARVIK_REQUIRE_TOOLS:-}" == 1 ]] && exit 1
  exit 77
fi
# The compile commands carry g++'s warning options, some of which clang does not know; the
# count of the warnings it suppressed in system headers is left out of the output.
find src tests -name '*.cpp' -print0 | sort -z |
  xargs -0 -P "$(nproc 2>/dev/null || echo 2)" -n 4 \
    "$tidy" -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option 2>&1 |
  sed '/^[0-9]* warnings* generated\.$/d'
echo "clang-tidy: no finding"
