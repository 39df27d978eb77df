#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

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

// True when the numerator is not 0; the denominator is not looked at.
inline bool nz(Rat a) { return a.num != 0; }

namespace detail {

__extension__ typedef unsigned __int128 u128;

constexpr int ctz(std::uint64_t x) { return __builtin_ctzll(x); }
constexpr int ctz(u128 x) {
  const auto low = static_cast<std::uint64_t>(x);
  return low != 0 ? __builtin_ctzll(low) : 64 + __builtin_ctzll(static_cast<std::uint64_t>(x >> 64));
}

// Stein's binary gcd: strip the common factors of two, then subtract the smaller odd value from
// the larger until they meet.
template <class U>
constexpr U binarygcd(U a, U b) {
  if (a == 0) return b;
  if (b == 0) return a;
  const int shift = ctz(a | b);
  a >>= ctz(a);
  b >>= ctz(b);
  while (a != b) {
    if (a < b) std::swap(a, b);
    a -= b;
    a >>= ctz(a);
  }
  return a << shift;
}

}  // namespace detail

namespace detail {

// gcd of every pair below 64: the operands of the elimination mostly are, and a lookup is
// cheaper than the loop.
inline constexpr int smallgcds = 64;
struct SmallGcds {
  std::uint8_t g[smallgcds][smallgcds];
  constexpr SmallGcds() : g{} {
    for (int a = 0; a < smallgcds; ++a)
      for (int b = 0; b < smallgcds; ++b)
        g[a][b] = static_cast<std::uint8_t>(binarygcd<std::uint64_t>(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b)));
  }
};
inline constexpr SmallGcds small{};

}  // namespace detail

// The greatest common divisor by the binary method; gcd(x, 0) = gcd(0, x) = x.
inline std::uint64_t gcd(std::uint64_t a, std::uint64_t b) {
  if ((a | b) < detail::smallgcds) return detail::small.g[a][b];
  return detail::binarygcd(a, b);
}

}  // namespace check
