/*
 * Checks the exact text of whole configurations, empty slots and node 9 included, and that encpath
 * keeps what the string already holds.
 */
#include "enc.hpp"

#include <gtest/gtest.h>

namespace gen {
namespace {

TEST(Enc, WritesSlotsJoinedByBarsAndNodesByCommas) {
  const struct {
    Config config;
    const char* line;
  } cases[] = {
      {{{{0}, {0}, {0}, {0, 1, 2}}}, "0|0|0|0,1,2"},
      {{{{3, 2, 1, 0}, {3, 2, 1, 0}, {3, 2, 1, 0}, {3, 2, 1, 0}}}, "3,2,1,0|3,2,1,0|3,2,1,0|3,2,1,0"},
      {{{{2}, {0, 1}, {1, 3}, {3}}}, "2|0,1|1,3|3"},
      {{{{9}, {}, {0}, {}}}, "9||0|"},
  };
  for (const auto& c : cases) EXPECT_EQ(enc(c.config), c.line);
}

TEST(Enc, EncpathAppendsToWhatTheBufferHolds) {
  std::string out = "x|";
  // The first node gets no comma, even though out is not empty.
  encpath(out, Path{3, 0, 2});
  EXPECT_EQ(out, "x|3,0,2");
}

}  // namespace
}  // namespace gen
