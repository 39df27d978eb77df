// The pipeline on the data file that the test copy of regen_enum wrote into the build tree: the
// analyser run as a process, and every generated configuration checked against ranks found by a
// method that does not share the elimination's code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "classify.hpp"
#include "reader.hpp"

namespace check {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> datalines() {
  std::ifstream in(REGEN_DATA_FILE, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

__extension__ typedef __int128 i128;

// The rank of integer rows over the chosen columns by fraction-free (Bareiss) elimination: every
// intermediate entry is a minor of the matrix, so 128 bits hold it exactly for these inputs.
int bareiss(std::vector<std::vector<i128>> m, int columns) {
  int rank = 0;
  i128 previous = 1;
  const int rows = static_cast<int>(m.size());
  for (int col = 0; col < columns && rank < rows; ++col) {
    int p = rank;
    while (p < rows && m[p][col] == 0) ++p;
    if (p == rows) continue;
    std::swap(m[p], m[rank]);
    for (int i = rank + 1; i < rows; ++i) {
      for (int j = 0; j < 5; ++j)
        if (j != col) m[i][j] = (m[rank][col] * m[i][j] - m[i][col] * m[rank][j]) / previous;
      m[i][col] = 0;
    }
    previous = m[rank][col];
    ++rank;
  }
  return rank;
}

std::vector<std::vector<i128>> integers(const Matrix& m) {
  std::vector<std::vector<i128>> rows;
  for (const Row& row : m) {
    std::vector<i128> values;
    for (const Rat& x : row) {
      EXPECT_EQ(x.den, 1);
      values.push_back(x.num);
    }
    rows.push_back(values);
  }
  return rows;
}

TEST(Pipeline, RegenCheckReportsTheGeneratedFile) {
  const fs::path dir = fs::path(testing::TempDir()) / "regen_check_e2e";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string command = std::string("'") + REGEN_CHECK_EXE + "' >'" + (dir / "stdout").string() + "' 2>'" +
                              (dir / "stderr").string() + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(slurp(dir / "stderr"), "total 216360 feasible 63240 dangerous 0\n");
  EXPECT_EQ(slurp(dir / "stdout"), "");
}

TEST(Pipeline, VerdictsAndRanksOfEveryGeneratedLine) {
  const std::vector<std::string> lines = datalines();
  ASSERT_EQ(lines.size(), 216'360u);
  // (verdict, rank4, rankmat) -> lines
  std::map<std::tuple<Verdict, int, int>, int> seen;
  Config config;
  for (const std::string& line : lines) {
    ASSERT_EQ(readline(line, config), "") << line;
    const Verdict verdict = classify(config);
    const Equations eq = equations(derive(config));
    const int r4 = rank4(eq.system);
    const int rm = rankmat(eq.system);
    ++seen[{verdict, r4, rm}];

    // The same ranks by fraction-free integer elimination, and the probe rule from them.
    const auto system = integers(eq.system);
    ASSERT_EQ(bareiss(system, 4), r4) << line;
    ASSERT_EQ(bareiss(system, 5), rm) << line;
    Verdict expected = r4 != rm ? Verdict::infeasible : Verdict::safe;
    for (const auto& probe : integers(eq.probes)) {
      auto extended = system;
      extended.push_back(probe);
      if (expected == Verdict::safe && bareiss(extended, 5) > rm) expected = Verdict::dangerous;
    }
    ASSERT_EQ(verdict, expected) << line;
  }
  const std::map<std::tuple<Verdict, int, int>, int> figures = {
      {{Verdict::safe, 1, 1}, 6528},
      {{Verdict::safe, 2, 2}, 19848},
      {{Verdict::safe, 3, 3}, 36864},
      {{Verdict::infeasible, 2, 3}, 8304},
      {{Verdict::infeasible, 3, 4}, 144816},
  };
  EXPECT_EQ(seen, figures);
}

}  // namespace
}  // namespace check
