#include "rank.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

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
      // -1/0 scales the right-hand side 1 to 0/1, and the row below keeps its 3 alone.
      {"pivot -1/0", {{Rat(-1, 0), Rat(0), Rat(0), Rat(0), Rat(1)}, {Rat(2), Rat(0), Rat(0), Rat(0), Rat(3)}}, 1, 2},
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

TEST(Rank, CallersMatrixIsUnchanged) {
  const Matrix m = {row(0, 1, 0, 0, 0), row(2, 4, 6, 8, 11), row(1, 2, 3, 4, 5)};
  const Matrix copy = m;
  rankmat(m);
  rank4(m);
  ranks(m);
  reduce(m);
  EXPECT_TRUE(m == copy);
}

TEST(Rank, ReducedFormDecidesWhetherARowRaisesTheRank) {
  const Matrix m = {row(1, 1, 0, 0, 1), row(0, 1, 1, 0, 2)};
  const Reduced reduced = reduce(m);
  EXPECT_EQ(reduced.rank.augmented, 2);
  const struct {
    Row probe;
    bool raises;
  } cases[] = {{row(1, 2, 1, 0, 3), false}, {row(1, 2, 1, 0, 4), true}, {row(0, 0, 0, 1, 0), true},
               {row(2, -1, -3, 0, -4), false}, {row(0, 0, 0, 0, 0), false}};
  for (const auto& c : cases) {
    Matrix extended = m;
    extended.push(c.probe);
    EXPECT_EQ(raises(reduced, c.probe), c.raises);
    EXPECT_EQ(rankmat(extended) > reduced.rank.augmented, c.raises);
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
