#pragma once

#include <cstdint>
#include <limits>

#include "overflow.hpp"

namespace check {

// An exact rational number num/den, a plain two-word value that owns nothing.
//
// Every value made by construction or by an operator is normalised: den is never negative; when
// den is positive, num/den is in lowest terms and zero is 0/1. A zero denominator arises only
// from one in the formula (a division by zero, or an operand that already has one); such a
// value is held as 1/0 or -1/0 after the sign of its numerator, or 0/0. Nothing is reported for
// it: the operators go on computing with the same formulas.
//
// Results are exact or not made at all: where the normalised result does not fit in 64 bits,
// construction and the operators throw Overflow.
struct Rat {
  std::int64_t num = 0;
  std::int64_t den = 1;

  constexpr Rat() = default;
  // n/1, which is normalised as it stands.
  constexpr Rat(std::int64_t n) : num(n) {}
  // Takes num/den in any form, including den <= 0, and normalises it.
  Rat(std::int64_t n, std::int64_t d);

  friend bool operator==(const Rat&, const Rat&) = default;
};

// Each operator forms the numerator and denominator as plain products of the operands' fields,
//   a + b = (a.num*b.den + a.den*b.num) / (a.den*b.den)
//   a - b = (a.num*b.den - a.den*b.num) / (a.den*b.den)
//   a * b = (a.num*b.num) / (a.den*b.den)
//   a / b = (a.num*b.den) / (a.den*b.num)
// and returns that pair normalised. Operands need not be normalised.
//
// Integer operands, the common case in elimination, take an inline path without a gcd.
namespace detail {
Rat add(Rat a, Rat b);
Rat sub(Rat a, Rat b);
Rat mul(Rat a, Rat b);
Rat div(Rat a, Rat b);
Rat submul(Rat x, Rat f, Rat y);
}  // namespace detail

inline Rat operator+(Rat a, Rat b) {
  std::int64_t n;
  if (a.den == 1 && b.den == 1 && !__builtin_add_overflow(a.num, b.num, &n)) return Rat(n);
  return detail::add(a, b);
}

inline Rat operator-(Rat a, Rat b) {
  std::int64_t n;
  if (a.den == 1 && b.den == 1 && !__builtin_sub_overflow(a.num, b.num, &n)) return Rat(n);
  return detail::sub(a, b);
}

inline Rat operator*(Rat a, Rat b) {
  std::int64_t n;
  if (a.den == 1 && b.den == 1 && !__builtin_mul_overflow(a.num, b.num, &n)) return Rat(n);
  return detail::mul(a, b);
}

inline Rat operator/(Rat a, Rat b) {
  // By 1 or -1, the usual pivot: a's value or its negation, already in lowest terms.
  if (a.den == 1 && b.den == 1 && (b.num == 1 || b.num == -1) && a.num != std::numeric_limits<std::int64_t>::min())
    return Rat(a.num * b.num);
  return detail::div(a, b);
}

// True when a is an integer held as n/1.
inline bool integral(Rat a) { return a.den == 1; }

// Sets x to x - f * y, the step of elimination, with the value that x - (f * y) gives, normalised.
// Operands with positive denominators are brought to lowest terms and reduced across each other
// (Knuth, TAOCP 4.5.1), which needs fewer and smaller gcds than the two operators; operands with
// a zero or negative denominator go through the operators.
inline void submul(Rat& x, Rat f, Rat y) {
  std::int64_t product, difference;
  if (integral(x) && integral(f) && integral(y) && !__builtin_mul_overflow(f.num, y.num, &product) &&
      !__builtin_sub_overflow(x.num, product, &difference)) {
    x.num = difference;
    return;
  }
  x = detail::submul(x, f, y);
}

// Sets x to x - f * y for integers x, f and y, which the caller knows them to be: the step of an
// elimination whose rows hold integers, without submul's tests of the denominators. Throws
// Overflow where the product or the difference leaves 64 bits, as submul does for integers.
inline void submulintegers(Rat& x, Rat f, Rat y) {
  std::int64_t product, difference;
  if (__builtin_mul_overflow(f.num, y.num, &product) || __builtin_sub_overflow(x.num, product, &difference))
    throw Overflow();
  x.num = difference;
}

// True when a is 1 or -1.
inline bool unit(Rat a) { return a.den == 1 && (a.num == 1 || a.num == -1); }

// True when the numerator is not 0; the denominator is not looked at.
inline bool nz(Rat a) { return a.num != 0; }

// True when the denominator is not 0.
inline bool finite(Rat a) { return a.den != 0; }

// The normalised form of a's fields, which may have been set in any form.
inline Rat normal(Rat a) { return a.den == 1 ? a : Rat(a.num, a.den); }

// The greatest common divisor, gcd(x, 0) = gcd(0, x) = x.
std::uint64_t gcd(std::uint64_t a, std::uint64_t b);

// |x|, which fits an unsigned 64-bit value also for the least signed one.
inline std::uint64_t magnitude(std::int64_t x) {
  return x < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
}

}  // namespace check
