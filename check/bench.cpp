// Time of classify per line and of whole analyser runs over three files in the build tree: the
// generated data file (written by the generator's test copy, or by the benchmark target before
// it runs), a hand-made file of mixed lines, and the first line of every relabelling class of the
// generated file (so that no class repeats), the last two written by this benchmark itself.
//
// First it prints the ratio of the analysis to its floor (floorread: only reading the file and
// cutting every line into its paths) on each file, the median of paired runs in turn: as whole
// processes (check_run FILE against check_floor FILE), start-up and exit included, and within
// this process, where both run with warm caches and neither starts. The same ratio in
// instructions: valgrind --tool=callgrind on check_run FILE and on check_floor FILE.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis.hpp"
#include "canonical.hpp"
#include "classify.hpp"
#include "floor.hpp"
#include "reader.hpp"

extern char** environ;

namespace {

// One line of the mixed file, of one of five kinds in turn: paths of one to six nodes drawn
// freely (repeats, cycles); heads drawn freely and the rest from a pair of nodes (few edges);
// heads a permutation with one or two paths alternating between two nodes (where the dangerous
// lines lie); paths of distinct nodes as regen_enum writes them, acyclic or not; and one of these
// in another spelling that the reader accepts (a blank, a sign, a leading zero, a carriage
// return, a trailing '|').
std::string mixedline(std::mt19937_64& random, int kind) {
  std::uniform_int_distribution<int> node(0, 3), length(1, 6), coin(0, 1);
  std::vector<int> paths[4];
  const int pair[2] = {node(random), node(random)};
  int heads[4] = {0, 1, 2, 3};
  std::shuffle(heads, heads + 4, random);
  const int alternating = node(random);
  for (int i = 0; i < 4; ++i) {
    std::vector<int>& p = paths[i];
    if (kind % 4 == 0) {
      for (int k = length(random); k > 0; --k) p.push_back(node(random));
    } else if (kind % 4 == 1) {
      p.push_back(node(random));
      for (int k = length(random); k > 1; --k) p.push_back(pair[coin(random)]);
    } else if (kind % 4 == 2) {
      p.push_back(heads[i]);
      if (i == alternating || (coin(random) && coin(random)))
        for (int k = std::max(2, length(random)); k > 1; --k) p.push_back(k % 2 ? heads[alternating] : pair[1]);
    } else {
      int order[4] = {0, 1, 2, 3};
      std::shuffle(order, order + 4, random);
      p.assign(order, order + 1 + node(random));
    }
  }
  std::string line;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) line += '|';
    for (std::size_t k = 0; k < paths[i].size(); ++k) {
      if (k > 0) line += ',';
      line += std::to_string(paths[i][k]);
    }
  }
  if (kind == 4) {
    const std::string odd[] = {" ", "+", "0"};
    switch (node(random)) {
      case 0: line += '\r'; break;
      case 1: line += '|'; break;
      default: line.insert(0, odd[node(random) % 3]);
    }
  }
  return line;
}

// Writes the mixed file, 200,000 lines, the same on every run.
void writemixed() {
  std::mt19937_64 random(16);
  std::ofstream out(REGEN_MIXED_FILE, std::ios::binary | std::ios::trunc);
  for (int n = 0; n < 200000; ++n) out << mixedline(random, n % 50 == 49 ? 4 : n % 4) << '\n';
}

// Writes the first line of each relabelling class of the generated file; false without it.
bool writedistinct() {
  std::ifstream in(REGEN_DATA_FILE, std::ios::binary);
  std::ofstream out(REGEN_DISTINCT_FILE, std::ios::binary | std::ios::trunc);
  std::set<check::Key> seen;
  check::Short s;
  for (std::string line; std::getline(in, line);)
    if (check::shortform(line, s) && seen.insert(check::canonical(s)).second) out << line << '\n';
  return !seen.empty();
}

// The median of ratios, with the least and the greatest.
struct Spread {
  double median, least, most;
};

Spread spread(std::vector<double> ratios) {
  std::sort(ratios.begin(), ratios.end());
  return {ratios[ratios.size() / 2], ratios.front(), ratios.back()};
}

// The ratio over 15 paired runs within this process of the time of the analysis of the file at
// path over that of its floor, the two run in turn so that a drift of the machine's speed meets
// both alike.
Spread inprocess(const char* path) {
  using clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  for (int round = 0; round < 15; ++round) {
    const auto start = clock::now();
    std::ostringstream out;
    benchmark::DoNotOptimize(check::run(path, out));
    const auto middle = clock::now();
    benchmark::DoNotOptimize(check::floorread(path));
    const auto end = clock::now();
    ratios.push_back(std::chrono::duration<double>(middle - start) / std::chrono::duration<double>(end - middle));
  }
  return spread(ratios);
}

// The seconds that one run of program over the file at path takes as a process of its own, from
// its start until it has been waited for, its output thrown away; negative if it could not be
// started or did not exit with status 0.
double wall(const char* program, const char* path) {
  char* const args[] = {const_cast<char*>(program), const_cast<char*>(path), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

// The same ratio over 41 pairs of whole runs, check_run and check_floor, the first of a pair
// taking turns; nothing if a run failed.
std::optional<Spread> whole(const char* path) {
  std::vector<double> ratios;
  for (int round = 0; round < 41; ++round) {
    double analysis, floor;
    if (round % 2 == 0) {
      analysis = wall(REGEN_CHECK_RUN_EXE, path);
      floor = wall(REGEN_CHECK_FLOOR_EXE, path);
    } else {
      floor = wall(REGEN_CHECK_FLOOR_EXE, path);
      analysis = wall(REGEN_CHECK_RUN_EXE, path);
    }
    if (analysis < 0 || floor < 0) return std::nullopt;
    ratios.push_back(analysis / floor);
  }
  return spread(ratios);
}

std::vector<check::Config> configs(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<check::Config> all;
  check::Config config;
  for (std::string line; std::getline(in, line);)
    if (check::parseline(line, config).empty()) all.push_back(config);
  return all;
}

void classify(benchmark::State& state, const char* path) {
  const std::vector<check::Config> all = configs(path);
  if (all.empty()) {
    state.SkipWithError("no data file: run regen_enum_testcopy first");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(check::classify(all[i]));
    if (++i == all.size()) i = 0;
  }
  state.counters["lines"] = static_cast<double>(all.size());
}

void run(benchmark::State& state, const char* path) {
  for (auto _ : state) {
    std::ostringstream out;
    if (check::run(path, out) != 0) state.SkipWithError(out.str().c_str());
  }
}

void BM_classify(benchmark::State& state) { classify(state, REGEN_DATA_FILE); }
BENCHMARK(BM_classify);
void BM_classify_mixed(benchmark::State& state) { classify(state, REGEN_MIXED_FILE); }
BENCHMARK(BM_classify_mixed);
void BM_run(benchmark::State& state) { run(state, REGEN_DATA_FILE); }
BENCHMARK(BM_run)->Unit(benchmark::kMillisecond);
void BM_run_mixed(benchmark::State& state) { run(state, REGEN_MIXED_FILE); }
BENCHMARK(BM_run_mixed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  writemixed();
  if (writedistinct()) {
    std::printf("analysis / floor in time, median [least-greatest] of paired runs:\n");
    std::printf("  whole processes (41)  within this process (15)\n");
    for (const char* path : {REGEN_DATA_FILE, REGEN_MIXED_FILE, REGEN_DISTINCT_FILE}) {
      const Spread in = inprocess(path);
      if (const std::optional<Spread> out = whole(path))
        std::printf("  %.2f [%.2f-%.2f]     %.2f [%.2f-%.2f]  %s\n", out->median, out->least, out->most, in.median,
                    in.least, in.most, path);
      else
        std::printf("  (a run failed)        %.2f [%.2f-%.2f]  %s\n", in.median, in.least, in.most, path);
    }
  } else {
    std::printf("no data file: run regen_enum_testcopy first\n");
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
