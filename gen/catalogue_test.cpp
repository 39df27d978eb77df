/*
 * Checks the catalogue in two ways: exact paths at chosen indexes, then the properties that each
 * of the 64 paths and the counts per length must have.
 */
#include "catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace gen {
namespace {

TEST(Catalogue, HoldsSixtyFourPathsInIndexOrder) {
  const std::vector<Path> paths = catalogue();
  ASSERT_EQ(paths.size(), 64u);

  // The block of node 0: each path right before its own extensions.
  const std::vector<Path> block0 = {{0},       {0, 1},       {0, 1, 2}, {0, 1, 2, 3}, {0, 1, 3},
                                    {0, 1, 3, 2}, {0, 2},    {0, 2, 1}, {0, 2, 1, 3}, {0, 2, 3},
                                    {0, 2, 3, 1}, {0, 3},    {0, 3, 1}, {0, 3, 1, 2}, {0, 3, 2},
                                    {0, 3, 2, 1}};
  EXPECT_EQ(std::vector<Path>(paths.begin(), paths.begin() + 16), block0);
  // Sixteen paths begin with each node, so the later blocks start at 16, 32 and 48.
  EXPECT_EQ(paths[16], (Path{1}));
  EXPECT_EQ(paths[17], (Path{1, 0}));
  EXPECT_EQ(paths[32], (Path{2}));
  EXPECT_EQ(paths[48], (Path{3}));
  EXPECT_EQ(paths[63], (Path{3, 2, 1, 0}));
  // Finds the first neighbours not in rising order; equal ones count, so a duplicate fails too.
  EXPECT_TRUE(std::adjacent_find(paths.begin(), paths.end(),
                                 [](const Path& a, const Path& b) { return !(a < b); }) == paths.end())
      << "not strictly ascending";
}

TEST(Catalogue, EveryPathHoldsDistinctNodesAndBlocksBeginWithTheirNode) {
  const std::vector<Path> paths = catalogue();
  ASSERT_EQ(paths.size(), 64u);
  std::size_t bylength[5] = {};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const Path& p = paths[i];
    ASSERT_FALSE(p.empty());
    // Fatal, because a longer path would index past the five entries of bylength.
    ASSERT_LE(p.size(), 4u);
    ++bylength[p.size()];
    EXPECT_EQ(p.front(), static_cast<Node>(i / 16)) << "index " << i;
    Path sorted = p;
    // Sorting the copy brings equal nodes together, where adjacent_find sees them.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "index " << i;
    EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](Node v) { return v >= 0 && v <= 3; }));
  }
  // Ordered choices without repetition: 4, 4*3 = 12, 4*3*2 = 24 and 4*3*2*1 = 24, together 64.
  EXPECT_EQ(bylength[1], 4u);
  EXPECT_EQ(bylength[2], 12u);
  EXPECT_EQ(bylength[3], 24u);
  EXPECT_EQ(bylength[4], 24u);
}

}  // namespace
}  // namespace gen
