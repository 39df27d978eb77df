#include "generate.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace gen {
namespace {

namespace fs = std::filesystem;

// A fresh, empty folder of this test's own.
fs::path scratch() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(testing::TempDir()) / (std::string("gen_") + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(Run, MissingDirectoryIsAnErrorAndNothingIsCreated) {
  // The data file lies in a folder that does not exist: no enumeration, no count, status 1.
  const fs::path dir = scratch() / "missing";
  const std::string path = (dir / "acyclic_regen.txt").string();
  std::ostringstream report;
  EXPECT_EQ(run(path, report), 1);
  EXPECT_EQ(report.str(), "paths=64\nregen_enum: cannot write " + path + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir));
}

TEST(Run, FullDiskIsAnError) {
  // Every write to /dev/full fails with ENOSPC: the count must not be reported.
  std::ostringstream report;
  EXPECT_EQ(run("/dev/full", report), 1);
  EXPECT_EQ(report.str(), "paths=64\nregen_enum: cannot write /dev/full: No space left on device\n");
}

TEST(Run, DirectoryAtThePathIsAnError) {
  // The path names a folder, which cannot be opened as a file for writing.
  const fs::path dir = scratch();
  std::ostringstream report;
  EXPECT_EQ(run(dir.string(), report), 1);
  EXPECT_EQ(report.str(), "paths=64\nregen_enum: cannot write " + dir.string() + ": Is a directory\n");
}

TEST(Enumerate, StopsAtTheFirstFailedWrite) {
  // A stream that has already failed takes no line; the count says how many it took.
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  EXPECT_EQ(enumerate({{0}, {0, 1, 2}}, out), 0u);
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
