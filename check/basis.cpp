#include "basis.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace check {

namespace {

bool integers(const Row& row) { return std::all_of(row.begin(), row.end(), integral); }

}  // namespace

inline void Basis::reduce(Row& row) const {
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

Basis::Outcome Basis::add(Row row) {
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

bool Basis::spans(Row row) const {
  reduce(row);
  for (const Rat& x : row)
    if (nz(x)) return false;
  return true;
}

}  // namespace check
