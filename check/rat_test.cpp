#include "rat.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace check {

void PrintTo(const Rat& r, std::ostream* os) { *os << r.num << "/" << r.den; }

namespace {

// Fields as given, not normalised.
Rat raw(std::int64_t n, std::int64_t d) {
  Rat r;
  r.num = n;
  r.den = d;
  return r;
}

constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();

TEST(Rat, ConstructionNormalises) {
  const struct {
    Rat made;
    Rat expected;
  } cases[] = {
      {Rat(), raw(0, 1)},          {Rat(0), raw(0, 1)},          {Rat(-7), raw(-7, 1)},
      {Rat(4, -6), raw(-2, 3)},    {Rat(0, -5), raw(0, 1)},      {Rat(6, 0), raw(1, 0)},
      {Rat(-6, 0), raw(-1, 0)},    {Rat(0, 0), raw(0, 0)},       {Rat(max, max), raw(1, 1)},
      {Rat(min, min), raw(1, 1)},  {Rat(min, 2), raw(min / 2, 1)}, {Rat(2, min), raw(-1, -(min / 2))},
  };
  for (const auto& c : cases) EXPECT_EQ(c.made, c.expected);
  EXPECT_THROW(Rat(min, -1), Overflow);
  EXPECT_THROW(Rat(1, min), Overflow);
}

TEST(Rat, OperatorsFormPlainProductsThenNormalise) {
  const Rat half = Rat(1, 2), third = Rat(1, 3);
  const Rat a = raw(-2, 3), b = raw(4, -6);
  const struct {
    Rat got;
    Rat expected;
  } cases[] = {
      {half + third, raw(5, 6)},          {half - third, raw(1, 6)},
      {half * third, raw(1, 6)},          {half / third, raw(3, 2)},
      {Rat(12) + Rat(8), raw(20, 1)},     {Rat(12) - Rat(8), raw(4, 1)},
      {Rat(12) * Rat(8), raw(96, 1)},     {Rat(12) / Rat(8), raw(3, 2)},
      {a + b, raw(-4, 3)},                {a - b, raw(0, 1)},
      {a * b, raw(4, 9)},                 {a / b, raw(1, 1)},
      {raw(6, 4) + raw(0, 5), raw(3, 2)}, {raw(2, -4) + Rat(1), raw(1, 2)},
      {raw(2, -4) - Rat(1), raw(-3, 2)},  {raw(2, -4) * Rat(1), raw(-1, 2)},
      {raw(0, 5) + raw(0, -3), raw(0, 1)}, {Rat(3, 4) * Rat(0), raw(0, 1)},
      {Rat(-5, 7) - Rat(-5, 7), raw(0, 1)}, {Rat(3, 4) / Rat(0), raw(1, 0)},
      {Rat(-3) / Rat(0), raw(-1, 0)},     {Rat(0) / Rat(0), raw(0, 0)},
      {Rat(5) + raw(0, 0), raw(0, 0)},    {raw(5, 0) + Rat(1), raw(1, 0)},
      {raw(1, 0) - raw(1, 0), raw(0, 0)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(Rat, NzLooksAtTheNumeratorOnly) {
  EXPECT_FALSE(nz(Rat(0)));
  EXPECT_FALSE(nz(raw(0, 0)));
  EXPECT_TRUE(nz(Rat(-3)));
  EXPECT_TRUE(nz(raw(1, 0)));
  EXPECT_TRUE(nz(raw(-1, 0)));
}

TEST(Rat, ResultsThatFitAreExactEvenWhenTheProductsDoNot) {
  // The unreduced products leave 64 bits; the reduced results do not.
  EXPECT_EQ(Rat(3'000'000'000'000'000'000, 7) * Rat(7, 3), Rat(1'000'000'000'000'000'000));
  EXPECT_EQ(Rat(max, 3) - Rat(max, 3), Rat(0));
  EXPECT_EQ(Rat(max) / Rat(max), Rat(1));
  EXPECT_EQ(Rat(min) + Rat(max), Rat(-1));
  EXPECT_EQ(Rat(1, max) + Rat(1, max), Rat(2, max));
}

TEST(Rat, ResultsThatDoNotFitThrow) {
  EXPECT_THROW(Rat(max) + Rat(1), Overflow);
  EXPECT_THROW(Rat(min) - Rat(1), Overflow);
  EXPECT_THROW(Rat(max) * Rat(2), Overflow);
  EXPECT_THROW(Rat(min) / Rat(-1), Overflow);
  EXPECT_THROW(Rat(1, max) + Rat(1, max - 1), Overflow);
  EXPECT_THROW(Rat(max, 2) * Rat(max, 3), Overflow);
}

TEST(Gcd, BinaryMethod) {
  const struct {
    std::uint64_t a, b, g;
  } cases[] = {{0, 0, 0}, {0, 9, 9}, {9, 0, 9}, {12, 18, 6}, {17, 5, 1}, {1u << 20, 3u << 12, 1u << 12},
               {std::uint64_t{1} << 63, std::uint64_t{1} << 63, std::uint64_t{1} << 63}};
  for (const auto& c : cases) EXPECT_EQ(gcd(c.a, c.b), c.g) << c.a << " " << c.b;
}

}  // namespace
}  // namespace check
