#pragma once
// For the tests: the verdict and both ranks of a configuration computed from the definitions
// alone, in GMP's exact rationals and written apart from the analyser's code: the walk counts as
// C^t (1,1,1,1), the head orbits by following first nodes, each equation from its closed form,
// and the ranks by plain forward elimination over the rationals. Nothing in it can overflow.

#include <gmpxx.h>

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "verdict.hpp"

namespace check::reference {

using Paths = std::array<std::vector<int>, 4>;
using ExactRow = std::array<mpq_class, 5>;

// The rank of the rows over their first `columns` columns, all five carried along.
inline int exactrank(std::vector<ExactRow> m, int columns) {
  const std::size_t n = m.size();
  std::size_t rank = 0;
  for (int c = 0; c < columns && rank < n; ++c) {
    std::size_t p = rank;
    while (p < n && sgn(m[p][c]) == 0) ++p;
    if (p == n) continue;
    std::swap(m[p], m[rank]);
    for (std::size_t i = rank + 1; i < n; ++i) {
      if (sgn(m[i][c]) == 0) continue;
      const mpq_class f = m[i][c] / m[rank][c];
      for (int j = c; j < 5; ++j) m[i][j] -= f * m[rank][j];
    }
    ++rank;
  }
  return static_cast<int>(rank);
}

struct Exact {
  Verdict verdict = Verdict::untested;
  int rank4 = 0;    // of the system, when there is one
  int rankmat = 0;
  std::vector<ExactRow> system, probes;
};

// Paths must be non-empty, with every node in 0 to 3. The reference edge is the least edge,
// or the one given, which must be an edge of the paths.
inline Exact exact(const Paths& c, std::optional<std::pair<int, int>> reference = std::nullopt) {
  std::set<std::pair<int, int>> edges;
  for (const auto& p : c)
    for (std::size_t k = 1; k < p.size(); ++k) edges.insert({p[k - 1], p[k]});
  if (edges.size() < 2) return {};

  mpz_class C[4][4], W[4][7];
  for (int i = 0; i < 4; ++i)
    for (const int v : c[i]) ++C[i][v];
  for (int i = 0; i < 4; ++i) W[i][0] = 1;
  for (int t = 0; t < 6; ++t)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) W[i][t + 1] += C[i][j] * W[j][t];
  const auto orbit = [&](int i, int m) {
    for (; m > 0; --m) i = c[i].front();
    return i;
  };

  const auto [R, S] = reference.value_or(*edges.begin());
  Exact e;
  std::vector<ExactRow>& system = e.system;
  std::vector<ExactRow>& probes = e.probes;
  for (const auto& [P, Q] : edges) {
    if (P == R && Q == S) continue;
    for (int t = 0; t <= 5; ++t) {
      ExactRow row;
      for (int v = 0; v < 4; ++v) {
        mpz_class sum = 0;
        for (int m = 0; m <= t; ++m)
          sum += W[R][t - m] * ((orbit(P, m) == v) - (orbit(Q, m) == v)) -
                 W[P][t - m] * ((orbit(R, m) == v) - (orbit(S, m) == v));
        row[v] = sum;
      }
      row[4] = W[R][t + 1] - W[P][t + 1];
      (t <= 4 ? system : probes).push_back(row);
    }
  }
  e.rank4 = exactrank(system, 4);
  e.rankmat = exactrank(system, 5);
  if (e.rank4 != e.rankmat) {
    e.verdict = Verdict::infeasible;
    return e;
  }
  e.verdict = Verdict::safe;
  for (const ExactRow& probe : probes) {
    std::vector<ExactRow> extended = system;
    extended.push_back(probe);
    if (exactrank(std::move(extended), 5) > e.rankmat) {
      e.verdict = Verdict::dangerous;
      break;
    }
  }
  return e;
}

}  // namespace check::reference
