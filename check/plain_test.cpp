#include "plain.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "reader.hpp"

namespace check {
namespace {

// Whether plain reads the line, and when it does, that the reader accepts the line too and that
// both give the same tables. Both read the line from a heap block of exactly its size, so that
// AddressSanitizer reports any read past the view, which a string's own terminator and spare
// capacity would hide.
bool readsalike(const std::string& line) {
  const std::unique_ptr<char[]> held(new char[line.size()]);
  std::memcpy(held.get(), line.data(), line.size());
  const std::string_view view(held.get(), line.size());
  ConfigTables fast;
  if (!plain(view, fast)) return false;
  Config config;
  EXPECT_EQ(parseline(view, config), "") << line;
  const ConfigTables slow = structure(config);
  EXPECT_TRUE(fast.edges == slow.edges) << line;
  EXPECT_EQ(fast.occupancy, slow.occupancy) << line;
  EXPECT_EQ(fast.head, slow.head) << line;
  EXPECT_EQ(fast.orbit, slow.orbit) << line;
  return true;
}

TEST(Plain, ReadsThePlainFormAndLeavesEverythingElseToTheReader) {
  const struct {
    const char* line;
    bool plain;
  } cases[] = {
      {"0|0|0|0,1,2", true},       {"3,2,1,0|2,1|1,0,3|0,0,0", true}, {"1,2,1,2|3|2|0", true},
      {"0|1|2|3", true},           {"0,1,0,1,0,1,0,1,0|1|2|3", true},
      // Accepted by the reader, in another spelling.
      {" 0|1|2|3", false},         {"+0|1|2|3", false},               {"00|1|2|3", false},
      {"0|1|2|3\r", false},        {"0|1|2|3|", false},               {"0|1|2|3|0", false},
      {"0,|1|2|3", false},         {"0|1|2|3x", false},               {"0|1|2|3,", false},
      // Rejected by the reader.
      {"", false},                 {"0|1|2", false},                  {"0||1|2", false},
      {"4|1|2|3", false},          {"0,,1|1|2|3", false},             {"0|1|2|/", false},
      {"0|1|2|3|x", false},        {"|0|1|2", false},                 {"0|1|2|:", false},
      {"0|1|2|", false},           {"0|", false},                     {"0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(readsalike(c.line), c.plain) << c.line;
}

TEST(Plain, RandomLinesReadAsTheReaderReadsThem) {
  // Short strings over the characters that matter, and plain lines with one character changed:
  // whatever plain reads, the reader reads the same way.
  std::mt19937_64 random(4);
  const std::string alphabet = "0123|,|,4 +-\r9/:";
  std::uniform_int_distribution<std::size_t> length(0, 14), pick(0, alphabet.size() - 1), node(0, 3);
  int read = 0;
  for (int n = 0; n < 100000; ++n) {
    std::string line;
    if (n % 2 == 0) {
      for (std::size_t k = length(random); k > 0; --k) line += alphabet[pick(random)];
    } else {
      for (int slot = 0; slot < 4; ++slot) {
        if (slot > 0) line += '|';
        for (std::size_t k = 1 + node(random); k > 0; --k) line += std::string(1, char('0' + node(random))) + ',';
        line.pop_back();
      }
      if (n % 4 == 1) line[std::uniform_int_distribution<std::size_t>(0, line.size() - 1)(random)] = alphabet[pick(random)];
    }
    read += readsalike(line);
  }
  EXPECT_GT(read, 25000);
}

}  // namespace
}  // namespace check
