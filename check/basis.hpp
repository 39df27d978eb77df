#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "matrix.hpp"
#include "overflow.hpp"

namespace check {

// The row space of the rows added so far, held as at most four rows of integers in echelon form:
// row i has a positive entry in its pivot column, one of the coefficient columns 0 to 3, and 0 in
// the pivot columns of the rows kept before it. A row that reduces to zero is not kept, and a row
// whose coefficients reduce to zero but whose right-hand side does not is a contradiction, which
// is not kept either; so while no contradiction has been seen, the rows added have
// rank4 = rankmat = rank(), whatever their order.
//
// Fraction-free: a row is reduced by a kept row with pivot d as (d/g) row - (f/g) kept, f its own
// entry in the pivot column and g = gcd(d, f), which scales it by a non-zero integer and so keeps
// what it spans and whether it contradicts. A pivot of 1 or -1 is taken where there is one, so
// that most steps need no gcd and no growth; a kept row is negated where its pivot is negative,
// and divided by the gcd of its entries where its pivot is not 1. Rows of fractions are first
// scaled to integers by the least common multiple of their denominators. add and spans throw
// Overflow where a value leaves 64 bits, and the basis is then of no further use.
class Basis {
 public:
  // A row of integers: the coefficients of x[0..3], then the right-hand side.
  using Whole = std::array<std::int64_t, 5>;

  enum class Outcome {
    spanned,        // the row lies in the row space; nothing changes
    added,          // the row raises the rank of the coefficients; it is kept
    contradiction,  // the row reduces to 0 0 0 0 c with c not 0: the rows have no solution
  };

  // Reduces row against the basis and keeps it if it raises the rank. Defined below and always
  // inlined: the decision of a line adds its rows one by one, and with the row built in place and
  // kept in registers an add costs a good deal less than through a call.
  Outcome add(Whole row);
  // The same for a row of finite Rats; throws std::invalid_argument for an entry with a zero
  // denominator.
  Outcome add(const Row& row) { return add(whole(row)); }

  // True when row lies in the row space: appended to the rows added so far, it would not
  // raise their rankmat.
  bool spans(Whole row) const;
  bool spans(const Row& row) const { return spans(whole(row)); }

  int rank() const { return size_; }

 private:
  // Subtracts from row a combination of the basis rows, scaling it, so that every pivot column
  // is cleared.
  void reduce(Whole& row) const;

  // row scaled by the least common multiple of its denominators.
  static Whole whole(const Row& row);

  // Rows 0 to size_ - 1, each made by add; the slots are left unmade until then, since making
  // all four costs a good part of deciding a line that needs only one or two.
  union Slots {
    Slots() {}
    Whole rows[4];
  };
  static_assert(std::is_trivially_destructible_v<Whole> && std::is_trivially_copyable_v<Whole>);

  Slots slots_;
  std::array<int, 4> pivot_{};
  int size_ = 0;
};

namespace detail {

// a * x - c * y, or Overflow.
[[gnu::always_inline]] inline std::int64_t scaledsub(std::int64_t a, std::int64_t x, std::int64_t c, std::int64_t y) {
  std::int64_t ax, cy, result;
  if (__builtin_mul_overflow(a, x, &ax) || __builtin_mul_overflow(c, y, &cy) || __builtin_sub_overflow(ax, cy, &result))
    throw Overflow();
  return result;
}

// x - c * y, or Overflow.
[[gnu::always_inline]] inline std::int64_t subtimes(std::int64_t x, std::int64_t c, std::int64_t y) {
  std::int64_t cy, result;
  if (__builtin_mul_overflow(c, y, &cy) || __builtin_sub_overflow(x, cy, &result)) throw Overflow();
  return result;
}

}  // namespace detail

[[gnu::always_inline]] inline void Basis::reduce(Whole& row) const {
  // In the order the rows were kept: row i has 0 in the pivot columns of the rows before it, so
  // a pivot column once cleared stays clear. A row of the row space leaves 0; any other row leaves
  // a non-zero entry, since a combination of the rows with c the first non-zero weight has c in
  // that row's pivot column.
  for (int i = 0; i < size_; ++i) {
    const auto p = static_cast<std::size_t>(pivot_[static_cast<std::size_t>(i)]);
    const std::int64_t f = row[p];
    if (f == 0) continue;
    const Whole& by = slots_.rows[i];
    const std::int64_t d = by[p];
    if (d == 1) {
      // Every column, the pivot's too (f - f * 1 = 0): a product by 0 costs less than the test.
      for (std::size_t k = 0; k < 5; ++k) row[k] = detail::subtimes(row[k], f, by[k]);
      continue;
    }
    // d > 1, so g is d or less and both quotients fit.
    const auto g = static_cast<std::int64_t>(gcd(magnitude(f), static_cast<std::uint64_t>(d)));
    const std::int64_t a = d / g, c = f / g;
    for (std::size_t k = 0; k < 5; ++k) row[k] = detail::scaledsub(a, row[k], c, by[k]);
  }
}

[[gnu::always_inline]] inline Basis::Outcome Basis::add(Whole row) {
  reduce(row);
  int pivot = -1;
  for (int k = 0; k < 4; ++k) {
    const std::int64_t x = row[static_cast<std::size_t>(k)];
    if (x == 0) continue;
    if (pivot < 0) pivot = k;
    if (x == 1 || x == -1) {
      pivot = k;
      break;
    }
  }
  if (pivot < 0) return row[4] != 0 ? Outcome::contradiction : Outcome::spanned;
  const auto p = static_cast<std::size_t>(pivot);
  if (row[p] < 0)
    for (std::int64_t& x : row)
      if (__builtin_sub_overflow(std::int64_t{0}, x, &x)) throw Overflow();
  if (row[p] != 1) {
    // Divided by the gcd of its entries, so that later steps start from the least multiple.
    std::uint64_t g = 0;
    for (const std::int64_t x : row) g = gcd(g, magnitude(x));
    if (g > 1)
      for (std::int64_t& x : row) x /= static_cast<std::int64_t>(g);
  }
  std::construct_at(&slots_.rows[size_], row);
  pivot_[static_cast<std::size_t>(size_)] = pivot;
  ++size_;
  return Outcome::added;
}

}  // namespace check
