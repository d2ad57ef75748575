#!/usr/bin/env bash
# Runs two builds of the assembler over the same inputs and compares what each leaves, byte for
# byte: the object, the listing, the symbol file, the standard output and error streams and the
# exit status, with plain diagnostics and with -fdiagnostics=gnu.
#
#   bash tests/compare_runs.sh OLD_TARVIK NEW_TARVIK [EXTRA_DIR...]
#
# The inputs are the examples, the golden and check cases (each check case also once per ERROR
# line, with that line alone put back, as the check runner does), the folder cases, the fuzz
# corpus and the .asm files of every EXTRA_DIR. The gnu form is compared twice: as it stands,
# and with what only the new build writes taken out (the underline after the caret and the
# fix-it lines), so that a difference in the rest of it shows. Prints one line per input that
# differs and a summary; exits 1 when a plain-form output differs.
set -uo pipefail

old="$(realpath "$1")"
new="$(realpath "$2")"
shift 2
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

inputs="$work/inputs"
mkdir -p "$inputs"
n=0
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

for f in "$root"/examples/*.asm "$root"/tests/cases/*.asm; do add_file "$f"; done
for f in "$root"/tests/cases/checks/*.asm; do
  # The whole file with every ERROR line emptied, and each ERROR line alone put back.
  sed 's/^.*; ERROR:.*$//' "$f" >"$work/stripped.asm"
  add_file "$work/stripped.asm" "$f (no ERROR line)"
  for line in $(grep -n '; ERROR:' "$f" | cut -d: -f1); do
    awk -v keep="$line" '{ if (NR != keep && $0 ~ /; ERROR:/) print ""; else print }' "$f" \
      >"$work/one.asm"
    add_file "$work/one.asm" "$f:$line"
  done
done
for d in "$root"/tests/cases/*/; do
  [ -f "$d/main.asm" ] && add_folder "${d%/}"
done
for f in "$root"/fuzz/corpus/*; do add_file "$f"; done
for extra in "$@"; do
  for f in "$extra"/*.asm; do [ -f "$f" ] && add_file "$f"; done
done

# run BINARY INPUT_DIR OUT_DIR FORM: the run's files and streams in OUT_DIR.
run() {
  local bin="$1" in="$2" out="$3" form="$4"
  local dir="$out/run"
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -r "$in"/. "$dir/"
  local args=(-s main)
  if [ -f "$in/args" ]; then mapfile -t args <"$in/args"; fi
  (cd "$dir" && timeout 20 "$bin" "-fdiagnostics=$form" "${args[@]}" >"$out/stdout" 2>"$out/stderr" </dev/null
   echo $? >"$out/status")
  for ext in obj lst sym; do
    [ -f "$dir/main.$ext" ] && cp "$dir/main.$ext" "$out/main.$ext"
  done
  rm -rf "$dir"
}

# What only the new build writes in the gnu form: the '~' of an underline and fix-it lines.
strip_new() {
  sed -e '/^fix-it:/d' -e 's/^\([[:space:]]*\^\)~*$/\1/' "$1"
}

plain_diff=0
gnu_diff=0
gnu_core_diff=0
total=0
for in in "$inputs"/*/; do
  in="${in%/}"
  label="$(cat "$in/label")"
  rm -f "$in/label"
  total=$((total + 1))
  for form in plain gnu; do
    run "$old" "$in" "$work/old.$form" "$form"
    run "$new" "$in" "$work/new.$form" "$form"
  done
  # A folder case whose args ask for the gnu form writes it in both runs: what only a newer
  # build writes is taken out of both, so that two builds that both write it compare equal.
  if grep -qs -- '-fdiagnostics=gnu' "$in/args"; then
    for side in old new; do
      strip_new "$work/$side.plain/stderr" >"$work/$side.plain/stderr.core"
      mv "$work/$side.plain/stderr.core" "$work/$side.plain/stderr"
    done
  fi
  if ! diff -r "$work/old.plain" "$work/new.plain" >/dev/null; then
    plain_diff=$((plain_diff + 1))
    echo "PLAIN DIFFERS: $label"
    diff -r "$work/old.plain" "$work/new.plain" | head -8 | sed 's/^/    /'
  fi
  if ! diff -r "$work/old.gnu" "$work/new.gnu" >/dev/null; then
    gnu_diff=$((gnu_diff + 1))
    strip_new "$work/new.gnu/stderr" >"$work/new.gnu/stderr.core"
    cp "$work/old.gnu/stderr" "$work/old.gnu/stderr.core"
    if ! diff -r -x stderr "$work/old.gnu" "$work/new.gnu" >/dev/null; then
      gnu_core_diff=$((gnu_core_diff + 1))
      echo "GNU DIFFERS BEYOND RANGES AND FIXES: $label"
      diff -r -x stderr "$work/old.gnu" "$work/new.gnu" | head -12 | sed 's/^/    /'
    fi
  fi
  rm -rf "$work"/old.* "$work"/new.*
done
echo "inputs: $total; plain form differs: $plain_diff; gnu form differs: $gnu_diff" \
     "(beyond underlines and fix-it lines: $gnu_core_diff)"
[ "$plain_diff" -eq 0 ]
