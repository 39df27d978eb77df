#include "generate.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "catalogue.hpp"
#include "child.hpp"
#include "enc.hpp"
#include "files.hpp"
#include "lines.hpp"
#include "valid.hpp"

namespace gen {
namespace {

namespace fs = std::filesystem;
using files::names;
using files::put;
using files::scratch;
using files::slurp;

TEST(Run, MissingDirectoryIsAnErrorAndNothingIsCreated) {
  // The data file lies in a folder that does not exist: no enumeration, no count, status 1.
  const fs::path dir = scratch() / "missing";
  const std::string path = (dir / "acyclic_regen.txt").string();
  std::ostringstream report;
  EXPECT_EQ(run(path, report), 1);
  EXPECT_EQ(report.str(), "paths=64\nregen_enum: cannot write " + path + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir));
}

TEST(Run, DeviceOrPipeAtThePathIsRefused) {
  // A pipe, a socket and a device at the data path, each made in this test's folder: none is a
  // data file, and replacing it by a regular file would be wrong. No count, and each stays what
  // it was. The socket cannot even be opened. The device is made like /dev/full (1, 7), which
  // only root may do.
  const fs::path dir = scratch();
  const fs::path pipe = dir / "pipe", socket = dir / "socket", device = dir / "full";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A socket's whole path must fit in sun_path (108 bytes), which a deep build folder outgrows:
  // a child binds it by its bare name from inside the folder, and the socket stays there.
  const int bound = child::forked([&] {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string name = socket.filename().string();
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return ::chdir(dir.c_str()) == 0 && fd >= 0 &&
                   ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
               ? 0
               : 1;
  });
  ASSERT_EQ(bound, 0) << "cannot bind a socket in " << dir;
  const bool made = ::mknod(device.c_str(), S_IFCHR | 0600, ::makedev(1, 7)) == 0;
  const int refused = errno;
  for (const fs::path& path : {pipe, socket, device}) {
    if (path == device && !made) continue;
    std::ostringstream report;
    EXPECT_EQ(run(path.string(), report), 1) << path;
    EXPECT_EQ(report.str(), "paths=64\nregen_enum: cannot write " + path.string() + ": not a regular file\n");
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(path == pipe     ? S_ISFIFO(st.st_mode)
                : path == socket ? S_ISSOCK(st.st_mode)
                                 : S_ISCHR(st.st_mode))
        << path;
  }
  EXPECT_EQ(names(dir), made ? (std::set<std::string>{"full", "pipe", "socket"})
                             : (std::set<std::string>{"pipe", "socket"}));
  if (!made) GTEST_SKIP() << "mknod refused (" << std::strerror(refused) << "): only the pipe and the socket were tried";
}

TEST(Run, DirectoryAtThePathIsAnError) {
  // The path names a folder, which cannot be opened as a file for writing.
  const fs::path dir = scratch();
  std::ostringstream report;
  EXPECT_EQ(run(dir.string(), report), 1);
  EXPECT_EQ(report.str(), "paths=64\nregen_enum: cannot write " + dir.string() + ": Is a directory\n");
}

TEST(Run, LinkThatLeadsNowhereIsAnErrorNamingItsTarget) {
  // Scenarios: the data path is a link to itself, which can never name a file, or a link into a
  // folder that does not exist. The error names the file the link leads to.
  const fs::path dir = scratch();
  const struct {
    const char* name;
    const char* to;
    const char* reason;
  } cases[] = {{"loop.txt", "loop.txt", "Too many levels of symbolic links"},
               {"dangling.txt", "missing/data.txt", "No such file or directory"}};
  for (const auto& c : cases) {
    const fs::path link = dir / c.name;
    fs::create_symlink(c.to, link);
    std::ostringstream report;
    EXPECT_EQ(run(link.string(), report), 1) << c.name;
    const std::string shown = link.string() + " (link to " + (dir / c.to).string() + ")";
    EXPECT_EQ(report.str(), "paths=64\nregen_enum: cannot write " + shown + ": " + c.reason + "\n") << c.name;
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
  }
  EXPECT_EQ(names(dir), (std::set<std::string>{"loop.txt", "dangling.txt"}));
}

TEST(Run, PathsTargetsAndNamesInTheMessageAreEscaped) {
  // Scenarios: names holding an escape sequence, a line feed followed by a line that reads like
  // a count, a backslash and a byte from 0x80, given as the data path's folder (missing), as the
  // target of a link at the data path (into a missing folder), and, where the suite runs as
  // root, as the name of another user's link on the way, which is refused. Every such byte is
  // shown as \xHH, the backslash too, so that the report is its two lines and nothing in it can
  // drive a terminal.
  const std::string odd = "d\x1b[2J\ncount=216360\\\xe9";
  const std::string shown = "d\\x1b[2J\\x0acount=216360\\x5c\\xe9";
  const fs::path dir = scratch();
  enum Where { folder, target, link };
  const char* const wherenames[] = {"missing folder", "link target", "another user's link"};
  for (const Where where : {folder, target, link}) {
    if (where == link && ::geteuid() != 0) continue;  // only root may give a link to another user
    const fs::path here = dir / std::to_string(where);
    fs::create_directories(here);
    std::string path, expected;
    if (where == folder) {
      path = (here / odd / "data.txt").string();
      expected = (here / shown / "data.txt").string() + ": No such file or directory";
    } else if (where == target) {
      fs::create_symlink(odd + "/data.txt", here / "data.txt");
      path = (here / "data.txt").string();
      expected = path + " (link to " + (here / shown / "data.txt").string() + "): No such file or directory";
    } else {
      fs::create_directories(here / "real");
      fs::create_directory_symlink("real", here / odd);
      ASSERT_EQ(::lchown((here / odd).c_str(), 65534, 65534), 0);
      path = (here / odd / "data.txt").string();
      expected = (here / shown / "data.txt").string() + ": link not trusted: " + (here / shown).string() +
                 " belongs to uid 65534, neither the runner nor root";
    }
    std::ostringstream report;
    EXPECT_EQ(run(path, report), 1) << wherenames[where];
    EXPECT_EQ(report.str(), "paths=64\nregen_enum: cannot write " + expected + "\n") << wherenames[where];
  }
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user: its name was not tried";
}

struct Child {
  int status;  // exit status, -1 if it did not exit
  std::string report;
};

// Runs the generator on path in a child process, after setup has run there.
Child inchild(const std::string& path, const std::function<void()>& setup) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return {-1, "pipe failed"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipefd[0]);
    setup();
    std::ostringstream report;
    const int status = run(path, report);
    const std::string text = report.str();
    if (::write(pipefd[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(99);
    ::_exit(status);
  }
  ::close(pipefd[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipefd[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipefd[0]);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text};
}

constexpr std::size_t filesize = 3'722'112;
const std::string old = "0|0|0|0,1,2\nan older data file\n";

TEST(Run, FailedWriteLeavesTheOldFileAlone) {
  // Scenario: the generator runs under a file-size limit, so that a write fails part way
  // (SIGXFSZ ignored, the write returns EFBIG instead). One byte short of the whole file, every
  // full buffer reaches the file and only the last one, written when the stream is flushed at
  // the end, fails. At the exact size the run succeeds.
  const struct {
    rlim_t limit;
    bool oldfile;  // an older data file stands at the path
  } cases[] = {{0, true}, {100'000, true}, {100'000, false}, {filesize - 1, true}, {filesize, true}};
  for (const auto& c : cases) {
    const std::string what = "limit " + std::to_string(c.limit) + (c.oldfile ? " over an old file" : "");
    const fs::path dir = scratch() / ("limit_" + std::to_string(c.limit) + (c.oldfile ? "_old" : ""));
    fs::create_directories(dir);
    const fs::path file = dir / "acyclic_regen.txt";
    if (c.oldfile) put(file, old);
    const Child child = inchild(file.string(), [&] {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {c.limit, c.limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    if (c.limit >= filesize) {
      EXPECT_EQ(child.status, 0) << what;
      EXPECT_EQ(child.report, "paths=64\ncount=216360\n") << what;
      EXPECT_EQ(fs::file_size(file), filesize) << what;
    } else {
      EXPECT_EQ(child.status, 1) << what;
      EXPECT_EQ(child.report, "paths=64\nregen_enum: cannot write " + file.string() + ": File too large\n") << what;
      if (c.oldfile) {
        EXPECT_EQ(slurp(file), old) << what;
      }
    }
    const std::set<std::string> left = names(dir);
    EXPECT_EQ(left, c.oldfile || c.limit >= filesize ? std::set<std::string>{"acyclic_regen.txt"} : std::set<std::string>{})
        << what;
  }
}

TEST(Run, KilledRunLeavesTheOldOrTheNewFile) {
  // Scenario: a whole run gives the new file and its duration; then runs over the old file are
  // killed at fractions of that duration. Each time the path holds exactly the old file or
  // exactly the new one, and at most one ".acyclic_regen.txt.XXXXXX" (six letters or digits)
  // lies beside it.
  const fs::path dir = scratch();
  const fs::path file = dir / "acyclic_regen.txt";
  put(file, old);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(inchild(file.string(), [] {}).status, 0);
  const auto whole = std::chrono::steady_clock::now() - start;
  const std::string fresh = slurp(file);
  ASSERT_EQ(fresh.size(), filesize);

  for (const int tenth : {0, 1, 3, 5, 7, 9, 11}) {
    put(file, old);
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::ostringstream report;
      ::_exit(run(file.string(), report));
    }
    std::this_thread::sleep_for(whole * tenth / 10);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::string now = slurp(file);
    EXPECT_TRUE(now == old || now == fresh) << "killed at " << tenth << "/10 of a run: " << now.size() << " bytes";
    std::set<std::string> left = names(dir);
    EXPECT_EQ(left.erase("acyclic_regen.txt"), 1u) << "killed at " << tenth << "/10 of a run";
    EXPECT_LE(left.size(), 1u) << "killed at " << tenth << "/10 of a run";
    for (const std::string& name : left) {
      EXPECT_TRUE(std::regex_match(name, std::regex(R"(\.acyclic_regen\.txt\.[A-Za-z0-9]{6})")))
          << "killed at " << tenth << "/10 of a run: " << name;
      fs::remove(dir / name);
    }
  }
}

TEST(Run, ReplacesTheFileALinkNamesAndKeepsItsMode) {
  // Scenarios: a relative symbolic link at the path, naming a file in another folder; a file
  // of mode 0600; a file that does not exist yet, which gets 0666 less the umask.
  const fs::path dir = scratch();
  const mode_t mask = ::umask(0);
  ::umask(mask);

  fs::create_directories(dir / "link" / "elsewhere");
  const fs::path link = dir / "link" / "acyclic_regen.txt";
  const fs::path target = dir / "link" / "elsewhere" / "data.txt";
  put(target, old);
  fs::create_symlink("elsewhere/data.txt", link);
  std::ostringstream report;
  EXPECT_EQ(run(link.string(), report), 0) << report.str();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "elsewhere/data.txt");
  EXPECT_EQ(fs::file_size(target), filesize);
  EXPECT_EQ(names(dir / "link"), (std::set<std::string>{"acyclic_regen.txt", "elsewhere"}));
  EXPECT_EQ(names(dir / "link" / "elsewhere"), std::set<std::string>{"data.txt"});

  const struct {
    const char* what;
    bool exists;
    mode_t mode;  // of the file before the run, if it exists
    mode_t expected;
  } cases[] = {{"private", true, 0600, 0600}, {"group-readable", true, 0640, 0640}, {"new", false, 0, 0666 & ~mask}};
  for (const auto& c : cases) {
    fs::create_directories(dir / c.what);
    const fs::path file = dir / c.what / "acyclic_regen.txt";
    if (c.exists) {
      put(file, old);
      ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    }
    std::ostringstream out;
    EXPECT_EQ(run(file.string(), out), 0) << c.what << ": " << out.str();
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & 07777, c.expected) << c.what;
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), filesize) << c.what;
  }
}

// Makes every later linkat of the calling process fail with EPERM. Returns false if the kernel
// refuses the filter.
bool refuselinks() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(Run, CountsTheLinesOnceWhenTheFileIsWrittenAgainByName) {
  // Scenario: a child in which every linkat fails, so that the unnamed file can be linked in
  // neither way and the whole file is written a second time, by name. The report counts the
  // lines of the file, not those of both writes. Where the folder has no unnamed files, or the
  // kernel takes no filter, the second write cannot happen and the test is skipped.
  const fs::path dir = scratch();
  const fs::path file = dir / "acyclic_regen.txt";
  put(file, old);
  const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files in " << dir << ": " << std::strerror(errno);
  ::close(probe);
  const Child child = inchild(file.string(), [] {
    if (!refuselinks()) ::_exit(77);
  });
  if (child.status == 77) GTEST_SKIP() << "the kernel takes no seccomp filter here";
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.report, "paths=64\ncount=216360\n");
  EXPECT_EQ(fs::file_size(file), filesize);
  EXPECT_EQ(names(dir), std::set<std::string>{"acyclic_regen.txt"});
}

TEST(Run, ReportThatCannotBeWrittenFailsTheRun) {
  // The data file is written, but a report line that did not reach its stream is a failure.
  const fs::path file = scratch() / "acyclic_regen.txt";
  std::ostringstream report;
  report.setstate(std::ios::badbit);
  EXPECT_EQ(run(file.string(), report), 1);
  EXPECT_EQ(fs::file_size(file), filesize);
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
  // Both report lines go into the buffer; only the flush at the end fails. The data file is in
  // place all the same.
  const fs::path file = scratch() / "acyclic_regen.txt";
  FailingFlush buffer;
  std::ostream report(&buffer);
  EXPECT_EQ(run(file.string(), report), 1);
  EXPECT_EQ(buffer.taken(), "paths=64\ncount=216360\n");
  EXPECT_EQ(fs::file_size(file), filesize);
}

// A stream buffer of a fixed size that refuses what does not fit.
class Fixed : public std::streambuf {
 public:
  explicit Fixed(std::size_t size) : buffer_(size) { setp(buffer_.data(), buffer_.data() + size); }
  std::string taken() const { return std::string(pbase(), pptr()); }

 private:
  std::vector<char> buffer_;
};

TEST(Enumerate, StopsAtTheFirstFailedWrite) {
  // A stream that has already failed takes no line; the count says how many it took.
  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_EQ(enumerate({{0}, {0, 1, 2}}, failed), 0u);

  // One that takes the first block and a half of the whole enumeration, a block and part of
  // the next: the count is that of the lines it took whole, not none and not more.
  Fixed fixed(Lines::blocksize * 3 / 2);
  std::ostream out(&fixed);
  const std::uint64_t count = enumerate(catalogue(), out);
  EXPECT_FALSE(out);
  const std::string taken = fixed.taken();
  EXPECT_GT(count, 0u);
  EXPECT_LE(count, static_cast<std::uint64_t>(std::count(taken.begin(), taken.end(), '\n')));
}

// The lines of the plain enumeration: every configuration through valid, in index order.
struct Plain {
  std::string text;
  std::uint64_t count = 0;
};

Plain plain(const std::vector<Path>& paths) {
  Plain result;
  visitall(paths, [&](const Config& config) {
    if (valid(config)) {
      result.text += enc(config) + '\n';
      ++result.count;
    }
    return true;
  });
  return result;
}

// Empty when the two texts hold the same lines, otherwise the first line in which they differ.
std::string firstdifference(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected);
  std::istringstream a(actual);
  std::string el;
  std::string al;
  for (std::size_t n = 1;; ++n) {
    const bool emore = static_cast<bool>(std::getline(e, el));
    const bool amore = static_cast<bool>(std::getline(a, al));
    if (!emore && !amore) return expected == actual ? "" : "the texts differ in their final line feed";
    if (!emore || !amore || el != al)
      return "line " + std::to_string(n) + ": expected " + (emore ? el : "nothing") + ", got " + (amore ? al : "nothing");
  }
}

TEST(Enumerate, WritesTheLinesOfThePlainEnumeration) {
  // The whole catalogue: all 64^4 configurations through valid against the enumeration that
  // passes over broken prefixes, line for line.
  const std::vector<Path> paths = catalogue();
  const Plain expected = plain(paths);
  ASSERT_EQ(expected.count, 216'360u);
  std::ostringstream out;
  EXPECT_EQ(enumerate(paths, out), expected.count);
  EXPECT_EQ(firstdifference(expected.text, out.str()), "");
}

TEST(Enumerate, WritesTheLinesOfThePlainEnumerationOnOddCatalogues) {
  // Catalogues unlike the real one: empty paths, repeated nodes, self-loops, a conflict within
  // one path, paths of five and more nodes, and the real one's order reversed.
  std::vector<Path> reversed = catalogue();
  std::reverse(reversed.begin(), reversed.end());
  reversed.resize(24);
  const std::vector<Path> catalogues[] = {
      {{}, {0}, {0, 1}, {1, 2}, {2, 0}, {3, 3}, {0, 1, 0}, {1, 2, 3}, {0, 1, 2, 3, 0}, {2, 3, 1, 2, 3, 1}, {3, 1}},
      {{0, 1, 0, 2}, {2, 1}, {1, 3}, {0, 1, 3}, {}, {3}, {1, 0}},
      reversed,
  };
  for (const auto& paths : catalogues) {
    const Plain expected = plain(paths);
    EXPECT_GT(expected.count, 0u) << paths.size() << " paths";
    std::ostringstream out;
    EXPECT_EQ(enumerate(paths, out), expected.count) << paths.size() << " paths";
    EXPECT_EQ(firstdifference(expected.text, out.str()), "") << paths.size() << " paths";
  }
}

TEST(Visitall, VisitsInIndexOrderAndStopsWhenTheVisitorSaysSo) {
  // Catalogue [0], [1], [2]: visit k (from 0) holds the paths whose indexes are the base-3
  // digits of k, slot 0 the most significant.
  const std::vector<Path> paths = {{0}, {1}, {2}};
  const struct {
    std::size_t stop;  // the visit, counted from 1, that returns false
    std::size_t visits;
  } cases[] = {{1, 1}, {5, 5}, {80, 80}, {81, 81}, {1000, 81}};
  for (const auto& c : cases) {
    std::vector<std::string> seen;
    visitall(paths, [&](const Config& config) {
      seen.push_back(enc(config));
      return seen.size() != c.stop;
    });
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < c.visits; ++k)
      expected.push_back(std::to_string(k / 27) + '|' + std::to_string(k / 9 % 3) + '|' + std::to_string(k / 3 % 3) + '|' +
                         std::to_string(k % 3));
    EXPECT_EQ(seen, expected) << "stop at " << c.stop;
  }
}

TEST(Enumerate, WritesAcceptedConfigurationsInIndexOrder) {
  // Catalogue [0], [0,1,2]: of the 16 choices exactly those with [0,1,2] somewhere are valid.
  std::ostringstream out;
  EXPECT_EQ(enumerate({{0}, {0, 1, 2}}, out), 15u);
  const std::string text = out.str();
  EXPECT_EQ(text.substr(0, 24), "0|0|0|0,1,2\n0|0|0,1,2|0\n");
  EXPECT_EQ(text.substr(text.size() - 24), "0,1,2|0,1,2|0,1,2|0,1,2\n");
}

}  // namespace
}  // namespace gen
