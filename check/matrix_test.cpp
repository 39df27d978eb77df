#include "matrix.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "make.hpp"

namespace check {
namespace {

TEST(Matrix, HoldsUpToItsCapacity) {
  Matrix m;
  for (std::size_t i = 0; i < Matrix::capacity; ++i) m.push(row(static_cast<std::int64_t>(i), 1, 0, 0, 0));
  EXPECT_EQ(m.size(), Matrix::capacity);
  EXPECT_THROW(m.push(row(0, 0, 0, 0, 0)), std::length_error);
  EXPECT_EQ(m[Matrix::capacity - 1][0], Rat(static_cast<std::int64_t>(Matrix::capacity - 1)));
}

TEST(Matrix, TakesTheLargestSystemAndItsProbe) {
  // 16 edges give 15 current edges of 5 rows each, and classification appends one probe row.
  Matrix m;
  for (int i = 0; i < 5 * 15 + 1; ++i) m.push(row(i, 0, 0, 0, 0));
  EXPECT_EQ(m.size(), 76u);
}

TEST(Matrix, MatricesOfDifferentSizesDiffer) {
  // Equal rows as far as the shorter goes; each way round, and against the empty matrix.
  const Matrix shorter = {row(1, 2, 3, 4, 5)};
  const Matrix longer = {row(1, 2, 3, 4, 5), row(0, 0, 0, 0, 0)};
  const Matrix empty;
  EXPECT_FALSE(shorter == longer);
  EXPECT_FALSE(longer == shorter);
  EXPECT_FALSE(empty == shorter);
  EXPECT_FALSE(shorter == empty);
  EXPECT_TRUE(empty == Matrix());
}

TEST(Matrix, MatricesThatDifferInOneEntryDiffer) {
  // Each entry of the first and the last row changed in turn, each way round.
  const Matrix m = {row(1, 2, 3, 4, 5), row(6, 7, 8, 9, 10), row(11, 12, 13, 14, 15)};
  for (const std::size_t i : {std::size_t{0}, m.size() - 1})
    for (std::size_t k = 0; k < 5; ++k) {
      Matrix other = m;
      other[i][k] = other[i][k] + Rat(1, 2);
      EXPECT_FALSE(other == m) << i << " " << k;
      EXPECT_FALSE(m == other) << i << " " << k;
    }
  EXPECT_TRUE(Matrix(m) == m);
}

TEST(Matrix, CopiesHoldTheSameRowsAndIterateInOrder) {
  const Matrix m = {row(1, 2, 3, 4, 5), row(6, 7, 8, 9, 10)};
  Matrix copy = {row(0, 0, 0, 0, 0), row(0, 0, 0, 0, 0), row(0, 0, 0, 0, 0)};
  copy = m;
  EXPECT_TRUE(copy == m);
  std::int64_t first = 1;
  for (const Row& r : copy) {
    EXPECT_EQ(r[0], Rat(first));
    first += 5;
  }
  EXPECT_EQ(first, 11);
  copy.push(row(0, 0, 0, 0, 1));
  EXPECT_FALSE(copy == m);
}

}  // namespace
}  // namespace check
