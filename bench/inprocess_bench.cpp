// In-process figures: the whole two-pass run from a source held in memory to the object and
// listing texts in memory, without process start-up or file system.
//
// Usage: tarvik_inprocess_bench [benchmark flags] WORKDIR
// WORKDIR holds the sources that gen_sources.py writes; each one found is measured.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/in_memory.h"

namespace {

bool read_file(const std::string& path, std::string& text) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  char block[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, got);
  const bool ok = std::ferror(in) == 0;
  std::fclose(in);
  return ok;
}

void assemble_source(benchmark::State& state, const std::string* source, double lines,
                     bool with_listing) {
  for (auto _ : state) {
    tarvik::AssembleResult result =
        tarvik::assemble_in_memory(*source, std::nullopt, std::nullopt, with_listing);
    if (result.exit_status != 0) {
      state.SkipWithError(("assembly failed: " + result.diagnostics.substr(0, 200)).c_str());
      break;
    }
    benchmark::DoNotOptimize(result.object.data());
    benchmark::DoNotOptimize(result.listing.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(source->size()));
  state.counters["lines/s"] =
      benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["s/line"] = benchmark::Counter(
      lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fputs("usage: tarvik_inprocess_bench [benchmark flags] WORKDIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  // The sources must outlive the registered benchmarks, which hold pointers to them.
  static std::vector<std::string> sources;
  const char* names[] = {"full_image", "scale_10k", "scale_100k", "scale_1m"};
  sources.reserve(std::size(names));
  for (const char* name : names) {
    std::string text;
    if (!read_file(dir + "/" + name + ".asm", text)) continue;
    sources.push_back(std::move(text));
    const std::string* source = &sources.back();
    const double lines = static_cast<double>(std::count(source->begin(), source->end(), '\n'));
    benchmark::RegisterBenchmark((std::string(name) + "/listing").c_str(), assemble_source, source,
                                 lines, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(name) + "/no_listing").c_str(), assemble_source,
                                 source, lines, false)
        ->Unit(benchmark::kMillisecond);
  }
  if (sources.empty()) {
    std::fprintf(stderr, "no sources in %s (run gen_sources.py first)\n", dir.c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
