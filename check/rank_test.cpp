#include "rank.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bareiss.hpp"
#include "bigclassify.hpp"
#include "make.hpp"

namespace check {
namespace {

TEST(Rank, TableOfMatrices) {
  const struct {
    const char* what;
    Matrix m;
    int rank4;
    int rankmat;
  } cases[] = {
      {"empty", {}, 0, 0},
      {"right-hand side alone", {row(0, 0, 0, 0, 5)}, 0, 1},
      {"zero row", {row(0, 0, 0, 0, 0)}, 0, 0},
      {"one pivot", {row(1, 0, 0, 0, 5)}, 1, 1},
      {"multiple", {row(1, 2, 3, 4, 5), row(2, 4, 6, 8, 10)}, 1, 1},
      {"inconsistent", {row(1, 2, 3, 4, 5), row(2, 4, 6, 8, 11)}, 1, 2},
      {"pivot below", {row(0, 1, 0, 0, 0), row(1, 0, 0, 0, 0)}, 2, 2},
      {"three rows inconsistent", {row(1, 1, 0, 0, 1), row(0, 1, 1, 0, 2), row(1, 2, 1, 0, 4)}, 2, 3},
      {"three rows consistent", {row(1, 1, 0, 0, 1), row(0, 1, 1, 0, 2), row(1, 2, 1, 0, 3)}, 2, 2},
      {"unit rows and ones",
       {row(1, 0, 0, 0, 0), row(0, 1, 0, 0, 0), row(0, 0, 1, 0, 0), row(0, 0, 0, 1, 0), row(0, 0, 0, 0, 1),
        row(1, 1, 1, 1, 1)},
       4, 5},
      {"fractions on the way", {row(2, 3, 0, 0, 1), row(3, 5, 0, 0, 2), row(5, 8, 0, 0, 3)}, 2, 2},
      {"not normalised", {{Rat(1), Rat(1), Rat(0), Rat(0), Rat(1)}, {Rat(4, -6), Rat(-2, 3), Rat(0), Rat(0), Rat(1)}},
       1, 2},
      // Zero denominators, worked by the steps: the pivot 1/0 scales itself to 0/0 and the
      // entry below it to 1 - 1 * 0/0 = 0/0, which the zero test takes for zero.
      {"pivot 1/0", {{Rat(1, 0), Rat(1), Rat(0), Rat(0), Rat(0)}, {Rat(1), Rat(1), Rat(0), Rat(0), Rat(0)}}, 2, 2},
      {"0/0 is passed over as zero", {{Rat(0, 0), Rat(1), Rat(0), Rat(0), Rat(0)}, {Rat(1), Rat(0), Rat(0), Rat(0), Rat(0)}},
       2, 2},
      // f = 1/0 below the pivot 1: 5 - (1/0) * 0 is 0/0, so the whole row clears, and no entry
      // of it may be passed over for the pivot row's zero.
      {"1/0 times zero", {{Rat(1), Rat(0), Rat(0), Rat(0), Rat(0)}, {Rat(1, 0), Rat(5), Rat(0), Rat(0), Rat(0)}}, 1, 1},
      // The same with a fraction after the 1/0: one finite entry does not make the matrix finite.
      {"1/0 times zero, then a fraction",
       {{Rat(1), Rat(0), Rat(0), Rat(0), Rat(0)}, {Rat(1, 0), Rat(5), Rat(0), Rat(0), Rat(1, 2)}}, 1, 1},
      // -1/0 scales the right-hand side 1 to 0/1, and the row below keeps its 3 alone.
      {"pivot -1/0", {{Rat(-1, 0), Rat(0), Rat(0), Rat(0), Rat(1)}, {Rat(2), Rat(0), Rat(0), Rat(0), Rat(3)}}, 1, 2},
      // A zero denominator elsewhere takes every row through the operators; finite factors there
      // must still subtract. 1 - 1 * 1 clears column 1, and 1/0 - 1 * 0 stays 1/0.
      {"finite factor beside 1/0", {{Rat(1), Rat(1), Rat(0), Rat(0), Rat(0)}, {Rat(1), Rat(1), Rat(0), Rat(0), Rat(1, 0)}},
       1, 2},
      // The pivot row is scaled to (1, 3/2, 0, 0, 0): 3/2 - 1 * 3/2 clears column 1, -1/0 stays.
      {"fractional entries beside -1/0",
       {{Rat(2), Rat(3), Rat(0), Rat(0), Rat(0)}, {Rat(1), Rat(3, 2), Rat(0), Rat(0), Rat(-1, 0)}}, 1, 2},
      // 6 - 3 * 2 clears column 1, and 1 - 3 * 0/0 is 0/0, taken for zero.
      {"finite factor beside 0/0", {{Rat(1), Rat(2), Rat(0), Rat(0), Rat(0, 0)}, {Rat(3), Rat(6), Rat(0), Rat(0), Rat(1)}},
       1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rank4(c.m), c.rank4) << c.what;
    EXPECT_EQ(rankmat(c.m), c.rankmat) << c.what;
    // The fraction-free elimination over big integers, on the matrices of integers.
    if (const auto integers = reference::integers(c.m)) {
      BigRows big;
      for (const auto& r : *integers)
        big.push_back({static_cast<long>(r[0]), static_cast<long>(r[1]), static_cast<long>(r[2]),
                       static_cast<long>(r[3]), static_cast<long>(r[4])});
      EXPECT_EQ(bigrank(big, 4), c.rank4) << c.what;
      EXPECT_EQ(bigrank(big, 5), c.rankmat) << c.what;
    }
    const Ranks both = ranks(c.m);
    EXPECT_EQ(both.coefficients, c.rank4) << c.what;
    EXPECT_EQ(both.augmented, c.rankmat) << c.what;
  }
}

TEST(Rank, EntriesThatAreNotNormalisedGiveTheRanksOfTheirValues) {
  // Fields (4, -6) stand for -2/3; (0, 5) for zero.
  Rat odd, zero;
  odd.num = 4;
  odd.den = -6;
  zero.num = 0;
  zero.den = 5;
  const Matrix raw = {{odd, Rat(1), zero, zero, Rat(2)}, {Rat(-2, 3), Rat(1), Rat(0), Rat(0), Rat(3)}};
  const Matrix plain = {{Rat(-2, 3), Rat(1), Rat(0), Rat(0), Rat(2)}, {Rat(-2, 3), Rat(1), Rat(0), Rat(0), Rat(3)}};
  EXPECT_EQ(rank4(raw), rank4(plain));
  EXPECT_EQ(rankmat(raw), rankmat(plain));
  EXPECT_EQ(rankmat(raw), 2);
}

TEST(Rank, ReducedFormDecidesWhetherARowRaisesTheRank) {
  // Each matrix of rank 2 with probes that do and do not raise it. The second has no solution:
  // its pivot in the right-hand side is one that a probe reduces by too.
  struct Probe {
    Row row;
    bool raises;
  };
  const struct {
    Matrix m;
    std::vector<Probe> probes;
  } cases[] = {
      {{row(1, 1, 0, 0, 1), row(0, 1, 1, 0, 2)},
       {{row(1, 2, 1, 0, 3), false},
        {row(1, 2, 1, 0, 4), true},
        {row(0, 0, 0, 1, 0), true},
        {row(2, -1, -3, 0, -4), false},
        {row(0, 0, 0, 0, 0), false}}},
      {{row(1, 1, 0, 0, 1), row(1, 1, 0, 0, 2)},
       {{row(0, 0, 0, 0, 5), false}, {row(2, 2, 0, 0, 7), false}, {row(0, 1, 0, 0, 0), true}}},
  };
  for (const auto& c : cases) {
    const Reduced reduced = reduce(c.m);
    EXPECT_EQ(reduced.rank.augmented, 2);
    for (const auto& p : c.probes) {
      Matrix extended = c.m;
      extended.push(p.row);
      EXPECT_EQ(raises(reduced, p.row), p.raises);
      EXPECT_EQ(rankmat(extended) > reduced.rank.augmented, p.raises);
    }
  }
}

// Fields as given, not normalised.
Rat raw(std::int64_t n, std::int64_t d) {
  Rat r;
  r.num = n;
  r.den = d;
  return r;
}

using ExactRow = std::array<mpq_class, 5>;

// The reduced row echelon form over GMP's rationals by a Gauss-Jordan elimination of its own,
// and its pivot columns. The form is unique, so any correct elimination gives these rows.
std::vector<ExactRow> exactreduce(std::vector<ExactRow> m, std::vector<int>& pivots) {
  std::size_t r = 0;
  for (int c = 0; c < 5 && r < m.size(); ++c) {
    std::size_t p = r;
    while (p < m.size() && sgn(m[p][c]) == 0) ++p;
    if (p == m.size()) continue;
    std::swap(m[p], m[r]);
    const mpq_class v = m[r][c];
    for (mpq_class& x : m[r]) x /= v;
    for (std::size_t i = 0; i < m.size(); ++i) {
      if (i == r || sgn(m[i][c]) == 0) continue;
      const mpq_class f = m[i][c];
      for (std::size_t k = 0; k < 5; ++k) m[i][k] -= f * m[r][k];
    }
    pivots.push_back(c);
    ++r;
  }
  return m;
}

std::string fields(Rat r) { return std::to_string(r.num) + "/" + std::to_string(r.den); }

TEST(Rank, ReducedRowsAreTheNormalisedReducedEchelonForm) {
  // Random matrices of small integers and fractions, many with fields not in lowest terms or
  // with negative denominators, and repeated rows written with other fields. Each entry of the
  // reduced rows must be, field for field, the normal form of the entry of the exact reduced
  // echelon form.
  const std::vector<Rat> pool = {Rat(0),    Rat(0),     Rat(0),      Rat(1),     Rat(-1),   Rat(2),
                                 Rat(-5),   Rat(1, 2),  Rat(-2, 3),  Rat(7, 5),  raw(4, -6), raw(0, 5),
                                 raw(6, 3), raw(-9, 12), raw(0, -2), raw(10, 4)};
  std::mt19937_64 random(15);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> rows(1, 7), coin(0, 3);
  for (int n = 0; n < 3000; ++n) {
    Matrix m;
    std::vector<ExactRow> exact;
    for (int r = rows(random); r > 0; --r) {
      Row row;
      const bool repeated = !exact.empty() && coin(random) == 0;
      for (std::size_t k = 0; k < 5; ++k) {
        const Rat x = repeated ? m[m.size() - 1][k] : pool[pick(random)];
        row[k] = repeated ? raw(x.num * 3, x.den * 3) : x;
      }
      m.push(row);
      ExactRow values;
      for (std::size_t k = 0; k < 5; ++k) {
        values[k] = mpq_class(static_cast<long>(row[k].num), static_cast<long>(row[k].den));
        values[k].canonicalize();
      }
      exact.push_back(values);
    }
    std::vector<int> pivots;
    const std::vector<ExactRow> expected = exactreduce(exact, pivots);
    const Reduced reduced = reduce(m);
    ASSERT_EQ(reduced.rank.augmented, static_cast<int>(pivots.size())) << "matrix " << n;
    int coefficients = 0;
    for (std::size_t i = 0; i < pivots.size(); ++i) {
      EXPECT_EQ(reduced.pivot[i], pivots[i]) << "matrix " << n;
      coefficients += pivots[i] < 4;
    }
    EXPECT_EQ(reduced.rank.coefficients, coefficients) << "matrix " << n;
    ASSERT_EQ(reduced.rows.size(), m.size());
    for (std::size_t i = 0; i < m.size(); ++i)
      for (std::size_t k = 0; k < 5; ++k) {
        const Rat want = raw(expected[i][k].get_num().get_si(), expected[i][k].get_den().get_si());
        EXPECT_EQ(fields(reduced.rows[i][k]), fields(want)) << "matrix " << n << ", row " << i << ", column " << k;
      }
  }
}

TEST(Rank, ReducedRowsWithZeroDenominatorsAreNormalised) {
  // The elimination's own steps decide these values; every entry they leave is held in its
  // normal form all the same, and every row but a pivot's own is cleared (to a zero numerator)
  // in that pivot's column.
  const Matrix cases[] = {
      {{raw(2, 0), raw(4, -6), Rat(0), Rat(0), Rat(1)}, {Rat(1), raw(0, 5), Rat(0), Rat(0), raw(-3, 0)}},
      {{Rat(1), Rat(1), Rat(0), Rat(0), raw(0, 0)}, {raw(6, 3), raw(6, 3), Rat(0), Rat(0), raw(4, 6)}},
      {{raw(0, 7), raw(-5, 0), raw(3, 9), Rat(0), Rat(0)}, {Rat(0), Rat(2), raw(1, -3), Rat(0), raw(9, 0)}},
  };
  for (const Matrix& m : cases) {
    const Reduced reduced = reduce(m);
    for (std::size_t i = 0; i < m.size(); ++i)
      for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(fields(reduced.rows[i][k]), fields(normal(reduced.rows[i][k]))) << "row " << i << ", column " << k;
    for (int p = 0; p < reduced.rank.augmented; ++p)
      for (std::size_t i = 0; i < m.size(); ++i) {
        if (i == static_cast<std::size_t>(p)) continue;
        EXPECT_FALSE(nz(reduced.rows[i][static_cast<std::size_t>(reduced.pivot[p])])) << "row " << i << ", pivot " << p;
      }
  }
}

TEST(Rank, RandomMatricesAgreeWithFractionFreeElimination) {
  // Entries from a few small values up to 2^28, so that the elimination meets large fractions,
  // reductions across operands and the fallback to 128-bit arithmetic. Repeated rows and
  // multiples keep the ranks below full.
  std::mt19937_64 random(7);
  int compared = 0, overflowed = 0;
  for (int n = 0; n < 4000; ++n) {
    const int bits = std::array{3, 8, 16, 28}[n % 4];
    std::uniform_int_distribution<std::int64_t> entry(-(std::int64_t{1} << bits), std::int64_t{1} << bits);
    std::uniform_int_distribution<int> rows(1, 12), pick(0, 3);
    Matrix m;
    reference::Rows plain;
    for (int r = rows(random); r > 0; --r) {
      Row row;
      std::array<reference::i128, 5> values;
      for (std::size_t k = 0; k < 5; ++k) {
        values[k] = pick(random) == 0 ? 0 : entry(random);
        if (!plain.empty() && pick(random) == 0) values[k] = plain.back()[k] * 2;
        row[k] = Rat(static_cast<std::int64_t>(values[k]));
      }
      m.push(row);
      plain.push_back(values);
    }
    const auto r4 = reference::bareiss(plain, 4), rm = reference::bareiss(plain, 5);
    if (!r4 || !rm) continue;
    try {
      const Ranks both = ranks(m);
      EXPECT_EQ(both.coefficients, *r4) << "matrix " << n;
      EXPECT_EQ(both.augmented, *rm) << "matrix " << n;
      EXPECT_EQ(rank4(m), *r4) << "matrix " << n;
      ++compared;
    } catch (const Overflow&) {
      ++overflowed;
    }
  }
  EXPECT_GT(compared, 2000);
  std::cout << compared << " random matrices compared, " << overflowed << " refused as overflow\n";
}

}  // namespace
}  // namespace check
