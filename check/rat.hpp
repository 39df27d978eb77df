#pragma once

#include <cstdint>
#include <stdexcept>

namespace check {

// Raised when an exact result leaves the signed 64-bit range. Carries "arithmetic overflow".
struct Overflow : std::overflow_error {
  Overflow() : std::overflow_error("arithmetic overflow") {}
};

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
  // Takes num/den in any form, including den <= 0, and normalises it.
  Rat(std::int64_t n, std::int64_t d = 1);

  friend bool operator==(const Rat&, const Rat&) = default;
};

// Each operator forms the numerator and denominator as plain products of the operands' fields,
//   a + b = (a.num*b.den + a.den*b.num) / (a.den*b.den)
//   a - b = (a.num*b.den - a.den*b.num) / (a.den*b.den)
//   a * b = (a.num*b.num) / (a.den*b.den)
//   a / b = (a.num*b.den) / (a.den*b.num)
// and returns that pair normalised. Operands need not be normalised.
Rat operator+(Rat a, Rat b);
Rat operator-(Rat a, Rat b);
Rat operator*(Rat a, Rat b);
Rat operator/(Rat a, Rat b);

// True when the numerator is not 0; the denominator is not looked at.
inline bool nz(Rat a) { return a.num != 0; }

// The greatest common divisor by the binary method; gcd(x, 0) = gcd(0, x) = x.
std::uint64_t gcd(std::uint64_t a, std::uint64_t b);

}  // namespace check
