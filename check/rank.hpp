#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <new>

#include "rat.hpp"

namespace check {

// One equation: the coefficients of the variables x[0..3] in columns 0 to 3, the right-hand
// side in column 4.
using Row = std::array<Rat, 5>;

// An ordered list of rows, held inline so that making, copying and growing a matrix never
// allocates. It holds at most `capacity` rows, more than any system of a line with nodes 0..3
// needs (at most 15 current edges of 5 rows each, and one probe row); push throws
// std::length_error beyond that.
class Matrix {
 public:
  static constexpr std::size_t capacity = 80;

  Matrix() {}
  Matrix(std::initializer_list<Row> rows);
  Matrix(const Matrix& other);
  Matrix& operator=(const Matrix& other);

  // Appends a row; throws std::length_error when the matrix is full.
  void push(const Row& row) {
    if (size_ == capacity) full();
    new (&rows_[size_]) Row(row);
    ++size_;
  }
  std::size_t size() const { return size_; }
  Row& operator[](std::size_t i) { return rows_[i]; }
  const Row& operator[](std::size_t i) const { return rows_[i]; }
  const Row* begin() const { return rows_; }
  const Row* end() const { return rows_ + size_; }

  friend bool operator==(const Matrix& a, const Matrix& b);

 private:
  [[noreturn]] static void full();

  std::size_t size_ = 0;
  // Rows past size_ are left unmade: a matrix is copied once per rank computation.
  union {
    Row rows_[capacity];
  };
};

// The rank of the rows taken whole, pivots allowed in columns 0 to 4 (the augmented matrix).
int rankmat(Matrix m);

// The rank of the coefficient columns 0 to 3 alone; column 4 is carried along but never pivots.
int rank4(Matrix m);

// Both ranks of one matrix. A single elimination yields them, since the two procedures take
// the same steps on columns 0 to 3.
struct Ranks {
  int coefficients;  // rank4
  int augmented;     // rankmat
};
Ranks ranks(Matrix m);

// The reduced row echelon form that the elimination of rankmat leaves: rows 0 to rank - 1 hold
// the pivots, row i a 1/1 in column pivot[i], with zeros in every other row's pivot column.
struct Reduced {
  Matrix rows;
  Ranks rank;
  int pivot[5];
};
Reduced reduce(Matrix m);

// True when row does not lie in the row space of the reduced matrix: appending it to the matrix
// that was reduced would raise rankmat by one. Costs one pass over the pivot rows instead of a
// whole elimination of the extended matrix.
bool raises(const Reduced& reduced, Row row);

}  // namespace check
