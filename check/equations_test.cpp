/*
 * Compares the equations built from a parsed line with rows from another source. The first test
 * spells out the expected rows for small lines; the second takes them from an exact rational
 * reference. Both turn each matrix into integers through one helper, which fails the test on a
 * fraction.
 */
#include "equations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bareiss.hpp"
#include "exact.hpp"
#include "make.hpp"

namespace check {
namespace {

using Ints = std::vector<std::vector<std::int64_t>>;

Ints ints(const Matrix& m) {
  Ints rows;
  const auto integers = reference::integers(m);
  EXPECT_TRUE(integers) << "a fraction among the rows";
  // The failed expectation does not stop the test, so a missing conversion becomes no rows instead
  // of reading an empty optional.
  for (const auto& row : integers.value_or(reference::Rows{})) rows.push_back({row.begin(), row.end()});
  return rows;
}

TEST(Equations, RowsOfTheWorkedLines) {
  const struct {
    const char* line;
    Ints system;
    Ints probes;
  } cases[] = {
      {"0|0|0|0,1,2", Ints(5, {-1, 2, -1, 0, 0}), {{-1, 2, -1, 0, 0}}},
      {"0|0|0|1,0,3,2",
       {{-2, 1, 0, 1, 0}, {-3, 2, 0, 1, 0}, {-3, 2, 0, 1, 0}, {-3, 2, 0, 1, 0}, {-3, 2, 0, 1, 0},
        {-1, 0, -1, 2, -3}, {-6, 2, -1, 5, -6}, {-12, 5, -1, 8, -9}, {-18, 8, -1, 11, -12}, {-24, 11, -1, 14, -15}},
       {{-3, 2, 0, 1, 0}, {-30, 14, -1, 17, -18}}},
      {"1,2,1,2|3|2|0",
       {{0, -2, 2, 0, 0}, {0, -2, 4, -2, 0}, {-2, -2, 6, -2, 3}, {-2, -7, 11, -2, 3}, {-2, -7, 16, -7, 3}},
       {{-7, -7, 21, -7, 9}}},
      {"0,1,0|1|2|3",
       {{-2, 2, 0, 0, 2}, {-6, 6, 0, 0, 6}, {-14, 14, 0, 0, 14}, {-30, 30, 0, 0, 30}, {-62, 62, 0, 0, 62}},
       {{-126, 126, 0, 0, 126}}},
  };
  for (const auto& c : cases) {
    const Equations eq = equations(derive(parsed(c.line)));
    EXPECT_EQ(ints(eq.system), c.system) << c.line;
    EXPECT_EQ(ints(eq.probes), c.probes) << c.line;
  }
  // Reference (0,1), current (1,2), order 0: x[0] gets -1, x[1] gets 1 + 1 and x[2] gets -1; the
  // right-hand side is W[0][1] - W[1][1] = 3 - 1 = 2.
  EXPECT_EQ(ints(equations(derive(parsed("1,2,3|0|0|0,1"))).system)[0], (std::vector<std::int64_t>{-1, 2, -1, 0, 2}));
}

TEST(Equations, LargeWalkCountsAreSummedExactly) {
  // Walk counts from 2^58 up, where the sums are formed with overflow checks: 1300 zeros in
  // path 0 give W[0][6] = 1300^6. Every entry against the exact rationals of the reference.
  const Config c = parsed(repeat("0", 1300) + "|1,3|0,0|2,0");
  const FullTables tables = derive(c);
  // 1300^6 is about 4.8e18, past 2^58 (2.9e17) yet below 2^63 (9.2e18), so the count itself still
  // fits.
  ASSERT_GE(tables.walks[0][6], std::int64_t{1} << 58);
  const Equations eq = equations(tables);
  const reference::Exact exact = reference::exact(c);
  const Ints system = ints(eq.system), probes = ints(eq.probes);
  ASSERT_EQ(system.size(), exact.system.size());
  ASSERT_EQ(probes.size(), exact.probes.size());
  for (std::size_t i = 0; i < system.size(); ++i)
    for (std::size_t k = 0; k < 5; ++k) {
      // Decimal text carries all 64 bits, whatever the width of the long that mpz_class takes.
      EXPECT_EQ(mpq_class(mpz_class(std::to_string(system[i][k]))), exact.system[i][k]) << "row " << i;
      if (i < probes.size()) {
        EXPECT_EQ(mpq_class(mpz_class(std::to_string(probes[i][k]))), exact.probes[i][k]) << "probe " << i;
      }
    }
}

}  // namespace
}  // namespace check
