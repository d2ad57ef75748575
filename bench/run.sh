#!/usr/bin/env bash
# Builds TARVIK (Release), writes the benchmark sources, proves that TARVIK and the peer
# (SDCC's sdas8051 with sdld) produce the same bytes for the full image, then measures:
# wall time (hyperfine), peak memory (/usr/bin/time -v), instruction counts (callgrind),
# in-process time (Google Benchmark); and prints the figures as a table, each goal's ratio
# from one paired run. The floor is a static C program (io_floor.c) that reads the source twice
# and writes files of the listing's and the object's sizes: the least any run must cost.
#
# Usage: bench/run.sh [WORKDIR]     (default /tmp/tarvik-bench; nothing is written to the repo
#                                    except the build directory build-bench)
# Environment: TARVIK_BENCH_BUILD   build directory (default REPO/build-bench)
#              BENCH_QUICK=1        fewer runs (a first look, not figures to quote)
#              BENCH_1M_DETAIL=1    also callgrind and Google Benchmark on the 1,000,000-line
#                                   source (slow: callgrind runs it some 50 times slower)
# Needs: apt-get install sdcc hyperfine valgrind time srecord libbenchmark-dev cmake ninja-build
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
work="${1:-/tmp/tarvik-bench}"
build="${TARVIK_BENCH_BUILD:-$repo/build-bench}"
quick="${BENCH_QUICK:-0}"
detail_1m="${BENCH_1M_DETAIL:-0}"
results="$work/results"

missing=()
for tool in cmake ninja python3 hyperfine valgrind callgrind_annotate sdas8051 sdld srec_cmp; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[[ -x /usr/bin/time ]] || missing+=("/usr/bin/time")
if ((${#missing[@]})); then
  echo "missing tools: ${missing[*]}" >&2
  echo "install with: apt-get install sdcc hyperfine valgrind time srecord libbenchmark-dev cmake ninja-build" >&2
  exit 1
fi

step() { printf '\n== %s\n' "$*" >&2; }

step "build (Release) in $build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tarvik tarvik_io_floor tarvik_inprocess_bench >/dev/null
tarvik="$build/tarvik/tarvik"
floor="$build/tarvik_io_floor"
inproc="$build/tarvik_inprocess_bench"
[[ -x "$tarvik" ]] || tarvik="$(find "$build" -type f -name tarvik -perm -u+x | head -1)"

step "generate sources in $work"
mkdir -p "$work" "$results"
rm -f "$results"/*
python3 "$here/gen_sources.py" "$work" | tee "$results/sources.txt" >&2
cd "$work"

# The object and listing files that `tarvik NAME.asm` writes beside the source.
object_of() { echo "${1%.asm}.obj"; }
listing_of() { echo "${1%.asm}.lst"; }
# The options a source is assembled with: the Intel-style twin names its syntax.
options_of() { if [[ "$1" == *_intel.asm ]]; then echo "-fsyntax=intel"; fi; }

step "check: every source assembles without a diagnostic"
for src in full_image.asm full_image_intel.asm scale_10k.asm scale_100k.asm scale_1m.asm \
  dense_10k.asm dense_1m.asm; do
  # shellcheck disable=SC2046
  if ! "$tarvik" $(options_of "$src") "$src" >/dev/null 2>"$results/${src%.asm}.stderr"; then
    echo "tarvik failed on $src:" >&2
    head -5 "$results/${src%.asm}.stderr" >&2
    exit 1
  fi
  if [[ -s "$results/${src%.asm}.stderr" ]]; then
    echo "tarvik reported diagnostics on $src:" >&2
    head -5 "$results/${src%.asm}.stderr" >&2
    exit 1
  fi
done

step "check: TARVIK and sdas8051+sdld give the same bytes for the full image"
sdas8051 -o full_image_sdas.asm
sdld -i full_image_sdas.ihx full_image_sdas.rel >/dev/null
# srec_cmp compares the address sets and every byte; it fails on any difference.
srec_cmp "$(object_of full_image.asm)" -intel full_image_sdas.ihx -intel
srec_cat "$(object_of full_image.asm)" -intel -offset -0x2000 -o "$results/full_image.bin" -binary
echo "identical: $(wc -c <"$results/full_image.bin") bytes of code from 2000h" >&2
srec_cmp "$(object_of full_image.asm)" -intel "$(object_of full_image_intel.asm)" -intel
echo "identical: the Intel-style twin of the full image" >&2

listing_bytes=$(wc -c <"$(listing_of full_image.asm)")
object_bytes=$(wc -c <"$(object_of full_image.asm)")
cat >"$results/meta.txt" <<EOF
nproc $(nproc)
cpu $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
compiler $(grep -m1 '^CMAKE_CXX_COMPILER:' "$build/CMakeCache.txt" | cut -d= -f2-) $("$(grep -m1 '^CMAKE_CXX_COMPILER:' "$build/CMakeCache.txt" | cut -d= -f2-)" -dumpversion)
floor_linkage $(readelf -l "$floor" | grep -q INTERP && echo dynamic || echo static)
tarvik_listing_bytes $listing_bytes
tarvik_object_bytes $object_bytes
EOF
for src in full_image.asm full_image_intel.asm scale_10k.asm scale_100k.asm scale_1m.asm \
  dense_10k.asm dense_1m.asm; do
  echo "lines_${src%.asm} $(wc -l <"$src")" >>"$results/meta.txt"
  echo "bytes_${src%.asm} $(wc -c <"$src")" >>"$results/meta.txt"
done

if [[ "$quick" == 1 ]]; then
  runs=10 big_runs=1 big_warmup=0
else
  runs=30 big_runs=3 big_warmup=1
fi

step "wall time: full image, floor and peer, in the same run (hyperfine)"
hyperfine -N --warmup 5 --min-runs "$runs" --export-json "$results/full.json" \
  -n tarvik "$tarvik full_image.asm" \
  -n tarvik_intel "$tarvik -fsyntax=intel full_image_intel.asm" \
  -n floor "$floor full_image.asm floor.lst $listing_bytes floor.obj $object_bytes" \
  -n peer "sh -c 'sdas8051 -o full_image_sdas.asm && sdld -i full_image_sdas.ihx full_image_sdas.rel'" \
  -n peer_with_listing "sh -c 'sdas8051 -lo full_image_sdas.asm && sdld -i full_image_sdas.ihx full_image_sdas.rel'" \
  >&2

step "wall time per line: scaling sources (hyperfine)"
hyperfine -N --warmup 3 --min-runs "$runs" --export-json "$results/scale_small.json" \
  -n scale_10k "$tarvik scale_10k.asm" \
  -n scale_100k "$tarvik scale_100k.asm" \
  -n dense_10k "$tarvik dense_10k.asm" >&2
hyperfine -N --warmup "$big_warmup" --runs "$big_runs" --export-json "$results/scale_1m.json" \
  -n scale_1m "$tarvik scale_1m.asm" \
  -n dense_1m "$tarvik dense_1m.asm" >&2

step "peak memory (/usr/bin/time -v)"
for src in full_image.asm scale_10k.asm scale_100k.asm scale_1m.asm dense_1m.asm; do
  /usr/bin/time -v "$tarvik" "$src" >/dev/null 2>"$results/time_${src%.asm}.txt"
  echo "${src%.asm} $(grep 'Maximum resident set size' "$results/time_${src%.asm}.txt" | awk '{print $NF}')" \
    >>"$results/memory.txt"
done
/usr/bin/time -v "$floor" full_image.asm floor.lst "$listing_bytes" floor.obj "$object_bytes" \
  2>"$results/time_floor.txt"
echo "floor $(grep 'Maximum resident set size' "$results/time_floor.txt" | awk '{print $NF}')" \
  >>"$results/memory.txt"

step "instruction counts (valgrind --tool=callgrind)"
callgrind_sources=(full_image.asm full_image_intel.asm scale_10k.asm scale_100k.asm)
if [[ "$detail_1m" == 1 ]]; then callgrind_sources+=(scale_1m.asm); fi
for src in "${callgrind_sources[@]}"; do
  name="${src%.asm}"
  # shellcheck disable=SC2046
  valgrind --tool=callgrind --callgrind-out-file="$results/callgrind.$name.out" \
    "$tarvik" $(options_of "$src") "$src" >/dev/null 2>"$results/callgrind.$name.log"
  echo "$name $(grep -m1 'Collected' "$results/callgrind.$name.log" | awk '{print $NF}')" \
    >>"$results/callgrind.txt"
  callgrind_annotate "$results/callgrind.$name.out" 2>/dev/null | head -40 \
    >"$results/callgrind.$name.annotate.txt" || true
done

step "in-process time (Google Benchmark)"
filter='^(full_image|scale_10k|scale_100k)/'
if [[ "$detail_1m" == 1 ]]; then filter='.'; fi
"$inproc" --benchmark_min_time=0.5 --benchmark_filter="$filter" \
  --benchmark_out="$results/inprocess.json" --benchmark_out_format=json "$work" >&2

step "figures"
python3 "$here/report.py" "$results"
