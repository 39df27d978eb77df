// Runs a copy of regen_enum as a process under a limit of its resources, so that an allocation
// or a write fails for real and main reports it. The copy writes a data file of its own, in
// this test's folder, which no other test uses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "files.hpp"

namespace {

namespace fs = std::filesystem;
using gen::files::names;
using gen::files::put;
using gen::files::slurp;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool asan = true;
#elif defined(__has_feature)
constexpr bool asan = __has_feature(address_sanitizer);
#else
constexpr bool asan = false;
#endif

struct Exit {
  int status;  // -1 when the program did not exit
  std::string err;
};

// Runs the program with its standard error in err, under the soft limit of resource given.
Exit runlimited(int resource, rlim_t soft, const fs::path& err) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
    ::close(fd);
    const rlimit limit = {soft, RLIM_INFINITY};
    if (::setrlimit(resource, &limit) != 0) ::_exit(126);
    ::execl(REGEN_ENUM_EXE, REGEN_ENUM_EXE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int raw = 0;
  if (pid < 0 || ::waitpid(pid, &raw, 0) != pid) return {-1, "fork or wait failed"};
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(err)};
}

TEST(Main, UnexpectedErrorIsReportedAndTheOldFileStays) {
  // Scenario: memory runs out part way. Under the least limit at which the run completes it
  // has all it needs; a little below it, the first allocation that fails throws, and main
  // reports "regen_enum: std::bad_alloc" with status 1, the old data file as it was and
  // nothing left beside it.
  if (asan) GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory; "
                            "no program built with it starts under an address-space limit";
  const fs::path data = REGEN_DATA_FILE;
  const fs::path dir = data.parent_path();
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path err = dir / "stderr";
  const std::string old = "0|0|0|0,1,2\nan older data file\n";
  const auto attempt = [&](rlim_t pages) {
    put(data, old);
    return runlimited(RLIMIT_AS, pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)), err);
  };
  const auto completes = [&](rlim_t pages) {
    const Exit e = attempt(pages);
    return e.status == 0 && e.err == "paths=64\ncount=216360\n";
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
    const Exit e = attempt(pages);
    const std::string message = "regen_enum: std::bad_alloc\n";
    if (e.err != message && e.err != "paths=64\n" + message) continue;
    reported = true;
    std::cout << "completes with " << enough << " pages of address space, reports the error with " << pages << "\n";
    EXPECT_EQ(e.status, 1) << pages << " pages";
    EXPECT_EQ(slurp(data), old) << pages << " pages";
    EXPECT_EQ(names(dir), (std::set<std::string>{"acyclic_regen.txt", "stderr"})) << pages << " pages";
  }
  EXPECT_TRUE(reported) << "no limit below " << enough << " pages gave the report of an unexpected error";
}

TEST(Main, FileSizeLimitIsAFailedWrite) {
  // Scenario: a file-size limit of 1 MiB, below the data file's 3.7 MB. The write that crosses
  // it fails with "File too large" rather than the run ending by SIGXFSZ: status 1, that error
  // line, the old data file as it was and nothing beside it.
  const fs::path data = REGEN_DATA_FILE;
  const fs::path dir = data.parent_path();
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string old = "0|0|0|0,1,2\nan older data file\n";
  put(data, old);
  const Exit e = runlimited(RLIMIT_FSIZE, rlim_t{1} << 20, dir / "stderr");
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "paths=64\nregen_enum: cannot write " + data.string() + ": File too large\n");
  EXPECT_EQ(slurp(data), old);
  EXPECT_EQ(names(dir), (std::set<std::string>{"acyclic_regen.txt", "stderr"}));
}

}  // namespace
