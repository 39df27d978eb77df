// Random configurations beyond what the generator writes, classified by classify and again by
// the reference computed from the definitions in exact rationals (testsupport/exact.hpp). Short
// paths with repeats give cycles, repeated edges and dangerous verdicts; long periodic paths of
// up to 2,000 nodes push the walk counts, the equation sums and the rational elimination past 64
// bits, where classify falls back on big integers. A fixed seed keeps the run repeatable;
// REGEN_DIFFERENTIAL_CONFIGS widens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <vector>

#include "bigclassify.hpp"
#include "classify.hpp"
#include "equations.hpp"
#include "exact.hpp"
#include "overflow.hpp"
#include "rank.hpp"

namespace check {
namespace {

// Three kinds, in turn: every node drawn from 0..3; all but the first node of each path drawn
// from a pair of nodes, for few edges; heads forming a permutation with one or two paths that
// alternate between two nodes, where most dangerous configurations lie.
Config randomconfig(std::mt19937_64& random) {
  std::uniform_int_distribution<int> length(1, 7), node(0, 3), coin(0, 1);
  const int kind = static_cast<int>(random() % 3);
  Config c;
  if (kind < 2) {
    const Node pair[2] = {node(random), node(random)};
    for (Path& p : c) {
      p.resize(static_cast<std::size_t>(length(random)));
      for (std::size_t k = 0; k < p.size(); ++k) p[k] = kind == 1 && k > 0 ? pair[coin(random)] : node(random);
    }
    return c;
  }
  Node heads[4] = {0, 1, 2, 3};
  std::shuffle(heads, heads + 4, random);
  const int slot = node(random);
  const Node pair[2] = {heads[slot], node(random)};
  for (int i = 0; i < 4; ++i) {
    const bool alternating = i == slot || (coin(random) && coin(random));
    c[i].assign(alternating ? static_cast<std::size_t>(std::max(2, length(random))) : 1, 0);
    c[i][0] = heads[i];
    for (std::size_t k = 1; k < c[i].size(); ++k) c[i][k] = pair[k % 2];
  }
  return c;
}

// A path of up to 2,000 nodes that repeats a pattern of one to four nodes drawn from 0..3, after
// a head of its own; the other paths short.
Config longconfig(std::mt19937_64& random) {
  std::uniform_int_distribution<int> node(0, 3), period(1, 4), length(1, 2000), shortlength(1, 3);
  Config c;
  const int longs = 1 + node(random) / 2;
  for (int i = 0; i < 4; ++i) {
    Path& p = c[i];
    if (i < longs) {
      std::vector<Node> pattern(static_cast<std::size_t>(period(random)));
      for (Node& v : pattern) v = node(random);
      p.assign(1, node(random));
      for (std::size_t k = 1, n = static_cast<std::size_t>(length(random)); k < n; ++k) p.push_back(pattern[k % pattern.size()]);
    } else {
      p.resize(static_cast<std::size_t>(shortlength(random)));
      for (Node& v : p) v = node(random);
    }
  }
  std::shuffle(c.begin(), c.end(), random);
  return c;
}

TEST(Differential, ClassifyAgreesWithExactRationals) {
  const char* widen = std::getenv("REGEN_DIFFERENTIAL_CONFIGS");
  const long configs = widen ? std::atol(widen) : 20000;
  std::mt19937_64 random(20261222);
  long counts[4] = {}, fallback = 0, bothfinish = 0;
  for (long n = 0; n < configs; ++n) {
    const bool islong = n % 5 == 4;
    const Config c = islong ? longconfig(random) : randomconfig(random);
    const Verdict verdict = classify(c);
    const reference::Exact ref = reference::exact(c);
    ++counts[static_cast<int>(verdict)];
    ASSERT_EQ(verdict, ref.verdict) << "configuration " << n;
    if (ref.verdict == Verdict::untested) continue;

    std::optional<Verdict> narrow;
    try {
      narrow = classify64(c);
      const Equations eq = equations(derive(c));
      ASSERT_EQ(rank4(eq.system), ref.rank4) << "configuration " << n;
      ASSERT_EQ(rankmat(eq.system), ref.rankmat) << "configuration " << n;
    } catch (const Overflow&) {
      narrow.reset();
    }
    if (!narrow) {
      ++fallback;
    } else if (islong || n % 10 == 0) {
      // The fallback on its own, where the 64-bit path finishes too.
      ++bothfinish;
      ASSERT_EQ(bigclassify(c), *narrow) << "configuration " << n;
    }
    const BigEquations big = bigequations(structure(c));
    ASSERT_EQ(bigrank(big.system, 4), ref.rank4) << "configuration " << n;
    ASSERT_EQ(bigrank(big.system, 5), ref.rankmat) << "configuration " << n;
  }
  std::cout << configs << " configurations: " << counts[0] << " untested, " << counts[1] << " infeasible, "
            << counts[2] << " safe, " << counts[3] << " dangerous agree with exact rationals; " << fallback
            << " left 64 bits and were decided by big integers; " << bothfinish
            << " decided by both paths alike\n";
  EXPECT_GT(counts[static_cast<int>(Verdict::dangerous)], 0);
  EXPECT_GT(counts[static_cast<int>(Verdict::safe)], 0);
  EXPECT_GT(counts[static_cast<int>(Verdict::infeasible)], 0);
  EXPECT_GT(fallback, 0);
}

}  // namespace
}  // namespace check
