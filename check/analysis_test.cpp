#include "analysis.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace check {
namespace {

namespace fs = std::filesystem;

// A fresh, empty folder of this test's own.
fs::path scratch() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(testing::TempDir()) / (std::string("check_") + info->test_suite_name() + "_" + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct Outcome {
  int status;
  std::string text;
};

// Runs the analysis over a data file holding exactly the given bytes.
Outcome analyse(const std::string& bytes) {
  const fs::path file = scratch() / "acyclic_regen.txt";
  std::ofstream(file, std::ios::binary) << bytes;
  std::ostringstream out;
  const int status = run(file.string(), out);
  return {status, out.str()};
}

const std::string untested = "0,1|0,1|0|0\n";
const std::string infeasible = "0|0|0|1,0,3,2\n";
const std::string safe = "0|0|0|0,1,2\n";
const std::string dangerous = "1,2,1,2|3|2|0";

TEST(Run, ReportsCountsAndTheFirstDangerousLine) {
  const struct {
    const char* what;
    std::string bytes;
    std::string report;
  } cases[] = {
      {"empty file", "", "total 0 feasible 0 dangerous 0\n"},
      {"untested, dangerous, safe", untested + dangerous + "\n" + safe,
       "total 3 feasible 2 dangerous 1\nfirst " + dangerous + "\n"},
      {"nothing feasible", untested + infeasible + infeasible, "total 3 feasible 0 dangerous 0\n"},
      {"safe lines only", safe + safe + "0,1,0|1|2|3\n", "total 3 feasible 3 dangerous 0\n"},
      {"the earliest dangerous line stays", safe + dangerous + "|\n" + dangerous + "\n" + dangerous + "|\n",
       "total 4 feasible 4 dangerous 3\nfirst " + dangerous + "|\n"},
      {"of several dangerous lines the earliest is reported", untested + dangerous + "\n" + safe + dangerous + "|\n",
       "total 4 feasible 3 dangerous 2\nfirst " + dangerous + "\n"},
      {"carriage return kept in the stored line, shown escaped", dangerous + "\r\n" + safe,
       "total 2 feasible 2 dangerous 1\nfirst " + dangerous + "\\x0d\n"},
      {"escape sequences after the digits shown escaped", safe + dangerous + "\x1b]0;root\x07\x1b[2J\x1b[31m\n",
       "total 2 feasible 2 dangerous 1\nfirst " + dangerous + "\\x1b]0;root\\x07\\x1b[2J\\x1b[31m\n"},
      {"last line without a line feed", safe + dangerous, "total 2 feasible 2 dangerous 1\nfirst " + dangerous + "\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = analyse(c.bytes);
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_EQ(outcome.text, c.report) << c.what;
  }
}

TEST(Run, PathsAfterTheFourthAreReadAndIgnored) {
  // A fifth path and more, in the spellings a field may take, between and after ordinary lines:
  // each line is classified by its first four paths, and nothing of the extra ones leaks into
  // the next line.
  const std::string five = "0|0|0|0,1,2|1";
  const std::string many = "1,2,1,2|3|2|0|0,1|| +3,-0,0007|\t2|99|-5,3";
  const std::string manyshown = "1,2,1,2|3|2|0|0,1|| +3,-0,0007|\\x092|99|-5,3";
  const struct {
    const char* what;
    std::string bytes;
    std::string report;
  } cases[] = {
      {"a fifth path", five + "\n" + safe + infeasible, "total 3 feasible 2 dangerous 0\n"},
      {"a fifth path on the last line", safe + five, "total 2 feasible 2 dangerous 0\n"},
      {"many paths", untested + many + "\n" + many + "\r\n" + five + "\n" + dangerous,
       "total 5 feasible 4 dangerous 3\nfirst " + manyshown + "\n"},
      {"many paths, then short lines", many + "\n" + five + "|\n" + safe + untested + "0|0|0|0,1,2|3,2,1,0,1,2\n",
       "total 5 feasible 4 dangerous 1\nfirst " + manyshown + "\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = analyse(c.bytes);
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_EQ(outcome.text, c.report) << c.what;
  }
}

// A stream buffer that takes every byte into its buffer and fails when asked to flush it.
class FailingFlush : public std::streambuf {
 public:
  FailingFlush() { setp(buffer_, buffer_ + sizeof buffer_); }
  std::string taken() const { return std::string(pbase(), pptr()); }

 protected:
  int sync() override { return -1; }

 private:
  char buffer_[4096];
};

TEST(Run, ReportLostOnFlushFailsTheRun) {
  // Every write succeeds into the buffer; only the flush at the end fails.
  const fs::path file = scratch() / "acyclic_regen.txt";
  std::ofstream(file, std::ios::binary) << safe;
  FailingFlush buffer;
  std::ostream out(&buffer);
  EXPECT_EQ(run(file.string(), out), 1);
  EXPECT_EQ(buffer.taken(), "total 1 feasible 1 dangerous 0\n");
}

TEST(Run, RejectedLineEndsTheRunWithoutAReport) {
  const struct {
    std::string bytes;
    std::string message;
  } cases[] = {
      {safe + "\n" + safe, "regen_check: line 2: fewer than four paths\n"},
      {safe + safe + "0|1|2\n", "regen_check: line 3: fewer than four paths\n"},
      {"0||2|3\n" + safe, "regen_check: line 1: path 1 is empty\n"},
      {safe + "0|1|2|5\n", "regen_check: line 2: node 5 outside 0 to 3\n"},
      {safe + "0|1|2|x3\n", "regen_check: line 2: not a number: stoi\n"},
      {safe + "0|1|2|3|99999999999\n" + dangerous, "regen_check: line 2: number out of range: stoi\n"},
      {safe + safe + "0|1|2", "regen_check: line 3: fewer than four paths\n"},
      {safe + "7", "regen_check: line 2: fewer than four paths\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = analyse(c.bytes);
    EXPECT_EQ(outcome.status, 1) << c.message;
    EXPECT_EQ(outcome.text, c.message);
  }
}

TEST(Run, EndlessLineIsRejected) {
  // Scenario: the data file is a pipe in this test's folder that a writer fills with zeros,
  // one line that never ends, until the reader goes away. The run stops once the line passes
  // the limit, without holding more of it.
  const fs::path file = scratch() / "acyclic_regen.txt";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  const auto previous = ::signal(SIGPIPE, SIG_IGN);  // the writer learns of the reader's end by EPIPE
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    // Opened without blocking, so that a run that never opens the pipe cannot hang the test.
    int fd = -1;
    while (fd < 0 && !stop) {
      fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    const std::string zeros(1 << 16, '0');
    while (::write(fd, zeros.data(), zeros.size()) > 0) {
    }
    ::close(fd);
  });
  std::ostringstream out;
  EXPECT_EQ(run(file.string(), out), 1);
  stop = true;
  writer.join();
  ::signal(SIGPIPE, previous);
  EXPECT_EQ(out.str(), "regen_check: line 1: longer than 1048576 bytes\n");
}

TEST(Run, MissingFileIsAnError) {
  // Scenario: the data file was never written.
  const fs::path file = scratch() / "acyclic_regen.txt";
  std::ostringstream out;
  EXPECT_EQ(run(file.string(), out), 1);
  EXPECT_EQ(out.str(), "regen_check: cannot read " + file.string() + ": No such file or directory\n");
}

TEST(Run, DirectoryAtThePathIsAnError) {
  // Scenario: a folder stands where the data file should be; it opens but cannot be read.
  const fs::path dir = scratch();
  std::ostringstream out;
  EXPECT_EQ(run(dir.string(), out), 1);
  EXPECT_EQ(out.str(), "regen_check: cannot read " + dir.string() + ": Is a directory\n");
}

TEST(Run, PathsAndLinkTargetsAreShownEscaped) {
  // Scenarios: a missing file in a folder whose name holds an escape sequence, a line feed and a
  // backslash; the runner's link whose target holds a terminal's title sequence and a line that
  // would pass for the generator's report. Every such byte reaches the message as \xHH.
  const fs::path dir = scratch();
  const fs::path folder = dir / "x\x1b[31m\n\\";
  fs::create_directories(folder);
  fs::create_symlink("missing\x1b]0;t\x07\ncount=216360", dir / "l");
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {folder / "data",
       "regen_check: cannot read " + dir.string() + "/x\\x1b[31m\\x0a\\x5c/data: No such file or directory\n"},
      {dir / "l", "regen_check: cannot read " + dir.string() + "/l (link to " + dir.string() +
                      "/missing\\x1b]0;t\\x07\\x0acount=216360): No such file or directory\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(run(c.path.string(), out), 1) << c.message;
    EXPECT_EQ(out.str(), c.message);
  }
}

TEST(Analysis, ChunkBoundariesDoNotMatter) {
  const std::string bytes = untested + dangerous + "\r\n" + infeasible + safe + "0,1,0|1|2|3";
  Analysis whole;
  ASSERT_TRUE(whole.feed(bytes));
  ASSERT_TRUE(whole.finish());
  for (std::size_t size : {1, 2, 3, 7, 13}) {
    Analysis pieces;
    for (std::size_t at = 0; at < bytes.size(); at += size)
      ASSERT_TRUE(pieces.feed(std::string_view(bytes).substr(at, size)));
    ASSERT_TRUE(pieces.finish());
    EXPECT_EQ(report(pieces.tally()), report(whole.tally())) << "chunks of " << size;
  }
  EXPECT_EQ(report(whole.tally()), "total 5 feasible 3 dangerous 1\nfirst " + dangerous + "\\x0d\n");
}

// Path 0 holds 1,2 repeated, then paths 3, 2 and 0 follow; the last node is padded with
// leading zeros to make the line exactly size bytes long.
std::string longline(std::size_t size) {
  std::string line = "1,2";
  while (line.size() + 4 + 6 <= size) line += ",1,2";
  line += "|3|2|";
  line += std::string(size - line.size() - 1, '0') + "0";
  return line;
}

TEST(Analysis, LinesUpToTheLimitAreOrdinaryAndLongerOnesAreRejected) {
  const std::string atlimit = longline(linelimit);
  const std::string over = longline(linelimit + 1);
  ASSERT_EQ(atlimit.size(), 1'048'576u);
  ASSERT_EQ(over.size(), 1'048'577u);
  const std::string toolong = "line 2: longer than 1048576 bytes";
  const struct {
    const char* what;
    std::string bytes;
    std::string result;  // the report, or the error
  } cases[] = {
      {"a dangerous line of the limit", safe + atlimit + "\n" + safe,
       "total 3 feasible 3 dangerous 1\nfirst " + atlimit + "\n"},
      {"the same without a line feed", safe + atlimit, "total 2 feasible 2 dangerous 1\nfirst " + atlimit + "\n"},
      {"one byte over", safe + over + "\n" + safe, toolong},
      {"one byte over without a line feed", safe + over, toolong},
  };
  for (const auto& c : cases) {
    for (const std::size_t size : {c.bytes.size(), std::size_t{4096}, std::size_t{7}}) {
      Analysis analysis;
      bool ok = true;
      for (std::size_t at = 0; at < c.bytes.size() && ok; at += size)
        ok = analysis.feed(std::string_view(c.bytes).substr(at, size));
      ok = ok && analysis.finish();
      EXPECT_EQ(ok ? report(analysis.tally()) : analysis.error(), c.result) << c.what << ", chunks of " << size;
    }
  }
}

TEST(Analysis, TakesNothingAfterARejectedLine) {
  Analysis analysis;
  EXPECT_FALSE(analysis.feed(safe + "bad\n" + safe));
  EXPECT_FALSE(analysis.feed(safe));
  EXPECT_FALSE(analysis.finish());
  EXPECT_EQ(analysis.error(), "line 2: not a number: stoi");
  EXPECT_EQ(analysis.tally().total, 2);
}

}  // namespace
}  // namespace check
