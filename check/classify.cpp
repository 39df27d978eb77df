#include "classify.hpp"

#include <algorithm>

#include "overflow.hpp"
#include "rank.hpp"

namespace check {

namespace {

// Appends the rows of the current edge (P, Q) against the reference edge (R, S). Checked says
// whether the sums may overflow; when they may, every step is tested.
template <bool Checked>
void rows(const ConfigTables& t, Edge reference, Edge current, Equations& eq) {
  const auto& W = t.walks;
  const auto& O = t.orbit;
  const auto R = static_cast<std::size_t>(reference.from), S = static_cast<std::size_t>(reference.to);
  const auto P = static_cast<std::size_t>(current.from), Q = static_cast<std::size_t>(current.to);
  bool over = false;
  const auto add = [&](std::int64_t& to, std::int64_t amount) {
    if constexpr (Checked) over |= __builtin_add_overflow(to, amount, &to);
    else to += amount;
  };
  for (std::size_t order = 0; order <= 5; ++order) {
    std::int64_t a[4] = {0, 0, 0, 0};
    for (std::size_t m = 0; m <= order; ++m) {
      const std::size_t k = order - m;
      add(a[O[R][m]], -W[P][k]);
      add(a[O[S][m]], W[P][k]);
      add(a[O[P][m]], W[R][k]);
      add(a[O[Q][m]], -W[R][k]);
    }
    std::int64_t b = W[R][order + 1];
    add(b, -W[P][order + 1]);
    if (over) throw Overflow();
    (order <= 4 ? eq.system : eq.probes).push({Rat(a[0]), Rat(a[1]), Rat(a[2]), Rat(a[3]), Rat(b)});
  }
}

}  // namespace

Equations equations(const ConfigTables& t) {
  // An entry sums at most 24 walk counts, so below 2^58 nothing can overflow. Walk counts are
  // never negative, so negating one cannot overflow either.
  std::int64_t most = 0;
  for (const auto& row : t.walks)
    for (const std::int64_t w : row) most = std::max(most, w);
  const bool small = most < (std::int64_t{1} << 58);

  Equations eq;
  const Edge reference = *t.edges.begin();
  for (const Edge current : t.edges) {
    if (current == reference) continue;
    if (small) rows<false>(t, reference, current, eq);
    else rows<true>(t, reference, current, eq);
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
