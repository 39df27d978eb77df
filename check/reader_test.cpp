#include "reader.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace check {
namespace {

using Paths = std::vector<Path>;

TEST(Splitpaths, CutsAtEverySeparatorAndDropsAFinalEmptyPiece) {
  const struct {
    std::string line;
    Paths paths;
  } cases[] = {
      {"0,1|1,2|2|3", {{0, 1}, {1, 2}, {2}, {3}}},
      {"0|1|2|3|", {{0}, {1}, {2}, {3}}},
      {"0,1,|2|3|1", {{0, 1}, {2}, {3}, {1}}},
      {"0|1||2|3", {{0}, {1}, {}, {2}, {3}}},
      {"|0", {{}, {0}}},
      {"|", {{}}},
      {"", {}},
      {"0|1|2|3\r", {{0}, {1}, {2}, {3}}},
      {" 3|3x|+3|007|-1", {{3}, {3}, {3}, {7}, {-1}}},
      {"2147483647,-2147483648", {{2147483647, -2147483648}}},
      {"\t\v\f\r\n 5", {{5}}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitpaths(c.line), c.paths) << '"' << c.line << '"';
}

TEST(Splitints, ConversionErrorsCarryStoi) {
  const struct {
    std::string segment;
    bool range;
  } cases[] = {{"0,,1", false},         {",", false},          {"x3", false},      {"", false},
               {" ", false},            {"-", false},          {"+", false},       {"- 1", false},
               {"2147483648", true},    {"-2147483649", true}, {"99999999999999999999", true},
               {"1,99999999999999999999999999999999,x", true},
               {"-21474836480", true},  {"21474836470", true}, {"-2147483648000", true},
               {"2147483647000", true}};
  for (const auto& c : cases) {
    if (c.segment.empty()) {
      EXPECT_EQ(splitints(c.segment), Path{}) << "an empty segment is an empty path";
      continue;
    }
    try {
      splitints(c.segment);
      ADD_FAILURE() << '"' << c.segment << "\" was accepted";
    } catch (const std::out_of_range& e) {
      EXPECT_TRUE(c.range) << c.segment;
      EXPECT_STREQ(e.what(), "stoi");
    } catch (const std::invalid_argument& e) {
      EXPECT_FALSE(c.range) << c.segment;
      EXPECT_STREQ(e.what(), "stoi");
    }
  }
  EXPECT_THROW(splitpaths("0|1|2|3|x"), std::invalid_argument);
}

TEST(Parseline, AcceptsLinesOfFourUsablePaths) {
  // The config starts out holding something else, so a reader that writes nothing fails.
  const struct {
    std::string line;
    Config config;
  } cases[] = {
      {"0|0|0|0,1,2", {{{0}, {0}, {0}, {0, 1, 2}}}},
      {"3,2,1,0|3,2,1,0|3,2,1,0|3,2,1,0", {{{3, 2, 1, 0}, {3, 2, 1, 0}, {3, 2, 1, 0}, {3, 2, 1, 0}}}},
      {"0|1|2|3\r", {{{0}, {1}, {2}, {3}}}},
      {"0|1|2|3|", {{{0}, {1}, {2}, {3}}}},
      {"0|1|2|3|9,-4||", {{{0}, {1}, {2}, {3}}}},
      {"0,1,|2|3|1", {{{0, 1}, {2}, {3}, {1}}}},
      {" 1,+2,03x|0|0|0", {{{1, 2, 3}, {0}, {0}, {0}}}},
  };
  for (const auto& c : cases) {
    Config config{{{9, 9, 9, 9, 9}, {9}, {}, {9, 9}}};
    EXPECT_EQ(parseline(c.line, config), "") << c.line;
    EXPECT_EQ(config, c.config) << c.line;
  }
}

TEST(Parseline, NamesWhatIsWrong) {
  const struct {
    std::string line;
    std::string fault;
  } cases[] = {
      {"", "fewer than four paths"},
      {"0|1|2", "fewer than four paths"},
      {"0|1|2|", "fewer than four paths"},
      {"0|1||3", "path 2 is empty"},
      {"|1|2|3", "path 0 is empty"},
      {"0|1|2|,", "not a number: stoi"},
      {"0|1|4|3", "node 4 outside 0 to 3"},
      {"0|-1|2|3", "node -1 outside 0 to 3"},
      {"0|1|2|3|x", "not a number: stoi"},
      {"0|1|2|3|99999999999", "number out of range: stoi"},
      {"0|7|x|3", "not a number: stoi"},
      {"0|1,,2|2|3", "not a number: stoi"},
      {"\r", "not a number: stoi"},
      {"0|1|2|-", "not a number: stoi"},
      {"0|1|2|3|+", "not a number: stoi"},
      {"0|1|2|3, ", "not a number: stoi"},
  };
  // A field that ends the line in a sign or white space must not be read past. Each line from
  // a heap block of exactly its size, which a string's terminator would hide from
  // AddressSanitizer; and each as the start of a longer text that goes on with a digit, which
  // a read past would take for the field's value in any build.
  for (const auto& c : cases) {
    const std::unique_ptr<char[]> held(new char[c.line.size()]);
    std::memcpy(held.get(), c.line.data(), c.line.size());
    Config config;
    EXPECT_EQ(parseline(std::string_view(held.get(), c.line.size()), config), c.fault) << '"' << c.line << '"';
    const std::string followed = c.line + "7";
    EXPECT_EQ(parseline(std::string_view(followed).substr(0, c.line.size()), config), c.fault) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace check
