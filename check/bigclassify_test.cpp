#include "bigclassify.hpp"

#include <gtest/gtest.h>

#include <string>

#include "classify.hpp"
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
