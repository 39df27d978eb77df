/*
 * Runs derive on small configurations and compares edges, occupancy, heads, orbits and walk counts
 * with literal values. Edge sets are mostly unrolled through list, so their iteration order is
 * tested along with their content. The last two tests cover the throws: unusable paths, then walk
 * counts on both sides of the 64-bit limit.
 */
#include "tables.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "overflow.hpp"

namespace check {
namespace {

// The order is the iterator's, lowest set bit first: bits 1 and 6 give {0, 1}, then {1, 2},
// whatever the order of insertion.
std::vector<Edge> list(const EdgeSet& set) {
  std::vector<Edge> edges;
  for (const Edge e : set) edges.push_back(e);
  return edges;
}

using Row7 = std::array<std::int64_t, 7>;
using Row6 = std::array<Node, 6>;

TEST(Derive, FirstGeneratedLine) {
  const FullTables t = derive({{{0}, {0}, {0}, {0, 1, 2}}});
  EXPECT_EQ(list(t.edges), (std::vector<Edge>{{0, 1}, {1, 2}}));
  EXPECT_EQ(t.occupancy, (std::array<std::array<std::int32_t, 4>, 4>{{{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}}}));
  EXPECT_EQ(t.head, (std::array<Node, 4>{0, 0, 0, 0}));
  EXPECT_EQ(t.walks[0], (Row7{1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(t.walks[2], (Row7{1, 1, 1, 1, 1, 1, 1}));
  // Path 3 holds 0, 1 and 2 once each, whose own counts stay 1, so every later count is 1 + 1 + 1
  // = 3.
  EXPECT_EQ(t.walks[3], (Row7{1, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(t.orbit[0], (Row6{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.orbit[3], (Row6{3, 0, 0, 0, 0, 0}));
}

TEST(Derive, HeadCycleAndGrowingWalks) {
  const FullTables t = derive({{{1, 2, 3}, {0}, {0}, {0, 1}}});
  EXPECT_EQ(list(t.edges), (std::vector<Edge>{{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(t.head, (std::array<Node, 4>{1, 0, 0, 0}));
  // For example, W[0][2] = W[1][1] + W[2][1] + W[3][1] = 1 + 1 + 2 = 4.
  EXPECT_EQ(t.walks, (std::array<Row7, 4>{{{1, 3, 4, 10, 15, 34, 55},
                                           {1, 1, 3, 4, 10, 15, 34},
                                           {1, 1, 3, 4, 10, 15, 34},
                                           {1, 2, 4, 7, 14, 25, 49}}}));
  EXPECT_EQ(t.orbit, (std::array<Row6, 4>{{{0, 1, 0, 1, 0, 1}, {1, 0, 1, 0, 1, 0}, {2, 0, 1, 0, 1, 0}, {3, 0, 1, 0, 1, 0}}}));
}

TEST(Derive, EdgesAreStoredOnceAndRepeatedNodesCount) {
  EXPECT_EQ(derive({{{0, 1}, {0, 1}, {0}, {0}}}).edges.size(), 1);
  const FullTables none = derive({{{0}, {1}, {2}, {3}}});
  EXPECT_EQ(none.edges.size(), 0);
  EXPECT_EQ(none.head, (std::array<Node, 4>{0, 1, 2, 3}));
  for (const auto& row : none.walks) EXPECT_EQ(row, (Row7{1, 1, 1, 1, 1, 1, 1}));
  const FullTables repeat = derive({{{0, 1, 0}, {1}, {2}, {3}}});
  EXPECT_EQ(repeat.occupancy[0], (std::array<std::int32_t, 4>{2, 1, 0, 0}));
  EXPECT_EQ(list(repeat.edges), (std::vector<Edge>{{0, 1}, {1, 0}}));
  // Node 0 counts twice in its own path: 2 * 1 + 1 = 3, then 2 * 3 + 1 = 7.
  EXPECT_EQ(repeat.walks[0], (Row7{1, 3, 7, 15, 31, 63, 127}));
  EXPECT_EQ(list(derive({{{3, 3}, {2, 0}, {0, 3}, {1, 1}}}).edges),
            (std::vector<Edge>{{0, 3}, {1, 1}, {2, 0}, {3, 3}}));
}

TEST(Derive, RefusesWhatWouldIndexOutOfBounds) {
  EXPECT_THROW(derive({{{0}, {}, {2}, {3}}}), std::invalid_argument);
  EXPECT_THROW(derive({{{0}, {1}, {4}, {3}}}), std::invalid_argument);
  EXPECT_THROW(derive({{{0}, {1}, {2}, {3, -1}}}), std::invalid_argument);
}

TEST(Derive, WalkCountsBeyondSixtyFourBitsThrow) {
  // W[0][6] = 1448^6 < 2^63 < 1449^6.
  EXPECT_EQ(derive({{Path(1448, 0), {1}, {2}, {3}}}).walks[0][6], 1448LL * 1448 * 1448 * 1448 * 1448 * 1448);
  // 1449 is also the first length that derive counts in Checked, so this takes the throwing
  // branch, while 1448 runs on plain integers.
  EXPECT_THROW(derive({{Path(1449, 0), {1}, {2}, {3}}}), Overflow);
}

}  // namespace
}  // namespace check
