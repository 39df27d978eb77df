// Time of valid per configuration and of a whole generator run (writing a file in the build tree).
#include <benchmark/benchmark.h>

#include <sstream>

#include "catalogue.hpp"
#include "generate.hpp"
#include "valid.hpp"

namespace {

// Offers all 64^4 configurations to valid, as the driver does, without writing anything.
void BM_valid(benchmark::State& state) {
  const std::vector<gen::Path> paths = gen::catalogue();
  gen::Config config;
  std::int64_t accepted = 0;
  for (auto _ : state) {
    for (const gen::Path& p0 : paths) {
      config[0] = p0;
      for (const gen::Path& p1 : paths) {
        config[1] = p1;
        for (const gen::Path& p2 : paths) {
          config[2] = p2;
          for (const gen::Path& p3 : paths) {
            config[3] = p3;
            accepted += gen::valid(config);
          }
        }
      }
    }
  }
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
