#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <type_traits>

#include "matrix.hpp"

namespace check {

// The row space of the rows added so far, held as at most four rows in echelon form: row i has
// 1/1 in its pivot column, one of the coefficient columns 0 to 3, and 0/1 in the pivot columns
// of the rows kept before it. A row that reduces to zero is not kept, and a row whose
// coefficients reduce to zero but whose right-hand side does not is a contradiction, which is not
// kept either; so while no contradiction has been seen, the rows added have rank4 = rankmat =
// rank(), whatever their order.
//
// Entries are exact Rats from integer rows; a pivot of 1 or -1 is taken where there is one, so
// that the entries stay integers. Like the Rat operators, add and spans throw Overflow where a
// value leaves 64 bits, and the basis is then of no further use.
class Basis {
 public:
  enum class Outcome {
    spanned,        // the row lies in the row space; nothing changes
    added,          // the row raises the rank of the coefficients; it is kept
    contradiction,  // the row reduces to 0 0 0 0 c with c not 0: the rows have no solution
  };

  // Reduces row against the basis and keeps it if it raises the rank. Defined below and always
  // inlined: the decision of a line adds its rows one by one, and with the row built in place and
  // kept in registers an add costs a good deal less than through a call.
  Outcome add(Row row);

  // True when row lies in the row space: appended to the rows added so far, it would not
  // raise their rankmat.
  bool spans(Row row) const;

  int rank() const { return size_; }

 private:
  // Subtracts from row the combination of the basis rows that clears every pivot column.
  void reduce(Row& row) const;

  // True when every entry of row is an integer.
  static bool integers(const Row& row) { return std::all_of(row.begin(), row.end(), integral); }

  // Rows 0 to size_ - 1, each made by add; the slots are left unmade until then, since making
  // all four costs a good part of deciding a line that needs only one or two.
  union Slots {
    Slots() {}
    Row rows[4];
  };
  static_assert(std::is_trivially_destructible_v<Row> && std::is_trivially_copyable_v<Row>);

  Slots slots_;
  std::array<int, 4> pivot_{};
  int size_ = 0;
  bool integral_ = true;  // every entry of every row kept is an integer
};

[[gnu::always_inline]] inline void Basis::reduce(Row& row) const {
  // In the order the rows were kept: row i has 0 in the pivot columns of the rows before it, so
  // a pivot column once cleared stays clear. A row of the row space leaves 0; any other row leaves
  // a non-zero entry, since a combination of the rows with c the first non-zero weight has c in
  // that row's pivot column.
  //
  // Integers stay integers under row -= f * by when f and by are integers, so once both the basis
  // and the row are known to hold integers no entry needs its denominator tested.
  const bool whole = integral_ && integers(row);
  for (int i = 0; i < size_; ++i) {
    const auto p = static_cast<std::size_t>(pivot_[static_cast<std::size_t>(i)]);
    const Rat f = row[p];
    if (!nz(f)) continue;
    const Row& by = slots_.rows[i];
    if (whole) {
      // Every column, the pivot's too (f - f * 1 = 0): a product by 0 costs less than the test.
      for (std::size_t k = 0; k < 5; ++k) submulintegers(row[k], f, by[k]);
      continue;
    }
    for (std::size_t k = 0; k < 5; ++k)
      if (k != p && nz(by[k])) submul(row[k], f, by[k]);
    // by has 1 there: f - f * 1.
    row[p] = Rat(0);
  }
}

[[gnu::always_inline]] inline Basis::Outcome Basis::add(Row row) {
  reduce(row);
  int pivot = -1;
  for (int k = 0; k < 4; ++k) {
    const Rat x = row[static_cast<std::size_t>(k)];
    if (!nz(x)) continue;
    if (pivot < 0) pivot = k;
    if (unit(x)) {
      pivot = k;
      break;
    }
  }
  if (pivot < 0) return nz(row[4]) ? Outcome::contradiction : Outcome::spanned;
  const auto p = static_cast<std::size_t>(pivot);
  if (const Rat v = row[p]; !(v == Rat(1)))
    for (Rat& x : row)
      if (nz(x)) x = x / v;
  std::construct_at(&slots_.rows[size_], row);
  pivot_[static_cast<std::size_t>(size_)] = pivot;
  integral_ = integral_ && integers(row);
  ++size_;
  return Outcome::added;
}

}  // namespace check
