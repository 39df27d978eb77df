#include "rat.hpp"

#include <limits>

namespace check {

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
__extension__ typedef __int128 i128;
using detail::u128;

// A value known to be normalised already.
Rat exact(i64 n, i64 d) {
  Rat r;
  r.num = n;
  r.den = d;
  return r;
}

// Normalises n/d given exactly in 128 bits; throws when the result does not fit in 64 bits.
Rat normalise(i128 n, i128 d) {
  const bool negative = (n < 0) != (d < 0) && n != 0;
  u128 mn = n < 0 ? -static_cast<u128>(n) : static_cast<u128>(n);
  u128 md = d < 0 ? -static_cast<u128>(d) : static_cast<u128>(d);
  if (const u128 g = detail::binarygcd(mn, md); g != 0) {
    mn /= g;
    md /= g;
  }
  constexpr u128 max = std::numeric_limits<i64>::max();
  if (md > max || mn > max + (negative ? 1 : 0)) throw Overflow();
  return exact(negative ? static_cast<i64>(-mn) : static_cast<i64>(mn), static_cast<i64>(md));
}

// Normalises n/d given in 64 bits.
Rat normalise(i64 n, i64 d) {
  if (d == 1) return exact(n, 1);
  constexpr i64 min = std::numeric_limits<i64>::min();
  if (n == min || d == min) return normalise(static_cast<i128>(n), static_cast<i128>(d));
  if (d < 0) {
    n = -n;
    d = -d;
  }
  if (const u64 g = gcd(static_cast<u64>(n < 0 ? -n : n), static_cast<u64>(d)); g > 1) {
    n /= static_cast<i64>(g);
    d /= static_cast<i64>(g);
  }
  return exact(n, d);
}

// (p*q + r*s) / (t*u) for sign = +1, (p*q - r*s) / (t*u) for sign = -1, normalised; products
// that do not fit in 64 bits are formed again in 128.
Rat combine(i64 p, i64 q, int sign, i64 r, i64 s, i64 t, i64 u) {
  i64 pq, rs, n, d;
  const bool wide = __builtin_mul_overflow(p, q, &pq) || __builtin_mul_overflow(r, s, &rs) ||
                    (sign > 0 ? __builtin_add_overflow(pq, rs, &n) : __builtin_sub_overflow(pq, rs, &n)) ||
                    __builtin_mul_overflow(t, u, &d);
  if (!wide) return normalise(n, d);
  const i128 wpq = static_cast<i128>(p) * q;
  const i128 wrs = static_cast<i128>(r) * s;
  i128 wn;
  if (sign > 0 ? __builtin_add_overflow(wpq, wrs, &wn) : __builtin_sub_overflow(wpq, wrs, &wn)) throw Overflow();
  return normalise(wn, static_cast<i128>(t) * u);
}

}  // namespace

Rat::Rat(i64 n, i64 d) : Rat(normalise(n, d)) {}

namespace detail {

Rat add(Rat a, Rat b) { return combine(a.num, b.den, +1, a.den, b.num, a.den, b.den); }

Rat sub(Rat a, Rat b) { return combine(a.num, b.den, -1, a.den, b.num, a.den, b.den); }

Rat mul(Rat a, Rat b) { return combine(a.num, b.num, +1, 0, 0, a.den, b.den); }

Rat div(Rat a, Rat b) { return combine(a.num, b.den, +1, 0, 0, a.den, b.num); }

}  // namespace detail

}  // namespace check
