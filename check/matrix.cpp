/*
 * Equality compares sizes first, then only the rows below that size, so no unmade slot is read.
 */
#include "matrix.hpp"

#include <stdexcept>

namespace check {

void Matrix::full() { throw std::length_error("matrix is full"); }

bool operator==(const Matrix& a, const Matrix& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace check
