// Figures of the generator: valid over every configuration (the plain enumeration), the pruned
// enumeration alone, a whole run in this process (writing a file in the benchmarks' folder), and
// whole runs of the program against its floors, each the median of paired runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "catalogue.hpp"
#include "generate.hpp"
#include "valid.hpp"

extern char** environ;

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

// The seconds that one run of the program argv takes as a process of its own, from its start
// until it has been waited for, with its output thrown away; negative if it could not be started
// or did not exit with status 0.
double wall(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whole runs of regen_enum (the copy that writes in the benchmarks' folder) against a floor that
// only writes the same bytes to a file beside it, in pairs whose order alternates. vs_floor is
// the median of the pairs' ratios of wall time: the figure to quote, the machine's drift cancels
// within a pair. The floors: "bare" links nothing but the C library; "stdlib" also loads the C++
// standard library, as every C++ program that uses it does.
void BM_vsfloor(benchmark::State& state, const char* floor) {
  const std::vector<std::string> program = {REGEN_ENUM_EXE};
  const std::vector<std::string> base = {floor, REGEN_BENCH_DIR "/floor_regen.txt"};
  std::vector<double> ratios;
  for (auto _ : state) {
    double runs[2];  // the program's, the floor's
    const bool programfirst = ratios.size() % 2 == 0;
    runs[programfirst ? 0 : 1] = wall(programfirst ? program : base);
    runs[programfirst ? 1 : 0] = wall(programfirst ? base : program);
    if (runs[0] < 0 || runs[1] < 0) {
      state.SkipWithError("a run failed");
      return;
    }
    ratios.push_back(runs[0] / runs[1]);
  }
  if (slurp(REGEN_BENCH_DIR "/floor_regen.txt") != slurp(REGEN_BENCH_DIR "/enum_regen.txt")) {
    state.SkipWithError("the floor's file differs from the program's");
    return;
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["vs_floor"] = ratios[ratios.size() / 2];
  state.counters["vs_floor_min"] = ratios.front();
  state.counters["vs_floor_max"] = ratios.back();
}
BENCHMARK_CAPTURE(BM_vsfloor, bare, REGEN_FLOOR_EXE)->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_vsfloor, stdlib, REGEN_FLOOR_STDLIB_EXE)->Iterations(41)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
