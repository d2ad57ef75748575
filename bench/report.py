#!/usr/bin/env python3
"""Prints the benchmark figures from the files that run.sh leaves in RESULTS.

Usage: report.py RESULTS
"""

import json
import os
import re
import sys

MB = 1024 * 1024
MAX_LOAD = 2  # SymbolTable::max_load


def read_pairs(path):
    pairs = {}
    if not os.path.exists(path):
        return pairs
    with open(path) as f:
        for line in f:
            key, _, value = line.strip().partition(" ")
            if key:
                pairs[key] = value
    return pairs


def hyperfine(path):
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    return {r["command"]: r for r in data["results"]}


def top_functions(path, count):
    """The first `count` functions of a callgrind_annotate listing, as (share, name)."""
    rows = []
    if not os.path.exists(path):
        return rows
    in_functions = False
    with open(path) as f:
        for line in f:
            if "file:function" in line:
                in_functions = True
                continue
            if not in_functions:
                continue
            m = re.match(r"^\s*([\d,]+)\s+\(\s*([\d.]+)%\)\s+(.*)$", line)
            if m:
                name = re.sub(r"\s+\[.*\]$", "", m.group(3))
                name = name.split(":", 1)[1] if ":" in name else name
                rows.append((float(m.group(2)), name))
                if len(rows) == count:
                    break
    return rows


def verdict(ok):
    return "met" if ok else "NOT met"


def main():
    results = sys.argv[1]
    meta = read_pairs(os.path.join(results, "meta.txt"))
    full = hyperfine(os.path.join(results, "full.json"))
    scale = hyperfine(os.path.join(results, "scale_small.json"))
    scale.update(hyperfine(os.path.join(results, "scale_1m.json")))
    memory = read_pairs(os.path.join(results, "memory.txt"))
    instructions = read_pairs(os.path.join(results, "callgrind.txt"))

    lines = {k[len("lines_"):]: int(v) for k, v in meta.items() if k.startswith("lines_")}
    sizes = {k[len("bytes_"):]: int(v) for k, v in meta.items() if k.startswith("bytes_")}

    print()
    print("TARVIK benchmark  (machine: %s cores, %s)" % (meta.get("nproc", "?"),
                                                         meta.get("cpu", "?")))
    print("=" * 78)

    t = full["tarvik"]["median"]
    floor = full["floor"]["median"]
    peer = full["peer"]["median"]
    peer_l = full["peer_with_listing"]["median"]
    n = lines["full_image"]
    print("Full image: %d lines, %d source bytes, listing %s bytes" %
          (n, sizes["full_image"], meta.get("tarvik_listing_bytes", "?")))
    print("  %-34s %10.2f ms   (%.2f M lines/s)" % ("tarvik, median wall time", t * 1e3,
                                                     n / t / 1e6))
    print("  %-34s %10.2f ms   (C, %s link; reads twice, writes listing and object)" %
          ("floor, median wall time", floor * 1e3, meta.get("floor_linkage", "?")))
    print("  %-34s %10.2f ms" % ("sdas8051 + sdld", peer * 1e3))
    print("  %-34s %10.2f ms" % ("sdas8051 -l + sdld", peer_l * 1e3))
    speedup = peer / t
    print("  %-34s %10.1f x   goal >= 30: %s" % ("peer / tarvik", speedup, verdict(speedup >= 30)))
    print("  %-34s %10.1f x" % ("peer with listing / tarvik", peer_l / t))
    to_floor = t / floor
    print("  %-34s %10.2f x   goal <= 3: %s" % ("tarvik / floor", to_floor, verdict(to_floor <= 3)))
    print("  %-34s %10.2f x" % ("peer / floor", peer / floor))
    print("  (compiler: %s)" % meta.get("compiler", "?"))

    # The same program in the Intel-style syntax, paired with the default syntax's run.
    if "tarvik_intel" in full and "full_image_intel" in lines:
        ti = full["tarvik_intel"]["median"]
        ni = lines["full_image_intel"]
        per_default, per_intel = t / n, ti / ni
        print()
        print("Per line, default syntax against the Intel-style syntax (the same program):")
        print("  %-34s %10.1f ns/line" % ("default syntax, wall time", per_default * 1e9))
        print("  %-34s %10.1f ns/line" % ("Intel-style syntax, wall time", per_intel * 1e9))
        print("  %-34s %10.2f x" % ("Intel-style / default, wall", per_intel / per_default))
        if instructions.get("full_image") and instructions.get("full_image_intel"):
            ir_d = int(instructions["full_image"].replace(",", "")) / n
            ir_i = int(instructions["full_image_intel"].replace(",", "")) / ni
            print("  %-34s %10.0f / %.0f instructions a line" % ("default / Intel-style",
                                                                  ir_d, ir_i))
            print("  %-34s %10.2f x   goal <= 1 (as fast): %s" %
                  ("Intel-style / default, callgrind", ir_i / ir_d, verdict(ir_i <= ir_d)))

    print()
    print("Scaling (median wall time per line, hyperfine):")
    per_line = {}
    # The dense sources define a symbol on 78 lines in 100: the symbol table at its largest.
    for name in ("scale_10k", "scale_100k", "scale_1m", "dense_10k", "dense_1m"):
        if name not in scale:
            continue
        m = scale[name]["median"]
        per_line[name] = m / lines[name]
        print("  %-12s %9d lines %10.2f ms %9.1f ns/line" % (name, lines[name], m * 1e3,
                                                              per_line[name] * 1e9))
    if "scale_10k" in per_line and "scale_100k" in per_line:
        g = per_line["scale_100k"] / per_line["scale_10k"]
        print("  growth 10k -> 100k: %.2f x   (measured)" % g)
    if "scale_100k" in per_line and "scale_1m" in per_line:
        print("  growth 100k -> 1m:  %.2f x   (measured)" %
              (per_line["scale_1m"] / per_line["scale_100k"]))
    if "scale_10k" in per_line and "scale_1m" in per_line:
        g = per_line["scale_1m"] / per_line["scale_10k"]
        print("  growth 10k -> 1m:   %.2f x   goal <= 1.3: %s" % (g, verdict(g <= 1.3)))
    if "dense_10k" in per_line and "dense_1m" in per_line:
        g = per_line["dense_1m"] / per_line["dense_10k"]
        print("  growth 10k -> 1m, dense: %.2f x   goal <= 1.3: %s" % (g, verdict(g <= 1.3)))
    # The symbol table starts with 1000 buckets and doubles them whenever it holds more than
    # MAX_LOAD names a bucket, so a bucket stays within its cache line at any size.
    symbols = {}
    path = os.path.join(results, "sources.txt")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                m = re.match(r"^(\w+)\.asm: \d+ lines, (\d+) symbols", line)
                if m:
                    symbols[m.group(1)] = int(m.group(2))
    for name in ("scale_10k", "scale_100k", "scale_1m", "dense_10k", "dense_1m"):
        if name in symbols:
            total = symbols[name] + 79
            buckets = 1000
            while total > MAX_LOAD * buckets:
                buckets *= 2
            print("  %-12s %9d symbols of the source: %6d buckets, %4.2f names a bucket" %
                  (name, symbols[name], buckets, total / buckets))

    print()
    print("Instruction counts (callgrind, independent of machine noise):")
    ir_per_line = {}
    for name in ("full_image", "full_image_intel", "scale_10k", "scale_100k", "scale_1m"):
        if name not in instructions or not instructions[name]:
            continue
        ir = int(instructions[name].replace(",", ""))
        ir_per_line[name] = ir / lines[name]
        print("  %-16s %15s instructions %9.0f per line" % (name, "{:,}".format(ir),
                                                             ir_per_line[name]))
    if "full_image" in ir_per_line:
        print("  full image: %.0f instructions per line   goal <= 1000: %s" %
              (ir_per_line["full_image"], verdict(ir_per_line["full_image"] <= 1000)))
    if "scale_10k" in ir_per_line and "scale_100k" in ir_per_line:
        print("  growth per line 10k -> 100k: %.2f x" %
              (ir_per_line["scale_100k"] / ir_per_line["scale_10k"]))
    if "scale_100k" in ir_per_line and "scale_1m" in ir_per_line:
        print("  growth per line 100k -> 1m:  %.2f x" %
              (ir_per_line["scale_1m"] / ir_per_line["scale_100k"]))
    for name in ("full_image", "scale_100k", "scale_1m"):
        rows = top_functions(os.path.join(results, "callgrind.%s.annotate.txt" % name), 6)
        if rows:
            print("  hottest functions, %s:" % name)
            for share, fn in rows:
                print("    %5.1f%%  %s" % (share, fn[:66]))

    print()
    print("Peak memory (maximum resident set size, /usr/bin/time -v):")
    for name in ("full_image", "scale_10k", "scale_100k", "scale_1m", "dense_1m"):
        if name not in memory:
            continue
        rss = int(memory[name]) * 1024
        limit = 3 * sizes[name] + 16 * MB
        print("  %-12s %8.1f MB  source %7.1f MB  limit 3 x source + 16 MB = %7.1f MB: %s" %
              (name, rss / MB, sizes[name] / MB, limit / MB, verdict(rss <= limit)))
    if "floor" in memory:
        print("  %-12s %8.1f MB  (full image)" % ("floor", int(memory["floor"]) * 1024 / MB))

    path = os.path.join(results, "inprocess.json")
    if os.path.exists(path):
        with open(path) as f:
            data = json.load(f)
        print()
        print("In process (Google Benchmark, assemble_in_memory, no files):")
        for b in data["benchmarks"]:
            if b.get("run_type", "iteration") != "iteration" or "error_occurred" in b:
                continue
            print("  %-24s %10.2f ms %8.2f M lines/s %8.1f ns/line" %
                  (b["name"], b["real_time"], b["lines/s"] / 1e6, b["s/line"] * 1e9))
    print()


if __name__ == "__main__":
    main()
