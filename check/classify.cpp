#include "classify.hpp"

namespace check {

namespace {

void add(std::int64_t& to, std::int64_t amount) {
  if (__builtin_add_overflow(to, amount, &to)) throw Overflow();
}

void sub(std::int64_t& from, std::int64_t amount) {
  if (__builtin_sub_overflow(from, amount, &from)) throw Overflow();
}

}  // namespace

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
      for (std::size_t m = 0; m <= order; ++m) {
        const std::size_t k = order - m;
        sub(a[O[R][m]], W[P][k]);
        add(a[O[S][m]], W[P][k]);
        add(a[O[P][m]], W[R][k]);
        sub(a[O[Q][m]], W[R][k]);
      }
      std::int64_t b = W[R][order + 1];
      sub(b, W[P][order + 1]);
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
  const Ranks system = ranks(eq.system);
  if (system.coefficients != system.augmented) return Verdict::infeasible;
  // Each probe is tested against the system alone, never together with the other probes.
  for (const Row& probe : eq.probes) {
    Matrix extended = eq.system;
    extended.push(probe);
    if (rankmat(extended) > system.augmented) return Verdict::dangerous;
  }
  return Verdict::safe;
}

}  // namespace check
