#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "edges.hpp"

namespace gen {

// For every edge set that the first slots of a configuration can hold without being broken,
// the catalogue indexes, in ascending order, of the paths that may follow in the next slot:
// those that leave the set unbroken, and those that make it kept. valid's verdict is the fate
// of the union of the four paths' edge sets, so what may follow a prefix depends on its edges
// alone; on four nodes at most 125 sets are not broken, so the lists are few and made once,
// and an enumeration that reads them goes over the unbroken prefixes and the kept
// configurations only.
class Completions {
 public:
  using Index = std::uint32_t;

  // The lists for the catalogue whose paths have the edge sets paths, in catalogue order.
  // Throws std::length_error if the indexes do not fit an Index.
  Completions(const std::vector<Edges>& paths, const Fates& fates);

  // The paths whose edges joined to prefix are not broken; none when prefix is broken.
  std::span<const Index> unbroken(Edges prefix) const { return list(2 * lists_[prefix.bits_]); }

  // The paths whose edges joined to prefix are kept; none when prefix is broken.
  std::span<const Index> kept(Edges prefix) const { return list(2 * lists_[prefix.bits_] + 1); }

 private:
  std::span<const Index> list(std::size_t k) const { return {indexes_.data() + starts_[k], indexes_.data() + starts_[k + 1]}; }

  std::vector<std::uint8_t> lists_;  // indexed by the bits of a set: its number, 0 when broken
  std::vector<std::size_t> starts_;  // list k is indexes_[starts_[k], starts_[k + 1]); set m has lists 2m and 2m + 1
  std::vector<Index> indexes_;
};

}  // namespace gen
