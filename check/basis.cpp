/*
 * Tests row space membership by reducing a copy to zero.
 */
#include "basis.hpp"

namespace check {

bool Basis::spans(Row row) const {
  reduce(row);
  for (const Rat& x : row)
    if (nz(x)) return false;
  return true;
}

}  // namespace check
