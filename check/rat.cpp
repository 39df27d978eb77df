#include "rat.hpp"

#include <limits>
#include <numeric>
#include <utility>

namespace check {

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

// std::gcd does not take unsigned __int128 in standard C++, so the 128-bit path has its own:
// Stein's binary method, as std::gcd uses for 64 bits.
int ctz(u128 x) {
  const auto low = static_cast<u64>(x);
  return low != 0 ? __builtin_ctzll(low) : 64 + __builtin_ctzll(static_cast<u64>(x >> 64));
}

u128 gcd128(u128 a, u128 b) {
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

// Division is slow; most reductions divide by 1.
i64 divide(i64 x, u64 g) { return g == 1 ? x : x / static_cast<i64>(g); }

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
  if (const u128 g = gcd128(mn, md); g != 0) {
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
  if (const u64 g = gcd(magnitude(n), static_cast<u64>(d)); g > 1) {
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

// x - f * y by cross-reduction, for normalised operands with positive denominators: y' = f * y
// is formed from the quotients by gcd(f.num, y.den) and gcd(y.num, f.den), which leaves it in
// lowest terms, and x - y' divides by gcd(x.den, y'.den) before multiplying. Returns false when
// an intermediate leaves 64 bits.
bool crossreduced(Rat x, Rat f, Rat y, Rat& result) {
  i64 yn, yd;
  if (f.den == 1 && y.den == 1) {
    if (__builtin_mul_overflow(f.num, y.num, &yn)) return false;
    yd = 1;
  } else {
    const u64 g1 = y.den == 1 ? 1 : gcd(magnitude(f.num), static_cast<u64>(y.den));
    const u64 g2 = f.den == 1 ? 1 : gcd(magnitude(y.num), static_cast<u64>(f.den));
    if (__builtin_mul_overflow(divide(f.num, g1), divide(y.num, g2), &yn) ||
        __builtin_mul_overflow(divide(f.den, g2), divide(y.den, g1), &yd))
      return false;
  }
  i64 n, d, t1, t2;
  if (yd == 1 && x.den == 1) {
    if (__builtin_sub_overflow(x.num, yn, &n)) return false;
    result = exact(n, 1);
  } else if (x.den == 1) {
    // gcd(x * yd - yn, yd) = gcd(yn, yd) = 1
    if (__builtin_mul_overflow(x.num, yd, &t1) || __builtin_sub_overflow(t1, yn, &n)) return false;
    result = exact(n, yd);
  } else if (yd == 1) {
    if (__builtin_mul_overflow(yn, x.den, &t2) || __builtin_sub_overflow(x.num, t2, &n)) return false;
    result = exact(n, x.den);
  } else {
    const u64 g = gcd(static_cast<u64>(x.den), static_cast<u64>(yd));
    const i64 xd = divide(x.den, g);
    const i64 ydg = divide(yd, g);
    if (__builtin_mul_overflow(x.num, ydg, &t1) || __builtin_mul_overflow(yn, xd, &t2) ||
        __builtin_sub_overflow(t1, t2, &n))
      return false;
    if (n == 0) {
      result = exact(0, 1);
      return true;
    }
    // Only a factor of g can divide both n and the denominator.
    const u64 g3 = g == 1 ? 1 : gcd(magnitude(n), g);
    if (__builtin_mul_overflow(xd, divide(yd, g3), &d)) return false;
    result = exact(divide(n, g3), d);
  }
  return true;
}

}  // namespace

Rat::Rat(i64 n, i64 d) : Rat(normalise(n, d)) {}

// The operands of the elimination are mostly below 64, where a table lookup is cheaper than the
// loop of std::gcd.
namespace {
constexpr int small = 64;
struct SmallGcds {
  std::uint8_t g[small][small];
  constexpr SmallGcds() : g{} {
    for (int a = 0; a < small; ++a)
      for (int b = 0; b < small; ++b) g[a][b] = static_cast<std::uint8_t>(std::gcd(a, b));
  }
};
constexpr SmallGcds smallgcds{};
}  // namespace

std::uint64_t gcd(std::uint64_t a, std::uint64_t b) {
  if ((a | b) < small) return smallgcds.g[a][b];
  return std::gcd(a, b);
}

namespace detail {

Rat add(Rat a, Rat b) { return combine(a.num, b.den, +1, a.den, b.num, a.den, b.den); }

Rat sub(Rat a, Rat b) { return combine(a.num, b.den, -1, a.den, b.num, a.den, b.den); }

Rat mul(Rat a, Rat b) { return combine(a.num, b.num, +1, 0, 0, a.den, b.den); }

Rat div(Rat a, Rat b) { return combine(a.num, b.den, +1, 0, 0, a.den, b.num); }

Rat submul(Rat x, Rat f, Rat y) {
  Rat result;
  // The cross-reduction needs its operands in lowest terms; fields set in another form are
  // brought to it first.
  if (x.den > 0 && f.den > 0 && y.den > 0 && crossreduced(normal(x), normal(f), normal(y), result)) return result;
  return x - f * y;
}

}  // namespace detail

}  // namespace check
