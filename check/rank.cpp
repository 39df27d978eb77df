#include "rank.hpp"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace check {

Matrix::Matrix(std::initializer_list<Row> rows) {
  for (const Row& row : rows) push(row);
}

Matrix::Matrix(const Matrix& other) : size_(other.size_) {
  std::memcpy(static_cast<void*>(rows_), other.rows_, size_ * sizeof(Row));
}

Matrix& Matrix::operator=(const Matrix& other) {
  size_ = other.size_;
  std::memmove(static_cast<void*>(rows_), other.rows_, size_ * sizeof(Row));
  return *this;
}

void Matrix::push(const Row& row) {
  if (size_ == capacity) throw std::length_error("matrix is full");
  new (&rows_[size_]) Row(row);
  ++size_;
}

bool operator==(const Matrix& a, const Matrix& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

namespace {

// Gauss-Jordan elimination of m in place, with pivots allowed in columns 0 to last. Every row
// operation carries all columns from the pivot column to 4 along. Returns the number of pivots
// in columns 0 to 3 and the number in columns 0 to last.
Ranks eliminate(Matrix& m, int last) {
  const int n = static_cast<int>(m.size());
  if (n <= 0) return {0, 0};
  int r = 0;
  int coefficients = 0;
  for (int j = 0;; ++j) {
    int p = r;
    while (p < n && !nz(m[p][j])) ++p;
    if (p < n) {
      std::swap(m[p], m[r]);
      Row& pivot = m[r];
      const Rat v = pivot[j];
      for (int k = j; k < 5; ++k) pivot[k] = pivot[k] / v;
      for (int q = 0; q < n; ++q) {
        if (q == r) continue;
        Row& row = m[q];
        const Rat f = row[j];
        if (!nz(f)) continue;
        for (int k = j; k < 5; ++k) row[k] = row[k] - f * pivot[k];
      }
      ++r;
    }
    if (j <= 3) coefficients = r;
    if (j == last || r == n) break;
  }
  return {coefficients, r};
}

}  // namespace

int rankmat(Matrix m) { return eliminate(m, 4).augmented; }

int rank4(Matrix m) { return eliminate(m, 3).augmented; }

Ranks ranks(Matrix m) { return eliminate(m, 4); }

}  // namespace check
