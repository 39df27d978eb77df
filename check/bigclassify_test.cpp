#include "bigclassify.hpp"

#include <gtest/gtest.h>

#include <string>

#include "classify.hpp"
#include "exact.hpp"
#include "overflow.hpp"
#include "reader.hpp"

namespace check {
namespace {

// pattern, written count times, joined by ','.
std::string repeat(const std::string& pattern, int count) {
  std::string text = pattern;
  for (int i = 1; i < count; ++i) text += "," + pattern;
  return text;
}

Config config(const std::string& line) {
  Config c;
  EXPECT_EQ(parseline(line, c), "") << line.substr(0, 40);
  return c;
}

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
    const Config config = check::config(c.line);
    EXPECT_THROW(classify64(config), Overflow) << c.what;
    if (c.walksfit) {
      EXPECT_NO_THROW(derive(config)) << c.what;
    } else {
      EXPECT_THROW(derive(config), Overflow) << c.what;
    }
    EXPECT_EQ(classify(config), c.verdict) << c.what;
    EXPECT_EQ(bigclassify(config), c.verdict) << c.what;
    EXPECT_EQ(reference::exact(config).verdict, c.verdict) << c.what;
  }
}

TEST(Bigclassify, AgreesWithTheSixtyFourBitPathOnTheWorkedLines) {
  const struct {
    const char* line;
    Verdict verdict;
  } cases[] = {
      {"0,1|0,1|0|0", Verdict::untested},     {"0|1|2|3", Verdict::untested},
      {"0|0|0|0,1,2", Verdict::safe},         {"0|0|0|1,0,3,2", Verdict::infeasible},
      {"1,2,3|0|0|0,1", Verdict::infeasible}, {"1,2,1,2|3|2|0", Verdict::dangerous},
      {"0,1,0|1|2|3", Verdict::safe},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bigclassify(config(c.line)), c.verdict) << c.line;
    EXPECT_EQ(classify64(config(c.line)), c.verdict) << c.line;
  }
}

TEST(Bigrank, TableOfMatrices) {
  const auto row = [](long a, long b, long c, long d, long e) { return BigRow{a, b, c, d, e}; };
  const mpz_class huge("123456789012345678901234567890");
  const struct {
    const char* what;
    BigRows rows;
    int rank4, rankmat;
  } cases[] = {
      {"empty", {}, 0, 0},
      {"right-hand side alone", {row(0, 0, 0, 0, 5)}, 0, 1},
      {"zero row", {row(0, 0, 0, 0, 0)}, 0, 0},
      {"inconsistent", {row(1, 2, 3, 4, 5), row(2, 4, 6, 8, 11)}, 1, 2},
      {"pivot below", {row(0, 1, 0, 0, 0), row(1, 0, 0, 0, 0)}, 2, 2},
      {"three rows inconsistent", {row(1, 1, 0, 0, 1), row(0, 1, 1, 0, 2), row(1, 2, 1, 0, 4)}, 2, 3},
      {"three rows consistent", {row(1, 1, 0, 0, 1), row(0, 1, 1, 0, 2), row(1, 2, 1, 0, 3)}, 2, 2},
      {"unit rows and ones",
       {row(1, 0, 0, 0, 0), row(0, 1, 0, 0, 0), row(0, 0, 1, 0, 0), row(0, 0, 0, 1, 0), row(0, 0, 0, 0, 1),
        row(1, 1, 1, 1, 1)},
       4, 5},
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
