#include "edges.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "valid.hpp"

namespace gen {
namespace {

TEST(Edges, PathHoldsItsConsecutivePairs) {
  const struct {
    Path path;
    std::vector<Path> pairs;
  } cases[] = {
      {{}, {}},
      {{2}, {}},
      {{0, 1}, {{0, 1}}},
      {{0, 1, 2, 3}, {{0, 1}, {1, 2}, {2, 3}}},
      {{3, 2, 1, 0}, {{3, 2}, {2, 1}, {1, 0}}},
      {{1, 0, 1}, {{1, 0}, {0, 1}}},
      {{2, 2}, {{2, 2}}},
  };
  for (const auto& c : cases) {
    Edges expected;
    for (const Path& pair : c.pairs) expected = expected | Edges(pair);
    EXPECT_EQ(Edges(c.path), expected) << c.path.size() << " nodes";
  }
  EXPECT_NE(Edges(Path{0, 1}), Edges(Path{1, 0}));
  EXPECT_NE(Edges(Path{0, 1}), Edges());
}

TEST(Fates, AgreesWithValidOnEveryEdgeSet) {
  // Every set of the 16 ordered pairs, made from two-node paths. Up to four of them fill the
  // slots of a configuration, which valid decides. A larger set gives one of the four nodes two
  // successors. A set of fewer than two edges is sparse unless its edge is a self-loop. The
  // table is the one the compiler works out, as the enumeration's is.
  static constexpr Fates fates;
  for (unsigned set = 0; set < 1u << 16; ++set) {
    std::vector<Path> pairs;
    for (Node a = 0; a < 4; ++a)
      for (Node b = 0; b < 4; ++b)
        if (set >> (4 * a + b) & 1) pairs.push_back({a, b});
    Edges edges;
    for (const Path& pair : pairs) edges = edges | Edges(pair);
    Fate expected = Fate::broken;
    if (pairs.size() < 2) {
      expected = pairs.size() == 1 && pairs[0][0] == pairs[0][1] ? Fate::broken : Fate::sparse;
    } else if (pairs.size() <= 4) {
      Config config;
      for (std::size_t slot = 0; slot < pairs.size(); ++slot) config[slot] = pairs[slot];
      expected = valid(config) ? Fate::kept : Fate::broken;
    }
    ASSERT_EQ(fates(edges), expected) << "edge set " << set;
  }
}

TEST(Fates, ListsEveryForestOnce) {
  // The sets that are not broken, each once, against a scan of every set: the rooted forests on
  // four labelled nodes, (4 + 1)^(4 - 1) = 125 of them.
  const Fates fates;
  std::vector<Edges> expected;
  for (unsigned set = 0; set < 1u << 16; ++set) {
    Edges edges;
    for (unsigned pair = 0; pair < 16; ++pair)
      if (set >> pair & 1) edges = edges | Edges(Path{static_cast<Node>(pair / 4), static_cast<Node>(pair % 4)});
    if (fates(edges) != Fate::broken) expected.push_back(edges);
  }
  EXPECT_EQ(expected.size(), 125u);
  const std::span<const Edges> forests = fates.forests();
  EXPECT_EQ(forests.size(), expected.size());
  for (const Edges set : expected) EXPECT_EQ(std::count(forests.begin(), forests.end(), set), 1);
}

}  // namespace
}  // namespace gen
