// Random configurations beyond what the generator writes, classified by classify (row by row),
// by the whole-system way (classify64) where its values fit, by the run over their lines, and
// again by the reference computed from the definitions in exact rationals
// (testsupport/exact.hpp). Short
// paths with repeats give cycles, repeated edges and dangerous verdicts; long periodic paths of
// up to 2,000 nodes push the walk counts, the equation sums and the rational elimination past 64
// bits, where classify falls back on big integers. A fixed seed keeps the run repeatable;
// REGEN_DIFFERENTIAL_CONFIGS widens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "analysis.hpp"
#include "bigclassify.hpp"
#include "classify.hpp"
#include "equations.hpp"
#include "exact.hpp"
#include "overflow.hpp"
#include "rank.hpp"

namespace check {
namespace {

// Four kinds, in turn: every node drawn from 0..3; all but the first node of each path drawn
// from a pair of nodes, for few edges; heads forming a permutation with one or two paths that
// alternate between two nodes, where most dangerous configurations lie; paths of one to four
// distinct nodes, as regen_enum writes them, where some lines are decided only by their last
// order of rows.
Config randomconfig(std::mt19937_64& random) {
  std::uniform_int_distribution<int> length(1, 7), node(0, 3), coin(0, 1);
  const int kind = static_cast<int>(random() % 4);
  Config c;
  if (kind == 3) {
    for (Path& p : c) {
      p = {0, 1, 2, 3};
      std::shuffle(p.begin(), p.end(), random);
      p.resize(static_cast<std::size_t>(1 + node(random)));
    }
    return c;
  }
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

// In turn: a path of up to 2,000 nodes that repeats a pattern of one to four nodes drawn from
// 0..3, after a head of its own, the other paths short; or a path of 3,000 to 4,000 nodes that
// starts at its own node and alternates with another, the others mostly that node alone. The
// second kind is mostly feasible, so its rows are all built, and its walk counts and its rows
// leave 64 bits row by row too.
Config longconfig(std::mt19937_64& random) {
  std::uniform_int_distribution<int> node(0, 3), period(1, 4), length(1, 2000), shortlength(1, 3);
  Config c;
  if (random() % 2 == 0) {
    const int slot = node(random), other = (slot + 1 + node(random) % 3) % 4;
    for (int i = 0; i < 4; ++i) c[i].assign(1, i == slot || node(random) > 0 ? i : node(random));
    if (node(random) == 0) c[(slot + 2) % 4].push_back(node(random));
    c[slot].resize(static_cast<std::size_t>(3000 + length(random) / 2));
    for (std::size_t k = 1; k < c[slot].size(); ++k) c[slot][k] = k % 2 ? other : slot;
    return c;
  }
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

// The line of a configuration: the plain form for odd = 0; otherwise a spelling that the reader
// takes to the same paths (a leading zero and a sign, a carriage return, a trailing '|').
std::string spelled(const Config& c, int odd) {
  std::string line;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) line += '|';
    for (std::size_t k = 0; k < c[i].size(); ++k) {
      if (k > 0) line += ',';
      if (odd == 1 && k == 0) line += "+0";
      line += static_cast<char>('0' + c[i][k]);
    }
  }
  if (odd == 2) line += '\r';
  if (odd == 3) line += '|';
  return line;
}

TEST(Differential, ClassifyAgreesWithExactRationals) {
  const char* widen = std::getenv("REGEN_DIFFERENTIAL_CONFIGS");
  // Fewer than the default would not reach every verdict and fallback that the end checks ask for.
  constexpr long least = 20000;
  long configs = least;
  if (widen && *widen) {
    const std::string given = widen;
    const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), configs);
    ASSERT_TRUE(error == std::errc() && end == given.data() + given.size() && configs >= least)
        << "REGEN_DIFFERENTIAL_CONFIGS=" << given << ": give a whole number of configurations, at least " << least;
  }
  std::mt19937_64 random(20261222);
  long counts[4] = {}, fallback = 0, rowfallback = 0, bothfinish = 0;
  // The lines of the configurations, read by the run in the plain form or, for one in seven,
  // in another spelling, and the counts that the reference gives for them.
  std::string lines;
  Tally expected;
  for (long n = 0; n < configs; ++n) {
    const bool islong = n % 5 == 4;
    const Config c = islong ? longconfig(random) : randomconfig(random);
    const Verdict verdict = classify(c);
    const reference::Exact ref = reference::exact(c);
    ++counts[static_cast<int>(verdict)];
    const std::string line = spelled(c, n % 7 == 0 ? static_cast<int>(n / 7 % 3) + 1 : 0);
    lines += line + "\n";
    ++expected.total;
    if (ref.verdict == Verdict::safe || ref.verdict == Verdict::dangerous) ++expected.feasible;
    if (ref.verdict == Verdict::dangerous && expected.dangerous++ == 0) expected.first = line;
    ASSERT_EQ(verdict, ref.verdict) << "configuration " << n;
    if (ref.verdict == Verdict::untested) continue;

    // The row-by-row decision in 64 bits, where its values fit, against the same reference;
    // it may leave 64 bits on other lines than the whole-system way does.
    try {
      ASSERT_EQ(decide64(structure(c)), ref.verdict) << "configuration " << n;
    } catch (const Overflow&) {
      ++rowfallback;
    }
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
            << counts[2] << " safe, " << counts[3] << " dangerous agree with exact rationals; " << rowfallback
            << " left 64 bits row by row, " << fallback << " as a whole system, and were decided by big integers; "
            << bothfinish << " decided by both paths alike\n";
  Analysis analysis;
  ASSERT_TRUE(analysis.feed(lines) && analysis.finish()) << analysis.error();
  EXPECT_EQ(report(analysis.tally()), report(expected));
  EXPECT_GT(counts[static_cast<int>(Verdict::dangerous)], 0);
  EXPECT_GT(counts[static_cast<int>(Verdict::safe)], 0);
  EXPECT_GT(counts[static_cast<int>(Verdict::infeasible)], 0);
  EXPECT_GT(fallback, 0);
  EXPECT_GT(rowfallback, 0);
}

}  // namespace
}  // namespace check
