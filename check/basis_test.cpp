#include "basis.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "bareiss.hpp"
#include "exact.hpp"
#include "make.hpp"
#include "overflow.hpp"

namespace check {
namespace {

// Adds row, whose entries are values, to basis and values to prefix, the rows added before it,
// checking against Bareiss elimination of the prefix before and after: spans says whether it
// raises rankmat, a contradiction is one exactly where rank4 falls below rankmat, and otherwise
// the basis has rank4's rank. Returns the outcome of add.
template <class Entries>
Basis::Outcome addchecked(Basis& basis, reference::Rows& prefix, const Entries& row,
                          const std::array<reference::i128, 5>& values, int n) {
  const auto before = reference::bareiss(prefix, 5);
  prefix.push_back(values);
  const auto r4 = reference::bareiss(prefix, 4), rm = reference::bareiss(prefix, 5);
  EXPECT_TRUE(before && r4 && rm) << "matrix " << n;
  if (!before || !r4 || !rm) return Basis::Outcome::contradiction;
  EXPECT_EQ(basis.spans(row), *rm == *before) << "matrix " << n;
  const Basis::Outcome outcome = basis.add(row);
  if (outcome == Basis::Outcome::contradiction) {
    EXPECT_NE(*r4, *rm) << "matrix " << n;
  } else {
    EXPECT_EQ(*r4, *rm) << "matrix " << n;
    EXPECT_EQ(basis.rank(), *r4) << "matrix " << n;
  }
  return outcome;
}

TEST(Basis, EachRowAgainstFractionFreeRanksOfThePrefix) {
  // Rows added one by one: a row is a contradiction exactly when the prefix that ends in it has
  // rank4 below rankmat, is kept exactly when it raises rank4, and spans says whether a further
  // row would raise rankmat; all by Bareiss elimination of the prefix. Small entries, zeros,
  // right-hand sides alone, and multiples and sums of earlier rows give every outcome.
  std::mt19937_64 random(16);
  int outcomes[3] = {}, compared = 0, overflowed = 0;
  for (int n = 0; n < 3000; ++n) {
    const std::int64_t span = std::array<std::int64_t, 3>{2, 9, 1000}[n % 3];
    std::uniform_int_distribution<std::int64_t> entry(-span, span);
    std::uniform_int_distribution<int> pick(0, 5), rows(1, 9);
    Basis basis;
    reference::Rows prefix;
    try {
      for (int r = rows(random); r > 0; --r) {
        std::array<reference::i128, 5> values{};
        const int kind = pick(random);
        for (std::size_t k = 0; k < 5; ++k) {
          if (kind == 0 && !prefix.empty())
            values[k] = prefix[prefix.size() / 2][k] * 3 - prefix.back()[k];
          else if (kind == 1)
            values[k] = k == 4 ? entry(random) : 0;
          else
            values[k] = pick(random) == 0 ? 0 : entry(random);
        }
        const auto to = [&](std::size_t k) { return static_cast<std::int64_t>(values[k]); };
        const Row row = check::row(to(0), to(1), to(2), to(3), to(4));
        const Basis::Outcome outcome = addchecked(basis, prefix, row, values, n);
        ++outcomes[static_cast<int>(outcome)];
        ++compared;
        if (outcome == Basis::Outcome::contradiction) break;
      }
    } catch (const Overflow&) {
      ++overflowed;
    }
  }
  for (const int count : outcomes) EXPECT_GT(count, 100);
  EXPECT_LT(overflowed, 300);
  std::cout << compared << " rows: " << outcomes[0] << " spanned, " << outcomes[1] << " added, " << outcomes[2]
            << " contradictions; " << overflowed << " matrices refused as overflow\n";
}

TEST(Basis, RationalRowsAgainstExactRanksOfThePrefix) {
  // As above with fractions for entries, the reference being elimination in GMP's rationals:
  // drawn rows of fractions (of integers in every fourth matrix), and combinations of earlier
  // rows with fractions for weights, some with a fraction added to the right-hand side, which
  // give spanned rows and contradictions that only exact fractions find.
  std::mt19937_64 random(20);
  std::uniform_int_distribution<std::int64_t> entry(-9, 9);
  std::uniform_int_distribution<int> pick(0, 5), rows(1, 9), denominator(1, 6);
  int outcomes[3] = {}, overflowed = 0;
  for (int n = 0; n < 3000; ++n) {
    Basis basis;
    std::vector<reference::ExactRow> prefix;
    try {
      for (int r = rows(random); r > 0; --r) {
        reference::ExactRow values;
        const int kind = pick(random);
        const mpq_class weight(denominator(random), denominator(random));
        for (std::size_t k = 0; k < 5; ++k) {
          if (kind == 0 && !prefix.empty())
            values[k] = prefix[prefix.size() / 2][k] * weight - prefix.back()[k];
          else if (kind == 1 && !prefix.empty())
            values[k] = prefix.back()[k] * weight + (k == 4 ? mpq_class(1, denominator(random)) : mpq_class(0));
          else
            values[k] = pick(random) == 0 ? mpq_class(0)
                                          : mpq_class(entry(random), n % 4 == 0 ? 1 : denominator(random));
          values[k].canonicalize();
        }
        const auto to = [&](std::size_t k) {
          return Rat(values[k].get_num().get_si(), values[k].get_den().get_si());
        };
        const Row row = {to(0), to(1), to(2), to(3), to(4)};
        const int before = reference::exactrank(prefix, 5);
        prefix.push_back(values);
        const int r4 = reference::exactrank(prefix, 4), rm = reference::exactrank(prefix, 5);
        EXPECT_EQ(basis.spans(row), rm == before) << "matrix " << n;
        const Basis::Outcome outcome = basis.add(row);
        ++outcomes[static_cast<int>(outcome)];
        if (outcome == Basis::Outcome::contradiction) {
          EXPECT_NE(r4, rm) << "matrix " << n;
          break;
        }
        EXPECT_EQ(r4, rm) << "matrix " << n;
        EXPECT_EQ(basis.rank(), r4) << "matrix " << n;
      }
    } catch (const Overflow&) {
      ++overflowed;
    }
  }
  for (const int count : outcomes) EXPECT_GT(count, 100);
  EXPECT_LT(overflowed, 300);
  std::cout << outcomes[0] << " spanned, " << outcomes[1] << " added, " << outcomes[2] << " contradictions; "
            << overflowed << " matrices refused as overflow\n";
}

TEST(Basis, IntegerRowsWithoutUnitsAgainstFractionFreeRanksOfThePrefix) {
  // Rows of integers, as the decision adds them, drawn from entries that are never 1 or -1 so
  // that nearly every kept row pivots on some other value, of either sign: each step then scales
  // by quotients of a gcd and each kept row is divided by the gcd of its entries. In half the
  // matrices some rows are twice the first row less three times the last, which lie in the row
  // space and often share a factor, so that the division has something to divide. Against
  // Bareiss elimination of the prefix, as above.
  std::mt19937_64 random(24);
  const std::int64_t entries[] = {0, 0, 2, -2, 3, -3, 4, -6, 9, -10};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(entries) - 1);
  std::uniform_int_distribution<int> rows(1, 8), kind(0, 3);
  int outcomes[3] = {}, overflowed = 0;
  for (int n = 0; n < 3000; ++n) {
    Basis basis;
    reference::Rows prefix;
    try {
      for (int r = rows(random); r > 0; --r) {
        Basis::Whole row;
        const bool combined = n % 2 == 1 && prefix.size() >= 2 && kind(random) == 0;
        for (std::size_t k = 0; k < 5; ++k)
          row[k] =
              combined ? static_cast<std::int64_t>(prefix[0][k] * 2 - prefix.back()[k] * 3) : entries[pick(random)];
        const Basis::Outcome outcome = addchecked(basis, prefix, row, {row[0], row[1], row[2], row[3], row[4]}, n);
        ++outcomes[static_cast<int>(outcome)];
        if (outcome == Basis::Outcome::contradiction) break;
      }
    } catch (const Overflow&) {
      ++overflowed;
    }
  }
  for (const int count : outcomes) EXPECT_GT(count, 100);
  EXPECT_EQ(overflowed, 0);
  std::cout << outcomes[0] << " spanned, " << outcomes[1] << " added, " << outcomes[2] << " contradictions\n";
}

TEST(Basis, WorkedSystems) {
  // The first infeasible generated line's rows: (3,2) contradicts at its fourth row.
  Basis infeasible;
  EXPECT_EQ(infeasible.add(row(-2, 1, 0, 1, 0)), Basis::Outcome::added);
  EXPECT_EQ(infeasible.add(row(-3, 2, 0, 1, 0)), Basis::Outcome::added);
  EXPECT_EQ(infeasible.add(row(-3, 2, 0, 1, 0)), Basis::Outcome::spanned);
  EXPECT_EQ(infeasible.add(row(-1, 0, -1, 2, -3)), Basis::Outcome::added);
  EXPECT_EQ(infeasible.add(row(-6, 2, -1, 5, -6)), Basis::Outcome::contradiction);
  // A dangerous one: the system spans no probe of order 5.
  Basis dangerous;
  for (const Row& r : {row(0, -2, 2, 0, 0), row(0, -2, 4, -2, 0), row(-2, -2, 6, -2, 3), row(-2, -7, 11, -2, 3),
                       row(-2, -7, 16, -7, 3)})
    EXPECT_NE(dangerous.add(r), Basis::Outcome::contradiction);
  EXPECT_EQ(dangerous.rank(), 3);
  EXPECT_FALSE(dangerous.spans(row(-7, -7, 21, -7, 9)));
  EXPECT_TRUE(dangerous.spans(row(-2, -9, 13, -2, 3)));
  // Fractions in the rows, or made by a pivot that is not a unit: the last row of each is a
  // contradiction, found only by exact fractions.
  const Rat half(1, 2), third(1, 3);
  Basis fractions;
  EXPECT_EQ(fractions.add(row(1, 0, 0, 0, 1)), Basis::Outcome::added);
  EXPECT_TRUE(fractions.spans({half, Rat(0), Rat(0), Rat(0), half}));
  EXPECT_FALSE(fractions.spans({half, Rat(0), Rat(0), Rat(0), third}));
  EXPECT_EQ(fractions.add({half, Rat(0), Rat(0), Rat(0), third}), Basis::Outcome::contradiction);
  Basis halves;
  EXPECT_EQ(halves.add({Rat(2), Rat(0), Rat(0), Rat(0), Rat(1)}), Basis::Outcome::added);
  EXPECT_EQ(halves.add({Rat(3), Rat(0), Rat(0), Rat(0), Rat(2)}), Basis::Outcome::contradiction);
  Basis sixths;
  EXPECT_EQ(sixths.add({Rat(3), Rat(1, 2), Rat(0), Rat(0), Rat(1)}), Basis::Outcome::added);
  EXPECT_EQ(sixths.add({Rat(6), Rat(1), Rat(0), Rat(0), Rat(2)}), Basis::Outcome::spanned);
  EXPECT_EQ(sixths.add({Rat(1), Rat(1, 6), Rat(0), Rat(0), Rat(1, 2)}), Basis::Outcome::contradiction);
  // Integer rows whose pivots are not 1: -1, which the basis keeps as 1 with its row negated, and
  // 2 with an entry of 4 against it, where the step divides both by their gcd.
  const struct {
    std::vector<Basis::Whole> kept;
    Basis::Whole row;
    Basis::Outcome outcome;
  } wholes[] = {
      {{{-1, 0, 0, 0, 5}}, {3, 0, 0, 0, 7}, Basis::Outcome::contradiction},
      {{{-1, 0, 0, 0, 5}}, {3, 0, 0, 0, -15}, Basis::Outcome::spanned},
      {{{0, -1, 1, 0, 0}}, {0, 15, 2, 0, 0}, Basis::Outcome::added},
      {{{2, 0, 0, 0, 1}}, {4, 0, 0, 0, 2}, Basis::Outcome::spanned},
      {{{2, 0, 0, 0, 1}}, {6, 0, 0, 0, 2}, Basis::Outcome::contradiction},
      {{{2, 3, 0, 0, 1}, {0, 4, 6, 0, 0}}, {4, 10, 6, 0, 2}, Basis::Outcome::spanned},
      {{{2, 3, 0, 0, 1}, {0, 4, 6, 0, 0}}, {4, 10, 6, 0, 3}, Basis::Outcome::contradiction},
  };
  for (const auto& c : wholes) {
    Basis basis;
    for (const Basis::Whole& kept : c.kept) EXPECT_EQ(basis.add(kept), Basis::Outcome::added);
    EXPECT_EQ(basis.spans(c.row), c.outcome == Basis::Outcome::spanned) << c.row[0] << " " << c.row[4];
    EXPECT_EQ(basis.add(c.row), c.outcome) << c.row[0] << " " << c.row[4];
    EXPECT_EQ(basis.rank(), int(c.kept.size()) + (c.outcome == Basis::Outcome::added)) << c.row[0] << " " << c.row[4];
  }
  // Rows of zeros and the empty basis.
  Basis empty;
  EXPECT_TRUE(empty.spans(row(0, 0, 0, 0, 0)));
  EXPECT_FALSE(empty.spans(row(0, 0, 0, 0, 1)));
  EXPECT_EQ(empty.add(row(0, 0, 0, 0, 0)), Basis::Outcome::spanned);
  EXPECT_EQ(empty.add(row(0, 0, 0, 0, 7)), Basis::Outcome::contradiction);
}

TEST(Basis, ValuesBeyondSixtyFourBitsThrow) {
  // (3, 1, 0, 0, 0) pivots on its 1; reducing the next row by 2^62 times it forms -3 * 2^62.
  Basis basis;
  EXPECT_EQ(basis.add(row(3, 1, 0, 0, 0)), Basis::Outcome::added);
  EXPECT_THROW(basis.add(row(0, std::int64_t{1} << 62, 1, 0, 0)), Overflow);
  // A pivot of -2^63 has no positive counterpart in 64 bits; 1/3 and 1/2^62 have no common
  // denominator there.
  constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
  EXPECT_THROW(Basis().add(Basis::Whole{least, 0, 0, 0, 0}), Overflow);
  EXPECT_THROW(Basis().add({Rat(1, 3), Rat(1, std::int64_t{1} << 62), Rat(0), Rat(0), Rat(0)}), Overflow);
  // The kept row divided by 2 has pivot 1, and 3 times it fits, where 3 times the row itself,
  // 3 * 2^62, would not.
  Basis divided;
  EXPECT_EQ(divided.add(Basis::Whole{2, 0, 0, 0, std::int64_t{1} << 62}), Basis::Outcome::added);
  EXPECT_EQ(divided.add(Basis::Whole{3, 0, 0, 0, 0}), Basis::Outcome::contradiction);
}

}  // namespace
}  // namespace check
