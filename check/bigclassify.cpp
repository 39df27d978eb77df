/*
 * Decides a verdict with GMP integers, which grow as needed, so no step overflows. The tables
 * become rows that set each further edge against the first one; the verdict then follows from
 * ranks alone, of the system over four and five columns and of the system with one probe added.
 */
#include "bigclassify.hpp"

#include <utility>

#include "equations.hpp"

namespace check {

BigEquations bigequations(const ConfigTables& t) {
  const auto walks = walkcounts<mpz_class>(t.occupancy);
  BigEquations eq;
  const Edge reference = *t.edges.begin();
  for (const Edge current : t.edges) {
    if (current == reference) continue;
    // Each edge after the first adds five system rows and one probe: three edges give ten rows and
    // two probes.
    for (std::size_t order = 0; order <= 5; ++order)
      (order <= 4 ? eq.system : eq.probes).push_back(equationrow<mpz_class>(walks, t.orbit, reference, current, order));
  }
  return eq;
}

int bigrank(BigRows m, int columns) {
  // Bareiss: after each pivot step, every entry below the pivot row is a minor of the matrix, and
  // the division by the previous pivot is exact.
  const int n = static_cast<int>(m.size());
  int rank = 0;
  mpz_class previous = 1;
  mpz_class product;
  for (int col = 0; col < columns && rank < n; ++col) {
    int p = rank;
    while (p < n && m[p][col] == 0) ++p;
    if (p == n) continue;
    std::swap(m[p], m[rank]);
    const BigRow& pivot = m[rank];
    for (int i = rank + 1; i < n; ++i) {
      BigRow& row = m[i];
      // The right-hand side is updated even when columns is 4. With pivot row 2, 1 and lower row
      // 4, 3, the first step gives (2*3 - 4*1) / 1 = 2. row[col] is a factor throughout, so it is
      // cleared only afterwards.
      for (int j = col + 1; j < 5; ++j) {
        product = pivot[col] * row[j];
        product -= row[col] * pivot[j];
        mpz_divexact(row[j].get_mpz_t(), product.get_mpz_t(), previous.get_mpz_t());
      }
      row[col] = 0;
    }
    previous = pivot[col];
    ++rank;
  }
  return rank;
}

Verdict bigclassify(const Config& config) { return bigclassify(structure(config)); }

Verdict bigclassify(const ConfigTables& tables) {
  if (tables.edges.size() < 2) return Verdict::untested;
  const BigEquations eq = bigequations(tables);
  const int rm = bigrank(eq.system, 5);
  // A higher rank with the right-hand side means that some combination of rows reads 0 = nonzero.
  if (bigrank(eq.system, 4) != rm) return Verdict::infeasible;
  for (const BigRow& probe : eq.probes) {
    BigRows extended = eq.system;
    extended.push_back(probe);
    if (bigrank(std::move(extended), 5) > rm) return Verdict::dangerous;
  }
  return Verdict::safe;
}

}  // namespace check
