#pragma once
// For the tests: ranks by fraction-free (Bareiss) integer elimination, written apart from the
// rational elimination that the analyser uses, so that each can check the other.

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "matrix.hpp"

namespace check::reference {

__extension__ typedef __int128 i128;
using Rows = std::vector<std::array<i128, 5>>;

// The rank of the rows over their first `columns` columns, all five carried along; nothing when
// an intermediate leaves 128 bits. Every intermediate is a minor of the matrix, so the divisions
// by the previous pivot are exact.
inline std::optional<int> bareiss(Rows m, int columns) {
  int rank = 0;
  i128 previous = 1;
  const int rows = static_cast<int>(m.size());
  for (int col = 0; col < columns && rank < rows; ++col) {
    int p = rank;
    while (p < rows && m[p][col] == 0) ++p;
    if (p == rows) continue;
    std::swap(m[p], m[rank]);
    for (int i = rank + 1; i < rows; ++i) {
      for (int j = 0; j < 5; ++j) {
        if (j == col) continue;
        i128 a, b, d;
        if (__builtin_mul_overflow(m[rank][col], m[i][j], &a) || __builtin_mul_overflow(m[i][col], m[rank][j], &b) ||
            __builtin_sub_overflow(a, b, &d))
          return std::nullopt;
        m[i][j] = d / previous;
      }
      m[i][col] = 0;
    }
    previous = m[rank][col];
    ++rank;
  }
  return rank;
}

// The rows of a matrix of integers (every denominator 1), or nothing if an entry is a fraction.
inline std::optional<Rows> integers(const Matrix& m) {
  Rows rows;
  for (const Row& row : m) {
    std::array<i128, 5> values;
    for (std::size_t k = 0; k < 5; ++k) {
      if (!integral(row[k])) return std::nullopt;
      values[k] = row[k].num;
    }
    rows.push_back(values);
  }
  return rows;
}

}  // namespace check::reference
