#!/usr/bin/env bash
# Runs two builds of the assembler over the same inputs and compares what each leaves, byte for
# byte: every file the run leaves in its folder (the object, the listing, the symbol file, and a
# source that -cgi deletes), the standard output and error streams and the exit status. Use it
# to show that a change inside the assembler leaves every output as it was:
#
#   bash tests/compare_runs.sh OLD_TARVIK NEW_TARVIK [EXTRA_DIR...]
#   MUTATIONS=10000 JOBS=8 bash tests/compare_runs.sh build-main/tarvik build-werror/tarvik
#
# The inputs are the examples, the golden and check cases (each check case also once per ERROR
# line, with that line alone put back, as the check runner does), the folder cases, the fuzz
# corpus (each input also as the fuzz target runs it: tools/fuzz_input_folder.py), the
# programs of ../shared/corpus when the folder is there, the .asm files of every
# EXTRA_DIR, and MUTATIONS (default 4000) single-token changes of the examples and the cases,
# made by tools/mutate_sources.py with MUTATION_SEED (default 1). Each input runs as main.asm
# in a folder of its own, as `tarvik -s main` (so a listing and a symbol file are written) or
# with the arguments of a folder case's `args` file, four times with each build: with plain
# and with -fdiagnostics=gnu diagnostics, in the default syntax and with -fsyntax=intel (the
# case's own arguments come after these, so a case that names a form or a syntax keeps it).
# JOBS inputs (default: the number of processors) run at once, each run for at most
# RUN_TIMEOUT seconds (default 20; a sanitizer build wants more on the largest inputs).
#
# Prints one block per input and form that differs, a summary with the count of inputs and
# runs, and exits 1 when anything differs. A run that timed out or died of a signal is listed
# too, even when both builds do the same, as that is a fault of its own.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_TARVIK NEW_TARVIK [EXTRA_DIR...]" >&2
  exit 2
fi
old="$(realpath "$1")"
new="$(realpath "$2")"
shift 2
for bin in "$old" "$new"; do
  [ -x "$bin" ] || { echo "$0: not an executable: $bin" >&2; exit 2; }
done
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mutations="${MUTATIONS:-4000}"
seed="${MUTATION_SEED:-1}"
jobs="${JOBS:-$(nproc)}"
run_timeout="${RUN_TIMEOUT:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
started=$SECONDS

inputs="$work/inputs"
mkdir -p "$inputs"
n=0
# The inputs whose changes are made: the examples and the cases, not the fuzz corpus (already
# odd input) nor the shared programs (read, never taken into the project's own inputs).
: >"$work/to_mutate"
add_file() {  # add_file SOURCE_FILE [LABEL]
  n=$((n + 1))
  mkdir -p "$inputs/$n"
  cp "$1" "$inputs/$n/main.asm"
  echo "${2:-$1}" >"$inputs/$n/label"
}
add_folder() {
  n=$((n + 1))
  mkdir -p "$inputs/$n"
  cp -r "$1"/. "$inputs/$n/"
  echo "$1" >"$inputs/$n/label"
}

for f in "$root"/examples/*.asm "$root"/tests/cases/*.asm; do
  add_file "$f"
  echo "$inputs/$n" >>"$work/to_mutate"
done
for f in "$root"/tests/cases/checks/*.asm; do
  # The whole file with every ERROR line emptied, and each ERROR line alone put back.
  sed 's/^.*; ERROR:.*$//' "$f" >"$work/stripped.asm"
  add_file "$work/stripped.asm" "$f (no ERROR line)"
  echo "$inputs/$n" >>"$work/to_mutate"
  for line in $(grep -n '; ERROR:' "$f" | cut -d: -f1); do
    awk -v keep="$line" '{ if (NR != keep && $0 ~ /; ERROR:/) print ""; else print }' "$f" \
      >"$work/one.asm"
    add_file "$work/one.asm" "$f:$line"
  done
done
for d in "$root"/tests/cases/*/; do
  if [ -f "$d/main.asm" ]; then
    add_folder "${d%/}"
    echo "$inputs/$n" >>"$work/to_mutate"
  fi
done
for f in "$root"/fuzz/corpus/*; do
  # As it stands, and as the run the fuzz target makes of it, its files and options laid out.
  add_file "$f"
  n=$((n + 1))
  python3 "$root/tools/fuzz_input_folder.py" "$f" "$inputs/$n" || exit 2
  echo "$f (as the fuzz target runs it)" >"$inputs/$n/label"
done
for f in "$root"/../shared/corpus/*.asm; do [ -f "$f" ] && add_file "$f"; done
for extra in "$@"; do
  for f in "$extra"/*.asm; do [ -f "$f" ] && add_file "$f"; done
done
if [ "$mutations" -gt 0 ]; then
  mapfile -t sources <"$work/to_mutate"
  python3 "$root/tools/mutate_sources.py" --count "$mutations" --seed "$seed" \
    --out "$inputs" "${sources[@]}" >/dev/null || exit 2
fi

# run BINARY INPUT_DIR OUT_DIR FORM SYNTAX: the run's folder in OUT_DIR/run, its streams and
# status beside it.
run() {
  local bin="$1" in="$2" out="$3" form="$4" syntax="$5"
  mkdir -p "$out/run"
  cp -r "$in"/. "$out/run/"
  rm -f "$out/run/label" "$out/run/args"
  local args=(-s main) options=("-fdiagnostics=$form")
  if [ -f "$in/args" ]; then mapfile -t args <"$in/args"; fi
  # The default syntax is asked for by leaving the option out, as a user does.
  [ "$syntax" = intel ] && options+=(-fsyntax=intel)
  (cd "$out/run" && timeout "$run_timeout" "$bin" "${options[@]}" "${args[@]}" \
     >"$out/stdout" 2>"$out/stderr" </dev/null
   echo $? >"$out/status")
}

# compare_one INPUT_DIR: runs both builds in every form; writes what differs to results/ID.
compare_one() {
  local in="$1" id label result out form syntax status
  id="$(basename "$in")"
  label="$(cat "$in/label")"
  result="$work/results/$id"
  out="$work/out/$id"
  : >"$result"
  for form in plain gnu; do
    for syntax in default intel; do
      rm -rf "$out"
      run "$old" "$in" "$out/old" "$form" "$syntax"
      run "$new" "$in" "$out/new" "$form" "$syntax"
      if ! diff -r "$out/old" "$out/new" >/dev/null; then
        echo "DIFFERS $form/$syntax: $label" >>"$result"
        diff -r "$out/old" "$out/new" | head -12 | sed 's/^/    /' >>"$result"
      fi
      for side in old new; do
        status="$(cat "$out/$side/status")"
        if [ "$status" -ge 124 ]; then
          echo "ABNORMAL $form/$syntax: $side build exit status $status: $label" >>"$result"
        fi
      done
    done
  done
  rm -rf "$out"
}
export old new work run_timeout
export -f run compare_one

mkdir -p "$work/results" "$work/out"
find "$inputs" -mindepth 1 -maxdepth 1 -type d | sort -V |
  xargs -P "$jobs" -I{} bash -c 'compare_one "$1"' _ {}

total="$(find "$inputs" -mindepth 1 -maxdepth 1 -type d | wc -l)"
changed="$(find "$inputs" -mindepth 1 -maxdepth 1 -type d -name 'm*' | wc -l)"
done_count="$(find "$work/results" -type f | wc -l)"
find "$work/results" -type f | sort -V | xargs cat
differs="$(cat "$work"/results/* | grep -c '^DIFFERS')"
inputs_differ="$(grep -l '^DIFFERS' "$work"/results/* | wc -l)"
abnormal="$(cat "$work"/results/* | grep -c '^ABNORMAL')"
echo "inputs: $total ($changed single-token changes, seed $seed), compared: $done_count;" \
     "runs: $((done_count * 8)) in $((SECONDS - started)) s with $jobs jobs"
for form in plain gnu; do
  for syntax in default intel; do
    echo "  $form/$syntax differs: $(cat "$work"/results/* | grep -c "^DIFFERS $form/$syntax:")"
  done
done
echo "inputs that differ: $inputs_differ ($differs forms); abnormal runs: $abnormal"
[ "$done_count" -eq "$total" ] && [ "$differs" -eq 0 ] && [ "$abnormal" -eq 0 ]
