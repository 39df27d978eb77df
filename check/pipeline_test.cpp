// The pipeline on the data file that the test copy of regen_enum wrote into the build tree: the
// analyser run as a process, and every generated configuration checked against ranks found by a
// method that does not share the elimination's code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bareiss.hpp"
#include "classify.hpp"
#include "equations.hpp"
#include "rank.hpp"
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

// Runs the analyser with standard error a pipe that nobody reads, SIGPIPE at its default as a
// shell leaves it. Returns the raw wait status.
int brokenpipe() {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  ::close(fds[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(fds[1], 2);
    ::execl(REGEN_CHECK_EXE, REGEN_CHECK_EXE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  int raw = 0;
  if (pid < 0 || ::waitpid(pid, &raw, 0) != pid) return -1;
  return raw;
}

TEST(Pipeline, ReportThatCannotBeWrittenFailsTheRun) {
  // Scenario: standard error is /dev/full, then closed, then a pipe without reader; the report
  // is lost, so the run fails, with status 1 and not by a signal.
  for (const char* redirect : {"2>/dev/full", "2>&-", "broken pipe"}) {
    const std::string how = redirect;
    const std::string command = "'" + std::string(REGEN_CHECK_EXE) + "' " + how;
    const int raw = how == "broken pipe" ? brokenpipe() : std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << redirect << ": status " << raw;
    EXPECT_EQ(WEXITSTATUS(raw), 1) << redirect;
  }
}

TEST(Pipeline, VerdictsAndRanksOfEveryGeneratedLine) {
  const std::vector<std::string> lines = datalines();
  ASSERT_EQ(lines.size(), 216'360u);
  // (verdict, rank4, rankmat) -> lines
  std::map<std::tuple<Verdict, int, int>, int> seen;
  Config config;
  for (const std::string& line : lines) {
    ASSERT_EQ(parseline(line, config), "") << line;
    const Verdict verdict = classify(config);
    const Equations eq = equations(derive(config));
    const int r4 = rank4(eq.system);
    const int rm = rankmat(eq.system);
    ++seen[{verdict, r4, rm}];

    // The same ranks by fraction-free integer elimination, and the probe rule from them.
    const std::optional<reference::Rows> system = reference::integers(eq.system);
    const std::optional<reference::Rows> probes = reference::integers(eq.probes);
    ASSERT_TRUE(system && probes) << line;
    ASSERT_EQ(reference::bareiss(*system, 4), r4) << line;
    ASSERT_EQ(reference::bareiss(*system, 5), rm) << line;
    Verdict expected = r4 != rm ? Verdict::infeasible : Verdict::safe;
    for (const auto& probe : *probes) {
      reference::Rows extended = *system;
      extended.push_back(probe);
      if (expected == Verdict::safe && reference::bareiss(extended, 5) > rm) expected = Verdict::dangerous;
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
