#include "rat.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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

TEST(Rat, NzLooksAtTheNumeratorOnlyAndUnitAtBothFields) {
  const struct {
    Rat value;
    bool nz, unit;
  } cases[] = {
      {Rat(0), false, false},    {raw(0, 0), false, false},  {Rat(-3), true, false},
      {raw(1, 0), true, false},  {raw(-1, 0), true, false},  {Rat(1), true, true},
      {Rat(-1), true, true},     {Rat(1, 2), true, false},   {Rat(-1, 3), true, false},
      {Rat(2), true, false},     {Rat(max), true, false},    {Rat(min), true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nz(c.value), c.nz) << c.value.num << "/" << c.value.den;
    EXPECT_EQ(unit(c.value), c.unit) << c.value.num << "/" << c.value.den;
  }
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
  // Fields that are not normalised can take even the 128-bit sum of products past its range.
  EXPECT_THROW(raw(min, min) + raw(min, min), Overflow);
}

TEST(Rat, SubmulGivesTheValueOfTheOperators) {
  // submul(x, f, y) sets x to x - f * y: the integer fast path, cross-reduction of fractions, and
  // the operators for zero denominators, each against an exact expected value and, where the
  // operators can form it, against x - (f * y).
  constexpr std::int64_t p62 = std::int64_t{1} << 62, p40 = std::int64_t{1} << 40, p30 = std::int64_t{1} << 30;
  const struct {
    const char* what;
    Rat x, f, y, expected;
  } cases[] = {
      {"integers", Rat(7), Rat(2), Rat(3), Rat(1)},
      {"the least 64-bit value, exactly", Rat(-p62), Rat(std::int64_t{1} << 31), Rat(std::int64_t{1} << 31), Rat(min)},
      {"the greatest, exactly", Rat(-1), Rat(-1), Rat(max), Rat(max - 1)},
      {"a difference of the greatest", Rat(max - 1), Rat(-1), Rat(1), Rat(max)},
      {"a difference of the least", Rat(min + 1), Rat(1), Rat(1), Rat(min)},
      {"from the greatest to the least", Rat(-1), Rat(max), Rat(1), Rat(min)},
      {"from the least to the greatest", Rat(-1), Rat(min), Rat(1), Rat(max)},
      {"denominator product beyond 64 bits", Rat(1, p40), Rat(1, p30), Rat(1, p30), Rat((1 << 20) - 1, p40 << 20)},
      {"reduced across the operands", Rat(3, 4), Rat(4, 9), Rat(9, 8), Rat(1, 4)},
      {"integer minus a fraction", Rat(2), Rat(1, 3), Rat(3, 5), Rat(9, 5)},
      {"fraction minus an integer", Rat(1, 3), Rat(2), Rat(1), Rat(-5, 3)},
      {"zero comes out as 0/1", Rat(1, 6), Rat(1, 2), Rat(1, 3), raw(0, 1)},
      {"gcds below the table's edge", Rat(5, 63), Rat(1), Rat(2, 63), Rat(1, 21)},
      {"gcds at the table's edge", Rat(5, 64), Rat(1), Rat(1, 64), Rat(1, 16)},
      {"gcds across the table's edge", Rat(1, 63), Rat(1), Rat(1, 64), Rat(1, 4032)},
      {"gcd 65 and 26", Rat(27, 65), Rat(1), Rat(1, 65), Rat(2, 5)},
      {"x with a zero denominator", raw(1, 0), Rat(1), Rat(1), raw(1, 0)},
      {"f with a zero denominator", Rat(3), raw(1, 0), Rat(0), raw(0, 0)},
      {"y with a zero denominator", Rat(3), Rat(-2), raw(-1, 0), raw(-1, 0)},
      {"x not in lowest terms", raw(2, 4), Rat(1), Rat(1, 3), Rat(1, 6)},
      {"f not in lowest terms", Rat(1), raw(3, 9), Rat(1, 2), Rat(5, 6)},
      {"y not in lowest terms", Rat(1, 2), Rat(1, 5), raw(5, 10), Rat(2, 5)},
      {"an integer with a denominator", raw(6, 3), raw(4, 2), Rat(1), Rat(0)},
  };
  // submulintegers, the step for integers known to be such, gives the same on every case of
  // integers.
  for (const auto& c : cases) {
    Rat x = c.x;
    submul(x, c.f, c.y);
    EXPECT_EQ(x, c.expected) << c.what;
    EXPECT_EQ(x, c.x - c.f * c.y) << c.what;
    if (integral(c.x) && integral(c.f) && integral(c.y)) {
      Rat whole = c.x;
      submulintegers(whole, c.f, c.y);
      EXPECT_EQ(whole, c.expected) << c.what << ", integers";
    }
  }
  // Results that do not fit throw, on the fast path and off it: past either end of the 64-bit
  // range in the difference alone, whose product fits, and in the product.
  const struct {
    const char* what;
    Rat x, f, y;
  } over[] = {{"difference one below the least", Rat(min), Rat(1), Rat(1)},
              {"difference one above the greatest", Rat(max), Rat(-1), Rat(1)},
              {"difference below the least from a product of the greatest", Rat(-2), Rat(max), Rat(1)},
              {"difference above the greatest from a product of the least", Rat(1), Rat(min), Rat(1)},
              {"product above the greatest", Rat(p62), Rat(3), Rat(p62)},
              {"product below the least, difference back in range", Rat(-1), Rat(-max), Rat(2)},
              {"fractions", Rat(1, std::int64_t{1} << 32), Rat(1), Rat(1, (std::int64_t{1} << 32) + 1)}};
  for (const auto& c : over) {
    Rat x = c.x;
    EXPECT_THROW(submul(x, c.f, c.y), Overflow) << c.what;
    if (integral(c.x) && integral(c.f) && integral(c.y)) {
      Rat whole = c.x;
      EXPECT_THROW(submulintegers(whole, c.f, c.y), Overflow) << c.what << ", integers";
    }
  }
}

// The reference arithmetic: each operator's documented formula evaluated on the fields in GMP's
// integers, then normalised apart from the code under test. A zero denominator, which mpq_class
// cannot hold, keeps only the sign of its numerator: 1/0, -1/0 or 0/0. Nothing when the normal
// form does not fit in 64 bits.
using Exact = std::optional<Rat>;

mpz_class big(std::int64_t x) { return mpz_class(std::to_string(x)); }

Exact normalised(const mpz_class& n, const mpz_class& d) {
  if (d == 0) return raw(sgn(n), 0);
  mpq_class q(n, d);
  q.canonicalize();
  const mpz_class& qn = q.get_num();
  const mpz_class& qd = q.get_den();
  if (!qn.fits_slong_p() || !qd.fits_slong_p()) return std::nullopt;
  return raw(qn.get_si(), qd.get_si());
}

enum class Op { add, sub, mul, div };

Exact reference(Op op, Rat a, Rat b) {
  const mpz_class an = big(a.num), ad = big(a.den), bn = big(b.num), bd = big(b.den);
  switch (op) {
    case Op::add: return normalised(an * bd + ad * bn, ad * bd);
    case Op::sub: return normalised(an * bd - ad * bn, ad * bd);
    case Op::mul: return normalised(an * bn, ad * bd);
    case Op::div: return normalised(an * bd, ad * bn);
  }
  return std::nullopt;
}

// x - (f * y), each operator's result normalised as the operators give it.
Exact reference(Rat x, Rat f, Rat y) {
  const Exact product = reference(Op::mul, f, y);
  return product ? reference(Op::sub, x, *product) : std::nullopt;
}

Rat apply(Op op, Rat a, Rat b) {
  switch (op) {
    case Op::add: return a + b;
    case Op::sub: return a - b;
    case Op::mul: return a * b;
    case Op::div: return a / b;
  }
  return {};
}

// What a computation gave: its fields, or "Overflow".
std::string shown(const Exact& r) { return r ? std::to_string(r->num) + "/" + std::to_string(r->den) : "Overflow"; }

template <class Compute>
std::string outcome(Compute&& compute) {
  try {
    return shown(compute());
  } catch (const Overflow&) {
    return shown(std::nullopt);
  }
}

constexpr std::int64_t p32 = std::int64_t{1} << 32;

// Normalised values at the edges: zero and units, fractions and their negations (whose sums are
// zero), the three zero-denominator values, the ends of the 64-bit range, and multiples of powers
// of two whose products and sums are multiples of 2^64, where the 128-bit gcd counts the
// trailing zeros of a zero low word.
const std::vector<Rat> edges = {
    Rat(0),          Rat(1),         Rat(-1),        Rat(2),           Rat(3, 4),        Rat(-3, 4),
    Rat(-5, 7),      raw(1, 0),      raw(-1, 0),     raw(0, 0),        Rat(max),         Rat(min),
    Rat(max - 1),    Rat(1, max),    Rat(-1, max),   Rat(p32),         Rat(-p32),        Rat(p32, 3),
    Rat(3 * p32),    Rat(1, p32),    Rat(-3, p32),   Rat(3, 2 * p32),  Rat(std::int64_t{1} << 62),
};

TEST(Rat, EveryOperatorOnEdgeValuesAgainstExactArithmetic) {
  // Every ordered pair of edge values through every operator, and operands whose fields are
  // not normalised, among them 2^32/2^33 whose products put 2^64 in both 128-bit fields.
  std::vector<Rat> operands = edges;
  for (const Rat r : {raw(2, -4), raw(0, 5), raw(6, 0), raw(-6, 0), raw(0, -3), raw(p32, 2 * p32), raw(-p32, p32)})
    operands.push_back(r);
  int zeros = 0, overflows = 0;
  for (const Op op : {Op::add, Op::sub, Op::mul, Op::div})
    for (const Rat a : operands)
      for (const Rat b : operands) {
        const Exact expected = reference(op, a, b);
        zeros += expected && expected->num == 0;
        overflows += !expected;
        EXPECT_EQ(outcome([&] { return Exact(apply(op, a, b)); }), shown(expected))
            << "operator " << static_cast<int>(op) << " on " << a.num << "/" << a.den << " and " << b.num << "/" << b.den;
      }
  // The pairs hold many zero results and many that do not fit.
  EXPECT_GT(zeros, 100);
  EXPECT_GT(overflows, 100);
}

TEST(Rat, SubmulOnEdgeValuesAgainstExactArithmetic) {
  // Every triple of edge values: the fused step gives the value of x - (f * y), 0 as 0/1, the
  // zero-denominator operands through the formulas (never into the cross-reduction, whose gcds
  // would divide by zero), and Overflow exactly where the operators throw it.
  int zeros = 0, infinite = 0;
  for (const Rat x : edges)
    for (const Rat f : edges)
      for (const Rat y : edges) {
        const Exact expected = reference(x, f, y);
        zeros += expected && expected->num == 0 && expected->den == 1;
        infinite += expected && expected->den == 0;
        EXPECT_EQ(outcome([&] {
                    Rat r = x;
                    submul(r, f, y);
                    return Exact(r);
                  }),
                  shown(expected))
            << "x " << x.num << "/" << x.den << ", f " << f.num << "/" << f.den << ", y " << y.num << "/" << y.den;
      }
  EXPECT_GT(zeros, 50);
  EXPECT_GT(infinite, 50);
}

TEST(Rat, ResultsWithMultiplesOfTwoToTheSixtyFourInTheWideFields) {
  // Worked cases whose 128-bit numerator or denominator has a zero low word.
  const struct {
    Rat got;
    Rat expected;
  } cases[] = {
      {raw(p32, 2 * p32) * raw(p32, 2 * p32), Rat(1, 4)},  // 2^64 / 2^66
      {raw(3 * p32, p32) * raw(p32, 2 * p32), Rat(3, 2)},  // 3 * 2^64 / 2^65
      {Rat(1, p32) + Rat(1, p32), Rat(1, p32 / 2)},        // 2^33 / 2^64
      {Rat(3, 2 * p32) + Rat(1, 2 * p32), Rat(1, p32 / 2)},  // 2^35 / 2^66
      {Rat(1, p32) - Rat(1, p32), Rat(0)},                 // 0 / 2^64
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
  EXPECT_THROW(Rat(p32) * Rat(p32), Overflow);                    // 2^64 / 1
  EXPECT_THROW(Rat(p32, 3) * Rat(p32, 5), Overflow);              // 2^64 / 15
}

TEST(Gcd, BinaryMethod) {
  const struct {
    std::uint64_t a, b, g;
  } cases[] = {{0, 0, 0}, {0, 9, 9}, {9, 0, 9}, {12, 18, 6}, {17, 5, 1}, {1u << 20, 3u << 12, 1u << 12},
               {63, 42, 21}, {64, 48, 16}, {63, 64, 1}, {65, 26, 13}, {0, 63, 63}, {64, 0, 64},
               {std::uint64_t{1} << 63, std::uint64_t{1} << 63, std::uint64_t{1} << 63}};
  for (const auto& c : cases) EXPECT_EQ(gcd(c.a, c.b), c.g) << c.a << " " << c.b;
}

}  // namespace
}  // namespace check
