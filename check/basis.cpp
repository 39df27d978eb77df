#include "basis.hpp"

#include <cstddef>
#include <memory>

namespace check {

namespace {

// row -= f * by, over the columns where by is not 0.
void subtract(Row& row, Rat f, const Row& by) {
  for (std::size_t k = 0; k < 5; ++k)
    if (nz(by[k])) submul(row[k], f, by[k]);
}

bool unit(Rat x) { return integral(x) && (x.num == 1 || x.num == -1); }

}  // namespace

inline void Basis::reduce(Row& row) const {
  // In the order the rows were kept: row i has 0 in the pivot columns of the rows before it, so
  // a pivot column once cleared stays clear. A row of the row space leaves 0; any other row leaves
  // a non-zero entry, since a combination of the rows with c the first non-zero weight has c in
  // that row's pivot column.
  for (int i = 0; i < size_; ++i) {
    const auto p = static_cast<std::size_t>(pivot_[static_cast<std::size_t>(i)]);
    const Rat f = row[p];
    if (nz(f)) subtract(row, f, slots_.rows[i]);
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
