/*
 * Pins known verdicts and ranks on short lines, then tries the largest edge set. Each line is
 * parsed and decided by the row-by-row, whole-system and big-integer paths, which must agree; the
 * rank test looks at the equations beneath three of those verdicts.
 */
#include "classify.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bigclassify.hpp"
#include "equations.hpp"
#include "exact.hpp"
#include "make.hpp"
#include "rank.hpp"

namespace check {
namespace {

TEST(Classify, VerdictsOfTheWorkedLines) {
  const struct {
    const char* line;
    Verdict verdict;
  } cases[] = {
      {"0,1|0,1|0|0", Verdict::untested},    {"0|1|2|3", Verdict::untested},
      {"0|0|0|0,1,2", Verdict::safe},        {"0|0|0|1,0,3,2", Verdict::infeasible},
      {"1,2,3|0|0|0,1", Verdict::infeasible}, {"1,2,1,2|3|2|0", Verdict::dangerous},
      {"0,1,0|1|2|3", Verdict::safe},
  };
  // Both ways of deciding a line agree on each, apart and through classify.
  for (const auto& c : cases) {
    EXPECT_EQ(classify(parsed(c.line)), c.verdict) << c.line;
    // No fallback stands behind this call, so an Overflow would fail the test.
    EXPECT_EQ(classify64(parsed(c.line)), c.verdict) << c.line;
    // Called directly because classify turns to big integers only after an Overflow.
    EXPECT_EQ(bigclassify(parsed(c.line)), c.verdict) << c.line;
  }
}

TEST(Classify, RanksOfTheWorkedLines) {
  const Equations safe = equations(derive(parsed("0|0|0|0,1,2")));
  EXPECT_EQ(rank4(safe.system), 1);
  EXPECT_EQ(rankmat(safe.system), 1);
  // Rank 3 without the right-hand side and 4 with it: the rows contradict each other, hence
  // infeasible.
  const Equations infeasible = equations(derive(parsed("0|0|0|1,0,3,2")));
  EXPECT_EQ(rank4(infeasible.system), 3);
  EXPECT_EQ(rankmat(infeasible.system), 4);
  Matrix extended = equations(derive(parsed("1,2,1,2|3|2|0"))).system;
  EXPECT_EQ(rank4(extended), 3);
  EXPECT_EQ(rankmat(extended), 3);
  // Equal ranks of 3 make the system solvable but leave one of the four unknowns free. The probe
  // raises the rank to 4, which is what makes this line dangerous.
  extended.push(equations(derive(parsed("1,2,1,2|3|2|0"))).probes[0]);
  EXPECT_EQ(rankmat(extended), 4);
}

TEST(Classify, SixteenEdgesFitTheMatrix) {
  // Every pair of nodes, self-loops included: 16 edges, the largest system a usable line can
  // give (75 rows, and 76 with a probe).
  const Config all = parsed("0,0,1,1,2,2,3,3,0,2,0,3,1,3,2,1,0|1,0,2,0,3,1,2,3,2|2|3");
  const FullTables t = derive(all);
  EXPECT_EQ(t.edges.size(), 16);
  // One edge is the reference; the other 15 give a row for each of the orders 0 to 4, so 15 * 5 =
  // 75.
  EXPECT_EQ(equations(t).system.size(), 75u);
  const reference::Exact exact = reference::exact(all);
  EXPECT_EQ(exact.system.size(), 75u);
  EXPECT_EQ(classify(all), exact.verdict);
  EXPECT_EQ(classify64(all), exact.verdict);
  EXPECT_EQ(bigclassify(all), exact.verdict);
}

}  // namespace
}  // namespace check
