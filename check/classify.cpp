#include "classify.hpp"

namespace check {

Equations equations(const ConfigTables& t) {
  Equations eq;
  const auto& W = t.walks;
  const auto& O = t.orbit;
  const Edge reference = *t.edges.begin();
  const auto R = static_cast<std::size_t>(reference.from);
  const auto S = static_cast<std::size_t>(reference.to);
  for (const Edge current : t.edges) {
    if (current == reference) continue;
    const auto P = static_cast<std::size_t>(current.from);
    const auto Q = static_cast<std::size_t>(current.to);
    for (std::size_t order = 0; order <= 5; ++order) {
      std::int64_t a[4] = {0, 0, 0, 0};
      // Overflow is collected over the row and tested once.
      std::int64_t b;
      bool over = __builtin_sub_overflow(W[R][order + 1], W[P][order + 1], &b);
      for (std::size_t m = 0; m <= order; ++m) {
        const std::size_t k = order - m;
        over |= __builtin_sub_overflow(a[O[R][m]], W[P][k], &a[O[R][m]]);
        over |= __builtin_add_overflow(a[O[S][m]], W[P][k], &a[O[S][m]]);
        over |= __builtin_add_overflow(a[O[P][m]], W[R][k], &a[O[P][m]]);
        over |= __builtin_sub_overflow(a[O[Q][m]], W[R][k], &a[O[Q][m]]);
      }
      if (over) throw Overflow();
      const Row row = {Rat(a[0]), Rat(a[1]), Rat(a[2]), Rat(a[3]), Rat(b)};
      (order <= 4 ? eq.system : eq.probes).push(row);
    }
  }
  return eq;
}

Verdict classify(const Config& config) {
  const ConfigTables tables = derive(config);
  if (tables.edges.size() < 2) return Verdict::untested;
  const Equations eq = equations(tables);
  const Reduced system = reduce(eq.system);
  if (system.rank.coefficients != system.rank.augmented) return Verdict::infeasible;
  // Each probe is tested against the system alone, never together with the other probes.
  for (const Row& probe : eq.probes)
    if (raises(system, probe)) return Verdict::dangerous;
  return Verdict::safe;
}

}  // namespace check
