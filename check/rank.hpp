#pragma once

#include "matrix.hpp"

namespace check {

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
