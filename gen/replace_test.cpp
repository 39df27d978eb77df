#include "replace.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace gen
