/*
 * Runs the operators of Checked beside the limits of std::int64_t. One loop takes each row of a
 * table through the operation it names and expects either the exact result or an Overflow, so a
 * range check that is off by one shows up.
 */
#include "checked.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace check {
namespace {

constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
// The range is lopsided, min being -max - 1: max * -1 fits, while min * -1 and 0 - min would both
// need max + 1.
constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();

enum class Op { add, sub, mul };

// Each operation at both ends of the 64-bit range: the result that just fits, and the one that
// just does not, which must throw rather than wrap.
TEST(Checked, ResultsAtTheEdgesFitOrThrow) {
  // 3,037,000,499 is the largest integer whose square fits; the square of the next,
  // 9,223,372,037,000,250,000, is past max.
  const struct {
    Op op;
    std::int64_t a, b;
    bool fits;
    // Not read where fits is false; those rows just hold 0.
    std::int64_t expected;
  } cases[] = {
      {Op::add, max - 1, 1, true, max},   {Op::add, max, 1, false, 0},
      {Op::add, min + 1, -1, true, min},  {Op::add, min, -1, false, 0},
      {Op::sub, min + 1, 1, true, min},   {Op::sub, min, 1, false, 0},
      {Op::sub, -1, max, true, min},      {Op::sub, -2, max, false, 0},
      {Op::sub, max - 1, -1, true, max},  {Op::sub, 0, min, false, 0},
      {Op::mul, max, -1, true, -max},     {Op::mul, min, -1, false, 0},
      {Op::mul, std::int64_t{1} << 62, 2, false, 0},  {Op::mul, -(std::int64_t{1} << 62), 2, true, min},
      {Op::mul, 3'037'000'499, 3'037'000'499, true, 9'223'372'030'926'249'001},
      {Op::mul, 3'037'000'500, 3'037'000'500, false, 0},
  };
  for (const auto& c : cases) {
    // A lambda, so that the operation runs inside EXPECT_THROW; each call starts afresh from a.
    const auto compute = [&] {
      Checked x = c.a;
      switch (c.op) {
        case Op::add: return x += c.b;
        case Op::sub: return x -= c.b;
        case Op::mul: return x = x * Checked(c.b);
      }
      return x;
    };
    if (c.fits)
      EXPECT_EQ(static_cast<std::int64_t>(compute()), c.expected) << static_cast<int>(c.op) << " " << c.a << " " << c.b;
    else
      EXPECT_THROW(compute(), Overflow) << static_cast<int>(c.op) << " " << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace check
