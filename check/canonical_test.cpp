#include "canonical.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <random>
#include <string>

#include "exact.hpp"
#include "shortlines.hpp"

namespace check {
namespace {

using reference::Nodes;

Nodes nodes(const Config& c) {
  Nodes n;
  for (std::size_t i = 0; i < 4; ++i) n[i].assign(c[i].begin(), c[i].end());
  return n;
}

Short shortof(const Nodes& c) {
  Short s;
  EXPECT_TRUE(shortform(reference::join(c), s)) << reference::join(c);
  return s;
}

// Whether b is a relabelling of a.
bool relabelled(const Nodes& a, const Nodes& b) {
  for (const auto& p : reference::relabellings())
    if (reference::relabel(a, p) == b) return true;
  return false;
}

// Configurations as regen_enum writes them, of random short paths, and of paths of the longest
// kind the table takes (six nodes, and the extremes of six nodes all 0 or all 3).
std::vector<Nodes> samples() {
  std::mt19937_64 random(25);
  std::vector<Nodes> all;
  for (int n = 0; n < 150; ++n) all.push_back(reference::generatedconfig(random));
  for (int n = 0; n < 150; ++n) all.push_back(reference::randomconfig(random));
  for (int n = 0; n < 50; ++n) {
    Nodes c = reference::randomconfig(random);
    for (auto& p : c)
      while (p.size() < 6) p.push_back(static_cast<int>(random() % 4));
    all.push_back(c);
  }
  const std::vector<int> zeros(6, 0), threes(6, 3);
  all.push_back({zeros, zeros, zeros, zeros});
  all.push_back({threes, threes, threes, threes});
  all.push_back({threes, zeros, threes, {1}});
  return all;
}

TEST(Shortform, TakesPlainLinesOfPathsUpToSixNodes) {
  const struct {
    const char* line;
    bool taken;
  } cases[] = {
      {"0|0|0|0,1,2", true},
      {"3,2,1,0,1,2|0|1|2", true},
      {"0,0,0,0,0,0|3,3,3,3,3,3|1,2,1,2,1,2|2", true},
      {"3,2,1,0,1,2,3|0|1|2", false},  // seven nodes
      {"0|1|2|3,3,3,3,3,3,3", false},
      {"0|1|2", false},
      {"0|1|2|3|", false},
      {"0|1|2|3|0", false},
      {"0|1|2|", false},
      {"0||1|2", false},
      {"0|1|2|3,", false},
      {"0|1|2|,3", false},
      {"0|1|2|4", false},
      {"0|1|2|3\r", false},
      {" 0|1|2|3", false},
      {"0|1|2|+3", false},
      {"0|1|2|03", false},
      {"", false},
  };
  for (const auto& c : cases) {
    Short s;
    EXPECT_EQ(shortform(c.line, s), c.taken) << c.line;
  }
}

TEST(Shortform, HoldsThePathsOfTheLineAndItsTables) {
  for (const Nodes& c : samples()) {
    const Short s = shortof(c);
    // The identity's key is the paths as they stand.
    EXPECT_EQ(nodes(decode(s.paths)), c) << reference::join(c);
    Config config;
    for (std::size_t i = 0; i < 4; ++i) config[i].assign(c[i].begin(), c[i].end());
    const ConfigTables got = tables(s), want = structure(config);
    EXPECT_TRUE(got.edges == want.edges && got.occupancy == want.occupancy && got.head == want.head &&
                got.orbit == want.orbit)
        << reference::join(c);
  }
}

TEST(Canonical, SameForEveryRelabellingAndDecodesToOne) {
  for (const Nodes& c : samples()) {
    const Key key = canonical(shortof(c));
    EXPECT_NE(key, 0u);
    EXPECT_TRUE(relabelled(c, nodes(decode(key)))) << reference::join(c);
    for (const auto& p : reference::relabellings())
      EXPECT_EQ(canonical(shortof(reference::relabel(c, p))), key) << reference::join(c);
  }
}

TEST(Canonical, KeysOfDifferentClassesDiffer) {
  // Every configuration of a path of up to six nodes in one slot and single nodes elsewhere,
  // and random ones of six-node paths: two share a key only if they are relabellings of each
  // other, so no bit of a path is lost in its key.
  std::vector<Nodes> all = samples();
  for (int length = 1; length <= 6; ++length)
    for (int value = 0; value < (1 << (2 * length)); ++value)
      for (std::size_t slot = 0; slot < 4; slot += 3) {
        Nodes c = {{{0}, {1}, {2}, {3}}};
        c[slot].clear();
        for (int k = length - 1; k >= 0; --k) c[slot].push_back((value >> (2 * k)) & 3);
        all.push_back(c);
      }
  std::map<Key, Nodes> first;
  for (const Nodes& c : all) {
    const auto [at, fresh] = first.emplace(canonical(shortof(c)), c);
    if (!fresh) {
      EXPECT_TRUE(relabelled(at->second, c)) << reference::join(at->second) << " " << reference::join(c);
    }
  }
}

TEST(Canonical, VerdictFollowsTheClass) {
  // What the table rests on, by the reference alone: the verdict and both ranks do not depend on
  // which edge is the reference, and a relabelled configuration has the verdict of its original.
  std::mt19937_64 random(7);
  std::vector<Nodes> all;
  for (int n = 0; n < 40; ++n) all.push_back(reference::generatedconfig(random));
  for (int n = 0; n < 60; ++n) all.push_back(reference::randomconfig(random, 5));
  // Dangerous lines.
  all.push_back({{{1, 2, 1, 2}, {3}, {2}, {0}}});
  all.push_back({{{1}, {2, 3, 2, 3}, {3}, {0}}});
  all.push_back({{{2}, {3}, {1}, {0, 2, 0, 2, 0, 2}}});
  std::size_t dangerous = 0, infeasible = 0, safe = 0;
  for (const Nodes& c : all) {
    const reference::Exact want = reference::exact(c);
    dangerous += want.verdict == Verdict::dangerous;
    infeasible += want.verdict == Verdict::infeasible;
    safe += want.verdict == Verdict::safe;
    std::set<std::pair<int, int>> edges;
    for (const auto& p : c)
      for (std::size_t k = 1; k < p.size(); ++k) edges.insert({p[k - 1], p[k]});
    if (edges.size() >= 2)
      for (const auto& e : edges) {
        const reference::Exact other = reference::exact(c, e);
        EXPECT_EQ(other.verdict, want.verdict) << reference::join(c);
        EXPECT_EQ(other.rank4, want.rank4) << reference::join(c);
        EXPECT_EQ(other.rankmat, want.rankmat) << reference::join(c);
      }
    for (const auto& p : reference::relabellings())
      EXPECT_EQ(reference::exact(reference::relabel(c, p)).verdict, want.verdict) << reference::join(c);
  }
  // The sample reaches every verdict.
  EXPECT_GT(dangerous, 0u);
  EXPECT_GT(infeasible, 0u);
  EXPECT_GT(safe, 0u);
}

}  // namespace
}  // namespace check
