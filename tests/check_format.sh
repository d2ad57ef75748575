#!/usr/bin/env bash
# Fails when a source file of src/ or tests/ is not as the repository's .clang-format lays it
# out, and names the places: apply `clang-format-14 -i FILE` to mend one.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
format="$(command -v clang-format-14 || command -v clang-format || true)"
if [[ -z "$format" ]]; then
  echo "clang-format is missing"
  [[ "${TARVIK_REQUIRE_TOOLS:-}" == 1 ]] && exit 1
  exit 77
fi
find src tests \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 "$format" --dry-run --Werror
