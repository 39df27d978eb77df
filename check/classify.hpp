#pragma once

#include "config.hpp"
#include "matrix.hpp"
#include "tables.hpp"

namespace check {

enum class Verdict { untested, infeasible, safe, dangerous };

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
Equations equations(const ConfigTables& tables);

// untested: fewer than two distinct edges. infeasible: the system has no rational solution
// (rank4 < rankmat). dangerous: feasible, and some probe row does not follow from the system
// (appended alone, it raises rankmat). safe: feasible and no probe row raises the rank.
// The configuration must meet derive's limits; throws what derive and the arithmetic throw.
Verdict classify(const Config& config);

}  // namespace check
