// Runs a copy of regen_check as a process: on lines of five and more paths, and under an
// address-space limit, so that an allocation fails for real and main's last resort reports it.
// The copy reads a data file of its own, in this test's folder, which no other test uses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool asan = true;
#elif defined(__has_feature)
constexpr bool asan = __has_feature(address_sanitizer);
#else
constexpr bool asan = false;
#endif

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Exit {
  int status;  // -1 when the program did not exit
  std::string err;
};

// Puts a fresh data file holding bytes in the copy's folder, emptied first.
void putdata(const std::string& bytes) {
  const fs::path data = REGEN_DATA_FILE;
  fs::remove_all(data.parent_path());
  fs::create_directories(data.parent_path());
  std::ofstream(data, std::ios::binary) << bytes;
}

// Runs the program with its standard error in a file beside the data file, under an
// address-space limit of the given number of pages, or none.
Exit runlimited(rlim_t pages = RLIM_INFINITY) {
  const fs::path err = fs::path(REGEN_DATA_FILE).parent_path() / "stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
    ::close(fd);
    const rlim_t bytes = pages == RLIM_INFINITY ? RLIM_INFINITY : pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    const rlimit limit = {bytes, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    ::execl(REGEN_CHECK_EXE, REGEN_CHECK_EXE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int raw = 0;
  if (pid < 0 || ::waitpid(pid, &raw, 0) != pid) return {-1, "fork or wait failed"};
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(err)};
}

TEST(Main, LinesOfFiveAndMorePaths) {
  // The paths after the fourth are read and ignored by the program as a whole.
  putdata("0|0|0|0,1,2|1\n1,2,1,2|3|2|0|0,1|| +3,-0,0007|\t2\n0|0|0|1,0,3,2|3|3|3\n0,1|0,1|0|0|2,1\n");
  const Exit e = runlimited();
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.err, "total 4 feasible 2 dangerous 1\nfirst 1,2,1,2|3|2|0|0,1|| +3,-0,0007|\\x092\n");
}

TEST(Main, UnexpectedErrorIsReported) {
  // Scenario: memory runs out while a line of 1 MiB is taken in. Under the least limit at which
  // the run completes it has all it needs; below it, an allocation fails and main reports
  // "regen_check: std::bad_alloc" with status 1.
  if (asan) GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory; "
                            "no program built with it starts under an address-space limit";
  const std::string line = "0|0|0|0,1," + std::string((std::size_t{1} << 20) - 11, '0') + "2";
  ASSERT_EQ(line.size(), std::size_t{1} << 20);
  putdata(line + "\n");
  const auto completes = [&](rlim_t pages) {
    const Exit e = runlimited(pages);
    return e.status == 0 && e.err == "total 1 feasible 1 dangerous 0\n";
  };

  // More address space never stops a run that completed with less: bisect for the least limit.
  rlim_t fails = 0, enough = rlim_t{1} << 20;
  ASSERT_TRUE(completes(enough));
  while (enough - fails > 1) {
    const rlim_t mid = fails + (enough - fails) / 2;
    (completes(mid) ? enough : fails) = mid;
  }
  bool reported = false;
  for (rlim_t pages = enough - 1; pages > 0 && enough - pages <= 1024 && !reported; --pages) {
    const Exit e = runlimited(pages);
    if (e.err != "regen_check: std::bad_alloc\n") continue;
    reported = true;
    std::cout << "completes with " << enough << " pages of address space, reports the error with " << pages << "\n";
    EXPECT_EQ(e.status, 1) << pages << " pages";
  }
  EXPECT_TRUE(reported) << "no limit below " << enough << " pages gave the report of an unexpected error";
}

}  // namespace
