#include "verdicts.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis.hpp"
#include "exact.hpp"
#include "shortlines.hpp"

namespace check {
namespace {

using reference::Nodes;

// Lines of generated and random configurations, each followed a few lines later by relabelled
// copies, so that classes come back after other classes have taken their slots in a small table.
std::vector<Nodes> stream(std::size_t configs) {
  std::mt19937_64 random(2025);
  const auto perms = reference::relabellings();
  std::vector<Nodes> all;
  std::vector<Nodes> recent;
  for (std::size_t n = 0; n < configs; ++n) {
    const Nodes c = n % 2 == 0 ? reference::generatedconfig(random) : reference::randomconfig(random);
    all.push_back(c);
    recent.push_back(c);
    if (recent.size() > 6) recent.erase(recent.begin());
    const Nodes& back = recent[random() % recent.size()];
    all.push_back(reference::relabel(back, perms[random() % perms.size()]));
  }
  return all;
}

TEST(Verdicts, EveryLineGetsItsOwnVerdictWhateverTheTableSize) {
  // Tables of 1, 2 and 4 slots, where nearly every line evicts another class, the default one,
  // and none: each line's verdict is that of the exact reference for that line.
  std::vector<Verdicts> tables;
  for (const std::size_t slots : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4}, Verdicts::slots})
    tables.emplace_back(slots);
  std::size_t found = 0;
  for (const Nodes& c : stream(1500)) {
    const std::string line = reference::join(c);
    const Verdict want = reference::exact(c).verdict;
    for (Verdicts& table : tables) {
      Short s;
      ASSERT_TRUE(shortform(line, s));
      found += table.find(canonical(s)).has_value();
      EXPECT_EQ(table.line(line), want) << line;
    }
  }
  // The small tables were hit as well as missed.
  EXPECT_GT(found, 1500u);
}

TEST(Verdicts, OtherLinesAreNotTaken) {
  Verdicts table;
  for (const char* line : {"0|1|2|3,0,1,2,3,0,1", "0|1|2|3\r", "0|1|2| 3", "0|1|2|3|", "0|1|2", "0|1|2|4"})
    EXPECT_EQ(table.line(line), std::nullopt) << line;
}

TEST(Verdicts, SlotHoldsTheWholeKeyAndItsVerdict) {
  // One slot, so that every key meets every other there. The keys of the longest paths fill all
  // 56 bits: six nodes 3 in every path, and each of the bits alone flipped.
  Short s;
  ASSERT_TRUE(shortform("3,3,3,3,3,3|3,3,3,3,3,3|3,3,3,3,3,3|3,3,3,3,3,3", s));
  const Key full = s.paths;
  ASSERT_TRUE(shortform("0,0,0,0,0,0|0,0,0,0,0,0|0,0,0,0,0,0|0,0,0,0,0,0", s));
  const Key low = s.paths;
  for (const Key key : {full, low}) {
    for (const Verdict v : {Verdict::untested, Verdict::infeasible, Verdict::safe, Verdict::dangerous}) {
      Verdicts one(1);
      EXPECT_EQ(one.find(key), std::nullopt);
      one.store(key, v);
      EXPECT_EQ(one.find(key), v);
      for (int bit = 0; bit < 56; ++bit) EXPECT_EQ(one.find(key ^ (Key{1} << bit)), std::nullopt) << bit;
    }
  }
}

TEST(Verdicts, PairOfSlotsKeepsTheLastTwoClasses) {
  // Two slots, one pair: every key falls in it.
  Verdicts two(2);
  const Key first = 0x10004000400040u, second = 0x10004000400041u, third = 0x10004000400042u;
  two.store(first, Verdict::safe);
  two.store(second, Verdict::infeasible);
  EXPECT_EQ(two.find(first), Verdict::safe);
  EXPECT_EQ(two.find(second), Verdict::infeasible);
  two.store(third, Verdict::dangerous);
  EXPECT_EQ(two.find(first), std::nullopt);
  EXPECT_EQ(two.find(second), Verdict::infeasible);
  EXPECT_EQ(two.find(third), Verdict::dangerous);
}

TEST(Verdicts, BucketKeepsTheLastFourClasses) {
  // Four slots, one bucket: every key falls in it, and the fifth class stored drops the first.
  Verdicts four(4);
  const Key keys[] = {0x10004000400040u, 0x10004000400041u, 0x10004000400042u, 0x10004000400043u, 0x10004000400044u};
  const Verdict verdicts[] = {Verdict::safe, Verdict::infeasible, Verdict::dangerous, Verdict::untested, Verdict::safe};
  for (std::size_t n = 0; n < 5; ++n) {
    four.store(keys[n], verdicts[n]);
    for (std::size_t k = 0; k <= n; ++k)
      EXPECT_EQ(four.find(keys[k]), k + 4 > n ? std::optional(verdicts[k]) : std::nullopt) << n << " " << k;
  }
}

TEST(Verdicts, SizeIsAPowerOfTwo) {
  for (const std::size_t slots : {std::size_t{3}, std::size_t{6}, (std::size_t{1} << 24) + 1, std::size_t{1} << 25})
    EXPECT_THROW(Verdicts{slots}, std::invalid_argument) << slots;
}

TEST(Verdicts, RunCountsTheSameWithAnyTable) {
  std::string text;
  for (const Nodes& c : stream(800)) text += reference::join(c) + "\n";
  text += "1,2,1,2|3|2|0\n0|1|2|3,0,1,2,3,0,1\n 0|0|0|0,1,2\n";
  const auto tallied = [&](std::size_t slots) {
    Analysis analysis(slots);
    EXPECT_TRUE(analysis.feed(text) && analysis.finish());
    return report(analysis.tally());
  };
  const std::string none = tallied(0);
  EXPECT_EQ(tallied(1), none);
  EXPECT_EQ(tallied(4), none);
  EXPECT_EQ(tallied(Verdicts::slots), none);
}

}  // namespace
}  // namespace check
