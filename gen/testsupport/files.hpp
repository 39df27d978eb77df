#pragma once
// For the tests: the files of a scenario, each in a folder of its own test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace gen::files {

namespace fs = std::filesystem;

// A fresh, empty folder of the running test's own (sub inside it, when given), under the
// temporary folder that the build names.
inline fs::path scratch(const std::string& sub = {}) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(::testing::TempDir()) / (std::string("gen_") + info->test_suite_name() + "_" + info->name());
  if (!sub.empty()) dir /= sub;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The bytes of a file; empty when it cannot be read.
inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes a file holding exactly text.
inline void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The names of the entries of a folder.
inline std::set<std::string> names(const fs::path& dir) {
  std::set<std::string> all;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) all.insert(entry.path().filename().string());
  return all;
}

}  // namespace gen::files
