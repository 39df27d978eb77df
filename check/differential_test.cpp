// Random configurations beyond what the generator writes (paths of 1 to 7 nodes with repeats, so
// that cycles, repeated edges and dangerous verdicts occur), classified by classify and again by
// code written here from the mathematics: the tables and equations in 128-bit integers from
// their closed forms, the ranks by fraction-free (Bareiss) elimination. A fixed seed keeps the
// run repeatable; REGEN_DIFFERENTIAL_CONFIGS widens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "bareiss.hpp"
#include "classify.hpp"
#include "equations.hpp"
#include "rank.hpp"
#include "overflow.hpp"

namespace check {
namespace {

using reference::bareiss;
using reference::i128;
using reference::Rows;

struct Reference {
  Verdict verdict;
  int rank4 = 0;
  int rankmat = 0;
};

// The verdict from the definitions; nothing when the reference arithmetic itself runs out.
std::optional<Reference> expect(const Config& c) {
  std::set<std::pair<int, int>> edges;
  for (const Path& p : c)
    for (std::size_t k = 1; k < p.size(); ++k) edges.insert({p[k - 1], p[k]});
  if (edges.size() < 2) return Reference{Verdict::untested};

  // W[i][t] = (C^t 1)[i], C[i][j] the count of j in path i.
  i128 C[4][4] = {};
  for (int i = 0; i < 4; ++i)
    for (const Node v : c[i]) ++C[i][v];
  i128 W[4][7];
  for (int i = 0; i < 4; ++i) W[i][0] = 1;
  for (int t = 0; t < 6; ++t)
    for (int i = 0; i < 4; ++i) {
      W[i][t + 1] = 0;
      for (int j = 0; j < 4; ++j) W[i][t + 1] += C[i][j] * W[j][t];
    }
  // h^m(i)
  auto orbit = [&](int i, int m) {
    for (; m > 0; --m) i = c[i].front();
    return i;
  };

  const auto [R, S] = *edges.begin();
  Rows system, probes;
  for (const auto& [P, Q] : edges) {
    if (P == R && Q == S) continue;
    for (int t = 0; t <= 5; ++t) {
      std::array<i128, 5> row{};
      for (int v = 0; v < 4; ++v)
        for (int m = 0; m <= t; ++m)
          row[v] += W[R][t - m] * ((orbit(P, m) == v) - (orbit(Q, m) == v)) -
                    W[P][t - m] * ((orbit(R, m) == v) - (orbit(S, m) == v));
      row[4] = W[R][t + 1] - W[P][t + 1];
      (t <= 4 ? system : probes).push_back(row);
    }
  }
  const auto r4 = bareiss(system, 4);
  const auto rm = bareiss(system, 5);
  if (!r4 || !rm) return std::nullopt;
  Reference ref{Verdict::safe, *r4, *rm};
  if (*r4 != *rm) {
    ref.verdict = Verdict::infeasible;
    return ref;
  }
  for (const auto& probe : probes) {
    Rows extended = system;
    extended.push_back(probe);
    const auto raised = bareiss(extended, 5);
    if (!raised) return std::nullopt;
    if (*raised > *rm) {
      ref.verdict = Verdict::dangerous;
      break;
    }
  }
  return ref;
}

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

TEST(Differential, ClassifyAgreesWithAnIndependentComputation) {
  const char* widen = std::getenv("REGEN_DIFFERENTIAL_CONFIGS");
  const long configs = widen ? std::atol(widen) : 50000;
  std::mt19937_64 random(20261222);
  long counts[4] = {}, overflow = 0, unchecked = 0;
  for (long n = 0; n < configs; ++n) {
    const Config c = randomconfig(random);
    std::optional<Verdict> verdict;
    try {
      verdict = classify(c);
    } catch (const Overflow&) {
      ++overflow;
    }
    const std::optional<Reference> ref = expect(c);
    if (!ref) {
      ++unchecked;
      continue;
    }
    if (!verdict) continue;
    ++counts[static_cast<int>(*verdict)];
    ASSERT_EQ(*verdict, ref->verdict) << "configuration " << n;
    if (ref->verdict != Verdict::untested) {
      const Equations eq = equations(derive(c));
      ASSERT_EQ(rank4(eq.system), ref->rank4) << "configuration " << n;
      ASSERT_EQ(rankmat(eq.system), ref->rankmat) << "configuration " << n;
    }
  }
  std::cout << configs << " configurations: " << counts[0] << " untested, " << counts[1] << " infeasible, "
            << counts[2] << " safe, " << counts[3] << " dangerous agree; " << overflow
            << " refused by classify as overflow, " << unchecked << " beyond the reference's 128 bits\n";
  EXPECT_GT(counts[static_cast<int>(Verdict::dangerous)], 0);
  EXPECT_GT(counts[static_cast<int>(Verdict::safe)], 0);
  EXPECT_GT(counts[static_cast<int>(Verdict::infeasible)], 0);
}

}  // namespace
}  // namespace check
