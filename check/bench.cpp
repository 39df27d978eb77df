// Time of classify per line and of a whole analyser run over the data file in the build tree
// (written by the generator's test copy, or by the benchmark target before it runs).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis.hpp"
#include "classify.hpp"
#include "reader.hpp"

namespace {

std::vector<check::Config> configs() {
  std::ifstream in(REGEN_DATA_FILE, std::ios::binary);
  std::vector<check::Config> all;
  check::Config config;
  for (std::string line; std::getline(in, line);)
    if (check::parseline(line, config).empty()) all.push_back(config);
  return all;
}

void BM_classify(benchmark::State& state) {
  const std::vector<check::Config> all = configs();
  if (all.empty()) state.SkipWithError("no data file: run regen_enum_testcopy first");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(check::classify(all[i]));
    if (++i == all.size()) i = 0;
  }
  state.counters["lines"] = static_cast<double>(all.size());
}
BENCHMARK(BM_classify);

void BM_run(benchmark::State& state) {
  for (auto _ : state) {
    std::ostringstream out;
    if (check::run(REGEN_DATA_FILE, out) != 0) state.SkipWithError(out.str().c_str());
  }
}
BENCHMARK(BM_run)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
