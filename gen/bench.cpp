// Time of valid per configuration and of a whole generator run (writing a file in the build tree).
#include <benchmark/benchmark.h>

#include <sstream>

#include "catalogue.hpp"
#include "generate.hpp"
#include "valid.hpp"

namespace {

// valid over all 64^4 configurations, visited as the generator visits them.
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

void BM_run(benchmark::State& state) {
  for (auto _ : state) {
    std::ostringstream report;
    if (gen::run(REGEN_BENCH_FILE, report) != 0) state.SkipWithError(report.str().c_str());
  }
}
BENCHMARK(BM_run)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
