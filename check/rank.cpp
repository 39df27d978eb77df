#include "rank.hpp"

#include <utility>

namespace check {

namespace {

// Gauss-Jordan elimination of m in place, with pivots allowed in columns 0 to last. Every row
// operation carries all columns from the pivot column to 4 along. Returns the number of pivots
// in columns 0 to 3 and the number in columns 0 to last.
//
// Entries are normalised first. An operator applied to operands whose fields are scaled by
// non-zero factors gives the fields of its plain result scaled by a non-zero factor, and
// normalising keeps that relation; so every entry here differs from the one the steps would give
// on the raw fields by such a factor at most (for a zero denominator, in the sign of the
// numerator only). The zero test sees only whether a numerator is 0, so the ranks are the same.
//
// When no entry has a zero denominator (none can arise later, as no pivot is 0), x - f * 0 is x,
// so the clearing passes over the pivot row's zero entries. Otherwise every entry goes through
// the operators, since x - f * 0 is 0/0 for f = 1/0.
Ranks eliminate(Matrix& m, int last, int* pivots = nullptr) {
  const int n = static_cast<int>(m.size());
  if (n <= 0) return {0, 0};
  bool allfinite = true;
  for (int q = 0; q < n; ++q)
    for (Rat& x : m[q])
      if (!integral(x)) {
        x = normal(x);
        allfinite &= finite(x);
      }
  int r = 0;
  int coefficients = 0;
  for (int j = 0;; ++j) {
    int p = r;
    while (p < n && !nz(m[p][j])) ++p;
    if (p < n) {
      std::swap(m[p], m[r]);
      if (pivots) pivots[r] = j;
      Row& pivot = m[r];
      const Rat v = pivot[j];
      int live[5];  // the columns from j on where the pivot row is not 0/1
      int lives = 0;
      for (int k = j; k < 5; ++k) {
        if (pivot[k] == Rat(0)) continue;
        pivot[k] = pivot[k] / v;
        live[lives++] = k;
      }
      for (int q = 0; q < n; ++q) {
        if (q == r) continue;
        Row& row = m[q];
        const Rat f = row[j];
        if (!nz(f)) continue;
        if (allfinite) {
          for (int i = 0; i < lives; ++i) submul(row[live[i]], f, pivot[live[i]]);
        } else {
          for (int k = j; k < 5; ++k) row[k] = row[k] - f * pivot[k];
        }
      }
      ++r;
    }
    if (j <= 3) coefficients = r;
    if (j == last || r == n) break;
  }
  return {coefficients, r};
}

}  // namespace

int rankmat(Matrix m) { return eliminate(m, 4).augmented; }

int rank4(Matrix m) { return eliminate(m, 3).augmented; }

Ranks ranks(Matrix m) { return eliminate(m, 4); }

Reduced reduce(Matrix m) {
  Reduced reduced;
  reduced.rank = eliminate(m, 4, reduced.pivot);
  reduced.rows = m;
  return reduced;
}

bool raises(const Reduced& reduced, Row row) {
  for (int i = 0; i < reduced.rank.augmented; ++i) {
    const int j = reduced.pivot[i];
    const Rat f = row[j];
    if (!nz(f)) continue;
    for (int k = j; k < 5; ++k) row[k] = row[k] - f * reduced.rows[i][k];
  }
  for (const Rat& x : row)
    if (nz(x)) return true;
  return false;
}

}  // namespace check
