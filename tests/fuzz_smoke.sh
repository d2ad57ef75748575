#!/usr/bin/env bash
# A short fuzzing run for CI: builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, replays their seed corpora and fuzzes for about a minute in all:
# three quarters of it the assembler, the rest the web handler's JSON reader.
# Any crash, hang, leak or sanitizer report makes it exit non-zero.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${FUZZ_SECONDS:-60}"
bash "$root/fuzz/run.sh" "$((seconds * 3 / 4))" assembler
bash "$root/fuzz/run.sh" "$((seconds - seconds * 3 / 4))" json
