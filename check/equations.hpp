#pragma once

#include <array>
#include <cstddef>

#include "matrix.hpp"
#include "tables.hpp"

namespace check {

// The equations of one configuration, for an edge set of e >= 2 pairs: for every pair (P, Q)
// but the first, (R, S), and order t = 0..5, the row in x[0..3]
//   sum over m = 0..t of W[R][t-m] (x[h^m P] - x[h^m Q]) - W[P][t-m] (x[h^m R] - x[h^m S])
//     = W[R][t+1] - W[P][t+1].
// Orders 0 to 4 make the system, 5(e - 1) rows edge by edge; order 5 the probes, e - 1 rows.
struct Equations {
  Matrix system;
  Matrix probes;
};

// Builds the equations from the tables; throws Overflow when a coefficient or right-hand side
// leaves the signed 64-bit range.
Equations equations(const FullTables& tables);

// The row of the given order for the current edge against the reference edge: coefficients of
// x[0..3], then the right-hand side, summed in the integer type Int from the walk counts W (of
// any type that Int takes) and the head orbits O. The four updates of one m apply even when they
// hit the same node, so that their amounts add up or cancel. Always inlined: the row-by-row
// decision makes its rows one at a time, and inlined the row goes to the basis in registers.
template <class Int, class Walks>
[[gnu::always_inline]] inline std::array<Int, 5> equationrow(const Walks& W, const std::array<std::array<Node, 6>, 4>& O,
                                                             Edge reference, Edge current, std::size_t order) {
  const auto R = static_cast<std::size_t>(reference.from), S = static_cast<std::size_t>(reference.to);
  const auto P = static_cast<std::size_t>(current.from), Q = static_cast<std::size_t>(current.to);
  const auto at = [](Node v) { return static_cast<std::size_t>(v); };
  std::array<Int, 5> row{};
  for (std::size_t m = 0; m <= order; ++m) {
    const std::size_t k = order - m;
    row[at(O[R][m])] -= W[P][k];
    row[at(O[S][m])] += W[P][k];
    row[at(O[P][m])] += W[R][k];
    row[at(O[Q][m])] -= W[R][k];
  }
  row[4] = W[R][order + 1];
  row[4] -= W[P][order + 1];
  return row;
}

}  // namespace check
