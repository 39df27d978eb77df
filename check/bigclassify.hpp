#pragma once

#include <array>
#include <vector>

#include <gmpxx.h>

#include "config.hpp"
#include "tables.hpp"
#include "verdict.hpp"

namespace check {

// Rows of big integers: coefficients of x[0..3], then the right-hand side.
using BigRow = std::array<mpz_class, 5>;
using BigRows = std::vector<BigRow>;

// The system (orders 0 to 4) and the probes (order 5), the same rows as equations gives, in big
// integers, from the structure of the tables and walk counts of its own.
struct BigEquations {
  BigRows system;
  BigRows probes;
};
BigEquations bigequations(const ConfigTables& structure);

// The rank of the rows over their first `columns` columns (4 or 5), by fraction-free elimination:
// every entry stays an integer, a minor of the matrix, so nothing can overflow.
int bigrank(BigRows rows, int columns);

// The verdict of a configuration that meets derive's limits, by the same rules as classify, with
// every value a big integer. Slower than the 64-bit path, and never short of range.
Verdict bigclassify(const Config& config);

// The same from the tables that structure gives (walk counts not needed).
Verdict bigclassify(const ConfigTables& structure);

}  // namespace check
