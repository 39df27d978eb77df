// Runs the test copy of regen_enum as a process and checks the whole data file it writes.
// The test copy writes to a file inside the build tree, never to the installed program's path.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files.hpp"

namespace {

namespace fs = std::filesystem;
using gen::files::scratch;
using gen::files::slurp;

struct Exit {
  int status;
  std::string out;
  std::string err;
};

Exit runprogram(const fs::path& dir) {
  const fs::path out = dir / "stdout";
  const fs::path err = dir / "stderr";
  const std::string command =
      std::string("'") + REGEN_ENUM_EXE + "' >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    result.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text after the last line feed";
  return result;
}

std::size_t distinctedges(const std::string& line) {
  std::set<std::pair<char, char>> edges;
  for (std::size_t i = 0; i + 2 < line.size(); i += 2)
    if (line[i + 1] == ',') edges.insert({line[i], line[i + 2]});
  return edges.size();
}

TEST(RegenEnum, WritesTheWholeFileAndReportsTwoLines) {
  // Scenario: a stale, longer file stands at the data path; two runs follow.
  const fs::path dir = scratch();
  {
    std::ofstream stale(REGEN_DATA_FILE, std::ios::binary);
    stale << std::string(5'000'000, 'x');
  }

  const Exit first = runprogram(dir);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "paths=64\ncount=216360\n");
  EXPECT_EQ(first.out, "");

  const std::string text = slurp(REGEN_DATA_FILE);
  EXPECT_EQ(text.size(), 3'722'112u);
  const std::vector<std::string> all = lines(text);
  ASSERT_EQ(all.size(), 216'360u);

  const std::vector<std::string> head(all.begin(), all.begin() + 3);
  const std::vector<std::string> tail(all.end() - 3, all.end());
  EXPECT_EQ(head, (std::vector<std::string>{"0|0|0|0,1,2", "0|0|0|0,1,2,3", "0|0|0|0,1,3"}));
  EXPECT_EQ(tail, (std::vector<std::string>{"3,2,1,0|3,2,1,0|3,2,1,0|3,2",
                                            "3,2,1,0|3,2,1,0|3,2,1,0|3,2,1",
                                            "3,2,1,0|3,2,1,0|3,2,1,0|3,2,1,0"}));
  // Index order, not text order: every line with [0] in slot 0 precedes those with [0,1].
  EXPECT_EQ(all[17'135].substr(0, 2), "0|");
  EXPECT_EQ(all[17'136], "0,1|0|0|0,1,2");

  std::map<std::size_t, std::size_t> bylength;
  std::map<std::size_t, std::size_t> byedges;
  std::map<std::string, std::size_t> byslot0;
  for (const std::string& line : all) {
    ++bylength[line.size()];
    ++byedges[distinctedges(line)];
    ++byslot0[line.substr(0, line.find('|'))];
    ASSERT_EQ(line.find_first_not_of("0123|,"), std::string::npos) << line;
  }
  EXPECT_EQ(bylength, (std::map<std::size_t, std::size_t>{{11, 15'360}, {13, 44'544}, {15, 53'664},
                                                          {17, 44'928}, {19, 29'904}, {21, 16'416},
                                                          {23, 7'584},  {25, 2'880},  {27, 864},
                                                          {29, 192},    {31, 24}}));
  EXPECT_EQ(byedges, (std::map<std::size_t, std::size_t>{{2, 41'016}, {3, 175'344}}));
  ASSERT_EQ(byslot0.size(), 64u);
  for (const auto& [path, count] : byslot0) {
    const std::size_t nodes = (path.size() + 1) / 2;
    const std::size_t expected[] = {0, 17'136, 5'894, 2'212, 1'000};
    EXPECT_EQ(count, expected[nodes]) << "slot 0 holding " << path;
  }

  // A second run rewrites the file: the same bytes, not twice as many.
  const Exit second = runprogram(dir);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "paths=64\ncount=216360\n");
  EXPECT_TRUE(slurp(REGEN_DATA_FILE) == text) << "second run changed the file";
}

// Runs the program with standard error a pipe that nobody reads, SIGPIPE at its default as a
// shell leaves it. Returns the raw wait status.
int brokenpipe() {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  ::close(fds[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(fds[1], 2);
    ::execl(REGEN_ENUM_EXE, REGEN_ENUM_EXE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  int raw = 0;
  if (pid < 0 || ::waitpid(pid, &raw, 0) != pid) return -1;
  return raw;
}

TEST(RegenEnum, ReportThatCannotBeWrittenFailsTheRun) {
  // Scenario: standard error is /dev/full, then closed, then a pipe without reader. The data
  // file is written each time, but a run whose report is lost must not pass for a success, nor
  // end by a signal.
  for (const char* redirect : {"2>/dev/full", "2>&-", "broken pipe"}) {
    const std::string how = redirect;
    const std::string command = "'" + std::string(REGEN_ENUM_EXE) + "' " + how;
    const int raw = how == "broken pipe" ? brokenpipe() : std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << redirect << ": status " << raw;
    EXPECT_EQ(WEXITSTATUS(raw), 1) << redirect;
    EXPECT_EQ(fs::file_size(REGEN_DATA_FILE), 3'722'112u) << redirect;
  }
}

}  // namespace
