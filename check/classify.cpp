#include "classify.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "basis.hpp"
#include "bigclassify.hpp"
#include "checked.hpp"
#include "equations.hpp"
#include "overflow.hpp"
#include "rank.hpp"

namespace check {

namespace {

using Walks = std::array<std::array<std::int64_t, 7>, 4>;

// The walk counts W[i][t] = (C^t (1,1,1,1))[i], made one column at a time as the rows need them,
// summed in the integer type Int.
template <class Int>
class Walkcounts {
 public:
  // Columns 0 and 1, given the lengths of the paths: W[i][1], the sum of row i of C.
  Walkcounts(const Occupancy& occupancy, const std::array<std::int64_t, 4>& lengths) : occupancy_(occupancy) {
    for (std::size_t i = 0; i < 4; ++i) {
      walks_[i][0] = 1;
      walks_[i][1] = lengths[i];
    }
  }

  // Makes columns 0 to t available.
  void upto(std::size_t t) {
    for (; ready_ < t; ++ready_) {
      const Int column[4] = {walks_[0][ready_], walks_[1][ready_], walks_[2][ready_], walks_[3][ready_]};
      for (std::size_t i = 0; i < 4; ++i) {
        Int sum = 0;
        for (std::size_t j = 0; j < 4; ++j) sum += Int(occupancy_[i][j]) * column[j];
        walks_[i][ready_ + 1] = static_cast<std::int64_t>(sum);
      }
    }
  }

  const Walks& table() const { return walks_; }

 private:
  const Occupancy& occupancy_;
  // Columns 0 to ready_; the others are not read before upto makes them, so they are left unset.
  Walks walks_;
  std::size_t ready_ = 1;
};

template <std::size_t order>
using Order = std::integral_constant<std::size_t, order>;

// decide64 with every walk count and row sum formed in Int, given the lengths of the paths.
template <class Int>
Verdict decided(const ConfigTables& t, const std::array<std::int64_t, 4>& lengths) {
  // The first edge is the reference; the others follow it, each once.
  auto at = t.edges.begin();
  const Edge reference = *at;
  std::array<Edge, 16> current;
  std::size_t currents = 0;
  for (++at; at != t.edges.end(); ++at) current[currents++] = *at;

  Walkcounts<Int> walks(t.occupancy, lengths);
  const auto row = [&](Edge e, auto order) -> Basis::Whole {
    const std::array<Int, 5> r = equationrow<Int>(walks.table(), t.orbit, reference, e, order);
    const auto whole = [](Int x) { return static_cast<std::int64_t>(x); };
    return {whole(r[0]), whole(r[1]), whole(r[2]), whole(r[3]), whole(r[4])};
  };
  Basis system;
  // Each order a constant where its rows are made, so that their sums over m unroll.
  const auto contradicts = [&](auto order) {
    walks.upto(order + 1);
    for (std::size_t i = 0; i < currents; ++i)
      if (system.add(row(current[i], order)) == Basis::Outcome::contradiction) return true;
    return false;
  };
  if (contradicts(Order<0>{}) || contradicts(Order<1>{}) || contradicts(Order<2>{}) || contradicts(Order<3>{}) ||
      contradicts(Order<4>{}))
    return Verdict::infeasible;
  // Each probe is tested against the system alone, never together with the other probes.
  walks.upto(6);
  for (std::size_t i = 0; i < currents; ++i)
    if (!system.spans(row(current[i], Order<5>{}))) return Verdict::dangerous;
  return Verdict::safe;
}

}  // namespace

Verdict decide64(const ConfigTables& t) {
  if (t.edges.size() < 2) return Verdict::untested;
  // W[i][t] <= L^t when every row of C sums to at most L. With L <= 812, L^6 < 2^58, and an
  // entry of a row sums at most 24 counts (none negated, counts never being negative), so
  // neither the counts nor the rows can overflow; beyond that every sum is checked.
  std::array<std::int64_t, 4> lengths;
  std::int64_t longest = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& row = t.occupancy[i];
    lengths[i] = std::int64_t{row[0]} + row[1] + row[2] + row[3];
    longest = std::max(longest, lengths[i]);
  }
  return longest <= 812 ? decided<std::int64_t>(t, lengths) : decided<Checked>(t, lengths);
}

Verdict decide(const ConfigTables& structure) {
  try {
    return decide64(structure);
  } catch (const Overflow&) {
    return bigclassify(structure);
  }
}

Verdict classify(const Config& config) { return decide(structure(config)); }

Verdict classify64(const Config& config) {
  const FullTables tables = derive(config);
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
