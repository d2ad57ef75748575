#!/usr/bin/env bash
# A short fuzzing run for CI: builds the fuzz target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, replays the seed corpus and fuzzes for about a minute.
# Any crash, hang, leak or sanitizer report makes it exit non-zero.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${FUZZ_SECONDS:-60}"
bash "$root/fuzz/run.sh" "$seconds"
