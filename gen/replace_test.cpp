#include "replace.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "files.hpp"

namespace gen {
namespace {

namespace fs = std::filesystem;
using files::names;
using files::scratch;
using files::slurp;

mode_t modeof(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(Replace, EitherWayPutsTheWholeFileOrNothing) {
  // Scenarios, each by the unnamed temporary file and by the dot-file: a new file, a file of
  // mode 0640 replaced by more than a buffer's worth of bytes, and fills that fail (a stream
  // set to fail, an exception), which must leave the old file and nothing beside it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const std::string big(200'000, 'n');
  const struct {
    const char* what;
    bool old;       // an old file of mode 0640 stands at the path
    bool fails;     // the fill fails
    bool throws;    // the fill throws
  } cases[] = {
      {"new", false, false, false},
      {"replaced", true, false, false},
      {"failed_stream", true, true, false},
      {"thrown", true, false, true},
      {"failed_stream_new", false, true, false},
  };
  for (const bool unnamed : {true, false}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (unnamed ? ", unnamed" : ", dot-file");
      const fs::path dir = scratch(std::string(c.what) + (unnamed ? "_unnamed" : "_named"));
      const fs::path file = dir / "data.txt";
      if (c.old) {
        std::ofstream(file) << "old\n";
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
      }
      std::string error;
      try {
        error = replace(
            file.string(),
            [&](std::ostream& out) {
              out << big;
              if (c.fails) out.setstate(std::ios::badbit);
              if (c.throws) throw std::runtime_error("fill");
            },
            unnamed)
                    .error;
      } catch (const std::runtime_error&) {
        error = "thrown";
      }
      const bool failed = c.fails || c.throws;
      EXPECT_EQ(error, c.throws ? "thrown" : c.fails ? "write failed" : "") << what;
      if (c.old || !failed) {
        EXPECT_EQ(slurp(file), failed ? "old\n" : big) << what;
        EXPECT_EQ(modeof(file), c.old ? 0640 : 0666 & ~mask) << what;
        EXPECT_EQ(names(dir), std::set<std::string>{"data.txt"}) << what;
      } else {
        EXPECT_EQ(names(dir), std::set<std::string>{}) << what;
      }
    }
  }
}

TEST(Replace, FollowsAsManyLinksAsTheKernel) {
  // Chains of 39, 40 and 41 relative links to a file, and a loop of two. Up to 40 links the
  // file at the end is replaced, as the kernel would open it; past that, and for the loop, the
  // run is refused. Either way every link stays a link and nothing is left beside them.
  const struct {
    const char* what;
    int hops;   // links in the chain
    bool loop;  // the last link names the first instead of the file
    bool ok;
  } cases[] = {{"39 links", 39, false, true}, {"40 links", 40, false, true}, {"41 links", 41, false, false},
               {"a loop of two", 2, true, false}};
  for (const bool unnamed : {true, false}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (unnamed ? ", unnamed" : ", dot-file");
      const fs::path dir = scratch(std::to_string(c.hops) + (c.loop ? "_loop" : "") + (unnamed ? "_unnamed" : "_named"));
      files::put(dir / "data.txt", "old\n");
      std::set<std::string> all = {"data.txt"};
      for (int i = 1; i <= c.hops; ++i) {
        const std::string next = i < c.hops ? "link" + std::to_string(i + 1) : c.loop ? "link1" : "data.txt";
        fs::create_symlink(next, dir / ("link" + std::to_string(i)));
        all.insert("link" + std::to_string(i));
      }
      const std::string error = replace((dir / "link1").string(), [](std::ostream& out) { out << "new\n"; }, unnamed).error;
      EXPECT_EQ(error, c.ok ? "" : "Too many levels of symbolic links") << what;
      EXPECT_EQ(slurp(dir / "data.txt"), c.ok ? "new\n" : "old\n") << what;
      for (int i = 1; i <= c.hops; ++i) EXPECT_TRUE(fs::is_symlink(dir / ("link" + std::to_string(i)))) << what << ", link " << i;
      EXPECT_EQ(names(dir), all) << what;
    }
  }
}

TEST(Replace, ModeOfTheNewFile) {
  // A first file gets 0666 less the umask, under umasks other than the suite's own 022, where
  // 0644 would agree. A file replaced keeps its set-user-ID, set-group-ID and sticky bits
  // along with its permission bits when, as here, its owner is kept.
  const struct {
    mode_t umask;
    bool old;     // a file of mode stands at the path
    mode_t mode;  // of the old file; then the mode expected
  } cases[] = {{0, false, 0666},    {077, false, 0600},   {027, false, 0640},  {022, true, 04755},
               {022, true, 02750},  {022, true, 01644},   {077, true, 07777},  {0, true, 06711}};
  const mode_t suite = ::umask(0);
  for (const bool unnamed : {true, false}) {
    for (const auto& c : cases) {
      std::ostringstream what;
      what << std::oct << "umask " << c.umask << (c.old ? ", old file " : ", new file ") << c.mode
           << (unnamed ? ", unnamed" : ", dot-file");
      const fs::path file = scratch(unnamed ? "unnamed" : "named") / "data.txt";
      if (c.old) {
        files::put(file, "old\n");
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0) << what.str();
      }
      ::umask(c.umask);
      const std::string error = replace(file.string(), [](std::ostream& out) { out << "new\n"; }, unnamed).error;
      ::umask(0);
      EXPECT_EQ(error, "") << what.str();
      EXPECT_EQ(modeof(file), c.mode) << what.str();
      EXPECT_EQ(slurp(file), "new\n") << what.str();
    }
  }
  ::umask(suite);
}

TEST(Replace, FileDirectlyUnderTheRoot) {
  // "/data.txt", in a child with a mount namespace of its own whose root is a fresh tmpfs inside
  // this test's folder: the directory of the file is "/" itself. Nothing outside the folder is
  // touched; where the namespace or the mount is refused, the test is skipped.
  const fs::path root = scratch("root");
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipefd[0]);
    const auto say = [&](const std::string& text) {
      if (::write(pipefd[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(2);
    };
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("regen", root.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0 || ::chroot(root.c_str()) != 0 ||
        ::chdir("/") != 0) {
      say(std::string("skip: ") + std::strerror(errno));
      ::_exit(0);
    }
    // Only an empty root is this test's own tmpfs.
    if (!names("/").empty()) ::_exit(3);
    for (const bool unnamed : {true, false}) {
      files::put("/data.txt", "old\n");
      const std::string error = replace("/data.txt", [](std::ostream& out) { out << "new\n"; }, unnamed).error;
      std::set<std::string> expected = {"data.txt"};
      say(std::string(unnamed ? "unnamed: " : "named: ") + (error.empty() ? "" : error + ", ") + slurp("/data.txt") +
          (names("/") == expected ? "" : "and more files\n"));
    }
    ::_exit(0);
  }
  ::close(pipefd[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipefd[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  if (text.rfind("skip: ", 0) == 0) GTEST_SKIP() << "no mount namespace of its own: " << text.substr(6);
  EXPECT_EQ(text, "unnamed: new\nnamed: new\n");
  EXPECT_EQ(names(root), std::set<std::string>{});
}

}  // namespace
}  // namespace gen
