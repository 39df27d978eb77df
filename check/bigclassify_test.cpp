#include "bigclassify.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "classify.hpp"
#include "equations.hpp"
#include "exact.hpp"
#include "make.hpp"
#include "overflow.hpp"

namespace check {
namespace {

TEST(Bigclassify, LinesBeyondSixtyFourBitsGetTheirExactVerdicts) {
  // Periodic long paths: the 64-bit path stops with Overflow, in the walk counts or in the
  // rational elimination, and classify decides the line again with big integers. Each verdict is
  // also that of the exact rationals of the reference.
  const struct {
    const char* what;
    std::string line;
    bool walksfit;
    Verdict verdict;
  } cases[] = {
      {"elimination leaves 64 bits", repeat("1,2,0", 226) + "|" + repeat("3,0,1", 196) + "|" + repeat("1,2", 166) + "|1,3",
       true, Verdict::infeasible},
      {"elimination leaves 64 bits, solvable", repeat("0", 700) + "|1,3|0,0|2,0", true, Verdict::safe},
      {"walk counts leave 64 bits", repeat("0", 1449) + "|1,3|0,0|2,0", false, Verdict::safe},
      {"walk count sums leave 64 bits, no single product does",
       repeat("0,1", 725) + "|" + repeat("0,1", 725) + "|2,3|3", false, Verdict::infeasible},
      // With paths of at most L nodes a walk count is at most L^6, and 1448^6 < 2^63 <= 1449^6:
      // the shortest paths whose counts can leave 64 bits. Wrapped alike in every row, the counts
      // would still give the exact verdict, so only the checked sums stop the 64-bit path.
      {"walk counts leave 64 bits alike in every row, at the least length that can",
       repeat("0", 1449) + "|" + repeat("1", 1449) + "|" + repeat("2", 1449) + "|" + repeat("3", 1448) + ",0", false,
       Verdict::safe},
  };
  for (const auto& c : cases) {
    const Config config = parsed(c.line);
    EXPECT_THROW(classify64(config), Overflow) << c.what;
    if (c.walksfit) {
      EXPECT_NO_THROW(derive(config)) << c.what;
    } else {
      EXPECT_THROW(derive(config), Overflow) << c.what;
    }
    // Row by row, a solvable line needs every walk count, so there too they must not wrap.
    if (!c.walksfit && c.verdict != Verdict::infeasible) {
      EXPECT_THROW(decide64(structure(config)), Overflow) << c.what;
    }
    EXPECT_EQ(classify(config), c.verdict) << c.what;
    EXPECT_EQ(bigclassify(config), c.verdict) << c.what;
    EXPECT_EQ(reference::exact(config).verdict, c.verdict) << c.what;
  }
}

TEST(Bigequations, RowsAgreeWithTheSixtyFourBitRowsWhereTheseFit) {
  // Random configurations, most of short paths, some with long ones whose walk counts pass 2^58
  // (checked sums) or leave 64 bits (no 64-bit rows, skipped). Wherever equations builds its
  // rows, the big-integer rows are the same, row for row and in the same order.
  std::mt19937_64 random(15);
  std::uniform_int_distribution<int> node(0, 3), shortlength(1, 6), longlength(700, 2000);
  int compared = 0, checked = 0, skipped = 0;
  for (int n = 0; n < 10000; ++n) {
    Config config;
    for (Path& path : config) {
      const int length = n % 20 == 0 ? longlength(random) : shortlength(random);
      for (int i = 0; i < length; ++i) path.push_back(node(random));
    }
    const ConfigTables structure = check::structure(config);
    if (structure.edges.size() < 2) continue;
    Equations eq;
    try {
      const FullTables tables = derive(config);
      checked += tables.walks[0][6] >= std::int64_t{1} << 58 || tables.walks[3][6] >= std::int64_t{1} << 58;
      eq = equations(tables);
    } catch (const Overflow&) {
      ++skipped;
      continue;
    }
    const BigEquations big = bigequations(structure);
    ASSERT_EQ(big.system.size(), eq.system.size()) << "configuration " << n;
    ASSERT_EQ(big.probes.size(), eq.probes.size()) << "configuration " << n;
    const auto same = [&](const Row& row, const BigRow& bigrow, const char* what, std::size_t i) {
      for (std::size_t k = 0; k < 5; ++k) {
        ASSERT_TRUE(integral(row[k]));
        EXPECT_EQ(mpz_class(std::to_string(row[k].num)), bigrow[k]) << what << " " << i << ", configuration " << n;
      }
    };
    for (std::size_t i = 0; i < eq.system.size(); ++i) same(eq.system[i], big.system[i], "row", i);
    for (std::size_t i = 0; i < eq.probes.size(); ++i) same(eq.probes[i], big.probes[i], "probe", i);
    ++compared;
  }
  EXPECT_GT(compared, 5000);
  EXPECT_GT(checked, 50);
  EXPECT_GT(skipped, 20);
}

TEST(Bigrank, EntriesBeyondSixtyFourBits) {
  // The small matrices are ranked by bigrank beside rank4 and rankmat in the rank tests.
  const mpz_class huge("123456789012345678901234567890");
  const struct {
    const char* what;
    BigRows rows;
    int rank4, rankmat;
  } cases[] = {
      {"a multiple beyond 64 bits", {BigRow{huge, 1, 0, 0, 2}, BigRow{huge * huge, huge, 0, 0, 2 * huge}}, 1, 1},
      {"almost a multiple", {BigRow{huge, 1, 0, 0, 2}, BigRow{huge * huge, huge, 0, 0, 2 * huge + 1}}, 1, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bigrank(c.rows, 4), c.rank4) << c.what;
    EXPECT_EQ(bigrank(c.rows, 5), c.rankmat) << c.what;
  }
}

}  // namespace
}  // namespace check
