#include "equations.hpp"

#include <algorithm>
#include <cstdint>

#include "checked.hpp"

namespace check {

namespace {

template <class Int>
void rows(const FullTables& t, Edge reference, Edge current, Equations& eq) {
  for (std::size_t order = 0; order <= 5; ++order) {
    const std::array<Int, 5> r = equationrow<Int>(t.walks, t.orbit, reference, current, order);
    const auto rat = [](Int x) { return Rat(static_cast<std::int64_t>(x)); };
    (order <= 4 ? eq.system : eq.probes).push({rat(r[0]), rat(r[1]), rat(r[2]), rat(r[3]), rat(r[4])});
  }
}

}  // namespace

Equations equations(const FullTables& t) {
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
    if (small) rows<std::int64_t>(t, reference, current, eq);
    else rows<Checked>(t, reference, current, eq);
  }
  return eq;
}

}  // namespace check
