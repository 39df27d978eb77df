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

TEST(Enc, EnctoAppendsToWhatTheBufferHolds) {
  std::string out = "x";
  encto(out, Config{{{1}, {2}, {3}, {0, 1}}});
  EXPECT_EQ(out, "x1|2|3|0,1");
}

}  // namespace
}  // namespace gen
