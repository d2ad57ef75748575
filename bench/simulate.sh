#!/usr/bin/env bash
# Simulated machine cycles per second: tarvik-run against s51 (Debian's sdcc-ucsim) on the
# same objects, a compute-bound program and a timer- and serial-bound one (bench/programs/).
# Each program runs from reset to its label `done` in both; the cycle count comes from the
# runs themselves, the wall time from hyperfine (both commands in one paired run), and the
# figures are printed as a table.
#
# Usage: bench/simulate.sh [WORKDIR]   (default /tmp/tarvik-sim-bench; nothing is written to
#                                       the repo except the build directory build-bench-sim)
# Environment: TARVIK_BENCH_BUILD   build directory (default REPO/build-bench-sim)
#              BENCH_QUICK=1        fewer runs (a first look, not figures to quote)
# Needs: apt-get install sdcc-ucsim hyperfine python3 cmake
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
work="${1:-/tmp/tarvik-sim-bench}"
build="${TARVIK_BENCH_BUILD:-$repo/build-bench-sim}"
runs=10
[[ "${BENCH_QUICK:-0}" == 1 ]] && runs=3

for tool in cmake python3 hyperfine s51; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (apt-get install sdcc-ucsim hyperfine python3 cmake)" >&2; exit 1; }
done

echo "== build (Release) in $build" >&2
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarvik tarvik-run >/dev/null

mkdir -p "$work"
# The compute-bound program with its end turned into a jump back to the start, for the
# sustained rate.
sed 's/^done:   sjmp    done/done:   ljmp    start/' "$here/programs/compute.asm" >"$work/sustained.asm"
(cd "$work" && "$build/tarvik" sustained.asm >/dev/null)
rows=()
for program in compute timer_serial; do
  echo "== $program" >&2
  cp "$here/programs/$program.asm" "$work/"
  (cd "$work" && "$build/tarvik" -s "$program.asm" >/dev/null)
  cp "$work/$program.obj" "$work/$program.hex"
  done_address="$(awk '$2 == "label" && $3 == "done" { print $1 }' "$work/$program.sym")"
  [[ -n "$done_address" ]] || { echo "no label done in $program.sym" >&2; exit 1; }
  cat >"$work/$program.cmd" <<COMMANDS
fill iram 0 0x7f 0
fill xram 0 0xffff 0
file "$program.hex"
break 0x$done_address
run
quit
COMMANDS
  ours="$build/tarvik-run --cpu 8051 --time 1000s --break done $work/$program.obj"
  theirs="s51 -t 8051 -q -b -C $program.cmd"
  # The cycles each takes to reach done (s51 counts oscillator periods).
  our_cycles="$(cd "$work" && $ours --json | python3 -c 'import json, sys; print(json.load(sys.stdin)["cycles"])')" || true
  their_ticks="$(cd "$work" && $theirs </dev/null | sed -n 's/^Simulated \([0-9]*\) ticks.*/\1/p' | tail -1)"
  their_cycles=$((their_ticks / 12))
  (cd "$work" && hyperfine --style basic --warmup 1 --runs "$runs" --ignore-failure \
      --export-json "$work/$program.json" -n tarvik-run "$ours" -n s51 "$theirs </dev/null" >&2)
  rows+=("$(python3 - "$work/$program.json" "$program" "$our_cycles" "$their_cycles" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
program, ours, theirs = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
a, b = results["tarvik-run"]["mean"], results["s51"]["mean"]
print(f"| {program} | {ours:,} | {ours / a / 1e6:.1f} M/s ({a * 1e3:.0f} ms) | "
      f"{theirs:,} | {theirs / b / 1e6:.1f} M/s ({b * 1e3:.0f} ms) | {b / a:.1f}x |")
PY
)")
done

# The simulator's sustained rate, start-up amortised: the compute-bound program for 500 M
# machine cycles (it loops back to the start at its end).
echo "== sustained rate" >&2
(cd "$work" && hyperfine --style basic --warmup 1 --runs "$runs" --ignore-failure \
    --export-json "$work/sustained.json" -n sustained \
    "$build/tarvik-run --cpu 8051 --cycles 500000000 $work/sustained.obj" >&2)
sustained="$(python3 - "$work/sustained.json" <<'PY'
import json, sys
mean = json.load(open(sys.argv[1]))["results"][0]["mean"]
print(f"{500e6 / mean / 1e6:.1f} M machine cycles/s ({mean:.2f} s for 500 M)")
PY
)"

echo
echo "Sustained: $sustained"
echo
echo "| program | tarvik-run cycles | tarvik-run rate (mean wall time) | s51 cycles | s51 rate (mean wall time) | tarvik-run faster by |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
