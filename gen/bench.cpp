// Figures of the generator: valid over every configuration (the plain enumeration), the pruned
// enumeration alone, and a whole run (writing a file in the build tree).
#include <benchmark/benchmark.h>

#include <sstream>
#include <streambuf>

#include "catalogue.hpp"
#include "generate.hpp"
#include "valid.hpp"

namespace {

// valid over all 64^4 configurations, visited as the plain enumeration visits them.
void BM_valid(benchmark::State& state) {
  const std::vector<gen::Path> paths = gen::catalogue();
  std::int64_t accepted = 0;
  for (auto _ : state)
    gen::visitall(paths, [&](const gen::Config& config) {
      accepted += gen::valid(config);
      return true;
    });
  benchmark::DoNotOptimize(accepted);
  state.counters["s_per_config"] = benchmark::Counter(
      64.0 * 64 * 64 * 64, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_valid)->Unit(benchmark::kMillisecond);

// A stream buffer that takes every byte and keeps none.
class Discard : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// The enumeration with its lines, to a stream that takes them at no cost.
void BM_enumerate(benchmark::State& state) {
  const std::vector<gen::Path> paths = gen::catalogue();
  Discard discard;
  std::ostream out(&discard);
  std::uint64_t lines = 0;
  for (auto _ : state) lines += gen::enumerate(paths, out);
  benchmark::DoNotOptimize(lines);
  state.counters["s_per_line"] = benchmark::Counter(
      216'360.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_enumerate)->Unit(benchmark::kMillisecond);

// A whole run: catalogue, enumeration, the file written, synced and renamed into place.
void BM_run(benchmark::State& state) {
  for (auto _ : state) {
    std::ostringstream report;
    if (gen::run(REGEN_BENCH_DIR "/bench_regen.txt", report) != 0) state.SkipWithError(report.str().c_str());
  }
}
BENCHMARK(BM_run)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
