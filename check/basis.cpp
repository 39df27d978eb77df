/*
 * Answers span queries by reducing a copy of the row, and scales fractional rows to integers in
 * two passes: common multiple first, then entries.
 */
#include "basis.hpp"

#include <stdexcept>

namespace check {

bool Basis::spans(Whole row) const {
  reduce(row);
  for (const std::int64_t x : row)
    if (x != 0) return false;
  return true;
}

Basis::Whole Basis::whole(const Row& row) {
  std::int64_t multiple = 1;
  for (const Rat& x : row) {
    if (!finite(x)) throw std::invalid_argument("a row entry with a zero denominator");
    const Rat n = normal(x);
    const auto g =
        static_cast<std::int64_t>(gcd(static_cast<std::uint64_t>(multiple), static_cast<std::uint64_t>(n.den)));
    // Dividing by g first keeps the least multiple: 4 then 6 gives 4 / 2 * 6 = 12, not 24.
    if (__builtin_mul_overflow(multiple / g, n.den, &multiple)) throw Overflow();
  }
  Whole result;
  for (std::size_t k = 0; k < 5; ++k) {
    const Rat n = normal(row[k]);
    // The division is exact, as multiple is divisible by every denominator.
    if (__builtin_mul_overflow(n.num, multiple / n.den, &result[k])) throw Overflow();
  }
  return result;
}

}  // namespace check
